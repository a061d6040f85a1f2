// The training pass by the learning choices, on one and on two threads, against the pass
// read plainly with the reference trainer: block after block, the rate of the schedule, the
// restart, the last batch of the pass applied at its end, to the last bit.
#include <gtest/gtest.h>

#include <string>

#include "coder/blocks.h"
#include "coder/network_start.h"
#include "coder/pass_threads.h"
#include "engine/kavo_trainer.h"
#include "engine/kavo_network.h"
#include "test_helpers.h"
#include "tests/engine/reference_engine.h"
#include "tests/engine/reference_trainer.h"

namespace {

void ReferenceTrain(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source, const PassSettings& settings,
                    int cycles, bool startRequest) {
    const int mid = MiddleLayer(encoding);
    const double step = 1 / (QuantizationLevels(settings.Bits) - 1);
    // Linear layers: the coding network's middle and top and the decoding network's top from
    // the restart on, and the code on the compression pass's levels.
    const bool linear = settings.Learning.Linear;
    if (linear && startRequest) {
        ClampMiddleAndTop(encoding);
        ClampMiddleAndTop(decoding, false);
    }
    const CodeQuantizer levels(settings.Levels, settings.Bits);
    const auto round = [&](double output) { return linear ? levels.Value(output) : RoundedCode(output, step); };
    KAVO_DATA block(LayerSize(encoding, 0));
    KAVO_DATA code(LayerSize(decoding, 0));
    ReferenceTrainer coder(encoding, settings.Learning);
    ReferenceTrainer decoder(decoding, settings.Learning);
    const BlockGrid grid(source, settings.BlockX, settings.BlockY);
    const std::int64_t steps = grid.Count() * cycles;
    std::int64_t done = 0;
    for (int cycle = 0; cycle < cycles; ++cycle)
        grid.ForEach([&](int bx, int by) {
            const double rate = ScheduledRate(settings.Learning, done++, steps);
            coder.SetRate(rate);
            decoder.SetRate(rate);
            FillBlockClamped(source, bx, by, settings.BlockX, settings.BlockY, block);
            coder.Learn(block, block, startRequest ? 0 : 1);
            FillCode(encoding.Layers[mid], code, round);
            decoder.Learn(code, block, startRequest ? 0 : 1);
            startRequest = false;
        });
    coder.Finish();
    decoder.Finish();
}

LearningOptions Choices(LearningOptimizer optimizer, double rate, int batch, LearningSchedule schedule, LearningInit init) {
    LearningOptions options;
    options.Optimizer = optimizer;
    options.Rate = rate;
    options.Batch = batch;
    options.Schedule = schedule;
    options.Init = init;
    options.Backprop = LearningBackprop::Exact;
    return options;
}

LearningOptions Linear(LearningOptions options) {
    options.Linear = true;
    return options;
}

TEST(LearningPass, EveryChoiceOnOneAndTwoThreadsGivesThePlainPassBits) {
    const Picture coffee = ReadBmp24(TestPicturePath("coffee-128.bmp"));
    const struct {
        const char* Name;
        LearningOptions Options;
        bool Start;
        CodeLevels Levels = CodeLevels::Coding;
    } cases[] = {
        {"recommended, restart", RecommendedLearning(), true},
        // 1024 blocks a cycle: the last batch of 7 is not full.
        {"momentum, batch 7, cosine", Choices(LearningOptimizer::Designed, 0.05, 7, LearningSchedule::Cosine,
                                              LearningInit::Designed), false},
        {"adam, batch 1, fan-in restart", Choices(LearningOptimizer::Adam, 0.002, 1, LearningSchedule::None,
                                                  LearningInit::FanIn), true},
        {"linear, recommended, restart", Linear(RecommendedLearning()), true},
        {"linear, start from the baseline, training levels", Linear(Choices(LearningOptimizer::Adam, 0.003, 5,
                                                                            LearningSchedule::Cosine, LearningInit::Pca)),
         true, CodeLevels::Training},
        {"linear, no restart", Linear(Choices(LearningOptimizer::Designed, 0.05, 1, LearningSchedule::None,
                                              LearningInit::Designed)), false},
    };
    for (const auto& c : cases)
        for (int threads : {1, 2}) {
            SCOPED_TRACE(std::string(c.Name) + ", threads " + std::to_string(threads));
            KAVO_NETWORK encoding, decoding, plainEncoding, plainDecoding;
            encoding.Build("12-15-8-15-12");
            decoding.Build("8-15-12");
            FillNetwork(encoding, 3);
            FillNetwork(decoding, 4);
            ReferenceCopyNetwork(encoding, plainEncoding);
            ReferenceCopyNetwork(decoding, plainDecoding);
            PassSettings settings;
            settings.BlockX = settings.BlockY = 2;
            settings.Bits = 4;
            settings.Learning = c.Options;
            settings.Levels = c.Levels;
            SeedRandom(5);
            if (c.Options.Init == LearningInit::Pca) {
                // The start from the baseline is the restart and the networks' shaping
                // (tested with the baseline), then the blocks as the reference learns them.
                RestartNetwork(plainEncoding, c.Options);
                RestartNetwork(plainDecoding, c.Options);
                ShapeNetworks(plainEncoding, plainDecoding, coffee, settings);
                ReferenceTrain(plainEncoding, plainDecoding, coffee, settings, 3, false);
            } else {
                ReferenceTrain(plainEncoding, plainDecoding, coffee, settings, 3, c.Start);
            }
            SeedRandom(5);
            bool start = c.Start;
            const TrainResult result = TrainPassOn(encoding, decoding, coffee, settings, 3, start, {}, threads);
            EXPECT_FALSE(start);
            EXPECT_EQ(result.PatternCount, 3 * 64 * 64);
            EXPECT_EQ(NetworkDifference(encoding, plainEncoding), "") << "coding network";
            EXPECT_EQ(NetworkDifference(decoding, plainDecoding), "") << "decoding network";
        }
}

}  // namespace
