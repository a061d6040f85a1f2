#include "compare/sweep.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "quality/measures.h"
#include "quality/ssim.h"
#include "text/csv.h"
#include "text/numbers.h"

namespace {

RatePoint MeasureReference(ReferenceCodec codec, const Picture& source, std::int64_t bytes) {
    const CodedPicture coded = CodeNearestSize(codec, source, bytes);
    RatePoint point;
    point.Quality = coded.Quality;
    point.Bytes = static_cast<std::int64_t>(coded.Bytes.size());
    point.Bpp = BitsPerPixel(point.Bytes, source.Width, source.Height);
    point.Psnr = Psnr(source, coded.Decoded);
    point.Ssim = Ssim(source, coded.Decoded);
    return point;
}

SweepRow MeasureRow(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                    const PassSettings& settings) {
    const CoderMeasures measures = MeasureCoder(encoding, decoding, source, settings);
    SweepRow row;
    row.Bits = settings.Bits;
    row.Levels = settings.Levels;
    row.Coder.Bytes = static_cast<std::int64_t>(measures.File.size());
    row.Coder.Bpp = measures.FileBpp;
    row.Coder.Psnr = measures.Psnr;
    row.Coder.Ssim = measures.Ssim;
    row.Jpeg = MeasureReference(ReferenceCodec::Jpeg, source, row.Coder.Bytes);
    row.Webp = MeasureReference(ReferenceCodec::Webp, source, row.Coder.Bytes);
    return row;
}

}  // namespace

SweepResult RunSweep(const SweepSetup& setup, const Picture& source, KAVO_NETWORK& encoding, KAVO_NETWORK& decoding,
                     const SweepControl& control) {
    if (setup.FirstBits < 1 || setup.LastBits > 8 || setup.FirstBits > setup.LastBits)
        throw std::invalid_argument("bity musí být od 1 do 8 (např. 1-8).");
    if (setup.Levels.empty()) throw std::invalid_argument("chybí úrovně kódu.");
    const int total = (setup.LastBits - setup.FirstBits + 1) * static_cast<int>(setup.Levels.size());
    SweepResult result;
    if (control.Progress) control.Progress(0, total);
    for (int bits = setup.FirstBits; bits <= setup.LastBits; ++bits) {
        KAVO_NETWORK retrainedEncoding;
        KAVO_NETWORK retrainedDecoding;
        bool trained = false;
        for (const CodeLevels levels : setup.Levels) {
            if (control.Cancel && control.Cancel->load()) {
                result.Cancelled = true;
                return result;
            }
            CoderSetup coder = setup.Coder;
            coder.Bits = bits;
            coder.Levels = levels;
            // The training pass does not depend on the levels: one training serves both.
            if (setup.Retrain && !trained) {
                TrainControl stop;
                stop.Stop = control.Cancel;
                if (TrainCoder(coder, source, retrainedEncoding, retrainedDecoding, {}, stop).Stopped) {
                    result.Cancelled = true;
                    return result;
                }
                trained = true;
            }
            KAVO_NETWORK& coding = setup.Retrain ? retrainedEncoding : encoding;
            KAVO_NETWORK& rebuilding = setup.Retrain ? retrainedDecoding : decoding;
            result.Rows.push_back(MeasureRow(coding, rebuilding, source, PassSettingsOf(coder)));
            if (control.Progress) control.Progress(static_cast<int>(result.Rows.size()), total);
        }
    }
    return result;
}

const char* LevelsName(CodeLevels levels) { return levels == CodeLevels::Training ? "training" : "coding"; }

namespace {

void AppendNumber(std::string& out, double value, int decimals) { out += FixedText(value, decimals); }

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

std::string SweepCsv(const std::vector<SweepRow>& rows, std::string_view picture) {
    std::string out =
        "picture,bits,levels,bytes,bpp,psnr,ssim,"
        "jpeg_quality,jpeg_bytes,jpeg_bpp,jpeg_psnr,jpeg_ssim,"
        "webp_quality,webp_bytes,webp_bpp,webp_psnr,webp_ssim\n";
    for (const SweepRow& row : rows) {
        out += CsvField(picture);
        out += ',';
        out += std::to_string(row.Bits);
        out += ',';
        out += LevelsName(row.Levels);
        AppendPoint(out, row.Coder, false);
        AppendPoint(out, row.Jpeg, true);
        AppendPoint(out, row.Webp, true);
        out += "\n";
    }
    return out;
}
