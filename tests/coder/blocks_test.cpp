/*
 * Checks how a picture is cut into blocks, turned into vectors of unit values, quantized into
 * codes and written back as bytes. The tests follow that path: the grid yields block origins, the
 * fills turn the pixels at an origin into a vector, the quantizers act on outputs of the middle
 * layer, and the write-back stores a decoded vector while adding up its error. Most tests are
 * tables of cases worked out by hand, with a trace naming the case that failed. The position
 * pictures carry each pixel's coordinates in its colours, so a filled vector shows which pixel
 * landed where. Nothing is shared between tests except the small helpers and case types.
 */
#include "coder/blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "coder/units.h"
#include "test_helpers.h"

namespace {

using Origins = std::vector<std::pair<int, int>>;

// Keeps the origins in the order visited, so comparing two lists checks the order of the blocks as
// well as which ones occur.
Origins OriginsOf(const BlockGrid& grid) {
    Origins origins;
    grid.ForEach([&](int bx, int by) { origins.emplace_back(bx, by); });
    return origins;
}

TEST(BlockGrid, VisitsRowsOfBlocksTopToBottomWithEdgeBlocks) {
    // Ten pixels in blocks of 3 need four blocks a side: the last starts at 9 and has only one
    // column or row inside the picture.
    const BlockGrid grid(UniformPicture(10, 10, 0), 3, 3);
    EXPECT_EQ(grid.Across(), 4);
    EXPECT_EQ(grid.Down(), 4);
    EXPECT_EQ(grid.Count(), 16);
    const Origins expected = {{0, 0}, {3, 0}, {6, 0}, {9, 0}, {0, 3}, {3, 3}, {6, 3}, {9, 3},
                              {0, 6}, {3, 6}, {6, 6}, {9, 6}, {0, 9}, {3, 9}, {6, 9}, {9, 9}};
    EXPECT_EQ(OriginsOf(grid), expected);
}

// The last two fields are the expected block counts, the picture's side divided by the block's and
// rounded up: 451 / 2 gives 226.
struct GridCase {
    int width;
    int height;
    int blockX;
    int blockY;
    int across;
    int down;
};

// Every pixel of the picture lies in exactly one block, whatever the sizes.
TEST(BlockGrid, CoversEveryPixelOnce) {
    // Covers sides that divide evenly (128 by 2), sides that leave a part block (451 by 2), and a
    // block larger than the whole picture (9 x 9 over 7 x 5), which still gives one block.
    const GridCase cases[] = {
        {10, 10, 3, 3, 4, 4}, {128, 128, 2, 2, 64, 64}, {451, 300, 2, 2, 226, 150}, {7, 5, 9, 9, 1, 1},
        {1, 1, 1, 1, 1, 1},   {12, 4, 4, 3, 3, 2},      {5, 9, 1, 9, 5, 1},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " blocks " << c.blockX << "x" << c.blockY);
        const BlockGrid grid(UniformPicture(c.width, c.height, 0), c.blockX, c.blockY);
        EXPECT_EQ(grid.Across(), c.across);
        EXPECT_EQ(grid.Down(), c.down);
        std::vector<int> cover(static_cast<std::size_t>(c.width) * c.height, 0);
        grid.ForEach([&](int bx, int by) {
            // Edge blocks reach past the picture, so the loops stop at its sides. Without the
            // limit on x, a pixel past the right side would be counted as one at the start of the
            // next row.
            for (int y = by; y < std::min(by + c.blockY, c.height); ++y)
                for (int x = bx; x < std::min(bx + c.blockX, c.width); ++x)
                    ++cover[static_cast<std::size_t>(y) * c.width + x];
        });
        // A count of 0 would be a gap and 2 an overlap, so demanding exactly 1 rules out both.
        EXPECT_TRUE(std::all_of(cover.begin(), cover.end(), [](int n) { return n == 1; }));
        EXPECT_EQ(static_cast<std::int64_t>(OriginsOf(grid).size()), grid.Count());
    }
}

TEST(BlockGrid, HasNoBlocksWithoutUsableSizes) {
    Picture broken = UniformPicture(4, 4, 0);
    // A 4 x 4 picture needs 48 bytes; with 10 its size no longer agrees with its width and height.
    broken.Rgb.resize(10);
    struct Case {
        const char* what;
        Picture picture;
        int blockX;
        int blockY;
    };
    const Case cases[] = {
        {"no picture", Picture{}, 2, 2},
        {"X is 0", UniformPicture(4, 4, 0), 0, 2},
        {"Y is 0", UniformPicture(4, 4, 0), 2, 0},
        {"negative sides", UniformPicture(4, 4, 0), -1, -1},
        {"bytes do not match the size", broken, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BlockGrid grid(c.picture, c.blockX, c.blockY);
        EXPECT_EQ(grid.Count(), 0);
        EXPECT_TRUE(OriginsOf(grid).empty());
    }
}

// The pixel whose unit values stand at k, k + 1, k + 2 of a PositionPicture block;
// (-1, -1) for a black pixel.
std::pair<int, int> PixelIn(const KAVO_DATA& block, int k) {
    // Black has to be recognised first, since it holds no position. A real pixel cannot be
    // mistaken for it: even at (0, 0) the blue value comes from 7, not 0. Blue also ties x and y
    // together, so channels mixed from different pixels are noticed.
    if (block.Get(k) == 0 && block.Get(k + 1) == 0 && block.Get(k + 2) == 0) return {-1, -1};
    const int x = PositionFromUnit(block.Get(k));
    const int y = PositionFromUnit(block.Get(k + 1));
    EXPECT_EQ(block.Get(k + 2), ToUnit(7 + x + y, 0, 255)) << "blue of pixel " << x << ", " << y;
    return {x, y};
}

// Selects the fill under test, so that both run through the same loops and differ only in what is
// expected outside the picture.
enum class Edge { Padded, Clamped };

// Every block of a 10 x 10 picture in 3 x 3 blocks: pixel (bx + dx, by + dy) at
// k = 3 (3 dy + dx). Outside the picture the compression fill gives black and the training
// fill repeats the last column and row.
TEST(FillBlock, PlacesPixelsRowByRowAndHandlesTheEdges) {
    const Picture picture = PositionPicture(10, 10);
    for (Edge edge : {Edge::Padded, Edge::Clamped}) {
        BlockGrid(picture, 3, 3).ForEach([&](int bx, int by) {
            SCOPED_TRACE(testing::Message()
                         << (edge == Edge::Padded ? "padded" : "clamped") << " block " << bx << ", " << by);
            KAVO_DATA block(27);
            if (edge == Edge::Padded)
                FillBlockPadded(picture, bx, by, 3, 3, block);
            else
                FillBlockClamped(picture, bx, by, 3, 3, block);
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 3; ++dx) {
                    SCOPED_TRACE(testing::Message() << "dx " << dx << " dy " << dy);
                    const int x = bx + dx;
                    const int y = by + dy;
                    std::pair<int, int> expected{x, y};
                    // The last column and row are 9. In block (9, 0), dx 1 and dy 1 point at (10,
                    // 1): the padded fill must give black there, the clamped one pixel (9, 1).
                    if (x > 9 || y > 9)
                        expected = edge == Edge::Padded ? std::pair{-1, -1} : std::pair{std::min(x, 9), std::min(y, 9)};
                    EXPECT_EQ(PixelIn(block, 3 * (3 * dy + dx)), expected);
                }
        });
    }
}

// The corner block of the training fill repeats pixel (9, 9) nine times.
TEST(FillBlock, ClampedCornerBlockRepeatsTheCornerPixel) {
    const Picture picture = PositionPicture(10, 10);
    KAVO_DATA block(27);
    FillBlockClamped(picture, 9, 9, 3, 3, block);
    for (int k = 0; k < 27; k += 3)
        EXPECT_EQ(PixelIn(block, k), std::make_pair(9, 9)) << "k " << k;
}

// A vector shorter than the block takes what fits; one longer keeps its entries past the
// block. Huge block sides only fill what the vector holds.
TEST(FillBlock, WritesOnlyTheBlockPartOfTheVector) {
    const Picture picture = PositionPicture(4, 4);
    // `count` is the length of the vector and `filled` the number of leading entries the fill must
    // write.
    struct Case {
        const char* what;
        int count;
        int blockX;
        int blockY;
        int filled;
    };
    // A 2 x 2 block has 12 values, so 5 entries end in the middle of the second pixel. The huge
    // sides fit an int but their product does not, so the work has to be bounded by the vector;
    // its 12 entries then hold the four pixels of row 0.
    const Case cases[] = {
        {"shorter vector", 5, 2, 2, 5},
        {"longer vector", 20, 2, 2, 12},
        {"huge sides", 12, 2000000000, 2000000000, 12},
    };
    for (Edge edge : {Edge::Padded, Edge::Clamped}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (edge == Edge::Padded ? " padded" : " clamped"));
            // Unit values here are never negative, so an entry still at -1 was not touched by the
            // fill.
            KAVO_DATA block(c.count);
            for (int k = 0; k < c.count; ++k)
                block.Set(k, -1);
            if (edge == Edge::Padded)
                FillBlockPadded(picture, 0, 0, c.blockX, c.blockY, block);
            else
                FillBlockClamped(picture, 0, 0, c.blockX, c.blockY, block);
            for (int k = 0; k < c.count; ++k) {
                SCOPED_TRACE(k);
                if (k < c.filled) {
                    EXPECT_GE(block.Get(k), 0);
                } else {
                    EXPECT_EQ(block.Get(k), -1);
                }
            }
            // Row 0 of the block comes first: pixel (1, 0) at k = 3.
            if (c.filled >= 6) {
                // Reading a pixel at k = 3 needs entries 3 to 5, which is why the 5-entry vector
                // is left out.
                EXPECT_EQ(PixelIn(block, 3), std::make_pair(1, 0));
            }
        }
    }
}

// Shared by the truncating and the rounding test; `code` is the expected value, not its index.
struct CodeCase {
    int bits;
    double output;
    double code;
};

// Compression: trunc(o * L) / L with L = 2^bits.
TEST(TruncatedCode, CutsToMultiplesOfOneOverLevels) {
    // At 4 bits 0.73 * 16 = 11.68 is cut to 11, and 0.0624 * 16 = 0.9984 to 0. An output of
    // exactly 1 stays 1, one step above the highest code any smaller output gets.
    const CodeCase cases[] = {
        {4, 0.73, 11.0 / 16}, {4, 1.0, 1.0}, {4, 0.0, 0.0}, {4, 0.0624, 0.0},       {1, 0.99, 0.5},
        {1, 0.49, 0.0},       {1, 0.5, 0.5}, {1, 1.0, 1.0}, {8, 0.73, 186.0 / 256}, {8, 255.9 / 256, 255.0 / 256},
        {3, 0.3, 2.0 / 8},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits " << c.bits << " output " << c.output);
        // Exact comparison is right here: dividing a small whole number by a power of two leaves
        // no rounding error.
        EXPECT_EQ(TruncatedCode(c.output, QuantizationLevels(c.bits)), c.code);
    }
}

// Training: o rounded to the nearest of 0, 1/(L-1), ..., 1, a half rounded up.
TEST(RoundedCode, RoundsToMultiplesOfOneOverLevelsLessOne) {
    // At 4 bits 0.73 * 15 = 10.95 goes up to 11, 0.03 * 15 = 0.45 down to 0 and 0.04 * 15 = 0.6 up
    // to 1. At 1 bit the only values are 0 and 1, and 0.5 goes up.
    const CodeCase cases[] = {
        {4, 0.73, 11.0 / 15}, {4, 1.0, 1.0},      {4, 0.0, 0.0},  {4, 0.03, 0.0}, {4, 0.04, 1.0 / 15},
        {1, 0.49, 0.0},       {1, 0.5, 1.0},      {1, 0.99, 1.0}, {1, 1.0, 1.0},  {8, 0.73, 186.0 / 255},
        {8, 0.999, 1.0},      {2, 0.55, 2.0 / 3}, {2, 0.15, 0.0},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits " << c.bits << " output " << c.output);
        // The second argument is the step between values, not the number of levels as for
        // TruncatedCode. A step such as 1/15 has no exact double, hence the comparison that allows
        // a few last-place differences.
        EXPECT_DOUBLE_EQ(RoundedCode(c.output, 1 / (QuantizationLevels(c.bits) - 1)), c.code);
    }
}

TEST(QuantizationLevels, TwoToTheBitsWithinOneToEight) {
    // Bit counts outside the range act as the nearest end: 0 and -3 as 1 bit, 9 and 1000 as 8.
    const std::pair<int, double> cases[] = {{1, 2}, {4, 16}, {8, 256}, {0, 2}, {-3, 2}, {9, 256}, {1000, 256}};
    for (const auto& [bits, levels] : cases)
        EXPECT_EQ(QuantizationLevels(bits), levels) << "bits " << bits;
}

TEST(MiddleLayer, IsHalfTheLayerCountFromTwoLayersOn) {
    // The index is the layer count halved and rounded down: five layers give 2, three give 1, and
    // one or none gives 0. The 0 in the last shape still counts as a layer, so its four give 2.
    const std::pair<const char*, int> cases[] = {
        {"", 0}, {"12", 0}, {"12-8", 1}, {"12-8-12", 1}, {"12-15-8-15-12", 2}, {"12-15-0-7", 2},
    };
    for (const auto& [shape, mid] : cases) {
        KAVO_NETWORK network;
        network.Build(shape);
        EXPECT_EQ(MiddleLayer(network), mid) << shape;
    }
}

// Entries with no neuron of the middle layer behind them read 0.
TEST(FillCode, QuantizesTheMiddleOutputsAndZeroesTheRest) {
    KAVO_NETWORK network;
    network.Build("6-3-6");
    const double outputs[] = {0.2, 0.7, 0.95};
    // The outputs are set by hand, so the result depends on the quantizing alone and not on
    // weights.
    for (int q = 0; q < 3; ++q)
        network.Layers[1].Neurons[q].Output = outputs[q];
    KAVO_DATA code(5);
    // The code has two entries more than the layer has neurons; the nonzero start shows that these
    // are really written as 0 and not just left alone.
    for (int q = 0; q < 5; ++q)
        code.Set(q, 0.33);
    // The 4 is a number of levels, not bits: 0.2 * 4 = 0.8 is cut to 0, 0.7 * 4 = 2.8 to 2 and
    // 0.95 * 4 = 3.8 to 3, giving 0, 0.5 and 0.75.
    FillCode(network.Layers[1], code, [](double o) { return TruncatedCode(o, 4); });
    const double expected[] = {0.0, 0.5, 0.75, 0.0, 0.0};
    for (int q = 0; q < 5; ++q)
        EXPECT_EQ(code.Get(q), expected[q]) << "q " << q;
}

TEST(ChannelFromUnit, TruncatesAndStaysInRange) {
    // 0.5 * 255 = 127.5 gives 127, and 0.999 * 255 = 254.745 gives 254. Converting a double that
    // does not fit, or NaN, to an integer is undefined in C++, so the huge values and NaN need
    // handling before the conversion; NaN must end as 0.
    const std::pair<double, int> cases[] = {
        {0.0, 0},  {1.0, 255}, {0.5, 127},   {0.999, 254}, {0.6875, 175},
        {-0.2, 0}, {1.7, 255}, {1e300, 255}, {-1e300, 0},  {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& [unit, channel] : cases)
        EXPECT_EQ(ChannelFromUnit(unit), channel) << "unit " << unit;
}

// A 2 x 2 block whose decoded vector holds 9 values: channels past it are written 0 and
// count their full difference; pixels outside the picture are skipped.
TEST(WriteBlock, WritesTheCoveredPixelsAndSumsTheirErrors) {
    KAVO_DATA decoded(9);
    KAVO_DATA block(12);
    for (int k = 0; k < 12; ++k) {
        decoded.Set(k, 0.1 * (k + 1) + 0.01);
        block.Set(k, 0.25);
    }
    struct Case {
        const char* what;
        int bx;
        int by;
        std::vector<std::pair<int, int>> written;  // pixel positions, in block order
        std::vector<int> dk;                       // their k
    };
    // k follows the place in the block, not the number of pixels written. At the right edge the
    // second column is skipped, yet the pixel below still starts at k = 6.
    const Case cases[] = {
        {"inside", 1, 1, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}, {0, 3, 6, 9}},
        {"right edge", 2, 0, {{2, 0}, {2, 1}}, {0, 6}},
        {"bottom edge", 0, 2, {{0, 2}, {1, 2}}, {0, 3}},
        {"corner", 2, 2, {{2, 2}}, {0}},
        {"outside", 3, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The grey of 200 makes skipped pixels visible: they must keep it.
        Picture picture = UniformPicture(3, 3, 200);
        // Starting from 1 shows that the error is added to the sum the caller passes in, which is
        // not reset.
        double errorSum = 1;
        WriteBlock(decoded, block, c.bx, c.by, 2, 2, picture, errorSum);
        double expectedError = 1;
        Picture expected = UniformPicture(3, 3, 200);
        for (std::size_t p = 0; p < c.written.size(); ++p)
            for (int i = 0; i < 3; ++i) {
                const int k = c.dk[p] + i;
                // In the inside case pixel (2, 2) has k = 9 to 11, past the decoded vector: its
                // bytes are 0 and each channel adds |0 - 0.25| to the error.
                const double value = k < 9 ? 0.1 * (k + 1) + 0.01 : 0.0;
                // value * 255 is never near a whole number here
                expected.PixelAt(c.written[p].first, c.written[p].second)[i] =
                    static_cast<std::uint8_t>(std::floor(value * 255));
                // The error is taken on the unit values before they are cut to bytes: at k = 0 the
                // byte is 28 (0.11 * 255 = 28.05), but the error added is |0.11 - 0.25| = 0.14.
                expectedError += std::fabs(value - 0.25);
            }
        EXPECT_EQ(picture.Rgb, expected.Rgb);
        EXPECT_NEAR(errorSum, expectedError, 1e-12);
    }
}

}  // namespace
