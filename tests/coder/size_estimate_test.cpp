#include "coder/size_estimate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SourceCase {
    int width;
    int height;
    const char* text;
};

TEST(SourceSizeText, ThreeBytesPerPixel)
{
    const SourceCase cases[] = {
        {128, 128, "49152 Bytes"},
        {0, 0, "0 Bytes"},
        {10, 0, "0 Bytes"},
        {451, 300, "405900 Bytes"},
        // Beyond the 32-bit range.
        {100000, 100000, "30000000000 Bytes"},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(SourceSizeText(c.width, c.height), c.text);
    }
}

struct EstimateCase {
    const char* what;
    int width;
    int height;
    int blockX;
    int blockY;
    const char* decoding;
    int bits;
    int synapses;
    char separator;
    const char* text;
};

// The source label is derived from the same picture size, as the window does.
const EstimateCase EstimateCases[] = {
    {"128 x 128, 2 x 2, 4 bits, 600 weights", 128, 128, 2, 2, "8-15-12", 4, 600, '.',
     "18784 Bytes   38.216146 %"},
    {"no picture: only the weights", 0, 0, 2, 2, "8-15-12", 4, 600, '.', "2400 Bytes"},
    // 3 x 3 whole blocks of a 10 x 10 picture, one 1-bit code value each: 9/8 byte.
    {"whole blocks only", 10, 10, 3, 3, "1-12", 1, 0, '.', "1.125 Bytes   0.375000 %"},
    // With a decimal comma only the whole part of the estimate enters the ratio.
    {"decimal comma", 10, 10, 3, 3, "1-12", 1, 0, ',', "1,125 Bytes   0.333333 %"},
    {"decimal comma, whole estimate", 128, 128, 2, 2, "8-15-12", 4, 600, ',',
     "18784 Bytes   38.216146 %"},
    // The code size comes from the decoding label's leading integer.
    {"code size from the label", 128, 128, 2, 2, "16x-15-12", 8, 0, '.', "65536 Bytes   133.333333 %"},
    {"empty decoding label", 128, 128, 2, 2, "", 8, 100, '.', "400 Bytes   0.813802 %"},
    // A block side below 1 counts no blocks: four bytes per weight remain.
    {"X is 0", 100, 100, 0, 2, "8-15-12", 4, 600, '.', "2400 Bytes   8.000000 %"},
    {"Y is negative", 100, 100, 2, -3, "8-15-12", 4, 600, '.', "2400 Bytes   8.000000 %"},
    // 10^10 blocks of 1000 one-byte values: far past the 32-bit range.
    {"huge picture", 100000, 100000, 1, 1, "1000", 8, 0, '.', "10000000000000 Bytes   33333.333333 %"},
    // Four bytes per weight past the 32-bit range.
    {"many weights", 0, 0, 1, 1, "8", 8, 2000000000, '.', "8000000000 Bytes"},
};

TEST(EstimateText, FollowsEveryTableRow)
{
    for (const EstimateCase& c : EstimateCases) {
        SCOPED_TRACE(c.what);
        EstimateInput input;
        input.DestWidth = c.width;
        input.DestHeight = c.height;
        input.BlockX = c.blockX;
        input.BlockY = c.blockY;
        input.DecodingShape = c.decoding;
        input.Bits = c.bits;
        input.SynapseCount = c.synapses;
        EXPECT_EQ(EstimateText(input, SourceSizeText(c.width, c.height), c.separator), c.text);
    }
}

// The source size is read back from its label, whatever it holds.
TEST(EstimateText, RatioUsesTheSourceLabelAsItReads)
{
    EstimateInput input;
    input.DestWidth = 128;
    input.DestHeight = 128;
    input.BlockX = 2;
    input.BlockY = 2;
    input.DecodingShape = "8-15-12";
    input.Bits = 4;
    input.SynapseCount = 600;
    EXPECT_EQ(EstimateText(input, "", '.'), "18784 Bytes");
    EXPECT_EQ(EstimateText(input, "Bytes", '.'), "18784 Bytes");
    EXPECT_EQ(EstimateText(input, "-5 Bytes", '.'), "18784 Bytes");
    EXPECT_EQ(EstimateText(input, "18784.0 Bytes", '.'), "18784 Bytes   100.000000 %");
}

}  // namespace
