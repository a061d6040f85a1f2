#include "coder/size_estimate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct SourceCase {
    int width;
    int height;
    std::int64_t bytes;
};

TEST(SourceBytes, ThreeBytesPerPixel) {
    const SourceCase cases[] = {
        {128, 128, 49152},
        {0, 0, 0},
        {10, 0, 0},
        {-4, 5, 0},
        {451, 300, 405900},
        // Beyond the 32-bit range.
        {100000, 100000, 30000000000},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(SourceBytes(c.width, c.height), c.bytes);
    }
}

struct EstimateCase {
    const char* what;
    int width;
    int height;
    int blockX;
    int blockY;
    int codeSize;
    int bits;
    int synapses;
    double bytes;
};

const EstimateCase EstimateCases[] = {
    // 64 x 64 blocks of 8 four-bit values and 600 weights.
    {"128 x 128, 2 x 2, 4 bits, 600 weights", 128, 128, 2, 2, 8, 4, 600, 18784},
    {"no picture: only the weights", 0, 0, 2, 2, 8, 4, 600, 2400},
    // 3 x 3 whole blocks of a 10 x 10 picture, one 1-bit code value each: 9/8 byte.
    {"whole blocks only", 10, 10, 3, 3, 1, 1, 0, 1.125},
    {"eight bits", 128, 128, 2, 2, 16, 8, 0, 65536},
    {"no code", 128, 128, 2, 2, 0, 8, 100, 400},
    // A block side below 1 counts no blocks: four bytes per weight remain.
    {"X is 0", 100, 100, 0, 2, 8, 4, 600, 2400},
    {"Y is negative", 100, 100, 2, -3, 8, 4, 600, 2400},
    // 10^10 blocks of 1000 one-byte values: far past the 32-bit range.
    {"huge picture", 100000, 100000, 1, 1, 1000, 8, 0, 1e13},
    // Four bytes per weight past the 32-bit range.
    {"many weights", 0, 0, 1, 1, 8, 8, 2000000000, 8e9},
};

TEST(EstimateBytes, FollowsEveryTableRow) {
    for (const EstimateCase& c : EstimateCases) {
        SCOPED_TRACE(c.what);
        EstimateInput input;
        input.PictureWidth = c.width;
        input.PictureHeight = c.height;
        input.BlockX = c.blockX;
        input.BlockY = c.blockY;
        input.CodeSize = c.codeSize;
        input.Bits = c.bits;
        input.SynapseCount = c.synapses;
        EXPECT_EQ(EstimateBytes(input), c.bytes);
    }
}

}  // namespace
