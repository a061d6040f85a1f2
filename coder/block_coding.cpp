/*
 * Runs blocks through the coding network a batch at a time and ties the decoder to its own batch.
 * Code fills the inputs and runs the network; Index, Value and Source then read that batch until
 * the next Code overwrites it.
 */
#include "coder/block_coding.h"

// Batch and Mid must stay declared ahead of the pointers and counts taken from them, since members
// are initialized in declaration order.
BlockEncoder::BlockEncoder(const KAVO_NETWORK& encoding, const CodeQuantizer& quantizer)
    : Batch(encoding),
      Quantizer(quantizer),
      Mid(MiddleLayer(encoding)),
      Block(LayerSize(encoding, 0)),
      Inputs(Batch.Inputs()),
      BlockCount(Batch.Count(0)),
      Middle(Batch.Outputs(Mid)),
      MiddleCount(Batch.Count(Mid)),
      EdgeRepeated(encoding.HasClampedLayers()) {}

void BlockEncoder::Code(const Picture& source, const BlockGrid& grid, std::int64_t first, int count) {
    double* const inputs = Inputs;
    for (int item = 0; item < count; ++item) {
        int bx = 0, by = 0;
        BlockOrigin(grid, first + item, bx, by);
        FillBlockToCode(EdgeRepeated, source, bx, by, grid.BlockX, grid.BlockY, Block);
        // Entry k of all items lies side by side, BlockBatch apart from entry k + 1. Items from
        // `count` on are not filled, so their results mean nothing.
        for (int k = 0; k < Block.Count; ++k)
            inputs[k * BlockBatch + item] = Block.Values[k];
    }
    Batch.Run(Mid + 1);
}

BlockDecoder::BlockDecoder(const KAVO_NETWORK& decoding)
    : Batch(decoding),
      Code(Batch.Count(0)),
      Inputs(Batch.Inputs()),
      Outputs(Batch.Outputs(Batch.LayerCount() - 1)),
      OutputCount(Batch.Count(Batch.LayerCount() - 1)) {}
