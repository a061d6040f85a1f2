/*
 * Computes and trains a network with plain loops and supplies the helpers to start two networks
 * alike and compare them. ReferenceLearn first runs ReferenceCompute for the outputs, then works
 * out the error terms from the top layer down, and changes weights only in a second pass. Results
 * are compared bit by bit and floating-point sums depend on their order, so the order of terms and
 * operands is part of the result. Tidying an expression can change the last bit.
 */
#include "tests/engine/reference_engine.h"

#include <cstdint>

#include "tests/test_common.h"

double ReferenceClamp(double net) {
    // Phrased as a negation because every comparison with NaN is false, so NaN ends here too. It
    // also turns -0.0 into plain 0.
    if (!(net > 0)) return 0.0;
    return net >= 1 ? 1.0 : net;
}

double ReferenceClampedDelta(double o, double e) {
    const bool inside = o > 0 && o < 1;
    const bool back = (o <= 0 && e > 0) || (o >= 1 && e < 0);
    return inside || back ? e : 0.0;
}

void ClampMiddleAndTop(KAVO_NETWORK& network, bool middle) {
    // With 5 layers the middle is layer 2. With 2 layers the division would give layer 1, which is
    // already the top, hence the test for more than 2.
    if (middle && network.LayerCount > 2) network.SetActivation(network.LayerCount / 2, KAVO_ACTIVATION::Clamped);
    network.SetActivation(network.LayerCount - 1, KAVO_ACTIVATION::Clamped);
}

void ReferenceCompute(KAVO_NETWORK& network, const KAVO_DATA& input, KAVO_DATA& output) {
    // Without layers `output` keeps whatever it held before.
    if (network.LayerCount <= 0) return;
    const KAVO_LAYER& first = network.Layers[0];
    // Layer 0 copies the input and ignores its own weights and bias. Get gives 0 past the end, so
    // a short input is filled up with zeros.
    for (int i = 0; i < first.NeuronCount; ++i)
        first.Neurons[i].Net = first.Neurons[i].Output = input.Get(i);
    for (int L = 1; L < network.LayerCount; ++L) {
        const KAVO_LAYER& previous = network.Layers[L - 1];
        const KAVO_LAYER& layer = network.Layers[L];
        for (int n = 0; n < layer.NeuronCount; ++n) {
            KAVO_NEURON& neuron = layer.Neurons[n];
            // The sum starts at input 0 and takes the bias last. Adding the bias first could round
            // differently.
            double sum = 0;
            for (int k = 0; k < neuron.InputCount; ++k)
                sum = neuron.Weights[k] * (k < previous.NeuronCount ? previous.Neurons[k].Output : 0.0) + sum;
            sum = neuron.Bias * BiasInput + sum;
            neuron.Net = sum;
            neuron.Output =
                network.Activation(L) == KAVO_ACTIVATION::Clamped ? ReferenceClamp(sum) : Sigmoid(sum);
        }
    }
    const KAVO_LAYER& last = network.Layers[network.LayerCount - 1];
    output.Resize(last.NeuronCount);
    for (int i = 0; i < last.NeuronCount; ++i)
        output.Set(i, last.Neurons[i].Output);
}

void ReferenceLearn(KAVO_NETWORK& network, const KAVO_DATA& input, const KAVO_DATA& target, int keepWeights) {
    if (keepWeights == 0) {
        network.RandomizeWeights();
        network.PatternCount = 0;
    }
    // A network with no layer above the input learns nothing and does not count the pattern,
    // though a restart has already set PatternCount to 0.
    if (network.LayerCount <= 1) return;
    KAVO_DATA scratch;
    ReferenceCompute(network, input, scratch);
    // Goes downwards because a hidden layer's error is built from the Delta of the layer above,
    // which must be ready by then.
    for (int L = network.LayerCount - 1; L >= 1; --L) {
        const KAVO_LAYER& previous = network.Layers[L - 1];
        const KAVO_LAYER& layer = network.Layers[L];
        const bool top = L == network.LayerCount - 1;
        for (int n = 0; n < layer.NeuronCount; ++n) {
            KAVO_NEURON& neuron = layer.Neurons[n];
            const double o = neuron.Output;
            double e = 0;
            if (top) {
                e = target.Get(n) - o;
            } else {
                const KAVO_LAYER& next = network.Layers[L + 1];
                for (int j = 0; j < next.NeuronCount; ++j) {
                    const KAVO_NEURON& upper = next.Neurons[j];
                    // Each upper neuron sends back its bias share as well as its weight share:
                    // Delta 0.1, weight 0.5 and bias 0.2 add 0.05 + 0.02 = 0.07. The weights read
                    // here are still the ones used in the forward pass.
                    e = e + (upper.Delta * upper.Weights[n] + upper.Delta * upper.Bias);
                }
            }
            neuron.Delta = o * (1 - o) * e;
            for (int k = 0; k < neuron.InputCount; ++k)
                neuron.DeltaWeights[k] =
                    LearningRate * neuron.Delta * previous.Neurons[k].Output + Momentum * neuron.DeltaWeights[k];
            neuron.DeltaBias = LearningRate * neuron.Delta * BiasInput + Momentum * neuron.DeltaBias;
        }
    }
    // Kept apart from the loop above: changing an upper layer's weights earlier would alter the
    // errors of the layers below it.
    for (int L = 1; L < network.LayerCount; ++L) {
        const KAVO_LAYER& layer = network.Layers[L];
        for (int n = 0; n < layer.NeuronCount; ++n) {
            KAVO_NEURON& neuron = layer.Neurons[n];
            for (int k = 0; k < neuron.InputCount; ++k)
                neuron.Weights[k] = neuron.Weights[k] + neuron.DeltaWeights[k];
            neuron.Bias = neuron.Bias + neuron.DeltaBias;
        }
    }
    network.PatternCount = network.PatternCount + 1;
}

void ReferenceCopyNetwork(const KAVO_NETWORK& original, KAVO_NETWORK& copy) {
    // Comes first, as it creates the layers written below and resets PatternCount and the weights.
    // Layer 0 is copied as well, since its random weights would otherwise differ.
    copy.Build(original.ShapeText);
    copy.PatternCount = original.PatternCount;
    for (int L = 0; L < original.LayerCount; ++L)
        copy.SetActivation(L, original.Activation(L));
    for (int L = 0; L < original.LayerCount; ++L)
        for (int n = 0; n < original.Layers[L].NeuronCount; ++n) {
            const KAVO_NEURON& from = original.Layers[L].Neurons[n];
            KAVO_NEURON& to = copy.Layers[L].Neurons[n];
            for (int k = 0; k < from.InputCount; ++k) {
                to.Weights[k] = from.Weights[k];
                to.DeltaWeights[k] = from.DeltaWeights[k];
            }
            to.Bias = from.Bias;
            to.DeltaBias = from.DeltaBias;
            to.Delta = from.Delta;
            to.Net = from.Net;
            to.Output = from.Output;
        }
}

void FillNetwork(KAVO_NETWORK& network, unsigned seed) {
    // The state is unsigned 64-bit, so overflow simply wraps. Equal shapes and seeds give equal
    // networks, because the values depend only on the order of the calls to next().
    std::uint64_t state = seed;
    const auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift leaves 53 bits, as many as a double holds exactly. Dividing by 2^53 gives 0 up
        // to but not including 1, and the rest stretches that to -1 up to but not including 1.
        return static_cast<double>(state >> 11) / 9007199254740992.0 * 2.0 - 1.0;
    };
    for (int L = 1; L < network.LayerCount; ++L)
        for (int n = 0; n < network.Layers[L].NeuronCount; ++n) {
            KAVO_NEURON& neuron = network.Layers[L].Neurons[n];
            for (int k = 0; k < neuron.InputCount; ++k) {
                neuron.Weights[k] = next();
                neuron.DeltaWeights[k] = 0.01 * next();
            }
            neuron.Bias = next();
            neuron.DeltaBias = 0.01 * next();
        }
}

std::string NetworkDifference(const KAVO_NETWORK& a, const KAVO_NETWORK& b) {
    if (a.LayerCount != b.LayerCount) return "layer counts differ";
    if (!SameBits(a.PatternCount, b.PatternCount))
        return "PatternCount " + std::to_string(a.PatternCount) + " vs " + std::to_string(b.PatternCount);
    std::string first;
    int differences = 0;
    // Counts every differing value but describes only the first, so three differences read like
    // "layer 1 neuron 0 Bias and 2 more differ".
    const auto check = [&](double x, double y, int L, int n, const std::string& what) {
        if (SameBits(x, y)) return;
        if (differences++ == 0) first = "layer " + std::to_string(L) + " neuron " + std::to_string(n) + " " + what;
    };
    for (int L = 0; L < a.LayerCount; ++L) {
        // Sizes are compared before any neuron is touched, since the loops run over the counts of
        // `a` and index `b` with them.
        if (a.Layers[L].NeuronCount != b.Layers[L].NeuronCount) return "layer " + std::to_string(L) + " sizes differ";
        if (a.Activation(L) != b.Activation(L)) return "layer " + std::to_string(L) + " activations differ";
        for (int n = 0; n < a.Layers[L].NeuronCount; ++n) {
            const KAVO_NEURON& x = a.Layers[L].Neurons[n];
            const KAVO_NEURON& y = b.Layers[L].Neurons[n];
            if (x.InputCount != y.InputCount)
                return "layer " + std::to_string(L) + " neuron " + std::to_string(n) + " input counts differ";
            for (int k = 0; k < x.InputCount; ++k) {
                check(x.Weights[k], y.Weights[k], L, n, "Weights[" + std::to_string(k) + "]");
                check(x.DeltaWeights[k], y.DeltaWeights[k], L, n, "DeltaWeights[" + std::to_string(k) + "]");
            }
            check(x.Bias, y.Bias, L, n, "Bias");
            check(x.DeltaBias, y.DeltaBias, L, n, "DeltaBias");
            check(x.Delta, y.Delta, L, n, "Delta");
            check(x.Net, y.Net, L, n, "Net");
            check(x.Output, y.Output, L, n, "Output");
        }
    }
    return differences == 0 ? "" : first + " and " + std::to_string(differences - 1) + " more differ";
}
