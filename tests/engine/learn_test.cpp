#include "engine/kavo_network.h"
#include "tests/engine/engine_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

class OneWeight : public ::testing::Test {
protected:
    void SetUp() override
    {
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

TEST_F(OneWeight, FirstStep)
{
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

TEST_F(OneWeight, SecondStepCarriesHalfTheFirstChange)
{
    network.Learn(input, target, 1);
    const double firstChange = neuron().DeltaWeights[0];
    network.Learn(input, target, 1);
    EXPECT_EQ(Sig9(neuron().Output), "0.57952072");
    EXPECT_EQ(Sig9(neuron().Delta), "0.1024609");
    EXPECT_EQ(Sig9(neuron().DeltaWeights[0]), "0.0154476432");
    // The momentum share is given as half of the rounded first change.
    EXPECT_NEAR(Momentum * firstChange, 0.0052015532, 1e-11);
    EXPECT_EQ(neuron().DeltaWeights[0], LearningRate * neuron().Delta * 1.0 + Momentum * firstChange);
    EXPECT_EQ(network.PatternCount, 2);
}

TEST_F(OneWeight, TargetEqualToOutputStillMovesByMomentum)
{
    network.Learn(input, target, 1);
    const double weight = neuron().Weights[0];
    const double bias = neuron().Bias;
    const double change = neuron().DeltaWeights[0];
    const double biasChange = neuron().DeltaBias;
    KAVO_DATA output;
    network.Compute(input, output);
    KAVO_DATA reached;
    Fill(reached, {output.Get(0)});
    network.Learn(input, reached, 1);
    EXPECT_EQ(neuron().Delta, 0.0);
    EXPECT_EQ(neuron().DeltaWeights[0], Momentum * change);
    EXPECT_EQ(neuron().Weights[0], weight + Momentum * change);
    EXPECT_EQ(neuron().Bias, bias + Momentum * biasChange);
}

TEST_F(OneWeight, RestartDrawsNewWeightsAndCountsOne)
{
    for (int round = 0; round < 5; ++round) {
        neuron().Weights[0] = 0.5;
        neuron().DeltaWeights[0] = 0.25;
        network.PatternCount = 10;
        network.Learn(input, target, 0);
        EXPECT_EQ(network.PatternCount, 1);
        // Fresh weights are multiples of 0.001; one learning step from there is not.
        const double w = neuron().Weights[0] - neuron().DeltaWeights[0];
        EXPECT_NEAR(w * 1000, std::round(w * 1000), 1e-6);
        EXPECT_NE(w, 0.5);
        // The change is the gradient term alone: no momentum of the old 0.25.
        EXPECT_EQ(neuron().DeltaWeights[0], LearningRate * neuron().Delta * 1.0);
    }
}

TEST(Learn, ChainOfThreeLayersWithTheBiasTerm)
{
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
    const double error = hidden.Delta / (hidden.Output * (1 - hidden.Output));
    EXPECT_EQ(Sig9(error), "0.0212208257");
    EXPECT_EQ(Sig9(out.Delta * -0.3), "0.0318312386");
    EXPECT_EQ(Sig9(hidden.Delta), "0.00518760723");
    // The hidden layer learned with the output layer's old weight: its change uses
    // the error from -0.3, while the output weight has moved by then.
    EXPECT_NE(out.Weights[0], -0.3);
}

TEST(Learn, FewerThanTwoLayersOnlyRestartTheCount)
{
    struct Case {
        const char* shape;
        int keepWeights;
        double patternCount;
    };
    const Case cases[] = {{"", 0, 0}, {"", 1, 7}, {"3", 0, 0}, {"3", 1, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("[") + c.shape + "] keep " + std::to_string(c.keepWeights));
        KAVO_NETWORK network;
        network.Build(c.shape);
        network.PatternCount = 7;
        std::vector<double> before;
        for (int n = 0; n < (network.LayerCount ? network.Layers[0].NeuronCount : 0); ++n) {
            KAVO_NEURON& neuron = NeuronAt(network, 0, n);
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

// ---- bit-exact agreement with a plain reading of the learning step ----

// A deterministic stream of values in [-1, 1) that does not use the engine's random source.
class Stream {
public:
    explicit Stream(std::uint64_t seed) : State(seed) {}
    double Next()
    {
        State = State * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(State >> 11) / 9007199254740992.0 * 2.0 - 1.0;
    }

private:
    std::uint64_t State;
};

struct RefNeuron {
    std::vector<double> w, dw;
    double bias = 0, dbias = 0, delta = 0, net = 0, out = 0;
};
using RefNetwork = std::vector<std::vector<RefNeuron>>;

double RefSigmoid(double x)
{
    if (x < -709.78)
        return 0.0;
    return 1.0 / (KavoExp(-x) + 1.0);
}

void RefCompute(RefNetwork& net, const std::vector<double>& input)
{
    for (std::size_t i = 0; i < net[0].size(); ++i)
        net[0][i].out = net[0][i].net = i < input.size() ? input[i] : 0.0;
    for (std::size_t L = 1; L < net.size(); ++L)
        for (RefNeuron& n : net[L]) {
            double sum = 0;
            for (std::size_t k = 0; k < n.w.size(); ++k)
                sum = n.w[k] * net[L - 1][k].out + sum;
            sum = n.bias * -1.0 + sum;
            n.net = sum;
            n.out = RefSigmoid(sum);
        }
}

void RefLearn(RefNetwork& net, const std::vector<double>& input, const std::vector<double>& target)
{
    RefCompute(net, input);
    for (std::size_t L = net.size() - 1; L >= 1; --L) {
        for (std::size_t n = 0; n < net[L].size(); ++n) {
            RefNeuron& r = net[L][n];
            double e = 0;
            if (L == net.size() - 1) {
                e = (n < target.size() ? target[n] : 0.0) - r.out;
            } else {
                for (const RefNeuron& j : net[L + 1])
                    e = e + (j.delta * j.w[n] + j.delta * j.bias);
            }
            r.delta = r.out * (1 - r.out) * e;
            for (std::size_t k = 0; k < r.w.size(); ++k)
                r.dw[k] = 0.1 * r.delta * net[L - 1][k].out + 0.5 * r.dw[k];
            r.dbias = 0.1 * r.delta * -1.0 + 0.5 * r.dbias;
        }
    }
    for (std::size_t L = 1; L < net.size(); ++L)
        for (RefNeuron& r : net[L]) {
            for (std::size_t k = 0; k < r.w.size(); ++k)
                r.w[k] = r.w[k] + r.dw[k];
            r.bias = r.bias + r.dbias;
        }
}

struct ExactCase {
    const char* shape;
    std::vector<int> sizes;
};

void PrintTo(const ExactCase& c, std::ostream* os)
{
    *os << c.shape;
}

class LearnExactly : public ::testing::TestWithParam<ExactCase> {};

TEST_P(LearnExactly, EveryWeightAgreesBitForBitWithThePlainReading)
{
    const ExactCase& c = GetParam();
    KAVO_NETWORK network;
    network.Build(c.shape);
    ASSERT_EQ(network.LayerCount, static_cast<int>(c.sizes.size()));

    Stream stream(2024);
    RefNetwork ref(c.sizes.size());
    for (std::size_t L = 0; L < c.sizes.size(); ++L) {
        ref[L].resize(static_cast<std::size_t>(c.sizes[L]));
        if (L == 0)
            continue;
        for (int n = 0; n < c.sizes[L]; ++n) {
            RefNeuron& r = ref[L][static_cast<std::size_t>(n)];
            KAVO_NEURON& neuron = NeuronAt(network, static_cast<int>(L), n);
            ASSERT_EQ(neuron.InputCount, c.sizes[L - 1]);
            for (int k = 0; k < neuron.InputCount; ++k) {
                r.w.push_back(neuron.Weights[k] = stream.Next());
                r.dw.push_back(neuron.DeltaWeights[k] = 0.01 * stream.Next());
            }
            r.bias = neuron.Bias = stream.Next();
            r.dbias = neuron.DeltaBias = 0.01 * stream.Next();
        }
    }

    const int inputs = c.sizes.front();
    const int outputs = c.sizes.back();
    KAVO_DATA input(inputs);
    KAVO_DATA target(outputs);
    std::vector<double> refInput(static_cast<std::size_t>(inputs));
    std::vector<double> refTarget(static_cast<std::size_t>(outputs));
    for (int step = 0; step < 300; ++step) {
        for (int i = 0; i < inputs; ++i)
            input.Set(i, refInput[static_cast<std::size_t>(i)] = 0.5 + 0.5 * stream.Next());
        for (int i = 0; i < outputs; ++i)
            target.Set(i, refTarget[static_cast<std::size_t>(i)] = 0.5 + 0.5 * stream.Next());
        network.Learn(input, target, 1);
        RefLearn(ref, refInput, refTarget);
    }
    EXPECT_EQ(network.PatternCount, 300);

    int mismatches = 0;
    for (std::size_t L = 1; L < ref.size(); ++L)
        for (std::size_t n = 0; n < ref[L].size(); ++n) {
            const RefNeuron& r = ref[L][n];
            const KAVO_NEURON& neuron = NeuronAt(network, static_cast<int>(L), static_cast<int>(n));
            for (std::size_t k = 0; k < r.w.size(); ++k) {
                mismatches += neuron.Weights[k] != r.w[k];
                mismatches += neuron.DeltaWeights[k] != r.dw[k];
            }
            mismatches += neuron.Bias != r.bias;
            mismatches += neuron.DeltaBias != r.dbias;
            mismatches += neuron.Delta != r.delta;
            mismatches += neuron.Output != r.out;
            mismatches += neuron.Net != r.net;
        }
    EXPECT_EQ(mismatches, 0);

    // The forward computation alone agrees as well.
    KAVO_DATA output;
    network.Compute(input, output);
    RefCompute(ref, refInput);
    ASSERT_EQ(output.Count, outputs);
    for (int i = 0; i < outputs; ++i)
        EXPECT_EQ(output.Get(i), ref.back()[static_cast<std::size_t>(i)].out) << "output " << i;
}

INSTANTIATE_TEST_SUITE_P(Shapes, LearnExactly,
                         ::testing::Values(ExactCase{"12-15-8-15-12", {12, 15, 8, 15, 12}},
                                           ExactCase{"8-15-12", {8, 15, 12}},
                                           ExactCase{"3-7-1-5", {3, 7, 1, 5}}),
                         [](const ::testing::TestParamInfo<ExactCase>& info) {
                             std::string name = info.param.shape;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return "Shape_" + name;
                         });

TEST(Learn, InputLayerNeverChanges)
{
    KAVO_NETWORK network;
    network.Build("4-3-4");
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
    for (int step = 0; step < 50; ++step)
        network.Learn(input, input, step == 0 ? 0 : 1);
    EXPECT_EQ(inputLayer(), before);
    EXPECT_EQ(network.PatternCount, 50);
}

TEST(Learn, ShortTargetAsksZeroOfTheRemainingOutputs)
{
    KAVO_NETWORK a;
    KAVO_NETWORK b;
    a.Build("2-2");
    b.Build("2-2");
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
    EXPECT_LT(NeuronAt(a, 1, 1).Delta, 0.0);
}

} // namespace
