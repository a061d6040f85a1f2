/*
 * Checks the forward pass of KAVO_NETWORK on small networks whose results can be worked out by
 * hand or repeated step by step. Build makes the layers from a shape string, and Compute cuts or
 * pads the input into layer 0, then carries it upward. Each later neuron keeps its weighted sum
 * less the bias in Net and the activated value in Output, and the last layer's outputs are copied
 * to the caller's data. Those neuron fields are shared by all passes on one network, so the Busy
 * flag must keep passes apart and be down again after each.
 */
#include "engine/kavo_network.h"
#include "tests/engine/engine_test_util.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <iterator>
#include <limits>
#include <thread>
#include <vector>

namespace {

TEST(Sigmoid, NeverFailsOverTheWholeRange) {
    // The logistic value is 1 / (exp(-x) + 1), and exp overflows a double just above 709.78. So
    // -709.79 must give 0 without calling exp, while -700 still gives a tiny positive number. At
    // 40, exp(-40) is about 4e-18, too small to change the 1 it is added to. NaN is defined to
    // give 0.
    struct Case {
        double x;
        const char* value;  // to 9 significant digits
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.0, "0.5"},
        {0.3, "0.574442517"},
        {-0.3, "0.425557483"},
        {-1000.0, "0"},
        {1000.0, "1"},
        {-709.79, "0"},
        {-inf, "0"},
        {inf, "1"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {-std::numeric_limits<double>::max(), "0"},
        {std::numeric_limits<double>::max(), "1"},
        {-700.0, "9.85967654e-305"},
        {40.0, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // The exception flags are sticky, so those left by an earlier case must be cleared first.
        std::feclearexcept(FE_ALL_EXCEPT);
        const double y = Sigmoid(c.x);
        // No overflow and no invalid operation is raised, so nothing can trap.
        EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO));
        EXPECT_EQ(Sig9(y), c.value);
    }
    // Just above the overflow bound the formula still gives its tiny positive value.
    EXPECT_GT(Sigmoid(-709.77), 0.0);
}

TEST(Compute, EmptyNetworkLeavesTheOutputAsItWas) {
    KAVO_NETWORK network;
    KAVO_DATA input;
    Fill(input, {1, 2});
    KAVO_DATA output;
    Fill(output, {7, 8, 9});
    network.Compute(input, output);
    // A network that was never built has no layers to take a size from. Compute must neither
    // resize nor clear the output, and it must also release the flag on this early way out.
    ASSERT_EQ(output.Count, 3);
    EXPECT_EQ(output.Get(2), 9.0);
    EXPECT_FALSE(network.Busy.load());
}

TEST(Compute, SingleLayerPassesTheInputCutOrPadded) {
    struct Case {
        std::vector<double> input;
        std::vector<double> output;
    };
    const Case cases[] = {
        {{0.2, 0.4, 0.6}, {0.2, 0.4, 0.6}},
        {{0.2}, {0.2, 0, 0}},
        {{}, {0, 0, 0}},
        {{0.1, 0.2, 0.3, 0.4, 0.5}, {0.1, 0.2, 0.3}},
    };
    KAVO_NETWORK network;
    // One network serves all the cases, so values of the case before are still in its neurons.
    // After {0.2, 0.4, 0.6} the input {0.2} must give zeros in the last two places, not the old
    // 0.4 and 0.6.
    network.Build("3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.size());
        KAVO_DATA input(static_cast<int>(c.input.size()));
        for (std::size_t i = 0; i < c.input.size(); ++i)
            input.Set(static_cast<int>(i), c.input[i]);
        // Nine values are more than the layer has, so Compute must also shrink the output.
        KAVO_DATA output(9);
        network.Compute(input, output);
        ASSERT_EQ(output.Count, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(output.Get(i), c.output[i]);
            // The input layer has no activation: Net and Output both hold the input value
            // unchanged.
            EXPECT_EQ(NeuronAt(network, 0, i).Net, c.output[i]);
            EXPECT_EQ(NeuronAt(network, 0, i).Output, c.output[i]);
        }
        EXPECT_FALSE(network.Busy.load());
    }
}

TEST(Compute, OneWeightNetwork) {
    KAVO_NETWORK network;
    network.Build("1-1");
    // The net input is 0.5 * 1 - 0.2 = 0.3, as the bias is subtracted, and the logistic function
    // of 0.3 is 0.574442517.
    NeuronAt(network, 1, 0).Weights[0] = 0.5;
    NeuronAt(network, 1, 0).Bias = 0.2;
    KAVO_DATA input;
    Fill(input, {1, 55});  // the extra value is not read
    KAVO_DATA output;
    network.Compute(input, output);
    EXPECT_EQ(Sig9(NeuronAt(network, 1, 0).Net), "0.3");
    ASSERT_EQ(output.Count, 1);
    EXPECT_EQ(Sig9(output.Get(0)), "0.574442517");
    EXPECT_EQ(NeuronAt(network, 1, 0).Output, output.Get(0));
}

// A clamped (linear) layer outputs its net input itself within 0..1: below 0 and NaN give 0,
// above 1 gives 1, in Compute and in the batched computation alike. The activation belongs
// to the layer; the input layer and layers outside the network keep the logistic one.
TEST(Compute, ClampedLayerOutputsItsNetWithinTheUnitRange) {
    KAVO_NETWORK network;
    network.Build("1-1");
    NeuronAt(network, 1, 0).Weights[0] = 0.5;
    NeuronAt(network, 1, 0).Bias = 0.2;
    network.SetActivation(1, KAVO_ACTIVATION::Clamped);
    // Layer 0 and the missing layer 7 are asked for too; both requests must be ignored without
    // failing.
    network.SetActivation(0, KAVO_ACTIVATION::Clamped);
    network.SetActivation(7, KAVO_ACTIVATION::Clamped);
    EXPECT_EQ(network.Activation(0), KAVO_ACTIVATION::Logistic);
    EXPECT_EQ(network.Activation(1), KAVO_ACTIVATION::Clamped);
    EXPECT_TRUE(network.HasClampedLayers());
    // The nets are 0.5 * input - 0.2: the input 0.4 lands on the lower bound, -3 gives -1.7 and is
    // cut to 0, and 2.4 reaches the upper bound. NaN fails ordinary comparisons, so a clamp has to
    // be written such that it ends at 0.
    const struct {
        double input;
        double output;
    } cases[] = {{1, 0.5 * 1 - 0.2}, {0.4, 0.0}, {-3, 0.0}, {2.4, 1.0}, {1e300, 1.0}, {std::nan(""), 0.0}};
    // The batch is made after the activation is set. With a single input neuron, item b lies at
    // index b, so all the cases go through one run and their number must not exceed the batch
    // width.
    KAVO_BATCH batch(network);
    for (int b = 0; b < static_cast<int>(std::size(cases)); ++b)
        batch.Inputs()[b] = cases[b].input;
    batch.Run();
    for (int b = 0; b < static_cast<int>(std::size(cases)); ++b) {
        KAVO_DATA input;
        Fill(input, {cases[b].input});
        KAVO_DATA output;
        network.Compute(input, output);
        EXPECT_EQ(output.Get(0), cases[b].output) << cases[b].input;
        EXPECT_EQ(batch.Outputs(1)[b], cases[b].output) << cases[b].input;
        // Negative zero equals 0.0 in the comparisons above, so the sign is checked separately.
        EXPECT_FALSE(std::signbit(output.Get(0)));
    }
    // Building again, even with the same shape, returns the layers to the logistic activation.
    network.Build("1-1");
    EXPECT_FALSE(network.HasClampedLayers());
}

// Each neuron's sum is formed input by input from 0 on, then the bias is subtracted;
// the test repeats that order, so the results agree to the last bit.
TEST(Compute, SumsInTheirOrder) {
    KAVO_NETWORK network;
    network.Build("4-3-2");
    // Weights and biases come from a fixed chain, each made from the one before, so each run has
    // the same uneven values. The first weight is 0.37 * 7.3 = 2.701, reduced to 0.701, less 1:
    // -0.299. Such fractions make rounding visible, which round numbers would hide.
    double w = 0.37;
    ForEachNeuron(network, 1, [&](int, int, KAVO_NEURON& neuron) {
        for (int k = 0; k < neuron.InputCount; ++k)
            neuron.Weights[k] = (w = std::fmod(w * 7.3, 2.0) - 1.0);
        neuron.Bias = (w = std::fmod(w * 5.1, 2.0) - 1.0);
    });
    KAVO_DATA input;
    Fill(input, {0.9, -0.3, 0.123456789, 0.7});
    KAVO_DATA output;
    network.Compute(input, output);
    std::vector<double> previous = {0.9, -0.3, 0.123456789, 0.7};
    for (int L = 1; L < network.LayerCount; ++L) {
        std::vector<double> current;
        for (int n = 0; n < network.Layers[L].NeuronCount; ++n) {
            const KAVO_NEURON& neuron = NeuronAt(network, L, n);
            // Floating-point addition is not associative. Starting from the bias, or adding the
            // inputs in another order or in groups, could change the last bits and fail the exact
            // comparisons below.
            double sum = 0;
            for (std::size_t k = 0; k < previous.size(); ++k)
                sum = neuron.Weights[k] * previous[k] + sum;
            sum = neuron.Bias * -1.0 + sum;
            EXPECT_EQ(neuron.Net, sum);
            // KavoExp is used rather than std::exp, because another exponential may round
            // differently in the last bit.
            const double out = 1.0 / (KavoExp(-sum) + 1.0);
            EXPECT_EQ(neuron.Output, out);
            current.push_back(out);
        }
        // The next layer reads the activated outputs, not the nets.
        previous = current;
    }
    ASSERT_EQ(output.Count, 2);
    EXPECT_EQ(output.Get(0), previous[0]);
    EXPECT_EQ(output.Get(1), previous[1]);
}

TEST(Compute, LayerAfterAnEmptyLayerOutputsSigmoidOfMinusBias) {
    KAVO_NETWORK network;
    // The part "x" makes a layer without neurons, so the layer above it has no inputs to sum. Its
    // sum stays 0, and the net is just the bias subtracted from it.
    network.Build("2-x-3");
    KAVO_DATA input;
    Fill(input, {0.5, 0.5});
    KAVO_DATA output;
    network.Compute(input, output);
    ASSERT_EQ(output.Count, 3);
    for (int n = 0; n < 3; ++n) {
        const KAVO_NEURON& neuron = NeuronAt(network, 2, n);
        EXPECT_EQ(neuron.Net, -neuron.Bias);
        EXPECT_EQ(output.Get(n), Sigmoid(-neuron.Bias));
    }
}

TEST(Compute, OutputHasTheOutputLayersSizeWhateverItWas) {
    struct Case {
        const char* shape;
        int count;
    };
    // The shape "2-x" ends in an empty layer and must give an output of count 0 with a null
    // Values, even if the data held 100 values before. The shape "4" gets two inputs and pads them
    // to four.
    const Case cases[] = {{"2-5", 5}, {"2-1", 1}, {"2-x", 0}, {"4", 4}};
    for (const Case& c : cases)
        for (int before : {0, 1, 3, 100}) {
            SCOPED_TRACE(std::string(c.shape) + " from " + std::to_string(before));
            KAVO_NETWORK network;
            network.Build(c.shape);
            KAVO_DATA input(2);
            KAVO_DATA output(before);
            network.Compute(input, output);
            EXPECT_EQ(output.Count, c.count);
            EXPECT_EQ(output.Values == nullptr, c.count == 0);
        }
}

// Two threads computing on one network: the flag lets one forward pass run at a time,
// so every result is the one its input gives on its own.
TEST(Compute, BusyKeepsPassesOnOneNetworkApart) {
    KAVO_NETWORK network;
    network.Build("8-16-8");
    const int inputsCount = 2;
    std::vector<double> expected[inputsCount];
    KAVO_DATA inputs[inputsCount];
    // The expected results are computed one after the other before any thread starts, so no
    // overlap can have touched them. The two inputs run in opposite directions, 0 to 0.7 and 1 to
    // 0.3, which makes a mixed pass likely to show.
    for (int t = 0; t < inputsCount; ++t) {
        inputs[t].Resize(8);
        for (int i = 0; i < 8; ++i)
            inputs[t].Set(i, t == 0 ? 0.1 * i : 1.0 - 0.1 * i);
        KAVO_DATA output;
        network.Compute(inputs[t], output);
        expected[t].assign(output.Values, output.Values + output.Count);
    }
    int wrong[inputsCount] = {0, 0};
    // Each thread has its own output and its own counter, and shares just the network. If two
    // passes overlapped, one would read neuron outputs the other had written. The many rounds give
    // the threads time to meet.
    auto run = [&](int t) {
        KAVO_DATA output;
        for (int r = 0; r < 3000; ++r) {
            network.Compute(inputs[t], output);
            if (std::vector<double>(output.Values, output.Values + output.Count) != expected[t]) ++wrong[t];
        }
    };
    std::thread first(run, 0);
    std::thread second(run, 1);
    // The counters are plain integers, so they may be read only after both threads have joined.
    first.join();
    second.join();
    EXPECT_EQ(wrong[0], 0);
    EXPECT_EQ(wrong[1], 0);
    EXPECT_FALSE(network.Busy.load());
}

}  // namespace
