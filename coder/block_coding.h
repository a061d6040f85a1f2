// The one way blocks are coded and rebuilt, shared by the compression pass and the
// compressed file: a block is filled as the compression pass fills it (pixels outside the
// picture black), the coding network's middle layer gives its code, quantized to the
// levels of the settings, and the decoding network rebuilds the block from the code's
// values. Both networks run through the engine's batched forward computation, a batch of
// consecutive blocks at a time, to the bits of a block-by-block Compute.
#pragma once

#include <cstdint>

#include "coder/blocks.h"
#include "engine/kavo_network.h"

// Blocks in one batch.
inline constexpr int BlockBatch = KAVO_BATCH::Width;

// Codes blocks with a coding network (it must not change while this is used).
class BlockEncoder {
public:
    // A code entry with no middle neuron behind it has level 0 (value 0).
    BlockEncoder(const KAVO_NETWORK& encoding, const CodeQuantizer& quantizer);

    // Codes blocks first .. first + count - 1 of `grid` (count at most BlockBatch) on `source`.
    void Code(const Picture& source, const BlockGrid& grid, std::int64_t first, int count);

    // Of item `item` (block first + item) of the last Code: the level index of entry q, the
    // value the decoding network is given for it, and the block's own entry k (0 past the
    // coding network's inputs).
    int Index(int item, int q) const { return q < MiddleCount ? Quantizer.Index(Middle[q * BlockBatch + item]) : 0; }
    double Value(int item, int q) const {
        return q < MiddleCount ? Quantizer.Value(Middle[q * BlockBatch + item]) : 0.0;
    }
    double Source(int item, std::int64_t k) const { return k < BlockCount ? Inputs[k * BlockBatch + item] : 0.0; }

private:
    KAVO_BATCH Batch;
    const CodeQuantizer Quantizer;
    const int Mid;
    KAVO_DATA Block;
    double* const Inputs;
    const int BlockCount;  // the coding network's inputs
    const double* const Middle;
    const int MiddleCount;
    const bool EdgeRepeated;  // FillBlockToCode's choice for the coding network
};

// Rebuilds blocks from their codes with a decoding network (it must not change while this
// is used).
class BlockDecoder {
public:
    explicit BlockDecoder(const KAVO_NETWORK& decoding);

    int CodeSize() const { return Code; }
    // Entry q (below CodeSize()) of item `item`'s code.
    void SetCode(int item, int q, double value) { Inputs[q * BlockBatch + item] = value; }
    void Run() { Batch.Run(); }

    // The rebuilt values of item `item` after Run.
    BlockValues Rebuilt(int item) const {
        if (Outputs == nullptr) return {};
        return {Outputs + item, OutputCount, BlockBatch};
    }

private:
    KAVO_BATCH Batch;
    const int Code;
    double* const Inputs;
    const double* const Outputs;
    const int OutputCount;
};

// The origin (bx, by) of block `index` of `grid`, in block order.
inline void BlockOrigin(const BlockGrid& grid, std::int64_t index, int& bx, int& by) {
    const std::int64_t across = grid.Across();
    bx = static_cast<int>(index % across * grid.BlockX);
    by = static_cast<int>(index / across * grid.BlockY);
}

// The training fill (FillBlockClamped) of block `index` of `grid` on `picture`.
inline void FillBlockClampedAt(const Picture& picture, const BlockGrid& grid, std::int64_t index, KAVO_DATA& block) {
    int bx = 0, by = 0;
    BlockOrigin(grid, index, bx, by);
    FillBlockClamped(picture, bx, by, grid.BlockX, grid.BlockY, block);
}
