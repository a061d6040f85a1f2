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

// `length` symbols of 0 .. symbols - 1, s drawn with weight exp(-skew * s) (0: uniform), the
// same for the same three numbers.
std::vector<int> SkewedSymbols(int symbols, int length, double skew);

// Puts the right CRC-32 into the last four bytes of a file.
void FixCrc(std::vector<std::uint8_t>& file);
