/*
 * Turns chosen search trials into CSV text, one line per index in the order given, so a repeated
 * index gives a repeated line and an empty list leaves the header alone.
 */
#include "compare/search.h"
#include "text/csv.h"
#include "text/numbers.h"

std::string SearchTrialsCsv(const std::vector<SearchTrial>& trials, const std::vector<std::size_t>& indices,
                            std::string_view picture) {
    // These names and the fields joined in the loop are matched by position only, so a column
    // added, dropped or moved here needs the same change there.
    std::string out =
        "picture,bracket,round,block_x,block_y,net,bits,levels,learning,coder,weights,lambda,cycles,seed,bytes,bpp,psnr,"
        "ssim,seconds\n";
    const std::string name = CsvField(picture);
    for (const std::size_t i : indices) {
        // The checked access throws std::out_of_range for an index that does not belong to this
        // list of trials.
        const SearchTrial& t = trials.at(i);
        out += name + "," + DecimalText(t.Bracket) + "," + DecimalText(t.Round) + "," + DecimalText(t.Setup.BlockX) + "," +
               DecimalText(t.Setup.BlockY) + "," + QuotedCsvField(t.Setup.Net) + "," + DecimalText(t.Setup.Bits) + "," +
               LevelsName(t.Setup.Levels) + "," + LearningName(t.Setup.Learning) + "," + CoderName(t.Setup.Coding.Coder) +
               "," + PrecisionName(t.Setup.Coding.Weights) + "," +
               (t.Setup.Coding.Search ? ExactText(t.Setup.Coding.Lambda) : std::string("off")) + "," +
               DecimalText(t.Setup.Cycles) + "," + DecimalText(t.Setup.Seed) + "," +
               DecimalText(t.Point.Bytes) + "," + FixedText(t.Point.Bpp, 4) + "," + FixedText(t.Point.Psnr, 4) + "," +
               FixedText(t.Point.Ssim, 6) + "," + FixedText(t.Seconds, 3) + "\n";
    }
    return out;
}
