/*
 * Runs the settings search on one picture and reports it. SearchCommand loads the picture, lets
 * RunSearch try setups while a bar shows the time used, and builds one JSON object from the
 * result. SearchText makes the text report from that JSON alone, so the two must agree on the key
 * names. The front and the targets refer to trials by their index in the trial list, which must
 * therefore keep its order. The argument builders write a setup back as options of the encode
 * command.
 */
#include "cli/search_command.h"

#include <charconv>
#include <cmath>
#include <filesystem>

#include "cli/commands.h"
#include "atomicfile/atomic_file.h"
#include "cli/progress_bar.h"
#include "pictureio/picture_loader.h"
#include "text/csv.h"
#include "text/numbers.h"

namespace {

// JSON has no infinity, so the infinite PSNR of a picture without error is stored as null; Fixed
// turns null back into "inf" for the text report.
nlohmann::ordered_json Decibels(double psnr) { return std::isfinite(psnr) ? nlohmann::ordered_json(psnr) : nullptr; }

std::string BlockText(const CoderSetup& setup) {
    return std::to_string(setup.BlockX) + "x" + std::to_string(setup.BlockY);
}

nlohmann::ordered_json TrialJson(const SearchTrial& trial) {
    nlohmann::ordered_json json;
    json["bracket"] = trial.Bracket;
    json["round"] = trial.Round;
    json["block"] = BlockText(trial.Setup);
    json["net"] = trial.Setup.Net;
    json["bits"] = trial.Setup.Bits;
    json["levels"] = LevelsName(trial.Setup.Levels);
    json["learning"] = LearningName(trial.Setup.Learning);
    json["coder"] = CoderName(trial.Setup.Coding.Coder);
    json["weights"] = PrecisionName(trial.Setup.Coding.Weights);
    json["search"] = trial.Setup.Coding.Search;
    json["lambda"] = trial.Setup.Coding.Lambda;
    json["cycles"] = trial.Setup.Cycles;
    json["seed"] = trial.Setup.Seed;
    json["bytes"] = trial.Point.Bytes;
    json["bpp"] = trial.Point.Bpp;
    json["psnr"] = Decibels(trial.Point.Psnr);
    json["ssim"] = trial.Point.Ssim;
    json["seconds"] = trial.Seconds;
    return json;
}

nlohmann::ordered_json PointJson(const RatePoint& point) {
    return {{"quality", point.Quality}, {"bytes", point.Bytes}, {"bpp", point.Bpp},
            {"psnr", Decibels(point.Psnr)}, {"ssim", point.Ssim}};
}

// A name as one word of a POSIX shell: as it is when it is plainly safe, else in single quotes.
std::string ShellWord(const std::string& text) {
    // An empty name has to be quoted as well, or the word would vanish from the command.
    const bool plain = !text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                                "0123456789._/+-") == std::string::npos;
    if (plain) return text;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote in the name closes them, adds an
    // escaped quote and opens them again: it's becomes 'it'\''s'.
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string RateText(double bpp) {
    char buffer[32];
    // Without a precision, to_chars gives the shortest text that reads back as the same double:
    // 0.5 stays "0.5". It fits the buffer and uses a point in any locale.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, bpp).ptr;
    return std::string(buffer, end);
}

std::string Fixed(const nlohmann::ordered_json& value, int decimals) {
    if (value.is_null()) return "inf";
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value.get<double>(), std::chars_format::fixed, decimals).ptr;
    return std::string(buffer, end);
}

}  // namespace

// The learning options that make `options` (nothing for the designed rule).
std::string LearningArguments(const LearningOptions& options) {
    // The two known sets are tried before the full list, which spells out the values one by one.
    // --linear takes no value, so it appears only when it is on.
    if (options.IsDesigned()) return "";
    if (options == RecommendedLearning()) return " --recommended";
    return " --rate " + ExactText(options.Rate) + " --momentum " + ExactText(options.Momentum) + " --init " +
           std::string(NameOf(options.Init)) + " --optimizer " + std::string(NameOf(options.Optimizer)) +
           " --batch " + std::to_string(options.Batch) + " --schedule " + std::string(NameOf(options.Schedule)) +
           " --backprop " + std::string(NameOf(options.Backprop)) + (options.Linear ? " --linear" : "");
}

// The coding options that make `choices` (nothing for the defaults).
std::string CodingArguments(const CodingChoices& choices) {
    std::string out;
    if (choices.Coder != CoderKind::Network) out += " --coder " + std::string(CoderName(choices.Coder));
    if (choices.Weights != WeightPrecision::F64) out += " --weights " + std::string(PrecisionName(choices.Weights));
    if (choices.Search) out += " --search";
    // CheckCoderOptions refuses --lambda without --search, so a lambda kept in choices while the
    // search is off must not be written.
    if (choices.Search && choices.Lambda != 0) out += " --lambda " + ExactText(choices.Lambda);
    return out;
}

std::string EncodeCommandLine(const std::string& picture, const std::string& output, const CoderSetup& setup) {
    // Names that begin with a dash come after "--", where no option is looked for.
    const bool dash = picture.starts_with('-') || output.starts_with('-');
    // The seed is always written, since a setup without one gets its seed from the clock and the
    // command could then not be relied on to repeat the trial.
    return "kavobitmap encode --block " + BlockText(setup) + " --net " + setup.Net + " --bits " +
           std::to_string(setup.Bits) + " --cycles " + std::to_string(setup.Cycles) + " --seed " +
           std::to_string(setup.Seed) + " --levels " + LevelsName(setup.Levels) + LearningArguments(setup.Learning) +
           CodingArguments(setup.Coding) +
           (dash ? " -- " : " ") + ShellWord(picture) + " " + ShellWord(output);
}

nlohmann::ordered_json SearchCommand(const std::string& picture, const SearchSetup& setup,
                                     const std::optional<std::string>& bestFolder) {
    const Picture source = LoadPictureFile(picture);
    ProgressBar bar("hledání");
    SearchControl control;
    // Rounded up, because ProgressBar draws nothing for a total of 0: a budget of 0.5 s gives a
    // total of 1.
    const auto budget = static_cast<int>(std::ceil(setup.BudgetSeconds));
    const auto start = std::chrono::steady_clock::now();
    // The callback holds bar, start and budget by reference, so it may run only while this
    // function does. The bar follows elapsed time, not the count of trials.
    control.TrialDone = [&](const SearchTrial&, int) {
        const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A trial can end after the budget is spent; without the cap a budget of 60 could then
        // show as 63/60.
        bar.Show(std::min(static_cast<int>(elapsed), budget), budget);
    };
    const SearchResult result = RunSearch(setup, source, control);

    nlohmann::ordered_json json;
    json["picture"] = picture;
    json["width"] = source.Width;
    json["height"] = source.Height;
    json["seed"] = setup.Seed;
    json["budget_seconds"] = setup.BudgetSeconds;
    json["jobs"] = setup.Jobs;
    json["seconds"] = result.Seconds;
    json["strategy"] = {{"name", setup.Strategy == SearchStrategy::Random ? "random" : "successive halving on cycles"},
                        {"candidates", setup.Candidates},
                        {"first_cycles", setup.FirstCycles},
                        {"growth", setup.Growth}};
    json["trials"] = nlohmann::ordered_json::array();
    for (const SearchTrial& trial : result.Trials)
        json["trials"].push_back(TrialJson(trial));
    // These are indices into the trials array above, so the trials are listed there unfiltered and
    // in their original order.
    json["front"] = result.Front;
    json["targets"] = nlohmann::ordered_json::array();
    const std::string stem = std::filesystem::path(picture).stem().string();
    for (const double target : setup.TargetBpp) {
        nlohmann::ordered_json item;
        item["bpp"] = target;
        // A negative index means that no trial fits the target. The item then has a null trial and
        // no command, file or codec entries, which is why SearchText tests for null before it
        // reads them.
        const int best = BestAtRate(result.Trials, target);
        if (best < 0) {
            item["trial"] = nullptr;
        } else {
            const SearchTrial& trial = result.Trials[static_cast<std::size_t>(best)];
            item["trial"] = best;
            // The same name goes into the command and the saved file: photos/cat.png at 0.5 gives
            // cat-0.5bpp.kvb.
            const std::string output = stem + "-" + RateText(target) + "bpp.kvb";
            item["command"] = EncodeCommandLine(picture, output, trial.Setup);
            if (bestFolder) {
                const std::string path = (std::filesystem::path(*bestFolder) / output).string();
                SaveFileAtomically(path, trial.File);
                item["file"] = path;
            }
            // The codecs get the byte count of the chosen trial, not the target rate, so a trial
            // well below its target is compared at its own size.
            for (const ReferenceCodec codec : AllReferenceCodecs)
                item[CodecKey(codec)] = PointJson(MeasureReference(codec, source, trial.Point.Bytes));
        }
        json["targets"].push_back(item);
    }
    json["bjontegaard"] = BaselineDeltasJson(FrontDeltas(result, source));
    return json;
}

std::string SearchText(const nlohmann::ordered_json& search) {
    // Writes the header and one CSV row per index, so the full list and the front share one
    // layout. The fields below must stay in step with the header's columns.
    const auto table = [&](const std::vector<std::size_t>& indices) {
        std::string out = "bracket,round,block,net,bits,levels,learning,coder,weights,lambda,cycles,seed,bytes,bpp,"
                          "psnr,ssim,seconds\n";
        for (const std::size_t i : indices) {
            const auto& t = search["trials"][i];
            // Integers go through dump() and strings through get(), since dump() would put JSON
            // quotes around a string. The lambda column also carries the search flag: it reads
            // "off" when search is false.
            out += t["bracket"].dump() + "," + t["round"].dump() + "," + t["block"].get<std::string>() + "," +
                   t["net"].get<std::string>() + "," + t["bits"].dump() + "," + t["levels"].get<std::string>() +
                   "," + t["learning"].get<std::string>() + "," + t["coder"].get<std::string>() + "," +
                   t["weights"].get<std::string>() + "," +
                   (t["search"].get<bool>() ? ExactText(t["lambda"].get<double>()) : std::string("off")) + "," +
                   t["cycles"].dump() + "," + t["seed"].dump() + "," + t["bytes"].dump() + "," +
                   Fixed(t["bpp"], 4) + "," + Fixed(t["psnr"], 4) + "," + Fixed(t["ssim"], 6) + "," +
                   Fixed(t["seconds"], 3) + "\n";
        }
        return out;
    };
    std::vector<std::size_t> all(search["trials"].size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    std::string out = "# " + std::to_string(all.size()) + " trials of " + CsvField(search["picture"].get<std::string>()) +
                      " in " + Fixed(search["seconds"], 1) + " s, --seed " + search["seed"].dump() + "\n";
    out += table(all);
    out += "\n# rate-distortion front (file bpp against PSNR)\n";
    out += table(search["front"].get<std::vector<std::size_t>>());
    for (const auto& target : search["targets"]) {
        out += "\n# at most " + RateText(target["bpp"].get<double>()) + " bpp: ";
        if (target["trial"].is_null()) {
            out += "no trial\n";
            continue;
        }
        const auto& t = search["trials"][target["trial"].get<std::size_t>()];
        out += Fixed(t["bpp"], 4) + " bpp, PSNR " + Fixed(t["psnr"], 2) + " dB, SSIM " + Fixed(t["ssim"], 4) + "\n";
        out += target["command"].get<std::string>() + "\n";
        for (const ReferenceCodec codec : AllReferenceCodecs) {
            const auto& p = target[CodecKey(codec)];
            out += std::string(CodecName(codec)) + " quality " + p["quality"].dump() + ": " + Fixed(p["bpp"], 4) +
                   " bpp, PSNR " + Fixed(p["psnr"], 2) + " dB, SSIM " + Fixed(p["ssim"], 4) + "\n";
        }
    }
    out += "\n# the front against each codec (BD-rate: rate needed at equal PSNR; BD-PSNR: gain at equal rate)\n";
    for (const ReferenceCodec codec : AllReferenceCodecs) {
        const auto& d = search["bjontegaard"][CodecKey(codec)];
        const auto figure = [&](const char* key, const char* missing, const char* unit) {
            // A null figure prints the reason stored under the missing key in its place, such as
            // bd_rate_missing for bd_rate_percent.
            return d[key].is_null() ? "none (" + d[missing].get<std::string>() + ")" : Fixed(d[key], 2) + unit;
        };
        out += std::string(CodecName(codec)) + ": BD-rate " + figure("bd_rate_percent", "bd_rate_missing", " %") +
               ", BD-PSNR " + figure("bd_psnr_db", "bd_psnr_missing", " dB") + "\n";
    }
    return out;
}
