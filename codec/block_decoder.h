// The decoder a compressed file holds, made from the values as the file stores them: the
// decoding network, or the linear decoder of the principal components. The encoder rebuilds
// its picture with the same object the reader decodes with, so both give the same bits.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "codec/coding_choices.h"
#include "coder/block_coding.h"
#include "coder/picture.h"
#include "engine/kavo_network.h"

class StoredBlockDecoder {
public:
    // `values` in file order (docs/file-format.md). The network is built as every network
    // is (reseeding the random source from the clock); a linear decoder needs exactly two
    // layers, the code and the block. Throws std::invalid_argument for a shape the values
    // do not fit, std::bad_alloc for one too large to build. `output` is the activation of the
    // network's output layer.
    StoredBlockDecoder(CoderKind kind, const std::vector<int>& layers, std::span<const double> values,
                       KAVO_ACTIVATION output = KAVO_ACTIVATION::Logistic);

    // The decoding network `network` itself with `values` (of its own layers) in place of its
    // biases and weights until the decoder ends, when it gets its own back to the bit. Nothing
    // is built, so nothing draws from the random source: for encoders on worker threads. The
    // network must not be used otherwise meanwhile.
    StoredBlockDecoder(KAVO_NETWORK& network, std::span<const double> values);
    ~StoredBlockDecoder();
    StoredBlockDecoder(const StoredBlockDecoder&) = delete;
    StoredBlockDecoder& operator=(const StoredBlockDecoder&) = delete;

    // Rebuilds one block from its code values. Each output of the linear decoder is its
    // bias plus weight 0 times value 0, plus weight 1 times value 1, ... in that order.
    void Decode(const KAVO_DATA& code, KAVO_DATA& decoded);

    // Decodes `code` and writes the block at (bx, by) into `picture` as the compression
    // pass writes it, adding |decoded - block| of every channel written to `errorSum`.
    void Rebuild(const KAVO_DATA& code, const KAVO_DATA& block, int bx, int by, int blockX, int blockY,
                 Picture& picture, double& errorSum);

private:
    friend class StoredBatchDecoder;

    // Gives the network `values` in file order.
    static void SetValues(KAVO_NETWORK& network, std::span<const double> values);

    CoderKind Kind;
    KAVO_NETWORK Own;
    KAVO_NETWORK* Network = &Own;
    std::vector<double> Borrowed;  // the borrowed network's own values, given back at the end
    int Inputs = 0;
    int Outputs = 0;
    std::vector<double> Linear;  // per output: bias, then one weight per code entry
    KAVO_DATA Decoded;
};

// The rebuilding of a StoredBlockDecoder a batch of blocks at a time, for one thread of the
// file's reader: the network through the engine's batched computation, the linear decoder
// for all blocks of the batch at once in the same order of operations. Every block gets
// the bits Decode gives it. The StoredBlockDecoder must outlive this and not change while
// it is used; several of these may use one at the same time.
class StoredBatchDecoder {
public:
    // Throws std::bad_alloc for a network too large to take a batch.
    explicit StoredBatchDecoder(const StoredBlockDecoder& decoder);

    // Code entries of a block.
    int CodeSize() const { return Network ? Network->CodeSize() : Decoder.Inputs; }
    // Entry q (below CodeSize()) of item `item`'s code (item below BlockBatch).
    void SetCode(int item, int q, double value) {
        if (Network)
            Network->SetCode(item, q, value);
        else
            Codes[static_cast<std::size_t>(q) * BlockBatch + static_cast<std::size_t>(item)] = value;
    }
    // Rebuilds every item of the batch from its code.
    void Run();
    // The rebuilt values of item `item` after Run.
    BlockValues Rebuilt(int item) const {
        if (Network) return Network->Rebuilt(item);
        if (Decoder.Outputs == 0) return {};
        return {Blocks.data() + item, Decoder.Outputs, BlockBatch};
    }

private:
    const StoredBlockDecoder& Decoder;
    std::optional<BlockDecoder> Network;
    std::vector<double> Codes;   // the linear decoder's: entry q of item b at q * BlockBatch + b
    std::vector<double> Blocks;  // and output k of item b at k * BlockBatch + b
};

// The values of a network in file order.
std::vector<double> NetworkValuesOf(const KAVO_NETWORK& network);
