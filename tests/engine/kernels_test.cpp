// The engine's vector code against the plain neuron-by-neuron reading: every kernel set the
// processor has (the portable one always, AVX2 where present) must give the reference's
// bits after thousands of learning steps, on the coder's shapes and on odd ones.
#include "engine/kavo_kernels.h"
#include "engine/kavo_network.h"
#include "tests/engine/engine_test_util.h"
#include "tests/engine/kernel_sets.h"
#include "tests/engine/reference_engine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct LearnCase {
    const char* shape;
    int steps;
};

// The coder's default and large networks, and shapes with sizes off the groups of four,
// single neurons, empty layers and a network without an input layer.
const LearnCase LearnCases[] = {
    {"12-15-8-15-12", 3000}, {"8-15-12", 3000}, {"48-24-8-24-48", 1000}, {"8-24-48", 1000},
    {"5-3-0-2", 2000},       {"1-1", 2000},     {"12-15-0-15-12", 1500}, {"3-7-1-5", 2000},
    {"13-5-9-17", 1500},     {"1-33-2", 1500},  {"2-x-3", 500},          {"0-4-2", 500},
};

int LastLayerSize(const KAVO_NETWORK& network) {
    return network.LayerCount > 0 ? network.Layers[network.LayerCount - 1].NeuronCount : 0;
}

TEST_F(KernelsTest, EveryKernelSetLearnsTheReferenceBits) {
    for (KAVO_KERNELS kernels : AvailableKernels()) {
        ASSERT_EQ(SelectKernels(kernels), kernels);
        for (const LearnCase& c : LearnCases) {
            SCOPED_TRACE(std::string(KernelsName(kernels)) + " " + c.shape);
            KAVO_NETWORK fast;
            fast.Build(c.shape);
            FillNetwork(fast, 7);
            KAVO_NETWORK plain;
            ReferenceCopyNetwork(fast, plain);
            KAVO_DATA input(fast.Layers[0].NeuronCount);
            // Every fifth step the target is one value short: the last output is asked 0.
            KAVO_DATA target;
            Values values(11);
            for (int step = 0; step < c.steps; ++step) {
                values.FillVector(input);
                target.Resize(LastLayerSize(fast) - (step % 5 == 0 ? 1 : 0));
                values.FillVector(target);
                // One restart on the way, both networks drawing the same new weights.
                const int keep = step == c.steps / 2 ? 0 : 1;
                SeedRandom(static_cast<std::uint64_t>(step));
                fast.Learn(input, target, keep);
                SeedRandom(static_cast<std::uint64_t>(step));
                ReferenceLearn(plain, input, target, keep);
            }
            EXPECT_EQ(NetworkDifference(fast, plain), "");
            EXPECT_EQ(fast.PatternCount, c.steps - c.steps / 2);

            KAVO_DATA fastOutput;
            KAVO_DATA plainOutput;
            values.FillVector(input);
            fast.Compute(input, fastOutput);
            ReferenceCompute(plain, input, plainOutput);
            EXPECT_EQ(NetworkDifference(fast, plain), "");
            ASSERT_EQ(fastOutput.Count, plainOutput.Count);
            for (int i = 0; i < fastOutput.Count; ++i)
                EXPECT_EQ(fastOutput.Get(i), plainOutput.Get(i)) << "output " << i;
            EXPECT_FALSE(fast.Busy.load());
        }
    }
}

// Inputs far outside the unit range drive neurons into the ends of Sigmoid, where its
// vector form must still give the scalar bits (0, 1, the tiny values near -709.78).
TEST_F(KernelsTest, SaturatedNeuronsAgreeToo) {
    for (KAVO_KERNELS kernels : AvailableKernels()) {
        SelectKernels(kernels);
        SCOPED_TRACE(KernelsName(kernels));
        KAVO_NETWORK fast;
        fast.Build("6-9-5");
        FillNetwork(fast, 3);
        KAVO_NETWORK plain;
        ReferenceCopyNetwork(fast, plain);
        const double inputs[] = {800.0, -800.0, 120.0, -709.0, 1e300, -1e300};
        KAVO_DATA input(6);
        KAVO_DATA target(5);
        for (int step = 0; step < 60; ++step) {
            for (int i = 0; i < 6; ++i)
                input.Set(i, inputs[(i + step) % 6] * (step % 3 == 0 ? 1.0 : 0.001 * step));
            fast.Learn(input, target, 1);
            ReferenceLearn(plain, input, target, 1);
        }
        EXPECT_EQ(NetworkDifference(fast, plain), "");
    }
}

// Changes whose input is 0 shrink at every step, through the subnormal numbers down to 0:
// every kernel set follows them there to the reference's bits at every step, whatever the
// signs of the zero inputs. The weights of three such inputs are set, with tiny changes, to
// values of every size when the zeros begin: tiny weights take the changes, large ones are
// not moved by them, zeros become them; the fourth input's changes shrink from where
// learning left them.
TEST_F(KernelsTest, ZeroInputsShrinkTheirChangesToTheReferenceBits) {
    const double weights[] = {1e-300,   0.0,       -0.0, 0x1p-969,   -0x1p-968, -5e-324,
                              0x1p-990, -0x1p-980, 0.5,  -0x1p-1000, 0x1p-968};
    const double changes[] = {0x1.fffffffffffffp-1021,
                              -0x1.0000000000001p-1021,
                              0x1p-1074,
                              -0x1.8p-1073,
                              3e-310,
                              -3e-310,
                              0x1p-1022,
                              -0x1.5555555555555p-1021,
                              0.0,
                              -0.0};
    for (KAVO_KERNELS kernels : AvailableKernels()) {
        SelectKernels(kernels);
        SCOPED_TRACE(KernelsName(kernels));
        KAVO_NETWORK fast;
        fast.Build("6-5-3");
        FillNetwork(fast, 13);
        KAVO_NETWORK plain;
        ReferenceCopyNetwork(fast, plain);
        KAVO_DATA input(6);
        KAVO_DATA target(3);
        Values values(17);
        int subnormalSteps = 0;
        std::string firstDifference;
        for (int step = 0; step < 1400 && firstDifference.empty(); ++step) {
            values.FillVector(input);
            values.FillVector(target);
            // After a start on ordinary values, inputs 0 to 3 stay 0 (two of them -0).
            if (step >= 60)
                for (int i = 0; i < 4; ++i)
                    input.Set(i, i % 2 == 0 ? 0.0 : -0.0);
            if (step == 60) {
                for (KAVO_NETWORK* network : {&fast, &plain})
                    for (int n = 0; n < 5; ++n)
                        for (int k = 0; k < 3; ++k) {
                            KAVO_NEURON& neuron = network->Layers[1].Neurons[n];
                            neuron.Weights[k] = weights[static_cast<std::size_t>(n * 4 + k) % std::size(weights)];
                            neuron.DeltaWeights[k] =
                                changes[static_cast<std::size_t>(n * 4 + k * 3) % std::size(changes)];
                        }
            }
            fast.Learn(input, target, 1);
            ReferenceLearn(plain, input, target, 1);
            const std::string difference = NetworkDifference(fast, plain);
            if (!difference.empty()) firstDifference = "step " + std::to_string(step) + ": " + difference;
            bool subnormal = false;
            for (int n = 0; n < 5; ++n)
                for (int k = 0; k < 6; ++k)
                    subnormal = subnormal || std::fpclassify(fast.Layers[1].Neurons[n].DeltaWeights[k]) == FP_SUBNORMAL;
            subnormalSteps += subnormal;
        }
        EXPECT_EQ(firstDifference, "");
        // Both the set changes and those shrinking from ordinary values passed through the
        // subnormal numbers (about 50 steps each).
        EXPECT_GE(subnormalSteps, 100);
    }
}

// A learner's steps, whole or in halves: the network during and after the run, and the
// outputs it gives on the way, are those of plain Learn calls.
TEST_F(KernelsTest, LearnerGivesTheStepsOfLearn) {
    for (KAVO_KERNELS kernels : AvailableKernels()) {
        SelectKernels(kernels);
        for (const char* shape : {"12-15-8-15-12", "5-3-0-2", "3-1", "4-x"}) {
            SCOPED_TRACE(std::string(KernelsName(kernels)) + " " + shape);
            KAVO_NETWORK run;
            run.Build(shape);
            FillNetwork(run, 5);
            KAVO_NETWORK single;
            ReferenceCopyNetwork(run, single);
            KAVO_DATA input(run.Layers[0].NeuronCount);
            Values values(3);
            int outputMismatches = 0;
            int halfMismatches = 0;
            {
                KAVO_LEARNER learner(run);
                for (int step = 0; step < 400; ++step) {
                    values.FillVector(input);
                    const int keep = step == 0 || step == 250 ? 0 : 1;
                    SeedRandom(static_cast<std::uint64_t>(step));
                    single.Learn(input, input, keep);
                    // Whole steps, and steps in two halves with the outputs read between.
                    SeedRandom(static_cast<std::uint64_t>(step));
                    if (step % 2 == 0) {
                        learner.Learn(input, input, keep);
                    } else {
                        learner.Forward(input, keep);
                        for (int L = 0; L < single.LayerCount; ++L)
                            for (int n = 0; n < single.Layers[L].NeuronCount; ++n)
                                halfMismatches += learner.Output(L, n) != single.Layers[L].Neurons[n].Output;
                        learner.Backward(input);
                    }
                    for (int L = 0; L < single.LayerCount; ++L)
                        for (int n = 0; n < single.Layers[L].NeuronCount; ++n)
                            outputMismatches += learner.Output(L, n) != single.Layers[L].Neurons[n].Output;
                    if (step == 100) {
                        EXPECT_EQ(NetworkDifference(run, single), "") << "during the run";
                    }
                }
            }
            EXPECT_EQ(outputMismatches, 0);
            EXPECT_EQ(halfMismatches, 0);
            EXPECT_EQ(NetworkDifference(run, single), "");
        }
    }
}

// A forward computation of its own gives every layer's outputs as Compute does and
// leaves the network's neurons as they were.
TEST_F(KernelsTest, ForwardOfItsOwnMatchesComputeAndLeavesTheNetwork) {
    for (KAVO_KERNELS kernels : AvailableKernels()) {
        SelectKernels(kernels);
        for (const char* shape : {"12-15-8-15-12", "48-24-8", "5-3-0-2", "7", ""}) {
            SCOPED_TRACE(std::string(KernelsName(kernels)) + " [" + shape + "]");
            KAVO_NETWORK network;
            network.Build(shape);
            FillNetwork(network, 4);
            KAVO_NETWORK untouched;
            ReferenceCopyNetwork(network, untouched);
            KAVO_FORWARD forward(network);
            ASSERT_EQ(forward.LayerCount(), network.LayerCount);
            KAVO_DATA input(network.LayerCount > 0 ? network.Layers[0].NeuronCount : 0);
            Values values(21);
            int mismatches = 0;
            for (int block = 0; block < 50; ++block) {
                values.FillVector(input);
                forward.Run(input);
                EXPECT_EQ(NetworkDifference(network, untouched), "");
                KAVO_DATA output;
                network.Compute(input, output);
                for (int L = 0; L < network.LayerCount; ++L) {
                    ASSERT_EQ(forward.Count(L), network.Layers[L].NeuronCount);
                    EXPECT_EQ(forward.Outputs(L) == nullptr, network.Layers[L].NeuronCount == 0);
                    for (int n = 0; n < forward.Count(L); ++n)
                        mismatches += forward.Outputs(L)[n] != network.Layers[L].Neurons[n].Output;
                }
                ReferenceCopyNetwork(network, untouched);
            }
            EXPECT_EQ(mismatches, 0);
            EXPECT_EQ(forward.Count(-1), 0);
            EXPECT_EQ(forward.Count(network.LayerCount), 0);
        }
    }
}

TEST_F(KernelsTest, SelectingAvx2WithoutItKeepsThePortableSet) {
    const KAVO_KERNELS chosen = SelectKernels(KAVO_KERNELS::Avx2);
    EXPECT_EQ(chosen, KernelsAvailable(KAVO_KERNELS::Avx2) ? KAVO_KERNELS::Avx2 : KAVO_KERNELS::Portable);
    EXPECT_EQ(ActiveKernels(), chosen);
    EXPECT_EQ(SelectKernels(KAVO_KERNELS::Portable), KAVO_KERNELS::Portable);
    EXPECT_EQ(&Kernels(), &PortableKernels());
}

// ---- the batched forward computation ----
//
// Every item of a batch gets the plain reading's bits on every layer, with every kernel set,
// on the coder's shapes and odd ones, also where neurons saturate.

struct BatchCase {
    const char* Shape;
    double Scale;  // inputs lie within +-Scale: 1 for unit values, large to saturate neurons
};

// The decoder's and coder's shapes, sizes off the vector groups, single neurons, an empty
// layer in the middle, a network of one layer (its outputs are its inputs).
const BatchCase Cases[] = {
    {"8-15-12", 1},   {"12-15-8-15-12", 1}, {"48-24-8", 1}, {"6-20-63", 1}, {"3-7-1-5", 1},
    {"1-33-2", 1},    {"12-15-0-15-12", 1}, {"9", 1},       {"5-9-3", 900}, {"4-6-2", 1e300},
};

TEST_F(KernelsTest, BatchEveryItemGetsTheReferenceBits) {
    for (KAVO_KERNELS kernels : AvailableKernels()) {
        SelectKernels(kernels);
        for (const BatchCase& c : Cases)
        for (const bool clamped : {false, true}) {
            SCOPED_TRACE(std::string(KernelsName(kernels)) + " " + c.Shape + (clamped ? " clamped" : ""));
            KAVO_NETWORK network;
            network.Build(c.Shape);
            FillNetwork(network, 5);
            if (clamped) ClampMiddleAndTop(network);
            KAVO_BATCH batch(network);
            ASSERT_EQ(batch.LayerCount(), network.LayerCount);
            const int inputs = network.Layers[0].NeuronCount;
            Values values(99);
            std::vector<std::vector<double>> items(KAVO_BATCH::Width, std::vector<double>(inputs));
            for (int b = 0; b < KAVO_BATCH::Width; ++b)
                for (int k = 0; k < inputs; ++k) {
                    const double unit = values.Next();
                    items[b][k] = c.Scale == 1 ? unit : (2 * unit - 1) * c.Scale;
                    batch.Inputs()[k * KAVO_BATCH::Width + b] = items[b][k];
                }
            batch.Run();
            // Two runs of one batch give the same bits (nothing is left over from the first).
            KAVO_BATCH again(network);
            for (int i = 0; i < inputs * KAVO_BATCH::Width; ++i)
                again.Inputs()[i] = batch.Inputs()[i];
            again.Run();
            again.Run();
            for (int b = 0; b < KAVO_BATCH::Width; ++b) {
                KAVO_DATA input(inputs);
                for (int k = 0; k < inputs; ++k)
                    input.Set(k, items[b][k]);
                KAVO_DATA output;
                ReferenceCompute(network, input, output);
                for (int L = 0; L < network.LayerCount; ++L)
                    for (int n = 0; n < network.Layers[L].NeuronCount; ++n) {
                        const double expected = network.Layers[L].Neurons[n].Output;
                        const double got = batch.Outputs(L)[n * KAVO_BATCH::Width + b];
                        ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected))
                            << "item " << b << " layer " << L << " neuron " << n << ": " << got << " for "
                            << expected;
                        ASSERT_EQ(std::bit_cast<std::uint64_t>(again.Outputs(L)[n * KAVO_BATCH::Width + b]),
                                  std::bit_cast<std::uint64_t>(expected));
                    }
            }
        }
    }
}

// A run that stops at a layer leaves the layers above it untouched (the coder needs only
// the coding network's middle), and layers without neurons have no outputs.
TEST_F(KernelsTest, BatchRunStopsAtTheLayerAsked) {
    KAVO_NETWORK network;
    network.Build("4-6-0-3");
    FillNetwork(network, 2);
    KAVO_BATCH batch(network);
    for (int i = 0; i < 4 * KAVO_BATCH::Width; ++i)
        batch.Inputs()[i] = 0.25;
    batch.Run(2);
    EXPECT_NE(batch.Outputs(1)[0], 0.0);
    EXPECT_EQ(batch.Outputs(2), nullptr);
    EXPECT_EQ(batch.Count(2), 0);
    EXPECT_EQ(batch.Outputs(3)[0], 0.0);  // not computed yet
    EXPECT_EQ(batch.Outputs(4), nullptr);
    batch.Run();
    EXPECT_NE(batch.Outputs(3)[0], 0.0);  // from the bias alone
}

}  // namespace
