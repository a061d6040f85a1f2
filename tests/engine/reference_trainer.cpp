/*
 * Trains a network pattern by pattern, summing gradients over a batch and then applying them with
 * momentum or Adam. Learn runs the forward pass, walks down the layers and adds to Gradient. It
 * calls Update once Pending reaches the batch size, and Finish applies a batch that is still
 * incomplete. Weights therefore stay fixed within a batch. Gradient, First and Second share one
 * shape, with the bias in the last slot of each neuron.
 */
#include "tests/engine/reference_trainer.h"

#include <cmath>

#include "tests/engine/reference_engine.h"

namespace {

// Turns tiny values of either sign into 0, so decaying averages do not linger near the bottom of
// the double range. NaN passes through unchanged.
double Flush(double x) { return std::fabs(x) < 0x1p-960 ? 0.0 : x; }

}  // namespace

ReferenceTrainer::ReferenceTrainer(KAVO_NETWORK& network, const LearningOptions& options)
    : Network(network), Options(options), Rate(options.Rate) {
    Gradient = First = Second = Zeros();
}

// Indexed by layer, neuron and input. A neuron with 3 inputs gets 4 zeros, and index 3 belongs to
// its bias.
ReferenceTrainer::Values ReferenceTrainer::Zeros() const {
    Values values(static_cast<std::size_t>(Network.LayerCount));
    for (int L = 0; L < Network.LayerCount; ++L)
        for (int n = 0; n < Network.Layers[L].NeuronCount; ++n)
            values[L].emplace_back(static_cast<std::size_t>(Network.Layers[L].Neurons[n].InputCount) + 1, 0.0);
    return values;
}

void ReferenceTrainer::Learn(const KAVO_DATA& input, const KAVO_DATA& target, int keepWeights) {
    if (keepWeights == 0) {
        Network.RandomizeWeights();
        if (Options.Init != LearningInit::Designed)
            for (int L = 1; L < Network.LayerCount; ++L) {
                // Two layers of 12 neurons give 4 * sqrt(6 / 24) = 2, so a drawn weight of 0.3
                // becomes 0.6. Larger layers get smaller weights.
                const double limit =
                    4 * std::sqrt(6.0 / (Network.Layers[L - 1].NeuronCount + Network.Layers[L].NeuronCount));
                for (int n = 0; n < Network.Layers[L].NeuronCount; ++n) {
                    KAVO_NEURON& neuron = Network.Layers[L].Neurons[n];
                    for (int k = 0; k < neuron.InputCount; ++k)
                        neuron.Weights[k] = neuron.Weights[k] * limit;
                    neuron.Bias = 0.0;
                }
            }
        Network.PatternCount = 0;
        // A restart drops the gradients of an unfinished batch and the averages of both moments.
        Gradient = First = Second = Zeros();
        Pending = 0;
        Updates = 0;
    }
    if (Network.LayerCount <= 1) return;
    KAVO_DATA scratch;
    ReferenceCompute(Network, input, scratch);
    for (int L = Network.LayerCount - 1; L >= 1; --L) {
        const KAVO_LAYER& previous = Network.Layers[L - 1];
        const KAVO_LAYER& layer = Network.Layers[L];
        for (int n = 0; n < layer.NeuronCount; ++n) {
            KAVO_NEURON& neuron = layer.Neurons[n];
            const double o = neuron.Output;
            double e = 0;
            if (L == Network.LayerCount - 1) {
                e = target.Get(n) - o;
            } else {
                const KAVO_LAYER& next = Network.Layers[L + 1];
                for (int j = 0; j < next.NeuronCount; ++j) {
                    const KAVO_NEURON& upper = next.Neurons[j];
                    // The exact gradient has no bias share, because an upper neuron's bias does
                    // not depend on this neuron's output.
                    if (Options.Backprop == LearningBackprop::Exact)
                        e = e + upper.Delta * upper.Weights[n];
                    else
                        e = e + (upper.Delta * upper.Weights[n] + upper.Delta * upper.Bias);
                }
            }
            neuron.Delta =
                Network.Activation(L) == KAVO_ACTIVATION::Clamped ? ReferenceClampedDelta(o, e) : o * (1 - o) * e;
            std::vector<double>& g = Gradient[L][n];
            for (int k = 0; k < neuron.InputCount; ++k)
                g[k] = g[k] + neuron.Delta * previous.Neurons[k].Output;
            g[neuron.InputCount] = g[neuron.InputCount] + neuron.Delta * BiasInput;
        }
    }
    Network.PatternCount = Network.PatternCount + 1;
    // With >=, a batch size of 1 or less updates after every pattern.
    if (++Pending >= Options.Batch) Update();
}

void ReferenceTrainer::Finish() {
    if (Pending > 0) Update();
}

void ReferenceTrainer::Update() {
    // Averages over the patterns actually collected, so a short last batch is not weakened.
    // Pending must be above 0, which both callers ensure.
    const double scale = 1.0 / Pending;
    double step = Rate;
    double epsilon = 0;
    if (Options.Optimizer == LearningOptimizer::Adam) {
        // Raised before use: at t = 0 the divisor 1 - pow(0.9, t) would be 0.
        ++Updates;
        const double t = static_cast<double>(Updates);
        // Corrects for averages that start at 0. At t = 1 the factor is about 0.316, and the first
        // change comes out close to Rate in size, whatever the gradient's scale.
        step = Rate * std::sqrt(1 - std::pow(0.999, t)) / (1 - std::pow(0.9, t));
        epsilon = 1e-8 * std::sqrt(1 - std::pow(0.999, t));
    }
    for (int L = 1; L < Network.LayerCount; ++L)
        for (int n = 0; n < Network.Layers[L].NeuronCount; ++n) {
            KAVO_NEURON& neuron = Network.Layers[L].Neurons[n];
            for (int k = 0; k <= neuron.InputCount; ++k) {
                const bool bias = k == neuron.InputCount;
                double& w = bias ? neuron.Bias : neuron.Weights[k];
                double& g = Gradient[L][n][k];
                const double s = g * scale;
                if (Options.Optimizer == LearningOptimizer::Adam) {
                    double& m = First[L][n][k];
                    double& v = Second[L][n][k];
                    // 1 - 0.9 is not the same double as 0.1, so shortening it would change the
                    // last bits.
                    m = Flush(0.9 * m + (1 - 0.9) * s);
                    v = Flush(0.999 * v + (1 - 0.999) * (s * s));
                    w = w + step * (m / (std::sqrt(v) + epsilon));
                } else {
                    double& c = bias ? neuron.DeltaBias : neuron.DeltaWeights[k];
                    // Added and not subtracted, because Delta already points from the output
                    // towards the target.
                    c = Flush(step * s + Options.Momentum * c);
                    w = w + c;
                }
                g = 0;
            }
        }
    Pending = 0;
}
