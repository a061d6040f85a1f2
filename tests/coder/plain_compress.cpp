/*
 * Runs each block through both networks: its samples feed the encoding network, the middle layer's
 * outputs become the code, and the decoding network turns that code into destination pixels while
 * the error adds up. The buffers are shared by all blocks, so each step must finish before the
 * next block starts.
 */
#include "tests/coder/plain_compress.h"

#include "coder/blocks.h"

CompressResult PlainCompress(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                             Picture& destination, const PassSettings& settings, ComputeFunction compute) {
    CompressResult result;
    result.Ran = true;
    const int mid = MiddleLayer(encoding);
    const double levels = QuantizationLevels(settings.Bits);
    const bool training = settings.Levels == CodeLevels::Training;
    KAVO_DATA block(LayerSize(encoding, 0));
    KAVO_DATA codingOutput;
    KAVO_DATA code(LayerSize(decoding, 0));
    KAVO_DATA decoded;
    BlockGrid(source, settings.BlockX, settings.BlockY).ForEach([&](int bx, int by) {
        FillBlockPadded(source, bx, by, settings.BlockX, settings.BlockY, block);
        compute(encoding, block, codingOutput);
        // The code comes from the middle layer's neurons, so compute must run first; codingOutput
        // goes unread. With 16 levels, the training step is 1/15.
        FillCode(encoding.Layers[mid], code, [levels, training](double output) {
            return training ? RoundedCode(output, 1 / (levels - 1)) : TruncatedCode(output, levels);
        });
        compute(decoding, code, decoded);
        WriteBlock(decoded, block, bx, by, settings.BlockX, settings.BlockY, destination, result.ErrorSum);
    });
    result.ValueCount = std::int64_t{destination.Width} * destination.Height * 3;
    return result;
}
