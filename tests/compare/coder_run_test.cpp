// The coder run outside the window: what training refuses, and a stop request that ends the
// training early leaves the networks of the cycles done.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "coder/blocks.h"
#include "compare/coder_run.h"

namespace {

Picture Gradient() {
    Picture picture;
    picture.Reset(9, 7);
    for (std::size_t i = 0; i < picture.Rgb.size(); ++i)
        picture.Rgb[i] = static_cast<std::uint8_t>(i * 7);
    return picture;
}

// What the decoding network makes of one code: changes whenever its weights do.
std::vector<double> Answer(KAVO_NETWORK& decoding) {
    KAVO_DATA code(LayerSize(decoding, 0)), rebuilt;
    for (int k = 0; k < code.Count; ++k)
        code.Values[k] = k % 3 * 0.5;
    decoding.Compute(code, rebuilt);
    return std::vector<double>(rebuilt.Values, rebuilt.Values + rebuilt.Count);
}

TEST(TrainCoder, RefusesSetupsTheWindowCannotHave) {
    const struct {
        const char* Name;
        int BlockX, BlockY, Bits, Cycles;
        const char* Net;
    } cases[] = {
        {"block side 0", 0, 2, 4, 1, "12-15-8"}, {"block side 10", 2, 10, 4, 1, "12-15-8"},
        {"bits 0", 2, 2, 0, 1, "12-15-8"},       {"bits 9", 2, 2, 9, 1, "12-15-8"},
        {"cycles -1", 2, 2, 4, -1, "12-15-8"},   {"no code layer", 2, 2, 4, 1, "12"},
        {"zero field", 2, 2, 4, 1, "12-0-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CoderSetup setup;
        setup.BlockX = c.BlockX, setup.BlockY = c.BlockY, setup.Bits = c.Bits, setup.Cycles = c.Cycles;
        setup.Net = c.Net;
        KAVO_NETWORK encoding, decoding;
        EXPECT_THROW(TrainCoder(setup, Gradient(), encoding, decoding), std::invalid_argument);
        EXPECT_EQ(encoding.LayerCount, 0);
    }
}

TEST(TrainCoder, StopAfterACycleLeavesTheNetworksOfThatCycle) {
    CoderSetup setup;
    setup.Net = "12-5-3";
    setup.Seed = 21;
    setup.Cycles = 1;
    KAVO_NETWORK oneEncoding, oneDecoding;
    EXPECT_FALSE(TrainCoder(setup, Gradient(), oneEncoding, oneDecoding).Stopped);

    setup.Cycles = 3;
    std::atomic<bool> stop = false;
    TrainControl control;
    control.Stop = &stop;
    KAVO_NETWORK encoding, decoding;
    const TrainResult stopped = TrainCoder(
        setup, Gradient(), encoding, decoding, [&stop](int done, int) { stop = done == 1; }, control);
    EXPECT_TRUE(stopped.Stopped);
    EXPECT_EQ(Answer(decoding), Answer(oneDecoding));
    EXPECT_EQ(encoding.PatternCount, oneEncoding.PatternCount);
}

// TrainCoder is the window's build and training click: both networks built, the random
// source seeded, then a pass that restarts from new weights on its first block; and several
// trainings on threads at once each give what they give alone.
TEST(TrainCoder, IsTheBuildAndClickAndTrainsAlikeOnManyThreads) {
    Picture picture;
    picture.Reset(31, 23);
    for (std::size_t i = 0; i < picture.Rgb.size(); ++i)
        picture.Rgb[i] = static_cast<std::uint8_t>(i * 13 % 251);
    std::vector<CoderSetup> setups(4);
    for (std::size_t i = 0; i < setups.size(); ++i) {
        setups[i].Net = i % 2 ? "12-9-4" : "12-3";
        setups[i].Cycles = 2;
        setups[i].Seed = 100 + i;
    }
    std::vector<std::vector<double>> alone;
    for (const CoderSetup& setup : setups) {
        const CoderShapes shapes = ShapesOf(setup);
        KAVO_NETWORK encoding, decoding;
        encoding.Build(shapes.Coding);
        decoding.Build(shapes.Decoding);
        SeedRandom(setup.Seed);
        bool restart = true;
        TrainPass(encoding, decoding, picture, PassSettingsOf(setup), setup.Cycles, restart, {});
        alone.push_back(Answer(decoding));
    }
    std::vector<std::vector<double>> together(setups.size());
    for (int round = 0; round < 3; ++round) {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < setups.size(); ++i)
            threads.emplace_back([&, i] {
                KAVO_NETWORK encoding, decoding;
                TrainCoder(setups[i], picture, encoding, decoding);
                together[i] = Answer(decoding);
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(together, alone) << "round " << round;
    }
}

}  // namespace
