/*
 * Builds networks, layers, data vectors and random weights and checks the state they are left in.
 * The network tests drive Build with shape texts and then read layer, neuron and synapse fields
 * directly, so they pin the memory layout as well as the counts. Values that a correct run could
 * not produce are written first, so that leftovers show up after a rebuild, a clear or a new
 * randomization. Weights are random, so they are judged by range and step through IsWeightValue,
 * while counts, zeros and null pointers are compared exactly.
 */
#include "engine/kavo_network.h"
#include "tests/engine/engine_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace {

// Accepts multiples of 0.001 with a magnitude from 0.001 to 0.999, so 0 and 1 fail. The product
// with 1000 is seldom exact in binary, hence the tolerance: 0.137 lands next to 137 and passes,
// 0.1375 gives 137.5 and fails.
bool IsWeightValue(double w) {
    const double steps = w * 1000.0;
    return std::fabs(w) >= 0.001 && std::fabs(w) <= 0.999 && std::fabs(steps - std::round(steps)) < 1e-9;
}

// The state shared by a new network, a cleared one, one whose build was refused and one that
// swapped with an empty one. EXPECT is used throughout, so a failure still reports the remaining
// fields.
void ExpectEmpty(const KAVO_NETWORK& network) {
    EXPECT_EQ(network.LayerCount, 0);
    EXPECT_EQ(network.Layers, nullptr);
    EXPECT_EQ(network.SynapseCount, 0);
    EXPECT_EQ(network.PatternCount, 0);
    EXPECT_EQ(network.ShapeText, "");
    EXPECT_FALSE(network.Busy.load());
}

// `sizes` holds the expected neuron count of each layer. `synapses` is the sum of the products of
// neighbouring sizes: 12-8-12 gives 96 + 96 = 192. The single weight that each neuron of layer 0
// owns is not counted.
struct ShapeCase {
    const char* shape;
    std::vector<int> sizes;
    int synapses;
};

// An empty field ends the list, so "12--8" keeps only the 12 and "-" gives no layer at all. A
// field without a readable number still makes a layer, of size 0, and fractions are cut: "12.9"
// counts as 12. Blanks around a number are ignored and quotes around a plain number are dropped,
// but a quoted "-4" ends up as 0.
const ShapeCase ShapeCases[] = {
    {"", {}, 0},
    {"12-15-8-15-12", {12, 15, 8, 15, 12}, 600},
    {"12-8-12", {12, 8, 12}, 192},
    {"12--8", {12}, 0},
    {"12-15-", {12, 15}, 180},
    {" 12 - 15 ", {12, 15}, 180},
    {"12-x-8", {12, 0, 8}, 0},
    {"12.9-3", {12, 3}, 36},
    {"0-5", {0, 5}, 0},
    {"3-\"-4\"-2", {3, 0, 2}, 0},
    {"\"5\"-2", {5, 2}, 10},
    {"1", {1}, 0},
    {"-", {}, 0},
    {"\t\n", {}, 0},
};

TEST(Build, MakesTheLayersOfEveryShape) {
    for (const ShapeCase& c : ShapeCases) {
        SCOPED_TRACE(std::string("shape [") + c.shape + "]");
        KAVO_NETWORK network;
        network.Build("9-9");  // nothing of an earlier build survives
        network.PatternCount = 5;
        network.Build(c.shape);
        // Must be an ASSERT: the loop below indexes c.sizes by LayerCount and would run past its
        // end if the two differed.
        ASSERT_EQ(network.LayerCount, static_cast<int>(c.sizes.size()));
        EXPECT_EQ(network.Layers == nullptr, c.sizes.empty());
        EXPECT_EQ(network.SynapseCount, c.synapses);
        EXPECT_EQ(network.PatternCount, 0);
        EXPECT_EQ(network.ShapeText, c.shape);
        EXPECT_FALSE(network.Busy.load());
        // Inputs expected per neuron of the current layer: 1 in layer 0, afterwards the size of
        // the layer before. For "12-x-8" it runs 1, 12, 0, so the last 8 neurons exist without
        // inputs.
        int inputs = 1;
        for (int L = 0; L < network.LayerCount; ++L) {
            const KAVO_LAYER& layer = network.Layers[L];
            ASSERT_EQ(layer.NeuronCount, c.sizes[L]) << "layer " << L;
            EXPECT_EQ(layer.Neurons == nullptr, c.sizes[L] == 0);
            for (int n = 0; n < layer.NeuronCount; ++n) {
                const KAVO_NEURON& neuron = layer.Neurons[n];
                ASSERT_EQ(neuron.InputCount, inputs) << "layer " << L << " neuron " << n;
                // A neuron without inputs has null arrays, yet its bias is still drawn at random,
                // as checked below.
                EXPECT_EQ(neuron.Weights == nullptr, inputs == 0);
                EXPECT_EQ(neuron.DeltaWeights == nullptr, inputs == 0);
                for (int k = 0; k < neuron.InputCount; ++k) {
                    EXPECT_TRUE(IsWeightValue(neuron.Weights[k])) << neuron.Weights[k];
                    EXPECT_EQ(neuron.DeltaWeights[k], 0.0);
                }
                EXPECT_TRUE(IsWeightValue(neuron.Bias)) << neuron.Bias;
                EXPECT_EQ(neuron.DeltaBias, 0.0);
                EXPECT_EQ(neuron.Output, 0.0);
            }
            inputs = c.sizes[L];
        }
    }
}

TEST(Build, ManyLayers) {
    std::string shape = "3";
    for (int i = 1; i < 2000; ++i)
        shape += "-3";
    KAVO_NETWORK network;
    network.Build(shape);
    EXPECT_EQ(network.LayerCount, 2000);
    // 2000 layers form 1999 neighbouring pairs of 3 * 3 weights each, 17991 in all.
    EXPECT_EQ(network.SynapseCount, 1999 * 9);
    EXPECT_EQ(network.Layers[1999].Neurons[2].InputCount, 3);
}

// Every weight of a built network is one value of its own: writing one never changes another.
TEST(Build, EveryWeightHasItsOwnPlace) {
    KAVO_NETWORK network;
    network.Build("3-4-2");
    // Counts up through whole numbers, which a double holds exactly, so no two writes carry the
    // same value.
    double value = 1.0;
    ForEachNeuron(network, 0, [&](int, int, KAVO_NEURON& neuron) {
        for (int k = 0; k < neuron.InputCount; ++k) {
            neuron.Weights[k] = value++;
            neuron.DeltaWeights[k] = value++;
        }
    });
    // A set drops duplicates. If two weights shared a place, the later write would have replaced
    // the earlier value, and the set would end up smaller than the number of values read.
    std::set<double> seen;
    std::size_t count = 0;
    ForEachNeuron(network, 0, [&](int, int, KAVO_NEURON& neuron) {
        for (int k = 0; k < neuron.InputCount; ++k) {
            seen.insert(neuron.Weights[k]);
            seen.insert(neuron.DeltaWeights[k]);
            count += 2;
        }
    });
    EXPECT_EQ(seen.size(), count);
    // Layer 0 has 3 neurons of 1 input, layer 1 has 4 * 3 = 12 weights and layer 2 has 2 * 4 = 8.
    // That is 23 weights and as many changes, 46 values.
    EXPECT_EQ(count, 2u * (3 + 12 + 8));
}

TEST(Build, RefusesShapesTooLargeAndLeavesTheNetworkEmpty) {
    // The last shape hides its large pair between small layers: 40000 * 40000 + 80000 = 1600080000
    // still fits an int, so a check of the count alone would let it through.
    const char* shapes[] = {
        "2000000000-2000000000", "99999999-99999999", "2000000000",
        "46341-46341",       // 2147488281 weights: more than an int counts
        "20000-20000",       // fits the count, but needs over 6 GB
        "99999999999999-2",  // saturated sizes
        "1-40000-40000-1",
    };
    for (const char* shape : shapes) {
        SCOPED_TRACE(shape);
        KAVO_NETWORK network;
        // Starting from a built network shows that a refused shape also gives up the old layers
        // instead of keeping them.
        network.Build("2-3");
        EXPECT_THROW(network.Build(shape), std::bad_alloc);
        ExpectEmpty(network);
        // The network can be built again afterwards.
        network.Build("2-3");
        EXPECT_EQ(network.SynapseCount, 6);
    }
}

TEST(Build, ReseedsFromTheClockEveryTime) {
    KAVO_NETWORK first;
    KAVO_NETWORK second;
    // The same seed is set before both builds. Were Build to draw from the sequence it finds, both
    // networks would get identical weights.
    SeedRandom(42);
    first.Build("12-15-8");
    SeedRandom(42);
    second.Build("12-15-8");
    int same = 0;
    int total = 0;
    // Layers 1 and 2 hold 12 * 15 + 15 * 8 = 300 weights, so the limit below is 75, while chance
    // alone gives less than one equal pair on average.
    for (int L = 1; L < first.LayerCount; ++L)
        for (int n = 0; n < first.Layers[L].NeuronCount; ++n)
            for (int k = 0; k < first.Layers[L].Neurons[n].InputCount; ++k) {
                same += first.Layers[L].Neurons[n].Weights[k] == second.Layers[L].Neurons[n].Weights[k];
                ++total;
            }
    // Two builds with equal seeds before them still differ: about total / 1998 equal by chance.
    EXPECT_LT(same, total / 4);
}

TEST(Network, ClearEmptiesAndConstructionIsEmpty) {
    KAVO_NETWORK fresh;
    ExpectEmpty(fresh);
    KAVO_NETWORK network;
    network.Build("4-3-2");
    // Set by hand, since Build leaves the count at 0 and Clear would otherwise have nothing to
    // reset.
    network.PatternCount = 3;
    network.Clear();
    ExpectEmpty(network);
}

TEST(Network, SwapExchangesEverything) {
    KAVO_NETWORK a;
    KAVO_NETWORK b;
    a.Build("2-3");
    a.PatternCount = 4;
    // The address is kept to show that Swap hands over the layer array itself and does not copy
    // the layers.
    const KAVO_LAYER* layers = a.Layers;
    a.Swap(b);
    ExpectEmpty(a);
    EXPECT_EQ(b.Layers, layers);
    EXPECT_EQ(b.LayerCount, 2);
    EXPECT_EQ(b.SynapseCount, 6);
    EXPECT_EQ(b.PatternCount, 4);
    EXPECT_EQ(b.ShapeText, "2-3");
    // A pass through the swapped network shows that it is usable and not just correctly labelled:
    // 2 inputs go in, and the output vector takes the size of the last layer, 3.
    KAVO_DATA input(2);
    KAVO_DATA output;
    b.Compute(input, output);
    EXPECT_EQ(output.Count, 3);
}

TEST(RandomWeight, StaysInItsStepsWithBothSigns) {
    SeedRandom(7);
    std::set<int> magnitudes;
    int negative = 0;
    // About 30 draws fall on each of the 999 magnitudes, so a missing one means a gap in the range
    // and not bad luck. The standard deviation of the negative count is about 87, far below the
    // 1000 allowed. The fixed seed makes a result repeatable.
    const int draws = 30000;
    for (int i = 0; i < draws; ++i) {
        const double w = RandomWeight();
        ASSERT_TRUE(IsWeightValue(w)) << w;
        ASSERT_NE(w, 0.0);
        ASSERT_LT(std::fabs(w), 1.0);
        // Rounded before the conversion: a product just below a whole number, such as 136.99999,
        // would be cut to 136 by a plain cast.
        magnitudes.insert(static_cast<int>(std::lround(std::fabs(w) * 1000)));
        negative += w < 0;
    }
    EXPECT_EQ(magnitudes.size(), 999u);
    EXPECT_EQ(*magnitudes.begin(), 1);
    EXPECT_EQ(*magnitudes.rbegin(), 999);
    // Both signs about equally often (the deviation bound is many standard deviations).
    EXPECT_GT(negative, draws / 2 - 1000);
    EXPECT_LT(negative, draws / 2 + 1000);
}

TEST(RandomWeight, SameSeedSameSequence) {
    std::vector<double> first;
    std::vector<double> second;
    SeedRandom(99);
    for (int i = 0; i < 100; ++i)
        first.push_back(RandomWeight());
    SeedRandom(99);
    for (int i = 0; i < 100; ++i)
        second.push_back(RandomWeight());
    EXPECT_EQ(first, second);
    // Equal sequences would also come from a generator that ignores its seed, so a different seed
    // has to give different values.
    SeedRandom(100);
    std::vector<double> other;
    for (int i = 0; i < 100; ++i)
        other.push_back(RandomWeight());
    EXPECT_NE(first, other);
}

// A layer set up again starts afresh: random weights and biases, every other value 0.
TEST(Layer, SetupAgainGivesFreshNeurons) {
    for (int i = 0; i < 50; ++i) {
        KAVO_LAYER layer;
        layer.Setup(5, 2);
        for (int n = 0; n < 5; ++n) {
            KAVO_NEURON& neuron = layer.Neurons[n];
            // These non-zero values must be gone after the second Setup, even if the layer's
            // memory is used again.
            neuron.Net = neuron.Output = neuron.Delta = neuron.DeltaBias = neuron.DeltaWeights[1] = 1.0;
        }
        // Grows both the neurons and the inputs, so the old arrays cannot simply be kept, and
        // neuron 5 and input 2 are new.
        layer.Setup(6, 3);
        ASSERT_EQ(layer.NeuronCount, 6);
        for (int n = 0; n < 6; ++n) {
            const KAVO_NEURON& neuron = layer.Neurons[n];
            EXPECT_EQ(neuron.InputCount, 3);
            for (int k = 0; k < 3; ++k) {
                EXPECT_TRUE(IsWeightValue(neuron.Weights[k])) << neuron.Weights[k];
                EXPECT_EQ(neuron.DeltaWeights[k], 0.0);
            }
            EXPECT_EQ(neuron.Net, 0.0);
            EXPECT_EQ(neuron.Output, 0.0);
            EXPECT_EQ(neuron.Delta, 0.0);
            EXPECT_EQ(neuron.DeltaBias, 0.0);
            EXPECT_TRUE(IsWeightValue(neuron.Bias)) << neuron.Bias;
        }
    }
}

// The neurons' fields are the layer's block itself: a value written through a neuron is
// the one the inner loops read at its place, and the other way round; no two fields share
// a place.
TEST(Layer, NeuronFieldsAreTheLayersLanes) {
    KAVO_LAYER layer;
    layer.Setup(6, 3);
    // The const covers the struct of pointers and not the values behind them, which is why the
    // test can write through it further down.
    const KAVO_LANES& lanes = layer.Lanes();
    ASSERT_EQ(lanes.Count, 6);
    ASSERT_EQ(lanes.Inputs, 3);
    // The 6 neurons are padded to 8 places per row. Weight k of neuron n sits at k * 8 + n: all
    // neurons' weights for one input lie side by side.
    ASSERT_EQ(lanes.Stride, 8);
    // Each neuron takes 11 numbers: 3 weights, 3 changes and 5 single fields. Neuron 1 therefore
    // starts at 12. The reading loop must visit the fields in exactly this order for the numbers
    // to match.
    double value = 1.0;
    for (int n = 0; n < 6; ++n) {
        KAVO_NEURON& neuron = layer.Neurons[n];
        for (int k = 0; k < 3; ++k) {
            neuron.Weights[k] = value++;
            neuron.DeltaWeights[k] = value++;
        }
        neuron.Bias = value++;
        neuron.DeltaBias = value++;
        neuron.Net = value++;
        neuron.Output = value++;
        neuron.Delta = value++;
    }
    value = 1.0;
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE("neuron " + std::to_string(n));
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(lanes.Weights[k * lanes.Stride + n], value++);
            EXPECT_EQ(lanes.DeltaWeights[k * lanes.Stride + n], value++);
        }
        EXPECT_EQ(lanes.Bias[n], value++);
        EXPECT_EQ(lanes.DeltaBias[n], value++);
        EXPECT_EQ(lanes.Net[n], value++);
        EXPECT_EQ(lanes.Output[n], value++);
        EXPECT_EQ(lanes.Delta[n], value++);
    }
    // The lanes past the neurons stay 0 for the vector loops.
    for (int n = 6; n < lanes.Stride; ++n) {
        EXPECT_EQ(lanes.Bias[n], 0.0);
        EXPECT_EQ(lanes.Delta[n], 0.0);
        EXPECT_EQ(lanes.Weights[2 * lanes.Stride + n], 0.0);
    }
    // Now the other direction, from the lanes to the neurons. Index 2 * 8 + 5 = 21 is weight 2 of
    // the last neuron.
    lanes.Output[4] = -3.5;
    lanes.Weights[2 * lanes.Stride + 5] = -4.5;
    EXPECT_EQ(layer.Neurons[4].Output, -3.5);
    EXPECT_EQ(layer.Neurons[5].Weights[2], -4.5);
    layer.Clear();
    EXPECT_EQ(layer.NeuronCount, 0);
    EXPECT_EQ(layer.Neurons, nullptr);
    // Lanes() is asked again after Clear, and its pointers must be null then.
    EXPECT_EQ(layer.Lanes().Weights, nullptr);
}

TEST(Layer, SetupWithNoNeuronsOrNoInputs) {
    struct Case {
        int count;
        int inputs;
        int neurons;
        int inputCount;
    };
    // Negative arguments act as 0. No neurons gives an empty layer whatever the inputs, while no
    // inputs still gives 3 neurons, each with an InputCount of 0.
    const Case cases[] = {{0, 3, 0, 0}, {-2, 3, 0, 0}, {3, 0, 3, 0}, {3, -5, 3, 0}, {2, 4, 2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " x " + std::to_string(c.inputs));
        KAVO_LAYER layer;
        layer.Setup(c.count, c.inputs);
        ASSERT_EQ(layer.NeuronCount, c.neurons);
        for (int n = 0; n < layer.NeuronCount; ++n)
            EXPECT_EQ(layer.Neurons[n].InputCount, c.inputCount);
    }
}

TEST(RandomizeWeights, NewWeightsAndZeroChangesFromLayerOneOn) {
    KAVO_NETWORK network;
    network.Build("3-4-2");
    // All the fill values are 5 or more, outside the range of a random weight, so a value left
    // behind cannot pass for a new one.
    ForEachNeuron(network, 0, [](int, int, KAVO_NEURON& neuron) {
        for (int k = 0; k < neuron.InputCount; ++k) {
            neuron.Weights[k] = 5.0;
            neuron.DeltaWeights[k] = 6.0;
        }
        neuron.Bias = 7.0;
        neuron.DeltaBias = 8.0;
        neuron.Delta = neuron.Net = neuron.Output = 9.0;
    });
    network.PatternCount = 11;
    network.RandomizeWeights();
    EXPECT_EQ(network.PatternCount, 11);
    ForEachNeuron(network, 0, [](int L, int n, KAVO_NEURON& neuron) {
        SCOPED_TRACE("layer " + std::to_string(L) + " neuron " + std::to_string(n));
        for (int k = 0; k < neuron.InputCount; ++k) {
            // Layer 0 only passes the input on, so its weights and changes must come through
            // untouched.
            if (L == 0) {
                EXPECT_EQ(neuron.Weights[k], 5.0);
                EXPECT_EQ(neuron.DeltaWeights[k], 6.0);
            } else {
                EXPECT_TRUE(IsWeightValue(neuron.Weights[k]));
                EXPECT_EQ(neuron.DeltaWeights[k], 0.0);
            }
        }
        // Compares two truths: the bias is still 7 exactly when the neuron is in layer 0. A new
        // bias has a magnitude below 1 and cannot be 7 by chance.
        EXPECT_EQ(neuron.Bias == 7.0, L == 0);
        EXPECT_EQ(neuron.DeltaBias == 8.0, L == 0);
        // The results of the last pass stay in every layer; only weights, biases and their changes
        // are renewed.
        EXPECT_EQ(neuron.Delta, 9.0);
        EXPECT_EQ(neuron.Net, 9.0);
        EXPECT_EQ(neuron.Output, 9.0);
    });
}

TEST(RandomizeWeights, FewerThanTwoLayersChangeNothing) {
    for (const char* shape : {"", "4"}) {
        SCOPED_TRACE(shape);
        KAVO_NETWORK network;
        network.Build(shape);
        // With the empty shape Layers is null, so the size may be read only after LayerCount has
        // been tested.
        for (int n = 0; n < (network.LayerCount ? network.Layers[0].NeuronCount : 0); ++n) {
            network.Layers[0].Neurons[n].Weights[0] = 2.0;
            network.Layers[0].Neurons[n].Bias = 3.0;
        }
        network.RandomizeWeights();
        // For "" the first character is the terminating zero, which selects 0 layers; "4" selects
        // 1.
        EXPECT_EQ(network.LayerCount, shape[0] ? 1 : 0);
        for (int n = 0; n < (network.LayerCount ? network.Layers[0].NeuronCount : 0); ++n) {
            EXPECT_EQ(network.Layers[0].Neurons[n].Weights[0], 2.0);
            EXPECT_EQ(network.Layers[0].Neurons[n].Bias, 3.0);
        }
    }
}

TEST(Data, ReadsZeroAndIgnoresWritesOutsideItsBounds) {
    struct Case {
        int count;
        int index;
        bool inside;
    };
    // The indexes sit directly at both edges: -1 and 3 are outside a vector of 3, while 0 and 2
    // are its first and last. A negative count gives an empty vector.
    const Case cases[] = {{0, 0, false}, {3, -1, false}, {3, 3, false}, {3, 0, true},
                          {3, 2, true},  {-1, 0, false}, {1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " at " + std::to_string(c.index));
        KAVO_DATA data(c.count);
        EXPECT_EQ(data.Count, std::max(c.count, 0));
        EXPECT_EQ(data.Values == nullptr, c.count <= 0);
        EXPECT_EQ(data.Get(c.index), 0.0);
        data.Set(c.index, 4.5);
        EXPECT_EQ(data.Get(c.index), c.inside ? 4.5 : 0.0);
        // Looks at the storage directly, so a write outside the bounds that landed on a
        // neighbouring element would be noticed.
        for (int i = 0; i < data.Count; ++i)
            EXPECT_EQ(data.Values[i], i == c.index ? 4.5 : 0.0);
    }
}

TEST(Data, ResizeDropsTheOldValues) {
    KAVO_DATA data(2);
    data.Set(0, 1.0);
    data.Resize(3);
    EXPECT_EQ(data.Count, 3);
    EXPECT_EQ(data.Get(0), 0.0);
    data.Set(2, 5.0);
    data.Resize(3);  // the same size: still a fresh vector of zeros
    EXPECT_EQ(data.Count, 3);
    EXPECT_EQ(data.Get(2), 0.0);
    data.Resize(-1);
    EXPECT_EQ(data.Count, 0);
    EXPECT_EQ(data.Values, nullptr);
    EXPECT_EQ(data.Get(0), 0.0);
    data.Resize(2);
    data.Clear();
    EXPECT_EQ(data.Count, 0);
    EXPECT_EQ(data.Values, nullptr);
    // The refused size needs 16 GB. The vector must be left with a Count of 0, not with the size
    // that was asked for.
    EXPECT_THROW(data.Resize(2000000000), std::bad_alloc);
    EXPECT_EQ(data.Count, 0);
}

}  // namespace
