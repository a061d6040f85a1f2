// The coder from arbitrary EditX, EditY and EditNet texts: shape derivation, the size
// estimate, building both networks and one compression pass and one training pass of one
// cycle on a small picture, the way the window's commands call them.
// Properties besides running clean:
// - deriving again from the corrected shape text changes nothing (the window writes the
//   corrected text back into EditNet, which derives once more);
// - Build makes the layers and counts the weights that the shape text asks for;
// - the compression error lies between 0 and 100 percent;
// - one training cycle from a restart learns every block once.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "coder/blocks.h"
#include "coder/passes.h"
#include "coder/shapes.h"
#include "coder/size_estimate.h"
#include "engine/kavo_network.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/shape_count.h"
#include "text/numbers.h"

namespace {

// Networks the harness leaves out: big ones only slow the run down.
bool Small(const ShapeCount& count) { return count.Small(4000, 40000) && count.Layers <= 1000; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const int bits = input.ConsumeIntegralInRange<int>(1, 8);
    const int width = input.ConsumeIntegralInRange<int>(1, 7);
    const int height = input.ConsumeIntegralInRange<int>(1, 7);
    const std::string editX = input.ConsumeRandomLengthString(12);
    const std::string editY = input.ConsumeRandomLengthString(12);
    const std::string editNet = input.ConsumeRandomLengthString(12000);
    Picture picture;
    picture.Reset(width, height, 0);
    const std::vector<std::uint8_t> pixels = input.ConsumeRemainingBytes<std::uint8_t>();
    std::copy_n(pixels.begin(), std::min(pixels.size(), picture.Rgb.size()), picture.Rgb.begin());

    const CoderShapes shapes = DeriveShapes(editX, editY, editNet);
    FUZZ_CHECK(shapes.NetChanged == (shapes.Net != editNet));
    if (shapes.NetChanged) {
        const CoderShapes again = DeriveShapes(editX, editY, shapes.Net);
        FUZZ_CHECK(!again.NetChanged);
        FUZZ_CHECK(again.Coding == shapes.Coding && again.Decoding == shapes.Decoding);
    }

    const ShapeCount coding = CountShape(shapes.Coding);
    const ShapeCount decoding = CountShape(shapes.Decoding);
    if (!Small(coding) || !Small(decoding)) return 0;

    KAVO_NETWORK encoder;
    KAVO_NETWORK decoder;
    encoder.Build(shapes.Coding);
    decoder.Build(shapes.Decoding);
    FUZZ_CHECK(encoder.LayerCount == coding.Layers && encoder.SynapseCount == coding.Synapses);
    FUZZ_CHECK(decoder.LayerCount == decoding.Layers && decoder.SynapseCount == decoding.Synapses);
    FUZZ_CHECK(decoder.LayerCount == shapes.FieldCount);

    PassSettings settings;
    settings.BlockX = LeadingInt(editX);
    settings.BlockY = LeadingInt(editY);
    settings.Bits = bits;

    EstimateInput estimate;
    estimate.PictureWidth = width;
    estimate.PictureHeight = height;
    estimate.BlockX = settings.BlockX;
    estimate.BlockY = settings.BlockY;
    estimate.CodeSize = shapes.CodeSize;
    estimate.Bits = bits;
    estimate.SynapseCount = encoder.SynapseCount;
    FUZZ_CHECK(EstimateBytes(estimate) >= 0);

    Picture destination;
    destination.Reset(width, height);
    const CompressResult compressed = CompressPass(encoder, decoder, picture, destination, settings);
    FUZZ_CHECK(compressed.Ran == (encoder.LayerCount >= 2));
    const bool blocks = settings.BlockX >= 1 && settings.BlockY >= 1;
    if (compressed.Ran && blocks) {
        FUZZ_CHECK(compressed.ValueCount == std::int64_t{width} * height * 3);
        const double error = compressed.ErrorPercent();
        FUZZ_CHECK(error >= 0 && error <= 100);
    }
    FUZZ_CHECK(destination.IsValid() && destination.Width == width && destination.Height == height);

    bool start = true;
    const TrainResult trained = TrainPass(encoder, decoder, picture, settings, 1, start, [](int, int) {});
    if (trained.Ran) {
        const std::int64_t count = BlockGrid(picture, settings.BlockX, settings.BlockY).Count();
        FUZZ_CHECK(trained.PatternCount == static_cast<double>(count));
        FUZZ_CHECK(start == (count == 0));
    }
    return 0;
}
