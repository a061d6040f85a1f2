#include "compare/coder_run.h"

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "codec/choice_encoding.h"
#include "codec/compressed_file.h"
#include "coder/blocks.h"
#include "coder/network_start.h"
#include "engine/kavo_trainer.h"
#include "coder/size_estimate.h"
#include "quality/measures.h"
#include "quality/ssim.h"

PassSettings PassSettingsOf(const CoderSetup& setup) {
    PassSettings settings;
    settings.BlockX = setup.BlockX;
    settings.BlockY = setup.BlockY;
    settings.Bits = setup.Bits;
    settings.Levels = setup.Levels;
    settings.Learning = setup.Learning;
    return settings;
}

CoderShapes ShapesOf(const CoderSetup& setup) {
    return DeriveShapes(std::to_string(setup.BlockX), std::to_string(setup.BlockY), setup.Net);
}

namespace {

// Every draw from the program's one random source (building a network reseeds it) happens
// under this lock, so that trainings and builds on several threads at once do not mix.
std::mutex RandomSource;

// The shapes of a setup the coder takes; throws std::invalid_argument (Czech) otherwise.
CoderShapes CheckedShapes(const CoderSetup& setup) {
    if (setup.BlockX < 1 || setup.BlockX > 9 || setup.BlockY < 1 || setup.BlockY > 9)
        throw std::invalid_argument("blok musí mít strany od 1 do 9 bodů.");
    if (setup.Bits < 1 || setup.Bits > 8) throw std::invalid_argument("počet bitů musí být od 1 do 8.");
    if (setup.Cycles < 0) throw std::invalid_argument("počet cyklů nesmí být záporný.");
    const CoderShapes shapes = ShapesOf(setup);
    if (shapes.FieldCount < 2)
        throw std::invalid_argument("tvar sítě „" + setup.Net + "“ nemá vrstvu kódu (např. 12-15-8).");
    return shapes;
}

}  // namespace

void BuildCoder(const CoderSetup& setup, KAVO_NETWORK& encoding, KAVO_NETWORK& decoding) {
    const CoderShapes shapes = CheckedShapes(setup);
    const std::lock_guard<std::mutex> lock(RandomSource);
    encoding.Build(shapes.Coding);
    decoding.Build(shapes.Decoding);
}

TrainResult TrainCoder(const CoderSetup& setup, const Picture& source, KAVO_NETWORK& encoding, KAVO_NETWORK& decoding,
                       const TrainProgress& progress, const TrainControl& control) {
    const CoderShapes shapes = CheckedShapes(setup);
    bool startRequest = true;
    {
        // Every draw from the program's one random source happens here, under a lock, so that
        // trainings on several threads at once each get the weights of their own seed. The
        // new weights are those the pass's restart on the first block would draw, in its
        // order (the coding network, then the decoding network).
        const std::lock_guard<std::mutex> lock(RandomSource);
        encoding.Build(shapes.Coding);
        decoding.Build(shapes.Decoding);
        SeedRandom(setup.Seed);
        if (setup.Cycles > 0) {
            // As the learners restart them: the designed draw, scaled by the choices' start.
            for (KAVO_NETWORK* network : {&encoding, &decoding})
                RestartNetwork(*network, setup.Learning);
            startRequest = false;
        }
    }
    if (setup.Cycles > 0 && NeedsNetworkStart(setup.Learning))
        ShapeNetworks(encoding, decoding, source, PassSettingsOf(setup));
    return TrainPass(encoding, decoding, source, PassSettingsOf(setup), setup.Cycles, startRequest, progress, control);
}

CoderMeasures MeasureCoder(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                           const PassSettings& settings, const CodingChoices& choices) {
    CoderMeasures measures;
    // Networks with linear layers need the version that says so: the choices' encoder.
    if (choices.AreDefault() && !encoding.HasClampedLayers() && !decoding.HasClampedLayers()) {
        measures.Rebuilt.Reset(source.Width, source.Height);
        const CompressResult pass = CompressPass(encoding, decoding, source, measures.Rebuilt, settings);
        measures.ErrorPercent = pass.ValueCount > 0 ? pass.ErrorPercent() : 0;

        const auto start = std::chrono::steady_clock::now();
        measures.File = EncodeCompressed(encoding, decoding, source, settings);
        measures.CodingSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } else {
        const auto start = std::chrono::steady_clock::now();
        EncodedPicture encoded = EncodeWithChoices(encoding, decoding, source, settings, choices);
        measures.CodingSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        measures.File = std::move(encoded.File);
        measures.Rebuilt = std::move(encoded.Rebuilt);
        measures.ErrorPercent =
            encoded.ValueCount > 0 ? encoded.ErrorSum / static_cast<double>(encoded.ValueCount) * 100 : 0;
    }

    measures.Psnr = Psnr(source, measures.Rebuilt);
    measures.Ssim = Ssim(source, measures.Rebuilt);
    measures.EstimateBytes = EstimateBytes(
        EstimateInputOf(source.Width, source.Height, settings, LayerSize(decoding, 0), encoding.SynapseCount));
    measures.EstimateBpp = measures.EstimateBytes * 8 / (static_cast<double>(source.Width) * source.Height);
    measures.Learning = CheckLearning(encoding, source, measures.Rebuilt, settings);
    measures.FileBpp = BitsPerPixel(static_cast<std::int64_t>(measures.File.size()), source.Width, source.Height);
    return measures;
}
