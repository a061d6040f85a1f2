// The decoder a compressed file holds, made from the values as the file stores them: the
// decoding network, or the linear decoder of the principal components. The encoder rebuilds
// its picture with the same object the reader decodes with, so both give the same bits.
#pragma once

#include <span>
#include <vector>

#include "codec/coding_choices.h"
#include "coder/picture.h"
#include "engine/kavo_network.h"

class BlockDecoder {
public:
    // `values` in file order (docs/file-format.md). The network is built as every network
    // is (reseeding the random source from the clock); a linear decoder needs exactly two
    // layers, the code and the block. Throws std::invalid_argument for a shape the values
    // do not fit, std::bad_alloc for one too large to build.
    BlockDecoder(CoderKind kind, const std::vector<int>& layers, std::span<const double> values);

    // Rebuilds one block from its code values. Each output of the linear decoder is its
    // bias plus weight 0 times value 0, plus weight 1 times value 1, ... in that order.
    void Decode(const KAVO_DATA& code, KAVO_DATA& decoded);

    // Decodes `code` and writes the block at (bx, by) into `picture` as the compression
    // pass writes it, adding |decoded - block| of every channel written to `errorSum`.
    void Rebuild(const KAVO_DATA& code, const KAVO_DATA& block, int bx, int by, int blockX, int blockY,
                 Picture& picture, double& errorSum);

private:
    CoderKind Kind;
    KAVO_NETWORK Network;
    int Inputs = 0;
    int Outputs = 0;
    std::vector<double> Linear;  // per output: bias, then one weight per code entry
    KAVO_DATA Decoded;
};

// The values of a network in file order.
std::vector<double> NetworkValuesOf(const KAVO_NETWORK& network);
