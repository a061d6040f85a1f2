#include "coder/passes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "coder/units.h"
#include "engine/kavo_network.h"
#include "test_helpers.h"

namespace {

// A coding and a decoding network built from two shapes.
struct Networks {
    KAVO_NETWORK Encoding;
    KAVO_NETWORK Decoding;

    Networks(const char* coding, const char* decoding) {
        Encoding.Build(coding);
        Decoding.Build(decoding);
    }

    // The decoding network then outputs 0.5 everywhere, whatever the code.
    void DecodeToHalf() { FlattenLayer(Decoding, Decoding.LayerCount - 1, 0); }
};

// Runs a compression pass into `destination` and keeps what it wrote.
struct CompressRun {
    CompressResult Result;
    Picture Destination;
};

CompressRun Compress(Networks& nets, const Picture& source, const PassSettings& settings, Picture destination) {
    CompressRun run;
    run.Destination = std::move(destination);
    run.Result = CompressPass(nets.Encoding, nets.Decoding, source, run.Destination, settings);
    return run;
}

// Runs a training pass and records the progress calls.
struct TrainRun {
    TrainResult Result;
    std::vector<std::pair<int, int>> Progress;
};

TrainRun Train(Networks& nets, const Picture& source, const PassSettings& settings, int cycles, bool& startRequest) {
    TrainRun run;
    run.Result = TrainPass(nets.Encoding, nets.Decoding, source, settings, cycles, startRequest,
                           [&](int done, int total) { run.Progress.emplace_back(done, total); });
    return run;
}

std::vector<std::pair<int, int>> ProgressUpTo(int cycles) {
    std::vector<std::pair<int, int>> calls;
    for (int done = 0; done <= cycles; ++done)
        calls.emplace_back(done, cycles);
    return calls;
}

// ---- Compression pass -------------------------------------------------------------------

// A decoding network that outputs 0.5 everywhere: the 100 pixels of a 10 x 10 picture in
// 3 x 3 blocks are each written once as 127, and each counts |0.5 - source| once; the parts of
// the edge blocks outside the picture are neither written nor counted.
TEST(CompressPass, WritesAndCountsEveryPixelOnce) {
    struct Case {
        const char* what;
        Picture source;
        double errorPercent;  // below 0: not checked
    };
    const Case cases[] = {
        {"black", UniformPicture(10, 10, 0), 50},
        {"positions", PositionPicture(10, 10), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Networks nets("27-6-27", "6-27");
        nets.DecodeToHalf();
        const CompressRun run = Compress(nets, c.source, Settings(3, 3, 4), UniformPicture(10, 10, 255));
        ASSERT_TRUE(run.Result.Ran);
        EXPECT_EQ(run.Destination.Rgb, UniformPicture(10, 10, 127).Rgb);
        double expected = 0;
        for (std::uint8_t channel : c.source.Rgb)
            expected += std::fabs(0.5 - channel / 255.0);
        EXPECT_NEAR(run.Result.ErrorSum, expected, 1e-9);
        EXPECT_EQ(run.Result.ValueCount, 300);
        if (c.errorPercent >= 0) {
            EXPECT_NEAR(run.Result.ErrorPercent(), c.errorPercent, 1e-9);
        }
    }
}

// The error is taken from the decoded unit values: 0.5 is written as 127 like the source, yet
// each channel counts 0.5 - 127/255.
TEST(CompressPass, ErrorComesFromUnitValuesNotWrittenChannels) {
    Networks nets("12-8-12", "8-12");
    nets.DecodeToHalf();
    const Picture source = UniformPicture(4, 4, 127);
    const CompressRun run = Compress(nets, source, Settings(2, 2, 4), UniformPicture(4, 4, 255));
    EXPECT_EQ(run.Destination.Rgb, source.Rgb);
    EXPECT_GT(run.Result.ErrorSum, 0);
    EXPECT_NEAR(run.Result.ErrorSum, 48 * (0.5 - 127.0 / 255), 1e-12);
    EXPECT_EQ(run.Result.ValueCount, 48);
    EXPECT_NEAR(run.Result.ErrorPercent(), 0.196078, 5e-7);
}

// With a one-layer decoding network the decoded block is the code itself, so the written
// channels show the truncated code: trunc(o * 2^bits) / 2^bits.
TEST(CompressPass, TruncatesTheCodeToTwoToTheBitsLevels) {
    struct Case {
        int bits;
        double output;
        int channel;
    };
    const Case cases[] = {
        {4, 0.73, 175},                  // 11/16
        {1, 0.73, 127},                  // 1/2
        {1, 0.3, 0},    {8, 0.73, 185},  // 186/256
        {3, 0.99, 223},                  // 7/8
        {2, 0.2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits " << c.bits << " output " << c.output);
        Networks nets("12-4-12", "4");
        FlattenLayer(nets.Encoding, 1, BiasForOutput(c.output));
        const CompressRun run =
            Compress(nets, PositionPicture(2, 2), Settings(2, 2, c.bits), UniformPicture(2, 2, 255));
        // Code values 0..3 are red, green, blue of pixel (0, 0) and red of pixel (1, 0);
        // the decoded vector ends there, so the rest is written 0.
        const std::uint8_t v = static_cast<std::uint8_t>(c.channel);
        EXPECT_EQ(run.Destination.Rgb, (std::vector<std::uint8_t>{v, v, v, v, 0, 0, 0, 0, 0, 0, 0, 0}));
    }
}

// bits 1: every code value is 0 or 0.5 whatever the network outputs.
TEST(CompressPass, OneBitGivesCodesZeroOrOneHalf) {
    Networks nets("12-8-12", "8");
    FixNeuronOutput(nets.Encoding, 1, 0, 0.95);
    FixNeuronOutput(nets.Encoding, 1, 1, 0.05);
    const CompressRun run = Compress(nets, PositionPicture(10, 10), Settings(2, 2, 1), UniformPicture(10, 10, 255));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            const std::uint8_t* rgb = run.Destination.PixelAt(x, y);
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(rgb[i] == 0 || rgb[i] == 127) << int(rgb[i]);
            if (x % 2 == 0 && y % 2 == 0) {
                EXPECT_EQ(rgb[0], 127);
                EXPECT_EQ(rgb[1], 0);
            }
        }
    const std::vector<double> codes = LayerOutputs(nets.Decoding, 0);
    const std::vector<double> outputs = LayerOutputs(nets.Encoding, 1);
    for (int q = 0; q < 8; ++q)
        EXPECT_EQ(codes[q], outputs[q] >= 0.5 ? 0.5 : 0.0) << "q " << q << " output " << outputs[q];
}

// A decoding output layer smaller than the block: the missing channels are written 0 and
// count their full difference.
TEST(CompressPass, MissingDecodedChannelsWriteZeroAndCountFully) {
    Networks nets("12-4-12", "4-6");
    nets.DecodeToHalf();
    const CompressRun run = Compress(nets, UniformPicture(4, 4, 200), Settings(2, 2, 4), UniformPicture(4, 4, 255));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            const std::uint8_t expected = y % 2 == 0 ? 127 : 0;
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(run.Destination.PixelAt(x, y)[i], expected);
        }
    const double unit = 200 / 255.0;
    EXPECT_NEAR(run.Result.ErrorSum, 4 * (6 * (unit - 0.5) + 6 * unit), 1e-12);
}

// A decoding network without layers rebuilds nothing: every channel is written 0 and counts
// the source's unit value.
TEST(CompressPass, EmptyDecodingNetworkWritesBlack) {
    Networks nets("12-8-12", "");
    const CompressRun run = Compress(nets, UniformPicture(4, 6, 51), Settings(2, 2, 4), UniformPicture(4, 6, 255));
    ASSERT_TRUE(run.Result.Ran);
    EXPECT_EQ(run.Destination.Rgb, UniformPicture(4, 6, 0).Rgb);
    EXPECT_NEAR(run.Result.ErrorSum, 72 * 0.2, 1e-12);
    EXPECT_EQ(run.Result.ValueCount, 72);
    EXPECT_NEAR(run.Result.ErrorPercent(), 20, 1e-9);
}

// Code entries with no neuron of the middle layer behind them read 0; inputs of the coding
// network past X*Y*3 (built for a larger block) read 0.
TEST(CompressPass, MissingCodeNeuronsAndExtraInputsReadZero) {
    Networks nets("27-4-27", "8");
    for (int q = 0; q < 4; ++q)
        FixNeuronOutput(nets.Encoding, 1, q, 0.99);
    Compress(nets, PositionPicture(4, 4), Settings(2, 2, 4), UniformPicture(4, 4, 255));

    const std::vector<double> codes = LayerOutputs(nets.Decoding, 0);
    for (int q = 0; q < 8; ++q)
        EXPECT_EQ(codes[q], q < 4 ? 15.0 / 16 : 0.0) << "q " << q;
    // The last block coded is (2, 2).
    const std::vector<double> inputs = LayerOutputs(nets.Encoding, 0);
    for (int k = 0; k < 27; ++k) {
        SCOPED_TRACE(k);
        if (k < 12) {
            const int x = 2 + k / 3 % 2;
            const int y = 2 + k / 6;
            EXPECT_EQ(inputs[k], ToUnit(PositionPicture(4, 4).PixelAt(x, y)[k % 3], 0, 255));
        } else {
            EXPECT_EQ(inputs[k], 0);
        }
    }
}

// A coding network of fewer than two layers: nothing is coded, written or reported.
TEST(CompressPass, FewerThanTwoCodingLayersDoNothing) {
    for (const char* shape : {"", "12"}) {
        SCOPED_TRACE(shape);
        Networks nets(shape, "12");
        const CompressRun run = Compress(nets, UniformPicture(4, 4, 0), Settings(2, 2, 4), PositionPicture(4, 4));
        EXPECT_FALSE(run.Result.Ran);
        EXPECT_EQ(run.Destination.Rgb, PositionPicture(4, 4).Rgb);
        EXPECT_EQ(run.Result.ErrorSum, 0);
        EXPECT_EQ(run.Result.ValueCount, 0);
    }
}

// Nothing to code: no usable block size, no picture, a destination whose bytes do not
// match its size. The destination is not touched and, without a picture to compare, no error
// is claimed; with a destination but no source the error of nothing coded is 0.
TEST(CompressPass, NothingToCodeLeavesTheDestination) {
    Picture broken = PositionPicture(4, 4);
    broken.Rgb.resize(20);
    struct Case {
        const char* what;
        int blockX;
        int blockY;
        Picture source;
        Picture destination;
        std::int64_t valueCount;  // 0: no error to report
    };
    const Case cases[] = {
        {"X is 0", 0, 2, UniformPicture(4, 4, 0), PositionPicture(4, 4), 0},
        {"Y is 0", 2, 0, UniformPicture(4, 4, 0), PositionPicture(4, 4), 0},
        {"negative sides", -2, -2, UniformPicture(4, 4, 0), PositionPicture(4, 4), 0},
        {"no pictures", 2, 2, Picture{}, Picture{}, 0},
        {"no source", 2, 2, Picture{}, PositionPicture(4, 4), 48},
        {"broken destination", 2, 2, UniformPicture(4, 4, 0), broken, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Networks nets("12-8-12", "8-12");
        const CompressRun run = Compress(nets, c.source, Settings(c.blockX, c.blockY, 4), c.destination);
        EXPECT_TRUE(run.Result.Ran);
        EXPECT_EQ(run.Destination.Rgb, c.destination.Rgb);
        EXPECT_EQ(run.Result.ErrorSum, 0);
        EXPECT_EQ(run.Result.ValueCount, c.valueCount);
    }
}

// A destination smaller than the source: only its pixels are written and counted.
TEST(CompressPass, SmallerDestinationTakesOnlyItsPixels) {
    Networks nets("12-8-12", "8-12");
    nets.DecodeToHalf();
    const CompressRun run = Compress(nets, UniformPicture(10, 10, 0), Settings(2, 2, 4), UniformPicture(5, 3, 255));
    EXPECT_EQ(run.Destination.Rgb, UniformPicture(5, 3, 127).Rgb);
    EXPECT_EQ(run.Result.ErrorSum, 45 * 0.5);
    EXPECT_EQ(run.Result.ValueCount, 45);
    EXPECT_EQ(run.Result.ErrorPercent(), 50);
}

// The pass changes no weight and counts no pattern.
TEST(CompressPass, LeavesTheNetworksUnlearnt) {
    Networks nets("12-8-12", "8-12");
    const KAVO_NEURON& coding = nets.Encoding.Layers[1].Neurons[3];
    const KAVO_NEURON& decoding = nets.Decoding.Layers[1].Neurons[5];
    const double before[] = {coding.Weights[2], coding.Bias, decoding.Weights[7], decoding.Bias};
    Compress(nets, PositionPicture(6, 6), Settings(2, 2, 4), UniformPicture(6, 6, 255));
    const double after[] = {coding.Weights[2], coding.Bias, decoding.Weights[7], decoding.Bias};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_EQ(nets.Encoding.PatternCount, 0);
    EXPECT_EQ(nets.Decoding.PatternCount, 0);
}

// ---- Training pass ----------------------------------------------------------------------

// 10 x 10 in 3 x 3 blocks: 16 blocks a cycle, two learning steps each.
TEST(TrainPass, LearnsEveryBlockEveryCycle) {
    Networks nets("27-6-27", "6-27");
    bool start = false;
    const TrainRun run = Train(nets, PositionPicture(10, 10), Settings(3, 3, 4), 3, start);
    EXPECT_TRUE(run.Result.Ran);
    EXPECT_EQ(nets.Encoding.PatternCount, 48);
    EXPECT_EQ(nets.Decoding.PatternCount, 48);
    EXPECT_EQ(run.Result.PatternCount, 48);
    EXPECT_EQ(run.Progress, ProgressUpTo(3));
}

// The restart request is honoured by both networks on the first block only, then cleared.
TEST(TrainPass, RestartRequestRestartsOnceThenClears) {
    Networks nets("27-6-27", "6-27");
    bool start = false;
    Train(nets, PositionPicture(10, 10), Settings(3, 3, 4), 2, start);
    ASSERT_EQ(nets.Encoding.PatternCount, 32);

    start = true;
    const TrainRun run = Train(nets, PositionPicture(10, 10), Settings(3, 3, 4), 1, start);
    EXPECT_FALSE(start);
    EXPECT_EQ(nets.Encoding.PatternCount, 16);
    EXPECT_EQ(nets.Decoding.PatternCount, 16);
    EXPECT_EQ(run.Result.PatternCount, 16);

    Train(nets, PositionPicture(10, 10), Settings(3, 3, 4), 1, start);
    EXPECT_EQ(nets.Encoding.PatternCount, 32);
    EXPECT_EQ(nets.Decoding.PatternCount, 32);
}

// The last block learnt is the bottom right one; what the coding network saw of it is left
// in its input layer. Parts outside the picture repeat the last column and row.
TEST(TrainPass, EdgeBlocksRepeatTheLastColumnAndRow) {
    struct Case {
        int width;
        int height;
        int lastX;
        int lastY;
    };
    const Case cases[] = {{10, 10, 9, 9}, {10, 3, 9, 0}, {3, 10, 0, 9}, {3, 3, 0, 0}, {5, 4, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Networks nets("27-6-27", "6-27");
        bool start = true;
        const Picture source = PositionPicture(c.width, c.height);
        Train(nets, source, Settings(3, 3, 4), 1, start);
        const std::vector<double> inputs = LayerOutputs(nets.Encoding, 0);
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx) {
                SCOPED_TRACE(testing::Message() << "dx " << dx << " dy " << dy);
                const int k = 3 * (3 * dy + dx);
                const int x = std::min(c.lastX + dx, c.width - 1);
                const int y = std::min(c.lastY + dy, c.height - 1);
                EXPECT_EQ(PositionFromUnit(inputs[k]), x);
                EXPECT_EQ(PositionFromUnit(inputs[k + 1]), y);
                EXPECT_EQ(inputs[k + 2], ToUnit(7 + x + y, 0, 255));
            }
    }
}

// With one block, the code the decoding network learnt from is in its input layer, and the
// output it was rounded from is the coding network's middle output as it was before the
// step: o rounded to multiples of 1 / (2^bits - 1).
TEST(TrainPass, RoundsTheCodeToTheTrainingLevels) {
    struct Case {
        int bits;
        double output;
        double code;
    };
    const Case cases[] = {
        {4, 0.73, 11.0 / 15},   {1, 0.49, 0.0},     {1, 0.5, 1.0},  {1, 0.97, 1.0},
        {8, 0.73, 186.0 / 255}, {2, 0.55, 2.0 / 3}, {3, 0.05, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits " << c.bits << " output " << c.output);
        Networks nets("12-3-12", "3-12");
        FlattenLayer(nets.Encoding, 1, BiasForOutput(c.output));
        bool start = false;
        Train(nets, PositionPicture(2, 2), Settings(2, 2, c.bits), 1, start);
        for (double code : LayerOutputs(nets.Decoding, 0))
            EXPECT_DOUBLE_EQ(code, c.code);
    }
}

// Over many blocks with trained weights: bits 1 gives 0 below 0.5 and 1 from 0.5 on, bits 8
// the multiple of 1/255 nearest to the output.
TEST(TrainPass, CodesStayOnTheTrainingLevels) {
    for (int bits : {1, 8}) {
        SCOPED_TRACE(testing::Message() << "bits " << bits);
        Networks nets("12-8-12", "8-12");
        bool start = true;
        Train(nets, PositionPicture(10, 10), Settings(2, 2, bits), 2, start);
        const std::vector<double> codes = LayerOutputs(nets.Decoding, 0);
        const std::vector<double> outputs = LayerOutputs(nets.Encoding, 1);
        for (int q = 0; q < 8; ++q) {
            SCOPED_TRACE(testing::Message() << "q " << q << " output " << outputs[q]);
            if (bits == 1) {
                EXPECT_EQ(codes[q], outputs[q] >= 0.5 ? 1.0 : 0.0);
            } else {
                const double steps = codes[q] * 255;
                EXPECT_NEAR(steps, std::round(steps), 1e-9);
                EXPECT_LE(std::fabs(codes[q] - outputs[q]), 0.5 / 255 + 1e-12);
            }
        }
    }
}

// Inputs of the coding network past X*Y*3 and code entries without a middle neuron are 0.
TEST(TrainPass, MissingCodeNeuronsAndExtraInputsReadZero) {
    Networks nets("27-4-27", "8-12");
    for (int q = 0; q < 4; ++q)
        FixNeuronOutput(nets.Encoding, 1, q, 0.99);
    bool start = false;
    Train(nets, PositionPicture(4, 4), Settings(2, 2, 4), 1, start);
    const std::vector<double> codes = LayerOutputs(nets.Decoding, 0);
    for (int q = 0; q < 8; ++q)
        EXPECT_EQ(codes[q] == 0, q >= 4) << "q " << q << " code " << codes[q];
    const std::vector<double> inputs = LayerOutputs(nets.Encoding, 0);
    for (int k = 0; k < 27; ++k)
        EXPECT_EQ(inputs[k] == 0, k >= 12) << "k " << k;
}

// A build, then 10 cycles on 128 x 128 in 2 x 2 blocks: 4096 blocks times 10.
TEST(TrainPass, TenCyclesAfterABuildCountAllBlocks) {
    Networks nets("12-15-8-15-12", "8-15-12");
    bool start = true;
    const TrainRun run = Train(nets, UniformPicture(128, 128, 90), Settings(2, 2, 4), 10, start);
    EXPECT_EQ(run.Result.PatternCount, 40960);
    EXPECT_FALSE(start);
    EXPECT_EQ(run.Progress, ProgressUpTo(10));
}

// 0 cycles and nothing to learn: no learning step, the restart request keeps its tick, the
// count is still reported and the progress runs through the cycles.
TEST(TrainPass, NothingToLearnKeepsTheNetworks) {
    struct Case {
        const char* what;
        Picture source;
        int blockX;
        int blockY;
        int cycles;
    };
    const Case cases[] = {
        {"0 cycles", PositionPicture(6, 6), 2, 2, 0},
        {"no picture", Picture{}, 2, 2, 3},
        {"X is 0", PositionPicture(6, 6), 0, 2, 2},
        {"Y is negative", PositionPicture(6, 6), 2, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Networks nets("12-8-12", "8-12");
        bool start = false;
        Train(nets, PositionPicture(6, 6), Settings(2, 2, 4), 1, start);
        const double weight = nets.Encoding.Layers[1].Neurons[0].Weights[0];
        start = true;
        const TrainRun run = Train(nets, c.source, Settings(c.blockX, c.blockY, 4), c.cycles, start);
        EXPECT_TRUE(run.Result.Ran);
        EXPECT_TRUE(start);
        EXPECT_EQ(nets.Encoding.PatternCount, 9);
        EXPECT_EQ(nets.Decoding.PatternCount, 9);
        EXPECT_EQ(nets.Encoding.Layers[1].Neurons[0].Weights[0], weight);
        EXPECT_EQ(run.Result.PatternCount, 9);
        EXPECT_EQ(run.Progress, ProgressUpTo(c.cycles));
    }
}

// A negative cycle count is refused before anything happens.
TEST(TrainPass, NegativeCycleCountIsRefused) {
    Networks nets("12-8-12", "8-12");
    bool start = true;
    std::vector<std::pair<int, int>> progress;
    const double weight = nets.Encoding.Layers[1].Neurons[0].Weights[0];
    try {
        TrainPass(nets.Encoding, nets.Decoding, PositionPicture(4, 4), Settings(2, 2, 4), -1, start,
                  [&](int done, int total) { progress.emplace_back(done, total); });
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Počet cyklů nesmí být záporný.");
    }
    EXPECT_TRUE(start);
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(nets.Encoding.PatternCount, 0);
    EXPECT_EQ(nets.Encoding.Layers[1].Neurons[0].Weights[0], weight);
}

// A coding network of fewer than two layers: nothing at all, not even the cycle check.
TEST(TrainPass, FewerThanTwoCodingLayersDoNothing) {
    for (int cycles : {3, -1}) {
        SCOPED_TRACE(cycles);
        Networks nets("12", "12-8");
        bool start = true;
        TrainRun run;
        EXPECT_NO_THROW(run = Train(nets, PositionPicture(4, 4), Settings(2, 2, 4), cycles, start));
        EXPECT_FALSE(run.Result.Ran);
        EXPECT_EQ(run.Result.PatternCount, 0);
        EXPECT_TRUE(run.Progress.empty());
        EXPECT_TRUE(start);
        EXPECT_EQ(nets.Decoding.PatternCount, 0);
    }
}

// ---- Both passes on a photograph -----------------------------------------------------------

// Training makes the coder compress: after 50 cycles on the picture itself the error is well
// below that of the fresh networks. Over 20 runs from random weights the fresh error was 25 %
// to 41 % and the trained one 1.8 % to 4.5 %.
TEST(Passes, TrainingLowersTheCompressionError) {
    const Picture source = ReadBmp24(TestPicturePath("coffee-128.bmp"));
    ASSERT_EQ(source.Width, 128);
    ASSERT_EQ(source.Height, 128);
    Networks nets("12-15-8-15-12", "8-15-12");
    const PassSettings settings = Settings(2, 2, 8);
    const double fresh = Compress(nets, source, settings, UniformPicture(128, 128, 255)).Result.ErrorSum;

    bool start = true;
    Train(nets, source, settings, 50, start);
    const double trained = Compress(nets, source, settings, UniformPicture(128, 128, 255)).Result.ErrorSum;
    const double total = 128.0 * 128 * 3;
    EXPECT_LT(trained / total * 100, 10.0);
    EXPECT_LT(trained, fresh / 2);
}

}  // namespace
