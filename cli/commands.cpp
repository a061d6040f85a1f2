/*
 * Carries a picture through loading, learning, coding and reporting for the command line. The
 * commands that code a picture load it first, let Train fill a pair of local networks and hand
 * both to the coder, the measuring or the sweep; decoding needs only the compressed file. Measures
 * come back as ordered JSON objects, which a small recursive walk can flatten into CSV. The
 * commands share no state: each owns its picture and networks, and failures leave as exceptions.
 */
#include "cli/commands.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>

#include "atomicfile/atomic_file.h"
#include "cli/progress_bar.h"
#include "codec/choice_encoding.h"
#include "codec/compressed_file.h"
#include "pictureio/picture_loader.h"
#include "pictureio/picture_writer.h"
#include "text/csv.h"

namespace {

void Train(const CoderSetup& setup, const Picture& source, KAVO_NETWORK& encoding, KAVO_NETWORK& decoding) {
    // The linear baseline returns before the progress bar is made, so no bar appears for it.
    if (setup.Coding.Coder == CoderKind::Pca) {
        BuildCoder(setup, encoding, decoding);
        return;
    }
    ProgressBar bar("učení");
    TrainCoder(setup, source, encoding, decoding, [&bar](int done, int total) { bar.Show(done, total); });
}

// JSON has no infinity: an exact picture's PSNR is null.
nlohmann::ordered_json Decibels(double psnr) { return std::isfinite(psnr) ? nlohmann::ordered_json(psnr) : nullptr; }

nlohmann::ordered_json PointJson(const RatePoint& point, bool withQuality) {
    nlohmann::ordered_json json;
    // The coder's own point in a sweep has no quality setting, so its caller asks for the key to
    // be left out.
    if (withQuality) json["quality"] = point.Quality;
    json["bytes"] = point.Bytes;
    json["bpp"] = point.Bpp;
    json["psnr"] = Decibels(point.Psnr);
    json["ssim"] = point.Ssim;
    return json;
}

// A steady clock keeps a change of the system time from bending the measured span.
double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

void EncodeCommand(const std::string& picture, const std::string& output, const CoderSetup& setup) {
    const Picture source = LoadPictureFile(picture);
    KAVO_NETWORK encoding;
    KAVO_NETWORK decoding;
    Train(setup, source, encoding, decoding);
    // The whole file is coded in memory before the save is called, so a failure in coding leaves
    // the output untouched.
    SaveFileAtomically(output,
                       EncodeWithChoices(encoding, decoding, source, PassSettingsOf(setup), setup.Coding).File);
}

void DecodeCommand(const std::string& compressed, const std::string& output, int jpegQuality) {
    Picture picture;
    try {
        // Reading and decoding share the try, so a failure of either names the file. Saving stays
        // outside, because a failed write must not be told as a failed read.
        picture = DecodeCompressed(ReadWholeFile(compressed));
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("Soubor „" + compressed + "“ nelze načíst: " + e.what());
    }
    SavePictureFile(output, picture, jpegQuality);
}

nlohmann::ordered_json EvalCommand(const std::string& picture, const CoderSetup& setup, bool pcaBeside) {
    const Picture source = LoadPictureFile(picture);
    KAVO_NETWORK encoding;
    KAVO_NETWORK decoding;
    const auto start = std::chrono::steady_clock::now();
    Train(setup, source, encoding, decoding);
    // Taken before the measuring, so the coding time stays out of it; the drawing of the progress
    // bar is included.
    const double trainSeconds = SecondsSince(start);
    const CoderMeasures measures = MeasureCoder(encoding, decoding, source, PassSettingsOf(setup), setup.Coding);
    const CoderShapes shapes = ShapesOf(setup);

    nlohmann::ordered_json json;
    json["picture"] = picture;
    json["width"] = source.Width;
    json["height"] = source.Height;
    json["settings"] = {
        {"block", std::to_string(setup.BlockX) + "x" + std::to_string(setup.BlockY)},
        {"net", shapes.Net},
        {"coding_shape", shapes.Coding},
        {"decoding_shape", shapes.Decoding},
        {"bits", setup.Bits},
        {"cycles", setup.Cycles},
        {"levels", LevelsName(setup.Levels)},
    };
    if (!setup.Coding.AreDefault() || pcaBeside) {
        // Use this reference before json gets another key: an ordered_json object keeps its
        // members in a vector, and adding one may move them.
        nlohmann::ordered_json& settings = json["settings"];
        // "both" comes from the flag, since a setup holds a single coder kind.
        settings["coder"] = pcaBeside ? "both" : CoderName(setup.Coding.Coder);
        settings["weights"] = PrecisionName(setup.Coding.Weights);
        settings["search"] = setup.Coding.Search;
        settings["lambda"] = setup.Coding.Lambda;
    }
    // The learning choices, all of them, where any differs from the designed rule.
    if (!setup.Learning.IsDesigned()) {
        json["settings"]["rate"] = setup.Learning.Rate;
        json["settings"]["momentum"] = setup.Learning.Momentum;
        json["settings"]["init"] = NameOf(setup.Learning.Init);
        json["settings"]["optimizer"] = NameOf(setup.Learning.Optimizer);
        json["settings"]["batch"] = setup.Learning.Batch;
        json["settings"]["schedule"] = NameOf(setup.Learning.Schedule);
        json["settings"]["backprop"] = NameOf(setup.Learning.Backprop);
        json["settings"]["linear"] = setup.Learning.Linear;
    }
    json["seed"] = setup.Seed;
    json["psnr"] = Decibels(measures.Psnr);
    json["ssim"] = measures.Ssim;
    json["error_percent"] = measures.ErrorPercent;
    json["estimate_bytes"] = measures.EstimateBytes;
    json["file_bytes"] = measures.File.size();
    json["estimate_bpp"] = measures.EstimateBpp;
    json["file_bpp"] = measures.FileBpp;
    json["train_seconds"] = trainSeconds;
    json["coding_seconds"] = measures.CodingSeconds;
    if (pcaBeside) {
        // Only the coder changes, in a copy. Picture, networks and pass settings stay the same, so
        // the "pca_" figures can be set directly against the ones above.
        CodingChoices baseline = setup.Coding;
        baseline.Coder = CoderKind::Pca;
        const CoderMeasures pca = MeasureCoder(encoding, decoding, source, PassSettingsOf(setup), baseline);
        json["pca_psnr"] = Decibels(pca.Psnr);
        json["pca_ssim"] = pca.Ssim;
        json["pca_error_percent"] = pca.ErrorPercent;
        json["pca_file_bytes"] = pca.File.size();
        json["pca_file_bpp"] = pca.FileBpp;
        json["pca_coding_seconds"] = pca.CodingSeconds;
    }
    // Networks that have not learnt (no cycles) have not failed.
    const bool collapsed = encoding.PatternCount > 0 && measures.Learning.Failed();
    // The key exists only when true and goes in last, so the false that main appends for CSV falls
    // into the same column. The message goes to standard error to keep the JSON on standard output
    // parseable.
    if (collapsed) json["collapsed"] = true;
    if (collapsed) std::cerr << "kavobitmap: " << LearningFailureText(measures.Learning)
                  << " Zkuste --recommended.\n";
    return json;
}

SweepResult SweepCommand(const std::string& picture, const SweepSetup& setup) {
    const Picture source = LoadPictureFile(picture);
    KAVO_NETWORK encoding;
    KAVO_NETWORK decoding;
    // With Retrain the networks reach RunSweep just as constructed, neither built nor trained
    // here.
    if (!setup.Retrain) {
        CoderSetup coder = setup.Coder;
        // Networks that code nothing need no training: the baseline takes their code size.
        const bool networksCode =
            std::find(setup.Coders.begin(), setup.Coders.end(), CoderKind::Network) != setup.Coders.end();
        // Overrides the coder kind in the copy: a sweep of both kinds trains the networks, a sweep
        // of the baseline alone only builds them.
        coder.Coding.Coder = networksCode ? CoderKind::Network : CoderKind::Pca;
        Train(coder, source, encoding, decoding);
    }
    ProgressBar bar("srovnání");
    SweepControl control;
    control.Progress = [&bar](int done, int total) { bar.Show(done, total); };
    return RunSweep(setup, source, encoding, decoding, control);
}

namespace {

// A delta's value, or null beside the reason there is none.
void PutDelta(nlohmann::ordered_json& json, const char* key, const char* missingKey, const BdDelta& delta) {
    // The key stays even without a value, so a reader finds the same delta keys for each codec;
    // the reason's key appears only beside a null.
    json[key] = delta.Valid() ? nlohmann::ordered_json(delta.Value) : nullptr;
    if (!delta.Valid()) json[missingKey] = BdProblemKey(delta.Problem);
}

}  // namespace

nlohmann::ordered_json BaselineDeltasJson(const std::vector<BaselineDelta>& deltas) {
    nlohmann::ordered_json json;
    json["fit"] = "pchip";
    for (const BaselineDelta& delta : deltas) {
        nlohmann::ordered_json item;
        PutDelta(item, "bd_rate_percent", "bd_rate_missing", delta.Rate);
        PutDelta(item, "bd_psnr_db", "bd_psnr_missing", delta.Psnr);
        json[CodecKey(delta.Codec)] = item;
    }
    return json;
}

nlohmann::ordered_json SweepJson(const std::vector<SweepRow>& rows) {
    nlohmann::ordered_json table = nlohmann::ordered_json::array();
    // Decided once over the whole table, so the rows either all carry "kind" or all lack it.
    const bool baseline = HasBaselineRows(rows);
    for (const SweepRow& row : rows) {
        nlohmann::ordered_json item;
        item["bits"] = row.Bits;
        item["levels"] = LevelsName(row.Levels);
        if (baseline) item["kind"] = CoderName(row.Kind);
        item["coder"] = PointJson(row.Coder, false);
        for (const ReferenceCodec codec : AllReferenceCodecs)
            item[CodecKey(codec)] = PointJson(row.Reference(codec), true);
        table.push_back(item);
    }
    nlohmann::ordered_json json;
    json["rows"] = table;
    // The deltas are worked out from the same rows as the table, so the two parts of the object
    // agree.
    json["bjontegaard"] = BaselineDeltasJson(SweepDeltas(rows));
    return json;
}

namespace {

// Appends each member's key and value to two parallel lists, going into nested objects where they
// stand. {"a": 1, "b": {"c": null}} gives the keys a, c and the values 1, inf. The outer name b is
// dropped, so members at different depths need different names to stay distinct columns. An array
// is not opened: its JSON text becomes one field.
void Flatten(const nlohmann::ordered_json& object, std::string& header, std::string& values) {
    for (const auto& [key, value] : object.items()) {
        if (value.is_object()) {
            Flatten(value, header, values);
            continue;
        }
        // The header decides for both strings, which keeps their fields in step across the
        // recursion; the values cannot decide, as a first value may be empty text.
        if (!header.empty()) header += ",", values += ",";
        header += CsvField(key);
        // null stands only for the PSNR of an exact picture.
        values += CsvField(value.is_string() ? value.get<std::string>() : value.is_null() ? "inf" : value.dump());
    }
}

}  // namespace

std::string JsonAsCsv(const nlohmann::ordered_json& object) {
    std::string header, values;
    Flatten(object, header, values);
    // The text already ends its last line, so a caller adds no line break.
    return header + "\n" + values + "\n";
}
