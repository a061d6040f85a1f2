#include "engine/no_contraction.h"  // first: before any arithmetic, also of headers

#include "engine/kavo_network.h"

#include "engine/kavo_kernels.h"
#include "engine/kavo_memory.h"

#include "text/fields.h"
#include "text/numbers.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <thread>
#include <utility>

using namespace KavoMemory;

namespace {

// Busy is taken by one atomic test-and-set and given back on every way out.
class BusyGuard {
public:
    explicit BusyGuard(std::atomic<bool>& busy) : Flag(busy) {
        while (Flag.exchange(true, std::memory_order_acquire))
            std::this_thread::yield();
    }
    ~BusyGuard() { Flag.store(false, std::memory_order_release); }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    std::atomic<bool>& Flag;
};

// Characters of code 32 or less at either end do not count: a field of only those is blank.
bool IsBlankField(const std::string& field) {
    return std::all_of(field.begin(), field.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

// Storage for `count` neurons, made one by one in place (a neuron has no default state).
KAVO_NEURON* NeuronStorage(int count) {
    return static_cast<KAVO_NEURON*>(::operator new(static_cast<std::size_t>(count) * sizeof(KAVO_NEURON)));
}

void DeleteNeurons(KAVO_NEURON* neurons, int count) {
    for (int n = count - 1; n >= 0; --n)
        neurons[n].~KAVO_NEURON();
    ::operator delete(neurons);
}

}  // namespace

// ---- KAVO_DATA ----

KAVO_DATA::KAVO_DATA(int count) { Resize(count); }

KAVO_DATA::~KAVO_DATA() { Clear(); }

void KAVO_DATA::Resize(int count) {
    // The old values are never kept; a vector that already has the size is only zeroed,
    // which spares the allocation when Compute resizes the same output vector per block.
    if (count > 0 && count == Count) {
        std::fill(Values, Values + Count, 0.0);
        return;
    }
    Clear();
    if (count <= 0) return;
    RefuseBeyond(AddProduct(0, count, sizeof(double)), MaxNetworkBytes);
    // On cache lines of its own, as the networks' blocks: a vector one thread fills for
    // every block must not share a line with what another thread reads.
    Values = NewBlock(count);
    Count = count;
}

void KAVO_DATA::Set(int index, double value) {
    if (index >= 0 && index < Count) Values[index] = value;
}

double KAVO_DATA::Get(int index) const { return index >= 0 && index < Count ? Values[index] : 0.0; }

void KAVO_DATA::Clear() {
    DeleteBlock(Values);
    Values = nullptr;
    Count = 0;
}

// ---- KAVO_NEURON ----

KAVO_NEURON::KAVO_NEURON(int n, int inputs, double* weights, double* deltaWeights, double* lanes, std::ptrdiff_t stride)
    : InputCount(inputs),
      Weights(inputs > 0 ? weights + n : nullptr, stride),
      Delta(lanes[4 * stride + n]),
      DeltaWeights(inputs > 0 ? deltaWeights + n : nullptr, stride),
      Bias(lanes[n]),
      DeltaBias(lanes[stride + n]),
      Net(lanes[2 * stride + n]),
      Output(lanes[3 * stride + n]) {}

// ---- KAVO_LAYER ----

KAVO_LAYER::KAVO_LAYER() = default;

KAVO_LAYER::~KAVO_LAYER() { Clear(); }

void KAVO_LAYER::Setup(int count, int inputs) {
    Clear();
    if (count <= 0) return;
    RefuseBeyond(LayerBytes(count, inputs), MaxNetworkBytes);
    const int perNeuron = std::max(inputs, 0);
    const std::int64_t stride = RoundUp4(count);
    const std::int64_t rows = RoundUp4(perNeuron);
    std::unique_ptr<double, void (*)(double*)> block(NewBlock(LayerBlockDoubles(count, perNeuron)), DeleteBlock);
    KAVO_NEURON* neurons = NeuronStorage(count);
    double* const weights = perNeuron > 0 ? block.get() : nullptr;
    double* const deltaWeights = perNeuron > 0 ? block.get() + rows * stride : nullptr;
    double* const lanes = block.get() + 2 * rows * stride;
    // Each neuron in turn: a fresh Bias, then its weights.
    for (int n = 0; n < count; ++n) {
        KAVO_NEURON* neuron = new (neurons + n) KAVO_NEURON(n, perNeuron, weights, deltaWeights, lanes, stride);
        neuron->Bias = RandomWeight();
        for (int k = 0; k < perNeuron; ++k)
            neuron->Weights[k] = RandomWeight();
    }
    Neurons = neurons;
    NeuronCount = count;
    Block = block.release();
    View.Count = count;
    View.Stride = static_cast<int>(stride);
    View.Inputs = perNeuron;
    View.Weights = weights;
    View.DeltaWeights = deltaWeights;
    View.Bias = lanes;
    View.DeltaBias = lanes + stride;
    View.Net = lanes + 2 * stride;
    View.Output = lanes + 3 * stride;
    View.Delta = lanes + 4 * stride;
    View.Spare = lanes + 5 * stride;
}

void KAVO_LAYER::Clear() {
    if (Neurons != nullptr) DeleteNeurons(Neurons, NeuronCount);
    NeuronCount = 0;
    Neurons = nullptr;
    DeleteBlock(Block);
    Block = nullptr;
    View = KAVO_LANES();
}

// ---- KAVO_NETWORK ----

KAVO_NETWORK::KAVO_NETWORK() = default;

KAVO_NETWORK::~KAVO_NETWORK() { Clear(); }

void KAVO_NETWORK::Build(const std::string& shape) {
    SeedRandomFromClock();
    Clear();

    // Layer sizes: fields up to the first blank one, each read as a leading integer.
    // Weights and bytes are counted in 64 bits as the fields are read, and a shape that
    // cannot be held is refused before anything is allocated. Sizes of 0 or less give
    // empty layers and count no weights.
    std::vector<int> sizes;
    std::int64_t synapses = 0;
    std::int64_t bytes = 0;
    std::int64_t prev = 1;
    std::int64_t widest = 0;
    ForEachField(shape, '-', '"', [&](const std::string& field) {
        if (IsBlankField(field)) return false;
        const int read = LeadingInt(field);
        const std::int64_t size = std::max(read, 0);
        if (!sizes.empty()) synapses = AddProduct(synapses, size, prev);
        bytes = AddProduct(bytes, LayerBytes(size, prev), 1);
        bytes = AddProduct(bytes, 1, sizeof(KAVO_LAYER) + sizeof(KAVO_LANES));
        widest = std::max(widest, size);
        RefuseBeyond(synapses, std::numeric_limits<int>::max());
        RefuseBeyond(AddProduct(bytes, RoundUp4(widest), sizeof(double)), MaxNetworkBytes);
        sizes.push_back(read);
        prev = size;
        return true;
    });

    try {
        const int count = static_cast<int>(sizes.size());
        if (count > 0) {
            Layers = new KAVO_LAYER[sizes.size()];
            LayerCount = count;
        }
        int inputs = 1;
        Views.reserve(sizes.size());
        for (int i = 0; i < count; ++i) {
            Layers[i].Setup(sizes[static_cast<std::size_t>(i)], inputs);
            Views.push_back(Layers[i].Lanes());
            inputs = sizes[static_cast<std::size_t>(i)];
        }
        SynapseCount = static_cast<int>(synapses);
        Target = NewBlock(RoundUp4(widest));
        ShapeText = shape;
    } catch (...) {
        Clear();
        throw;
    }
}

void KAVO_NETWORK::Clear() {
    // No forward computation may run while the layers go; the flag is clear afterwards.
    BusyGuard guard(Busy);
    LayerCount = 0;
    delete[] Layers;
    Layers = nullptr;
    SynapseCount = 0;
    PatternCount = 0;
    ShapeText.clear();
    std::vector<KAVO_LANES>().swap(Views);
    DeleteBlock(Target);
    Target = nullptr;
}

void KAVO_NETWORK::RandomizeWeights() {
    for (int L = 1; L < LayerCount; ++L) {
        const KAVO_LAYER& layer = Layers[L];
        for (int n = 0; n < layer.NeuronCount; ++n) {
            KAVO_NEURON& neuron = layer.Neurons[n];
            for (int k = 0; k < neuron.InputCount; ++k) {
                neuron.Weights[k] = RandomWeight();
                neuron.DeltaWeights[k] = 0.0;
            }
            neuron.Bias = RandomWeight();
            neuron.DeltaBias = 0.0;
        }
    }
}

KAVO_ACTIVATION KAVO_NETWORK::Activation(int layer) const {
    return layer < 1 || layer >= LayerCount ? KAVO_ACTIVATION::Logistic
                                            : Views[static_cast<std::size_t>(layer)].Activation;
}

void KAVO_NETWORK::SetActivation(int layer, KAVO_ACTIVATION activation) {
    if (layer < 1 || layer >= LayerCount) return;
    Layers[layer].View.Activation = activation;
    Views[static_cast<std::size_t>(layer)].Activation = activation;
}

bool KAVO_NETWORK::HasClampedLayers() const {
    for (int L = 1; L < LayerCount; ++L)
        if (Activation(L) != KAVO_ACTIVATION::Logistic) return true;
    return false;
}

void KAVO_NETWORK::Compute(const KAVO_DATA& input, KAVO_DATA& output) {
    BusyGuard guard(Busy);
    if (LayerCount <= 0) return;
    LoadInputs(Views.front(), input);
    ForwardLayers(Kernels(), Views.data(), LayerCount);
    const KAVO_LANES& last = Views.back();
    output.Resize(last.Count);
    for (int i = 0; i < last.Count; ++i)
        output.Set(i, last.Output[i]);
}

void KAVO_NETWORK::Learn(const KAVO_DATA& input, const KAVO_DATA& target, int keepWeights) {
    if (keepWeights == 0) {
        RandomizeWeights();
        PatternCount = 0;
    }
    if (LayerCount <= 1) return;
    Forward(input);
    Backward(target);
}

void KAVO_NETWORK::Forward(const KAVO_DATA& input) {
    // The forward computation of Compute, without an output vector nobody reads.
    BusyGuard guard(Busy);
    LoadInputs(Views.front(), input);
    ForwardLayers(Kernels(), Views.data(), LayerCount);
}

void KAVO_NETWORK::Backward(const KAVO_DATA& target) {
    const KAVO_LANES& top = Views.back();
    for (int n = 0; n < top.Stride; ++n)
        Target[static_cast<std::size_t>(n)] = target.Get(n < top.Count ? n : -1);
    // Every Delta and every change from the weights that produced the outputs above; the
    // weights of a layer change only once nothing reads them any more.
    BackwardLayers(Kernels(), Views.data(), LayerCount, Target);
    PatternCount = PatternCount + 1;
}

void KAVO_NETWORK::Swap(KAVO_NETWORK& other) noexcept {
    if (&other == this) return;
    // Both flags are taken, always in the same order, so that no forward computation runs
    // on either network while the contents change hands, and two swaps cannot wait for
    // each other.
    const bool thisFirst = std::less<const KAVO_NETWORK*>()(this, &other);
    BusyGuard first(thisFirst ? Busy : other.Busy);
    BusyGuard second(thisFirst ? other.Busy : Busy);
    std::swap(LayerCount, other.LayerCount);
    std::swap(Layers, other.Layers);
    std::swap(SynapseCount, other.SynapseCount);
    std::swap(PatternCount, other.PatternCount);
    ShapeText.swap(other.ShapeText);
    Views.swap(other.Views);
    std::swap(Target, other.Target);
}
