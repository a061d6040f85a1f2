// The coder's passes with the largest counts and sizes that typed or loaded texts can give
// (a leading integer saturates at 2147483647): no index, count or text may wrap.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "coder/blocks.h"
#include "coder/passes.h"
#include "coder/picture.h"
#include "engine/kavo_network.h"
#include "largest_allocation.h"

namespace {

Picture Varied(int width, int height) {
    Picture picture;
    picture.Reset(width, height);
    for (std::size_t i = 0; i < picture.Rgb.size(); ++i)
        picture.Rgb[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return picture;
}

// A coder pair with the same weights every time it is made.
struct Coder {
    KAVO_NETWORK Encoding;
    KAVO_NETWORK Decoding;
    explicit Coder(std::uint64_t seed) {
        Encoding.Build("12-8-12");
        Decoding.Build("8-12");
        SeedRandom(seed);
        Encoding.RandomizeWeights();
        Decoding.RandomizeWeights();
    }
};

std::vector<double> Weights(const KAVO_NETWORK& network) {
    std::vector<double> weights;
    for (int l = 1; l < network.LayerCount; ++l)
        for (int n = 0; n < network.Layers[l].NeuronCount; ++n) {
            const KAVO_NEURON& neuron = network.Layers[l].Neurons[n];
            for (int k = 0; k < neuron.InputCount; ++k)
                weights.push_back(neuron.Weights[k]);
            weights.push_back(neuron.Bias);
        }
    return weights;
}

PassSettings Blocks(int x, int y) {
    PassSettings settings;
    settings.BlockX = x;
    settings.BlockY = y;
    settings.Bits = 4;
    return settings;
}

// A block side past the picture makes one block; with sides of 2147483647 the offsets of
// its rows lie far past the block vector, so the pass must behave exactly as with the
// smallest block that already puts every row after the first past the vector.
TEST(HugeBlockSides, CodeAndTrainLikeTheSmallestBlockThatCoversThePicture) {
    const Picture source = Varied(5, 3);
    const struct {
        const char* Name;
        int X, Y;
    } huge[] = {{"both", INT_MAX, INT_MAX}, {"width", INT_MAX, 3}, {"height", 5, INT_MAX}};
    const PassSettings covering = Blocks(5, 3);  // 3 * 5 values per row already pass the 12 inputs

    Coder reference(7);
    Picture expected;
    expected.Reset(5, 3);
    const CompressResult expectedPass =
        CompressPass(reference.Encoding, reference.Decoding, source, expected, covering);
    bool referenceStart = false;
    const TrainResult expectedTraining =
        TrainPass(reference.Encoding, reference.Decoding, source, covering, 2, referenceStart, nullptr);

    for (const auto& c : huge) {
        SCOPED_TRACE(c.Name);
        Coder coder(7);
        Picture destination;
        destination.Reset(5, 3);
        const CompressResult pass = CompressPass(coder.Encoding, coder.Decoding, source, destination, Blocks(c.X, c.Y));
        EXPECT_EQ(destination.Rgb, expected.Rgb);
        EXPECT_EQ(pass.ErrorSum, expectedPass.ErrorSum);
        EXPECT_EQ(pass.ValueCount, expectedPass.ValueCount);

        bool start = false;
        const TrainResult training =
            TrainPass(coder.Encoding, coder.Decoding, source, Blocks(c.X, c.Y), 2, start, nullptr);
        EXPECT_EQ(training.PatternCount, expectedTraining.PatternCount);
        EXPECT_EQ(Weights(coder.Encoding), Weights(reference.Encoding));
        EXPECT_EQ(Weights(coder.Decoding), Weights(reference.Decoding));
    }
}

// The memory a pass takes follows the picture, not the block size a text asks for: with
// sides of 2147483647 a pass over 5 x 3 pixels needs no more than one over 5 x 3 blocks.
TEST(HugeBlockSides, TakeMemoryForThePictureNotForTheBlock) {
    const Picture source = Varied(5, 3);
    const auto passes = [&](const PassSettings& settings) {
        return LargestAllocationDuring([&] {
            Coder coder(9);
            Picture destination;
            destination.Reset(5, 3);
            (void)CompressPass(coder.Encoding, coder.Decoding, source, destination, settings);
            bool start = true;
            (void)TrainPass(coder.Encoding, coder.Decoding, source, settings, 1, start, nullptr);
        });
    };
    const std::size_t covering = passes(Blocks(5, 3));
    EXPECT_LE(passes(Blocks(INT_MAX, INT_MAX)), covering);
    EXPECT_LE(passes(Blocks(INT_MAX, 1)), covering);
}

// 2147483647 cycles (what "99999999999" reads as) reach the progress as they are; the pass
// here is stopped by its callback after the first cycle instead of running them all.
TEST(HugeCycleCount, ReachesTheProgressWholeAndLearnsCycleByCycle) {
    const Picture source = Varied(4, 4);
    Coder coder(3);
    bool start = false;
    std::vector<std::pair<int, int>> progress;
    const auto stopAfterOne = [&](int done, int total) {
        progress.emplace_back(done, total);
        if (done == 1) throw std::runtime_error("stop");
    };
    EXPECT_THROW(TrainPass(coder.Encoding, coder.Decoding, source, Blocks(2, 2), INT_MAX, start, stopAfterOne),
                 std::runtime_error);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, INT_MAX}, {1, INT_MAX}}));
    EXPECT_EQ(coder.Encoding.PatternCount, 4);  // one cycle of 2 x 2 blocks
}

// The count of learnt patterns goes on whole past 32 bits (the window's text of these
// counts is tested with the window's texts).
TEST(PatternCount, CountsWholePastThirtyTwoBits) {
    const Picture source = Varied(4, 2);  // 2 blocks of 2 x 2
    const struct {
        double Before;
        double After;
    } cases[] = {
        {2147483647.0, 2147483649.0},
        {4294967295.0, 4294967297.0},
        {999999999999998.0, 1e15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Before);
        Coder coder(5);
        coder.Encoding.PatternCount = c.Before;
        bool start = false;
        const TrainResult training = TrainPass(coder.Encoding, coder.Decoding, source, Blocks(2, 2), 1, start, nullptr);
        EXPECT_EQ(training.PatternCount, c.After);
    }
}

}  // namespace
