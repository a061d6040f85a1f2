/*
 * Measures a coder over a range of bit counts and sets each result beside reference codecs at a
 * similar file size. RunSweep takes the given networks or prepares a new pair per bit count, and
 * MeasureRow codes the picture with them and then sizes the reference files by the coder's own.
 * The finished rows feed SweepDeltas, which compares the curves, and SweepCsv, which writes the
 * table. Both read the reference points through SweepRow::Reference, the one place that ties a
 * codec to its field.
 */
#include "compare/sweep.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "quality/measures.h"
#include "quality/ssim.h"
#include "text/csv.h"
#include "text/numbers.h"

namespace {

RatePoint PointOf(const CodedPicture& coded, const Picture& source) {
    RatePoint point;
    point.Quality = coded.Quality;
    point.Bytes = static_cast<std::int64_t>(coded.Bytes.size());
    point.Bpp = BitsPerPixel(point.Bytes, source.Width, source.Height);
    point.Psnr = Psnr(source, coded.Decoded);
    point.Ssim = Ssim(source, coded.Decoded);
    return point;
}

}  // namespace

RatePoint MeasureReference(ReferenceCodec codec, const Picture& source, std::int64_t bytes) {
    return PointOf(CodeNearestSize(codec, source, bytes), source);
}

RatePoint MeasureReferenceAtQuality(ReferenceCodec codec, const Picture& source, int quality) {
    return PointOf(CodePicture(codec, source, quality), source);
}

namespace {

SweepRow MeasureRow(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                    const PassSettings& settings, const CodingChoices& choices) {
    const CoderMeasures measures = MeasureCoder(encoding, decoding, source, settings, choices);
    SweepRow row;
    row.Bits = settings.Bits;
    row.Levels = settings.Levels;
    row.Kind = choices.Coder;
    row.Coder.Bytes = static_cast<std::int64_t>(measures.File.size());
    row.Coder.Bpp = measures.FileBpp;
    row.Coder.Psnr = measures.Psnr;
    row.Coder.Ssim = measures.Ssim;
    // The coder's byte count must be set before this loop, as it is the size each reference codec
    // aims at.
    for (const ReferenceCodec codec : AllReferenceCodecs)
        row.Reference(codec) = MeasureReference(codec, source, row.Coder.Bytes);
    return row;
}

}  // namespace

// Casting const away is sound here because this overload runs only on a non-const row; it keeps
// the switch in one place.
RatePoint& SweepRow::Reference(ReferenceCodec codec) {
    return const_cast<RatePoint&>(static_cast<const SweepRow&>(*this).Reference(codec));
}

const RatePoint& SweepRow::Reference(ReferenceCodec codec) const {
    switch (codec) {
        case ReferenceCodec::Jpeg: return Jpeg;
        case ReferenceCodec::Webp: return Webp;
        case ReferenceCodec::Avif: return Avif;
        case ReferenceCodec::Jxl: return Jxl;
    }
    // Reached only for a codec without a case above. A new codec needs its own field and case, or
    // MeasureRow would write its point over the JPEG one.
    return Jpeg;
}

SweepResult RunSweep(const SweepSetup& setup, const Picture& source, KAVO_NETWORK& encoding, KAVO_NETWORK& decoding,
                     const SweepControl& control) {
    // Together the three tests keep both ends within 1..8 and the range non-empty, so the row
    // total below is at least 1 once the lists are checked.
    if (setup.FirstBits < 1 || setup.LastBits > 8 || setup.FirstBits > setup.LastBits)
        throw std::invalid_argument("bity musí být od 1 do 8 (např. 1-8).");
    if (setup.Levels.empty()) throw std::invalid_argument("chybí úrovně kódu.");
    if (setup.Coders.empty()) throw std::invalid_argument("chybí kodér.");
    // For bits 1 to 8, two levels and two coders this is 8 * 2 * 2 = 32 rows.
    const int total = (setup.LastBits - setup.FirstBits + 1) * static_cast<int>(setup.Levels.size()) *
                      static_cast<int>(setup.Coders.size());
    // Looks at the whole list, not just the current coder: when the baseline comes first and the
    // networks later, the pair they share must still be trained.
    const bool networksCode =
        std::find(setup.Coders.begin(), setup.Coders.end(), CoderKind::Network) != setup.Coders.end();
    SweepResult result;
    if (control.Progress) control.Progress(0, total);
    for (int bits = setup.FirstBits; bits <= setup.LastBits; ++bits) {
        // Declared inside the bit loop, so a retrained pair and its flag last for one bit count
        // and are shared by its coders and levels. Bits 1 to 8 with two levels take 8 trainings
        // for 16 rows.
        KAVO_NETWORK retrainedEncoding;
        KAVO_NETWORK retrainedDecoding;
        bool trained = false;
        for (const CoderKind kind : setup.Coders) {
            for (const CodeLevels levels : setup.Levels) {
                // Checked before each row, so a cancelled sweep returns the rows already finished.
                if (control.Cancel && control.Cancel->load()) {
                    result.Cancelled = true;
                    return result;
                }
                CoderSetup coder = setup.Coder;
                coder.Bits = bits;
                coder.Levels = levels;
                coder.Coding.Coder = kind;
                // The training pass does not depend on the levels: one training serves both.
                if (setup.Retrain && !trained && !networksCode) {
                    // Setting the flag also keeps the training branch below from running for this
                    // bit count.
                    BuildCoder(coder, retrainedEncoding, retrainedDecoding);
                    trained = true;
                }
                if (setup.Retrain && !trained) {
                    TrainControl stop;
                    // The same flag reaches into the training, which can be long; a stopped
                    // training returns before its half-trained networks are measured.
                    stop.Stop = control.Cancel;
                    if (TrainCoder(coder, source, retrainedEncoding, retrainedDecoding, {}, stop).Stopped) {
                        result.Cancelled = true;
                        return result;
                    }
                    trained = true;
                }
                KAVO_NETWORK& coding = setup.Retrain ? retrainedEncoding : encoding;
                KAVO_NETWORK& rebuilding = setup.Retrain ? retrainedDecoding : decoding;
                result.Rows.push_back(MeasureRow(coding, rebuilding, source, PassSettingsOf(coder), coder.Coding));
                if (control.Progress) control.Progress(static_cast<int>(result.Rows.size()), total);
            }
        }
    }
    return result;
}

// Rows of different levels join one curve. The reference points come from the same rows as the
// coder's, since their sizes were matched to those rows' files. The reference curve is passed
// first, which sets the sign of the deltas. Without rows both curves are empty, and there is still
// one entry per codec.
std::vector<BaselineDelta> SweepDeltas(const std::vector<SweepRow>& rows, BdFit fit) {
    // One coder's curve: with the baseline's rows beside, those of the first row's coder.
    const CoderKind kind = rows.empty() ? CoderKind::Network : rows.front().Kind;
    std::vector<RdPoint> coder;
    for (const SweepRow& row : rows)
        if (row.Kind == kind) coder.push_back({row.Coder.Bpp, row.Coder.Psnr});
    std::vector<BaselineDelta> deltas;
    for (const ReferenceCodec codec : AllReferenceCodecs) {
        std::vector<RdPoint> reference;
        for (const SweepRow& row : rows)
            if (row.Kind == kind) reference.push_back({row.Reference(codec).Bpp, row.Reference(codec).Psnr});
        deltas.push_back({codec, BdRate(reference, coder, fit), BdPsnr(reference, coder, fit)});
    }
    return deltas;
}

const char* LevelsName(CodeLevels levels) { return levels == CodeLevels::Training ? "training" : "coding"; }

namespace {

void AppendNumber(std::string& out, double value, int decimals) { out += FixedText(value, decimals); }

// Each value brings its own leading comma, so the line must already hold a field. The coder's
// point goes without quality, as its header has no such column.
void AppendPoint(std::string& out, const RatePoint& point, bool withQuality) {
    if (withQuality) {
        out += ',';
        out += std::to_string(point.Quality);
    }
    out += ',';
    out += std::to_string(point.Bytes);
    out += ',';
    AppendNumber(out, point.Bpp, 4);
    out += ",";
    AppendNumber(out, point.Psnr, 4);
    out += ",";
    AppendNumber(out, point.Ssim, 6);
}

}  // namespace

bool HasBaselineRows(const std::vector<SweepRow>& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const SweepRow& row) { return row.Kind != CoderKind::Network; });
}

std::string SweepCsv(const std::vector<SweepRow>& rows, std::string_view picture) {
    // Decided once for the whole table, so that the header and all lines have the same number of
    // fields: one baseline row gives the network rows a coder field too.
    const bool coders = HasBaselineRows(rows);
    std::string out = coders ? "picture,bits,levels,coder,bytes,bpp,psnr,ssim" : "picture,bits,levels,bytes,bpp,psnr,ssim";
    // Codec order and column order here must stay those of the row loop and AppendPoint, which
    // write the values by position.
    for (const ReferenceCodec codec : AllReferenceCodecs)
        for (const char* column : {"quality", "bytes", "bpp", "psnr", "ssim"})
            out += std::string(",") + CodecKey(codec) + "_" + column;
    out += "\n";
    for (const SweepRow& row : rows) {
        out += CsvField(picture);
        out += ',';
        out += std::to_string(row.Bits);
        out += ',';
        out += LevelsName(row.Levels);
        if (coders) {
            out += ',';
            out += CoderName(row.Kind);
        }
        AppendPoint(out, row.Coder, false);
        for (const ReferenceCodec codec : AllReferenceCodecs)
            AppendPoint(out, row.Reference(codec), true);
        out += "\n";
    }
    return out;
}
