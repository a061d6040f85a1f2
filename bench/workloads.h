// The benchmark's workloads: picture blocks that teach a coding and a decoding network,
// as the training pass does, and the forward work of the compression pass.
#pragma once

#include "bench/picture.h"

#include <memory>
#include <string>
#include <vector>

struct Workload {
    std::string Name;
    int BlockWidth = 0;
    int BlockHeight = 0;
    std::vector<int> EncoderSizes;  // e.g. 12-15-8-15-12
    std::vector<int> DecoderSizes;  // e.g. 8-15-12
    int Levels = 16;                // code levels (4 bits)
    int BlockSize = 0;              // values per block: BlockWidth * BlockHeight * 3
    int CodeSize = 0;               // neurons of the encoder's middle layer
    int BlockCount = 0;
    std::vector<double> Blocks;  // BlockCount * BlockSize unit values, blocks in row order
};

// The two standard workloads on the given picture: "default" (2x2 blocks, 12-15-8-15-12
// and 8-15-12) and "large" (4x4 blocks, 48-24-8-24-48 and 8-24-48).
std::vector<Workload> StandardWorkloads(const BenchPicture& picture);

// The shape text of a list of layer sizes: 12-15-8.
std::string ShapeText(const std::vector<int>& sizes);

// Rounds a code value to the nearest of the levels 0, 1/(L-1), ..., 1 (training pass).
double RoundedCode(double output, int levels);
// Truncates a code value to a multiple of 1/L (compression pass).
double TruncatedCode(double output, int levels);

// One library's networks for one workload. Each pass goes once over all blocks and
// returns a checksum of what it computed, so that no work can be left out.
class Runner {
public:
    virtual ~Runner() = default;
    // Per block: the encoder learns block -> block, the decoder learns the rounded code
    // -> block. Two learning steps per block.
    virtual double LearnPass() = 0;
    // Per block: the encoder computes the code, the decoder rebuilds the block from it.
    virtual double ForwardPass() = 0;
};

// The engine learning as the training pass does, with `threads` as LearnBlocks takes them.
std::unique_ptr<Runner> MakeEngineRunner(const Workload& workload, int threads);
#ifdef KAVO_BENCH_FANN
std::unique_ptr<Runner> MakeFannRunner(const Workload& workload);
#endif
