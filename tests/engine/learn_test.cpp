/*
 * Checks single learning steps against numbers worked out by hand. Small networks get chosen
 * weights, one or more Learn calls follow, and the neurons' outputs, deltas and changes are read
 * back directly. The expected figures fix the rules: the net input is the weighted sum minus the
 * bias, an output's delta is out * (1 - out) * (target - out), and a change is a tenth of delta *
 * input plus half the previous change. Rounded examples are compared as nine-digit strings, while
 * relations between stored values are compared exactly.
 */
#include "engine/kavo_network.h"
#include "tests/engine/engine_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One input feeding one sigmoid neuron, with input and target both 1. Each test starts from a
// freshly built network with weight 0.5 and bias 0.2, so the first net input is 0.5 * 1 - 0.2 =
// 0.3.
class OneWeight : public ::testing::Test {
protected:
    void SetUp() override {
        network.Build("1-1");
        neuron().Weights[0] = 0.5;
        neuron().Bias = 0.2;
        Fill(input, {1});
        Fill(target, {1});
    }
    KAVO_NEURON& neuron() { return NeuronAt(network, 1, 0); }

    KAVO_NETWORK network;
    KAVO_DATA input;
    KAVO_DATA target;
};

// Sigmoid(0.3) = 0.574442517, and the delta is 0.574442517 * 0.425557483 * (1 - 0.574442517) =
// 0.104031064. The bias counts negatively in the net input, so its change is the weight's with the
// sign turned.
TEST_F(OneWeight, FirstStep) {
    // A start other than 0 shows that a step which keeps the weights adds one to the count instead
    // of setting it.
    network.PatternCount = 3;
    network.Learn(input, target, 1);
    EXPECT_EQ(Sig9(neuron().Output), "0.574442517");
    EXPECT_EQ(Sig9(neuron().Delta), "0.104031064");
    EXPECT_EQ(Sig9(neuron().DeltaWeights[0]), "0.0104031064");
    EXPECT_EQ(Sig9(neuron().DeltaBias), "-0.0104031064");
    EXPECT_EQ(Sig9(neuron().Weights[0]), "0.510403106");
    EXPECT_EQ(Sig9(neuron().Bias), "0.189596894");
    EXPECT_EQ(network.PatternCount, 4);
    EXPECT_FALSE(network.Busy.load());
}

TEST_F(OneWeight, SecondStepCarriesHalfTheFirstChange) {
    network.Learn(input, target, 1);
    // Copied now because the next step overwrites DeltaWeights with its own change.
    const double firstChange = neuron().DeltaWeights[0];
    network.Learn(input, target, 1);
    EXPECT_EQ(Sig9(neuron().Output), "0.57952072");
    EXPECT_EQ(Sig9(neuron().Delta), "0.1024609");
    EXPECT_EQ(Sig9(neuron().DeltaWeights[0]), "0.0154476432");
    // The momentum share is given as half of the rounded first change.
    EXPECT_NEAR(Momentum * firstChange, 0.0052015532, 1e-11);
    // The 1.0 is the input value. In numbers: 0.01024609 + 0.00520155 = 0.01544764.
    EXPECT_EQ(neuron().DeltaWeights[0], LearningRate * neuron().Delta * 1.0 + Momentum * firstChange);
    EXPECT_EQ(network.PatternCount, 2);
}

TEST_F(OneWeight, TargetEqualToOutputStillMovesByMomentum) {
    network.Learn(input, target, 1);
    const double weight = neuron().Weights[0];
    const double bias = neuron().Bias;
    const double change = neuron().DeltaWeights[0];
    const double biasChange = neuron().DeltaBias;
    KAVO_DATA output;
    // With unchanged weights, Learn's own forward pass reaches this same output, so the error is
    // exactly 0 and only the momentum term is left.
    network.Compute(input, output);
    KAVO_DATA reached;
    Fill(reached, {output.Get(0)});
    network.Learn(input, reached, 1);
    EXPECT_EQ(neuron().Delta, 0.0);
    EXPECT_EQ(neuron().DeltaWeights[0], Momentum * change);
    EXPECT_EQ(neuron().Weights[0], weight + Momentum * change);
    EXPECT_EQ(neuron().Bias, bias + Momentum * biasChange);
}

TEST_F(OneWeight, RestartDrawsNewWeightsAndCountsOne) {
    // A fixed seed: a clock-seeded draw would give 0.5 itself once in about 2000 draws.
    SeedRandom(20261216);
    for (int round = 0; round < 5; ++round) {
        neuron().Weights[0] = 0.5;
        neuron().DeltaWeights[0] = 0.25;
        network.PatternCount = 10;
        network.Learn(input, target, 0);
        // The restart sets the count back before the step itself is counted, hence 1 and not 11.
        EXPECT_EQ(network.PatternCount, 1);
        // Fresh weights are multiples of 0.001; one learning step from there is not.
        const double w = neuron().Weights[0] - neuron().DeltaWeights[0];
        EXPECT_NEAR(w * 1000, std::round(w * 1000), 1e-6);
        EXPECT_NE(w, 0.5);
        // The change is the gradient term alone: no momentum of the old 0.25.
        EXPECT_EQ(neuron().DeltaWeights[0], LearningRate * neuron().Delta * 1.0);
    }
}

// The output's net input is -0.3 * 0.574442517 - 0.1, about -0.27233. The error passed back
// includes the output neuron's bias as well as its weight: -0.106104129 * (-0.3 + 0.1) =
// 0.0212208257.
TEST(Learn, ChainOfThreeLayersWithTheBiasTerm) {
    KAVO_NETWORK network;
    network.Build("1-1-1");
    NeuronAt(network, 1, 0).Weights[0] = 0.5;
    NeuronAt(network, 1, 0).Bias = 0.2;
    NeuronAt(network, 2, 0).Weights[0] = -0.3;
    NeuronAt(network, 2, 0).Bias = 0.1;
    KAVO_DATA input;
    Fill(input, {1});
    KAVO_DATA target;
    Fill(target, {0});
    network.Learn(input, target, 1);
    const KAVO_NEURON& hidden = NeuronAt(network, 1, 0);
    const KAVO_NEURON& out = NeuronAt(network, 2, 0);
    EXPECT_EQ(Sig9(hidden.Output), "0.574442517");
    EXPECT_EQ(Sig9(out.Output), "0.432334497");
    EXPECT_EQ(Sig9(out.Delta), "-0.106104129");
    // Dividing by the sigmoid's slope undoes the last factor of the hidden delta and leaves the
    // error that was passed back.
    const double error = hidden.Delta / (hidden.Output * (1 - hidden.Output));
    EXPECT_EQ(Sig9(error), "0.0212208257");
    EXPECT_EQ(Sig9(out.Delta * -0.3), "0.0318312386");
    EXPECT_EQ(Sig9(hidden.Delta), "0.00518760723");
    // The hidden layer learned with the output layer's old weight: its change uses
    // the error from -0.3, while the output weight has moved by then.
    EXPECT_NE(out.Weights[0], -0.3);
}

TEST(Learn, FewerThanTwoLayersOnlyRestartTheCount) {
    struct Case {
        const char* shape;
        int keepWeights;
        double patternCount;
    };
    // Without a layer to train, no step is counted: keeping the weights leaves 7, restarting gives
    // 0 and not 1.
    const Case cases[] = {{"", 0, 0}, {"", 1, 7}, {"3", 0, 0}, {"3", 1, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("[") + c.shape + "] keep " + std::to_string(c.keepWeights));
        KAVO_NETWORK network;
        network.Build(c.shape);
        network.PatternCount = 7;
        std::vector<double> before;
        for (int n = 0; n < (network.LayerCount ? network.Layers[0].NeuronCount : 0); ++n) {
            KAVO_NEURON& neuron = NeuronAt(network, 0, n);
            // Marker values unlike the inputs: a forward pass that copied the input in would turn
            // neuron 0's output from 0 into 0.9.
            neuron.Output = neuron.Net = 0.25 * n;
            before.push_back(neuron.Weights[0]);
            before.push_back(neuron.Bias);
        }
        KAVO_DATA input;
        Fill(input, {0.9, 0.8, 0.7});
        network.Learn(input, input, c.keepWeights);
        EXPECT_EQ(network.PatternCount, c.patternCount);
        for (int n = 0; n < (network.LayerCount ? network.Layers[0].NeuronCount : 0); ++n) {
            const KAVO_NEURON& neuron = NeuronAt(network, 0, n);
            EXPECT_EQ(neuron.Output, 0.25 * n);
            EXPECT_EQ(neuron.Net, 0.25 * n);
            EXPECT_EQ(neuron.Weights[0], before[2 * n]);
            EXPECT_EQ(neuron.Bias, before[2 * n + 1]);
        }
    }
}

TEST(Learn, InputLayerNeverChanges) {
    KAVO_NETWORK network;
    network.Build("4-3-4");
    // Captures the network by reference, so each call reads the current values.
    auto inputLayer = [&network] {
        std::vector<double> values;
        for (int n = 0; n < network.Layers[0].NeuronCount; ++n) {
            const KAVO_NEURON& neuron = NeuronAt(network, 0, n);
            values.insert(values.end(), {neuron.Weights[0], neuron.DeltaWeights[0], neuron.Bias, neuron.DeltaBias});
        }
        return values;
    };
    const std::vector<double> before = inputLayer();
    KAVO_DATA input;
    Fill(input, {0.1, 0.9, 0.4, 0.6});
    // The first step restarts, so this also shows that redrawing weights passes over the input
    // layer.
    for (int step = 0; step < 50; ++step)
        network.Learn(input, input, step == 0 ? 0 : 1);
    EXPECT_EQ(inputLayer(), before);
    EXPECT_EQ(network.PatternCount, 50);
}

TEST(Learn, ShortTargetAsksZeroOfTheRemainingOutputs) {
    KAVO_NETWORK a;
    KAVO_NETWORK b;
    a.Build("2-2");
    b.Build("2-2");
    // Both networks get identical weights and biases, so a differing delta or weight could come
    // only from the targets.
    for (int n = 0; n < 2; ++n)
        for (int k = 0; k < 2; ++k)
            NeuronAt(b, 1, n).Weights[k] = NeuronAt(a, 1, n).Weights[k] = 0.1 * (n + k + 1);
    for (int n = 0; n < 2; ++n)
        NeuronAt(b, 1, n).Bias = NeuronAt(a, 1, n).Bias = 0.05 * n;
    KAVO_DATA input;
    Fill(input, {0.3, 0.7});
    KAVO_DATA shortTarget;
    Fill(shortTarget, {0.8});
    KAVO_DATA fullTarget;
    Fill(fullTarget, {0.8, 0.0});
    a.Learn(input, shortTarget, 1);
    b.Learn(input, fullTarget, 1);
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(NeuronAt(a, 1, n).Delta, NeuronAt(b, 1, n).Delta);
        EXPECT_EQ(NeuronAt(a, 1, n).Weights[1], NeuronAt(b, 1, n).Weights[1]);
    }
    // Neuron 1 has net input 0.2 * 0.3 + 0.3 * 0.7 - 0.05 = 0.22 and an output near 0.555. A
    // negative delta shows that it was pulled towards 0 and not skipped.
    EXPECT_LT(NeuronAt(a, 1, 1).Delta, 0.0);
}

}  // namespace
