// The learning choices' steps against their plain neuron-by-neuron reading: every kernel set
// the processor has must give the reference's bits after thousands of steps, for each
// optimizer, batch size, error term, start and a rate that changes from block to block.
#include "engine/kavo_trainer.h"
#include "engine/kavo_step_kernels.h"
#include "tests/engine/kernel_sets.h"
#include "tests/engine/reference_engine.h"
#include "tests/engine/reference_trainer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

LearningOptions Options(LearningOptimizer optimizer, double rate, int batch, LearningBackprop backprop,
                        LearningInit init, double momentum = 0.5) {
    LearningOptions options;
    options.Optimizer = optimizer;
    options.Rate = rate;
    options.Momentum = momentum;
    options.Batch = batch;
    options.Backprop = backprop;
    options.Init = init;
    return options;
}

struct ChoiceCase {
    const char* name;
    LearningOptions options;
};

const ChoiceCase ChoiceCases[] = {
    {"momentum 0.9, batch 3", Options(LearningOptimizer::Designed, 0.05, 3, LearningBackprop::Designed,
                                      LearningInit::Designed, 0.9)},
    {"designed values, exact terms",
     Options(LearningOptimizer::Designed, 0.1, 1, LearningBackprop::Exact, LearningInit::FanIn)},
    {"adam, batch 1, exact", Options(LearningOptimizer::Adam, 0.003, 1, LearningBackprop::Exact, LearningInit::FanIn)},
    {"adam, batch 5, designed terms",
     Options(LearningOptimizer::Adam, 0.01, 5, LearningBackprop::Designed, LearningInit::Designed)},
};

const char* const Shapes[] = {"12-15-8-15-12", "48-24-8-24-48", "8-15-12", "5-3-0-2", "13-5-9-17", "1-33-2", "0-4-2",
                              "1-1"};

TEST_F(KernelsTest, EveryKernelSetTrainsTheReferenceBits) {
    for (KAVO_KERNELS kernels : AvailableKernels()) {
        ASSERT_EQ(SelectKernels(kernels), kernels);
        for (const ChoiceCase& c : ChoiceCases)
            for (const char* shape : Shapes) {
                SCOPED_TRACE(std::string(KernelsName(kernels)) + " " + c.name + " " + shape);
                KAVO_NETWORK fast;
                fast.Build(shape);
                FillNetwork(fast, 9);
                KAVO_NETWORK plain;
                ReferenceCopyNetwork(fast, plain);
                KAVO_TRAINER trainer(fast, c.options);
                ReferenceTrainer reference(plain, c.options);
                KAVO_DATA input(fast.Layers[0].NeuronCount);
                KAVO_DATA target(fast.Layers[fast.LayerCount - 1].NeuronCount);
                Values values(5);
                const int steps = 1203;
                for (int step = 0; step < steps; ++step) {
                    values.FillVector(input);
                    values.FillVector(target);
                    // A rate that falls as a schedule gives it, and one restart on the way.
                    const double rate = c.options.Rate * (1 - step / 2000.0);
                    trainer.SetRate(rate);
                    reference.SetRate(rate);
                    const int keep = step == 500 ? 0 : 1;
                    SeedRandom(static_cast<std::uint64_t>(step));
                    trainer.Learn(input, target, keep);
                    SeedRandom(static_cast<std::uint64_t>(step));
                    reference.Learn(input, target, keep);
                }
                trainer.Finish();
                reference.Finish();
                EXPECT_EQ(NetworkDifference(fast, plain), "");
                EXPECT_EQ(fast.PatternCount, steps - 500);
            }
    }
}

// Linear (clamped) code and output layers: the forward computation, the error terms with
// the clamp's rule and the updates give the reference's bits in every set, on the coder's
// shapes (the coding network's middle and top, the decoding network's top) and odd ones,
// with weights of +-1 that drive many neurons past 0 and 1 in both directions.
TEST_F(KernelsTest, EveryKernelSetTrainsClampedLayersToTheReferenceBits) {
    struct ClampedCase {
        const char* shape;
        bool middle;  // the middle layer too (a coding network), else the top only
        bool clips;   // false: a top layer after an empty one, whose output is its bias alone
    };
    const ClampedCase cases[] = {{"12-15-8-15-12", true, true}, {"48-8-48", true, true}, {"8-48", false, true},
                                 {"8-24-48", false, true},      {"13-5-9-17", true, true}, {"1-33-2", true, true},
                                 {"5-3-0-2", true, false}};
    const LearningOptions choices[] = {
        Options(LearningOptimizer::Adam, 0.01, 4, LearningBackprop::Exact, LearningInit::FanIn),
        Options(LearningOptimizer::Designed, 0.05, 1, LearningBackprop::Designed, LearningInit::Designed),
    };
    for (KAVO_KERNELS kernels : AvailableKernels()) {
        ASSERT_EQ(SelectKernels(kernels), kernels);
        for (const LearningOptions& options : choices)
            for (const ClampedCase& c : cases) {
                SCOPED_TRACE(std::string(KernelsName(kernels)) + " " + std::string(NameOf(options.Optimizer)) + " " +
                             c.shape);
                KAVO_NETWORK fast;
                fast.Build(c.shape);
                FillNetwork(fast, 3);
                ClampMiddleAndTop(fast, c.middle);
                KAVO_NETWORK plain;
                ReferenceCopyNetwork(fast, plain);
                KAVO_TRAINER trainer(fast, options);
                ReferenceTrainer reference(plain, options);
                KAVO_DATA input(fast.Layers[0].NeuronCount);
                KAVO_DATA target(fast.Layers[fast.LayerCount - 1].NeuronCount);
                Values values(11);
                int clipped = 0;
                for (int step = 0; step < 1501; ++step) {
                    values.FillVector(input);
                    values.FillVector(target);
                    trainer.Learn(input, target, 1);
                    reference.Learn(input, target, 1);
                    const KAVO_LAYER& top = fast.Layers[fast.LayerCount - 1];
                    for (int n = 0; n < top.NeuronCount; ++n)
                        clipped += top.Neurons[n].Output == 0.0 || top.Neurons[n].Output == 1.0;
                }
                trainer.Finish();
                reference.Finish();
                EXPECT_EQ(NetworkDifference(fast, plain), "");
                EXPECT_EQ(clipped > 0, c.clips);
            }
    }
}

// Changes and moments whose gradient stays 0 (inputs of 0) shrink at every update until
// they are flushed to 0, in every set as in the reference; without the flush they would pass
// through the subnormal numbers.
TEST_F(KernelsTest, ShrinkingChangesAndMomentsFlushToTheReferenceBits) {
    for (KAVO_KERNELS kernels : AvailableKernels()) {
        SelectKernels(kernels);
        for (const LearningOptimizer optimizer : {LearningOptimizer::Designed, LearningOptimizer::Adam}) {
            SCOPED_TRACE(std::string(KernelsName(kernels)) + " " + std::string(NameOf(optimizer)));
            KAVO_NETWORK fast;
            fast.Build("6-5-3");
            FillNetwork(fast, 2);
            KAVO_NETWORK plain;
            ReferenceCopyNetwork(fast, plain);
            const LearningOptions options =
                Options(optimizer, 0.01, 1, LearningBackprop::Exact, LearningInit::Designed, 0.8);
            KAVO_TRAINER trainer(fast, options);
            ReferenceTrainer reference(plain, options);
            KAVO_DATA input(6);
            KAVO_DATA target(3);
            Values values(8);
            bool flushed = false;
            for (int step = 0; step < 7000; ++step) {
                values.FillVector(input);
                values.FillVector(target);
                if (step >= 20)
                    for (int i = 0; i < 3; ++i)
                        input.Set(i, 0.0);
                trainer.Learn(input, target, 1);
                reference.Learn(input, target, 1);
                // A change of a zero input that has reached 0 (the designed update's flush).
                if (optimizer == LearningOptimizer::Designed && fast.Layers[1].Neurons[0].DeltaWeights[0] == 0.0)
                    flushed = true;
            }
            EXPECT_EQ(NetworkDifference(fast, plain), "");
            if (optimizer == LearningOptimizer::Designed) {
                EXPECT_TRUE(flushed);
            }
            for (int n = 0; n < 5; ++n)
                for (int k = 0; k < 6; ++k)
                    EXPECT_NE(std::fpclassify(fast.Layers[1].Neurons[n].DeltaWeights[k]), FP_SUBNORMAL);
        }
    }
}

// The fan-in start: every weight of a layer within the Glorot limit of its layer, biases 0,
// the draw otherwise the designed one.
TEST(Trainer, FanInStartScalesTheDesignedDraw) {
    KAVO_NETWORK designed;
    designed.Build("48-24-8-24-48");
    KAVO_NETWORK scaled;
    scaled.Build("48-24-8-24-48");
    SeedRandom(4);
    RestartNetwork(designed, LearningOptions{});
    SeedRandom(4);
    LearningOptions fanIn;
    fanIn.Init = LearningInit::FanIn;
    RestartNetwork(scaled, fanIn);
    for (int L = 1; L < scaled.LayerCount; ++L) {
        const double limit = 4 * std::sqrt(6.0 / (scaled.Layers[L - 1].NeuronCount + scaled.Layers[L].NeuronCount));
        for (int n = 0; n < scaled.Layers[L].NeuronCount; ++n) {
            const KAVO_NEURON& neuron = scaled.Layers[L].Neurons[n];
            EXPECT_EQ(neuron.Bias, 0.0);
            for (int k = 0; k < neuron.InputCount; ++k) {
                EXPECT_LE(std::fabs(neuron.Weights[k]), limit);
                EXPECT_EQ(neuron.Weights[k], designed.Layers[L].Neurons[n].Weights[k] * limit);
            }
        }
    }
}

}  // namespace
