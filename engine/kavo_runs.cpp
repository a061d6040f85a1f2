// Runs over a network beside its own Learn and Compute: the learning step in halves, and a
// forward computation into storage of its own.
#include "engine/no_contraction.h"  // first: before any arithmetic, also of headers

#include "engine/kavo_network.h"

#include "engine/kavo_kernels.h"
#include "engine/kavo_memory.h"

#include <algorithm>

using namespace KavoMemory;

// ---- KAVO_LEARNER ----

void KAVO_LEARNER::Learn(const KAVO_DATA& input, const KAVO_DATA& target, int keepWeights) {
    Network.Learn(input, target, keepWeights);
}

void KAVO_LEARNER::Forward(const KAVO_DATA& input, int keepWeights) {
    if (keepWeights == 0) {
        Network.RandomizeWeights();
        Network.PatternCount = 0;
    }
    if (Network.LayerCount > 1) Network.Forward(input);
}

void KAVO_LEARNER::Backward(const KAVO_DATA& target) {
    if (Network.LayerCount > 1) Network.Backward(target);
}

// ---- KAVO_FORWARD ----

KAVO_FORWARD::KAVO_FORWARD(const KAVO_NETWORK& network) : Views(network.Views) {
    // Own lanes for the net inputs and outputs; weights and biases are the network's.
    std::int64_t doubles = 0;
    for (const KAVO_LANES& view : Views)
        doubles += 2 * std::int64_t{view.Stride};
    Storage = NewBlock(doubles);
    double* lanes = Storage;
    for (KAVO_LANES& view : Views) {
        view.DeltaWeights = view.DeltaBias = view.Delta = view.Spare = nullptr;
        view.Net = lanes;
        view.Output = lanes + view.Stride;
        lanes += 2 * static_cast<std::ptrdiff_t>(view.Stride);
    }
}

KAVO_FORWARD::~KAVO_FORWARD() { DeleteBlock(Storage); }

void KAVO_FORWARD::Run(const KAVO_DATA& input) {
    if (Views.empty()) return;
    LoadInputs(Views.front(), input);
    ForwardLayers(Kernels(), Views.data(), LayerCount());
}

const double* KAVO_FORWARD::Outputs(int layer) const {
    if (Count(layer) == 0) return nullptr;
    return Views[static_cast<std::size_t>(layer)].Output;
}

int KAVO_FORWARD::Count(int layer) const {
    return layer < 0 || layer >= LayerCount() ? 0 : Views[static_cast<std::size_t>(layer)].Count;
}

// ---- KAVO_BATCH ----

static_assert(KAVO_BATCH::Width == KavoBatchWidth, "the batch is as wide as the kernels take it");

KAVO_BATCH::KAVO_BATCH(const KAVO_NETWORK& network) : Views(network.Views) {
    // Each layer's outputs on whole cache lines: the kernels load and store whole vectors.
    std::int64_t doubles = 0;
    for (const KAVO_LANES& view : Views)
        doubles += std::int64_t{view.Count} * Width;
    Storage = NewBlock(doubles);
    double* values = Storage;
    for (const KAVO_LANES& view : Views) {
        Values.push_back(view.Count > 0 ? values : nullptr);
        values += static_cast<std::ptrdiff_t>(view.Count) * Width;
    }
}

KAVO_BATCH::~KAVO_BATCH() { DeleteBlock(Storage); }

void KAVO_BATCH::Run(int layers) {
    const KAVO_KERNEL_SET& set = Kernels();
    const int last = std::min(layers, LayerCount());
    for (int L = 1; L < last; ++L) {
        const std::size_t at = static_cast<std::size_t>(L);
        if (Views[at].Count > 0) ForwardBatchOf(set, Views[at], Values[at - 1], Values[at]);
    }
}

const double* KAVO_BATCH::Outputs(int layer) const {
    return Count(layer) == 0 ? nullptr : Values[static_cast<std::size_t>(layer)];
}

int KAVO_BATCH::Count(int layer) const {
    return layer < 0 || layer >= LayerCount() ? 0 : Views[static_cast<std::size_t>(layer)].Count;
}
