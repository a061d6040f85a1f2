#include "coder/passes.h"

#include <cstdint>
#include <stdexcept>

#include "coder/blocks.h"
#include "engine/kavo_network.h"
#include "text/numbers.h"

namespace {

// Where the compression pass writes: the destination, or nothing when its bytes do not
// match its size.
Picture& WritablePicture(Picture& destination, Picture& none)
{
    return destination.IsValid() ? destination : none;
}

}  // namespace

CompressResult CompressPass(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                            Picture& destination, const PassSettings& settings)
{
    CompressResult result;
    const int mid = MiddleLayer(encoding);
    if (mid == 0)
        return result;
    result.Ran = true;

    const int blockX = settings.BlockX;
    const int blockY = settings.BlockY;
    // Without a usable block size there is nothing to code: the destination and the error
    // label keep what they show rather than claim an error of 0 for a picture not coded.
    if (blockX < 1 || blockY < 1)
        return result;

    Picture none;
    Picture& target = WritablePicture(destination, none);
    const double levels = QuantizationLevels(settings.Bits);
    KAVO_DATA block(LayerSize(encoding, 0));
    KAVO_DATA codingOutput;
    KAVO_DATA code(LayerSize(decoding, 0));
    KAVO_DATA decoded;  // stays empty when the decoding network has no layers: every channel writes 0

    BlockGrid(source, blockX, blockY).ForEach([&](int bx, int by) {
        FillBlockPadded(source, bx, by, blockX, blockY, block);
        encoding.Compute(block, codingOutput);
        FillCode(encoding.Layers[mid], code, [levels](double output) { return TruncatedCode(output, levels); });
        decoding.Compute(code, decoded);
        WriteBlock(decoded, block, bx, by, blockX, blockY, target, result.ErrorSum);
    });

    const std::int64_t total = std::int64_t{target.Width} * target.Height * 3;
    if (total > 0)
        result.ErrorText = FormatFixed(result.ErrorSum / static_cast<double>(total) * 100) + " % chyba";
    return result;
}

TrainResult TrainPass(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                      const PassSettings& settings, int cycles, bool& startRequest,
                      char decimalSeparator, const TrainProgress& progress)
{
    TrainResult result;
    const int mid = MiddleLayer(encoding);
    if (mid == 0)
        return result;
    if (cycles < 0)
        throw std::invalid_argument("Počet cyklů nesmí být záporný.");
    result.Ran = true;

    const int blockX = settings.BlockX;
    const int blockY = settings.BlockY;
    const double step = 1 / (QuantizationLevels(settings.Bits) - 1);
    // One vector serves as the coding input and both targets: all three hold the block.
    KAVO_DATA block(LayerSize(encoding, 0));
    KAVO_DATA code(LayerSize(decoding, 0));
    const BlockGrid grid(source, blockX, blockY);

    if (progress)
        progress(0, cycles);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        grid.ForEach([&](int bx, int by) {
            FillBlockClamped(source, bx, by, blockX, blockY, block);
            encoding.Learn(block, block, startRequest ? 0 : 1);
            FillCode(encoding.Layers[mid], code, [step](double output) { return RoundedCode(output, step); });
            decoding.Learn(code, block, startRequest ? 0 : 1);
            startRequest = false;
        });
        if (progress)
            progress(cycle + 1, cycles);
    }
    result.PatternText = FormatGeneral(encoding.PatternCount, decimalSeparator);
    return result;
}
