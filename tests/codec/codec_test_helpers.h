// Networks trained on a picture, and the compression pass's picture, for the codec's tests.
#pragma once

#include <cstdint>
#include <vector>

#include "coder/passes.h"
#include "coder/picture.h"
#include "engine/kavo_network.h"

struct TrainedNetworks {
    KAVO_NETWORK Encoding;
    KAVO_NETWORK Decoding;

    // Builds both shapes and trains them `cycles` times on `picture` from the random
    // source seeded with `seed`, the restart request set as after a build.
    TrainedNetworks(const char* coding, const char* decoding, const Picture& picture, const PassSettings& settings,
                    int cycles, std::uint64_t seed);

    // The compression pass's destination for `source`.
    Picture Compressed(const Picture& source, const PassSettings& settings);
};

// Pass settings of X by Y blocks, `bits` bits and `levels`.
PassSettings CodecSettings(int blockX, int blockY, int bits, CodeLevels levels = CodeLevels::Coding);

// A stream of symbols for the entropy coders' tests.
struct StreamCase {
    const char* Name;
    int Symbols;
    int Length;
    double Skew;               // 0: uniform; larger: symbol s drawn with weight exp(-Skew * s)
    int Models;                // symbols go to model i % Models
    int RunSymbols = 1 << 16;  // symbols of a run of rANS
    double Slack = 1.03;       // the most the coded stream may take over its entropy
};

// The case's symbols, the same for the same case.
std::vector<int> SkewedSymbols(const StreamCase& c);

// The bits of `symbols` at the entropy of their own distribution.
double EntropyBits(const StreamCase& c, const std::vector<int>& symbols);

// Puts the right CRC-32 into the last four bytes of a file.
void FixCrc(std::vector<std::uint8_t>& file);
