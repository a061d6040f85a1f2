/*
 * Trains a network block by block: the forward half computes outputs, the backward half turns them
 * and the target into error terms and adds each layer's gradient to a running sum. A full batch
 * then changes the weights in one update, by momentum or Adam. Backward reads the outputs the last
 * Forward left, so the two must alternate, and Finish must follow the last block or a part-filled
 * batch stays unapplied.
 */
#include "engine/no_contraction.h"  // first: before any arithmetic, also of headers
#include "engine/kavo_trainer.h"

#include <algorithm>
#include <cmath>

#include "engine/kavo_kernels.h"
#include "engine/kavo_step_kernels.h"

using namespace KavoMemory;

namespace {

// One row of Stride doubles per input plus one more: 12 inputs at Stride 4 take 13 * 4 = 52.
std::int64_t StateDoubles(const KAVO_LANES& view) { return (std::int64_t{view.Inputs} + 1) * view.Stride; }

}  // namespace

void ScaleToFanIn(KAVO_NETWORK& network) {
    for (int L = 1; L < network.LayerCount; ++L) {
        const KAVO_LAYER& layer = network.Layers[L];
        const int inputs = network.Layers[L - 1].NeuronCount;
        if (layer.NeuronCount <= 0) continue;
        // With 12 inputs and 3 neurons this is 4 * sqrt(6 / 15), about 2.53. The skip above keeps
        // the divisor positive.
        const double limit = 4 * std::sqrt(6.0 / static_cast<double>(std::max(inputs, 0) + layer.NeuronCount));
        for (int n = 0; n < layer.NeuronCount; ++n) {
            KAVO_NEURON& neuron = layer.Neurons[n];
            for (int k = 0; k < neuron.InputCount; ++k)
                neuron.Weights[k] = neuron.Weights[k] * limit;
            neuron.Bias = 0.0;
        }
    }
}

void RestartNetwork(KAVO_NETWORK& network, const LearningOptions& options) {
    network.RandomizeWeights();
    if (options.Init != LearningInit::Designed) ScaleToFanIn(network);
    network.PatternCount = 0;
}

KAVO_TRAINER::KAVO_TRAINER(KAVO_NETWORK& network, const LearningOptions& options)
    : Network(network), Options(options), Rate(options.Rate), Views(network.Views) {
    std::int64_t doubles = 0;
    std::int64_t widest = 0;
    for (const KAVO_LANES& view : Views) {
        doubles += 3 * StateDoubles(view);
        widest = std::max<std::int64_t>(widest, view.Stride);
    }
    Storage.reset(NewBlock(doubles + widest));
    double* next = Storage.get();
    const double* zeros = next + doubles;
    for (const KAVO_LANES& view : Views) {
        const std::int64_t size = StateDoubles(view);
        Gradient.push_back(next);
        First.push_back(next + size);
        Second.push_back(next + 2 * size);
        next += 3 * size;
        KAVO_LANES zeroBias = view;
        // All these views borrow the same tail row, which must stay zero: an update through one of
        // them would give biases to all.
        zeroBias.Bias = const_cast<double*>(zeros);
        ZeroBiasViews.push_back(zeroBias);
    }
}

void KAVO_TRAINER::Learn(const KAVO_DATA& input, const KAVO_DATA& target, int keepWeights) {
    Forward(input, keepWeights);
    Backward(target);
}

void KAVO_TRAINER::Forward(const KAVO_DATA& input, int keepWeights) {
    if (keepWeights == 0) {
        RestartNetwork(Network, Options);
        for (std::size_t L = 0; L < Views.size(); ++L) {
            const std::int64_t size = StateDoubles(Views[L]);
            // A layer's three arrays lie back to back from Gradient[L], so one fill clears the
            // moments too.
            std::fill(Gradient[L], Gradient[L] + 3 * size, 0.0);
        }
        Pending = 0;
        Updates = 0;
    }
    if (Network.LayerCount > 1) Network.Forward(input);
}

void KAVO_TRAINER::Backward(const KAVO_DATA& target) {
    if (Network.LayerCount <= 1) return;
    const KAVO_LANES& top = Views.back();
    // Runs to Stride, not Count, so padding lanes are rewritten too and keep nothing of an earlier
    // block.
    for (int n = 0; n < top.Stride; ++n)
        Network.Target[static_cast<std::size_t>(n)] = target.Get(n < top.Count ? n : -1);
    const KAVO_KERNEL_SET& kernels = Kernels();
    const KAVO_STEP_KERNELS& steps = StepKernels();
    const int count = static_cast<int>(Views.size());
    const bool exact = Options.Backprop == LearningBackprop::Exact;
    TopDeltaOf(kernels, top, Network.Target);
    // Goes from the top down because a layer's error terms come from those of the layer above.
    // Weights change only after the loop, so every term uses the weights of the forward pass.
    for (int L = count - 1; L >= 1; --L) {
        // The exact error terms are the designed ones of a layer above whose biases read 0.
        if (L >= 2) HiddenDeltaOf(kernels, Views[L - 1], exact ? ZeroBiasViews[L] : Views[L]);
        steps.AddGradient(Views[L], Views[L - 1].Output, Gradient[L]);
    }
    Network.PatternCount = Network.PatternCount + 1;
    if (++Pending >= Options.Batch) Update();
}

void KAVO_TRAINER::Finish() {
    if (Pending > 0) Update();
}

void KAVO_TRAINER::Update() {
    KAVO_UPDATE update;
    // Averages over the blocks really gathered: with Batch 8 and 20 blocks, two updates use 1/8
    // and Finish uses 1/4.
    update.Scale = 1.0 / Pending;
    update.Momentum = Options.Momentum;
    update.Rate = Rate;
    const KAVO_STEP_KERNELS& steps = StepKernels();
    const bool adam = Options.Optimizer == LearningOptimizer::Adam;
    if (adam) {
        // Counted before use, as t = 0 would make correction1 zero and divide by it.
        ++Updates;
        const double t = static_cast<double>(Updates);
        const double correction1 = 1 - std::pow(AdamBeta1, t);
        const double correction2 = std::sqrt(1 - std::pow(AdamBeta2, t));
        // Folds both bias corrections into the rate and epsilon, so the moments themselves stay
        // uncorrected. At t = 1 they are 0.1 and about 0.0316, giving about 0.316 * Rate.
        update.Rate = Rate * correction2 / correction1;
        update.Epsilon = AdamEpsilon * correction2;
        update.Beta1 = AdamBeta1;
        update.Beta2 = AdamBeta2;
        update.OneMinusBeta1 = 1 - AdamBeta1;
        update.OneMinusBeta2 = 1 - AdamBeta2;
    }
    for (std::size_t L = 1; L < Views.size(); ++L) {
        if (adam)
            steps.AdamUpdate(Views[L], Gradient[L], First[L], Second[L], update);
        else
            steps.MomentumUpdate(Views[L], Gradient[L], update);
    }
    Pending = 0;
}
