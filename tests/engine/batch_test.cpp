// The batched forward computation against the plain neuron-by-neuron reading: every kernel
// set the processor has gives every item of a batch the reference's bits, on every layer,
// on the coder's shapes and on odd ones, also where neurons saturate.
#include "engine/kavo_kernels.h"
#include "engine/kavo_network.h"
#include "tests/engine/reference_engine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<KAVO_KERNELS> AvailableSets() {
    std::vector<KAVO_KERNELS> sets = {KAVO_KERNELS::Portable};
    for (KAVO_KERNELS kernels : {KAVO_KERNELS::Avx2, KAVO_KERNELS::Avx512})
        if (KernelsAvailable(kernels)) sets.push_back(kernels);
    return sets;
}

class BatchTest : public ::testing::Test {
protected:
    void TearDown() override { SelectKernels(Before); }
    KAVO_KERNELS Before = ActiveKernels();
};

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

TEST_F(BatchTest, EveryItemGetsTheReferenceBits) {
    for (KAVO_KERNELS kernels : AvailableSets()) {
        SelectKernels(kernels);
        for (const BatchCase& c : Cases) {
            SCOPED_TRACE(std::string(c.Shape) + " on set " + std::to_string(static_cast<int>(kernels)));
            KAVO_NETWORK network;
            network.Build(c.Shape);
            FillNetwork(network, 5);
            KAVO_BATCH batch(network);
            ASSERT_EQ(batch.LayerCount(), network.LayerCount);
            const int inputs = network.Layers[0].NeuronCount;
            std::uint64_t state = 99;
            std::vector<std::vector<double>> items(KAVO_BATCH::Width, std::vector<double>(inputs));
            for (int b = 0; b < KAVO_BATCH::Width; ++b)
                for (int k = 0; k < inputs; ++k) {
                    state = state * 6364136223846793005ull + 1442695040888963407ull;
                    const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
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
TEST_F(BatchTest, RunStopsAtTheLayerAsked) {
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
