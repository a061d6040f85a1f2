#include "coder/block_coding.h"

BlockEncoder::BlockEncoder(const KAVO_NETWORK& encoding, int codeSize, const CodeQuantizer& quantizer)
    : Batch(encoding), Quantizer(quantizer), Mid(MiddleLayer(encoding)), CodeSize(codeSize),
      Block(LayerSize(encoding, 0)) {}

void BlockEncoder::Code(const Picture& source, const BlockGrid& grid, std::int64_t first, int count) {
    double* const inputs = Batch.Inputs();
    for (int item = 0; item < count; ++item) {
        int bx = 0, by = 0;
        BlockOrigin(grid, first + item, bx, by);
        FillBlockPadded(source, bx, by, grid.BlockX, grid.BlockY, Block);
        for (int k = 0; k < Block.Count; ++k)
            inputs[k * BlockBatch + item] = Block.Values[k];
    }
    Batch.Run(Mid + 1);
}

int BlockEncoder::Index(int item, int q) const {
    return q < Batch.Count(Mid) ? Quantizer.Index(Batch.Outputs(Mid)[q * BlockBatch + item]) : 0;
}

double BlockEncoder::Value(int item, int q) const {
    return q < Batch.Count(Mid) ? Quantizer.Value(Batch.Outputs(Mid)[q * BlockBatch + item]) : 0.0;
}

double BlockEncoder::Source(int item, std::int64_t k) const {
    return k < Batch.Count(0) ? Batch.Outputs(0)[k * BlockBatch + item] : 0.0;
}

BlockDecoder::BlockDecoder(const KAVO_NETWORK& decoding)
    : Batch(decoding),
      Code(Batch.Count(0)),
      Inputs(Batch.Inputs()),
      Outputs(Batch.Outputs(Batch.LayerCount() - 1)),
      OutputCount(Batch.Count(Batch.LayerCount() - 1)) {}
