#include "engine/kavo_network.h"

#include "engine/kavo_kernels.h"

#include "text/fields.h"
#include "text/numbers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <thread>
#include <utility>

namespace {

// ---- random source ----

std::uint64_t SplitMix64(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::uint64_t ClockSeed()
{
    static std::uint64_t reseeds = 0;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return SplitMix64(static_cast<std::uint64_t>(nanoseconds) ^ SplitMix64(++reseeds));
}

std::mt19937_64& RandomSource()
{
    static std::mt19937_64 source(ClockSeed());
    return source;
}

// Uniform integer in [0, n) for n > 0: draws below 2^64 mod n are rejected, so every
// remainder is equally likely.
std::uint64_t UniformBelow(std::uint64_t n)
{
    const std::uint64_t threshold = (0 - n) % n;
    for (;;) {
        const std::uint64_t x = RandomSource()();
        if (x >= threshold)
            return x % n;
    }
}

// ---- memory limits ----

constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();

// total + a * b, or Int64Max when that does not fit; a, b and total are >= 0.
std::int64_t AddProduct(std::int64_t total, std::int64_t a, std::int64_t b)
{
    if (a != 0 && b > (Int64Max - total) / a)
        return Int64Max;
    return total + a * b;
}

// Neurons of a layer in whole groups of 4 lanes, and inputs in whole rows of 4.
std::int64_t RoundUp4(std::int64_t n)
{
    return n <= 0 ? 0 : (n + 3) / 4 * 4;
}

// Lanes per neuron: bias, bias change, net input, output, delta and two spare ones.
constexpr int LaneCount = 7;

// Doubles of a layer's block: weights and changes, then the lanes.
std::int64_t LayerBlockDoubles(std::int64_t count, std::int64_t inputs)
{
    const std::int64_t stride = RoundUp4(count);
    return AddProduct(AddProduct(0, 2 * stride, RoundUp4(inputs)), LaneCount, stride);
}

// Bytes that a layer of `count` neurons with `inputs` inputs each takes.
std::int64_t LayerBytes(std::int64_t count, std::int64_t inputs)
{
    const std::int64_t bytes = AddProduct(0, LayerBlockDoubles(count, inputs), sizeof(double));
    return AddProduct(bytes, std::max<std::int64_t>(count, 0), sizeof(KAVO_NEURON));
}

// The layers' blocks are aligned for whole vectors of lanes.
constexpr std::align_val_t BlockAlignment{64};

double* NewBlock(std::int64_t doubles)
{
    if (doubles <= 0)
        return nullptr;
    auto* block = static_cast<double*>(
        ::operator new[](static_cast<std::size_t>(doubles) * sizeof(double), BlockAlignment));
    std::fill(block, block + doubles, 0.0);
    return block;
}

void DeleteBlock(double* block)
{
    if (block != nullptr)
        ::operator delete[](block, BlockAlignment);
}

void RefuseBeyond(std::int64_t bytes, std::int64_t limit)
{
    if (bytes > limit)
        throw std::bad_alloc();
}

// Busy is taken by one atomic test-and-set and given back on every way out.
class BusyGuard {
public:
    explicit BusyGuard(std::atomic<bool>& busy) : Flag(busy)
    {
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
bool IsBlankField(const std::string& field)
{
    return std::all_of(field.begin(), field.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 32; });
}


} // namespace

// ---- free functions ----

double Sigmoid(double x)
{
    if (std::isnan(x) || x < -709.78) // exp(-x) would overflow
        return 0.0;
    if (x > 746.0) // exp(-x) is 0 here, so the formula gives exactly 1
        return 1.0;
    return 1.0 / (KavoExpCore(-x) + 1.0);
}

double KavoExp(double x)
{
    if (std::isnan(x))
        return x;
    if (x > 709.782712893384) // past log(DBL_MAX)
        return std::numeric_limits<double>::infinity();
    if (x < -746.0) // below half the smallest subnormal
        return 0.0;
    return KavoExpCore(x);
}

double RandomWeight()
{
    const bool negative = UniformBelow(2) == 1;
    const double magnitude = static_cast<double>(1 + UniformBelow(999)) * 0.001;
    return negative ? -magnitude : magnitude;
}

void SeedRandom(std::uint64_t seed)
{
    RandomSource().seed(seed);
}

void SeedRandomFromClock()
{
    RandomSource().seed(ClockSeed());
}

// ---- KAVO_DATA ----

KAVO_DATA::KAVO_DATA(int count)
{
    Resize(count);
}

KAVO_DATA::~KAVO_DATA()
{
    Clear();
}

void KAVO_DATA::Resize(int count)
{
    // The old values are never kept; a vector that already has the size is only zeroed,
    // which spares the allocation when Compute resizes the same output vector per block.
    if (count > 0 && count == Count) {
        std::fill(Values, Values + Count, 0.0);
        return;
    }
    Clear();
    if (count <= 0)
        return;
    RefuseBeyond(AddProduct(0, count, sizeof(double)), MaxNetworkBytes);
    Values = new double[static_cast<std::size_t>(count)]();
    Count = count;
}

void KAVO_DATA::Set(int index, double value)
{
    if (index >= 0 && index < Count)
        Values[index] = value;
}

double KAVO_DATA::Get(int index) const
{
    return index >= 0 && index < Count ? Values[index] : 0.0;
}

void KAVO_DATA::Clear()
{
    delete[] Values;
    Values = nullptr;
    Count = 0;
}

// ---- KAVO_NEURON ----

KAVO_NEURON::KAVO_NEURON()
{
    Clear();
}

KAVO_NEURON::~KAVO_NEURON()
{
    if (OwnsArrays) {
        delete[] Weights.First;
        delete[] DeltaWeights.First;
    }
}

void KAVO_NEURON::Setup(int inputs)
{
    Clear();
    if (inputs <= 0)
        return;
    RefuseBeyond(AddProduct(0, inputs, 2 * sizeof(double)), MaxNetworkBytes);
    std::unique_ptr<double[]> weights(new double[static_cast<std::size_t>(inputs)]);
    std::unique_ptr<double[]> deltaWeights(new double[static_cast<std::size_t>(inputs)]);
    OwnsArrays = true;
    SetupIn(inputs, KAVO_WEIGHTS(weights.release(), 1), KAVO_WEIGHTS(deltaWeights.release(), 1));
}

void KAVO_NEURON::SetupIn(int inputs, KAVO_WEIGHTS weights, KAVO_WEIGHTS deltaWeights)
{
    if (inputs <= 0)
        return;
    InputCount = inputs;
    Weights = weights;
    DeltaWeights = deltaWeights;
    for (int k = 0; k < inputs; ++k) {
        Weights[k] = RandomWeight();
        DeltaWeights[k] = 0.0;
    }
}

void KAVO_NEURON::Clear()
{
    InputCount = 0;
    if (OwnsArrays) {
        delete[] Weights.First;
        delete[] DeltaWeights.First;
    }
    Weights = KAVO_WEIGHTS();
    DeltaWeights = KAVO_WEIGHTS();
    OwnsArrays = false;
    Net = 0.0;
    Output = 0.0;
    Delta = 0.0;
    Bias = RandomWeight();
    DeltaBias = 0.0;
}

// ---- KAVO_LAYER ----

KAVO_LAYER::KAVO_LAYER() = default;

KAVO_LAYER::~KAVO_LAYER()
{
    Clear();
}

void KAVO_LAYER::Setup(int count, int inputs)
{
    Clear();
    if (count <= 0)
        return;
    RefuseBeyond(LayerBytes(count, inputs), MaxNetworkBytes);
    const int perNeuron = std::max(inputs, 0);
    const std::int64_t stride = RoundUp4(count);
    const std::int64_t rows = RoundUp4(perNeuron);
    std::unique_ptr<KAVO_NEURON[]> neurons(new KAVO_NEURON[static_cast<std::size_t>(count)]);
    std::unique_ptr<double, void (*)(double*)> block(NewBlock(LayerBlockDoubles(count, perNeuron)), DeleteBlock);
    double* weights = perNeuron > 0 ? block.get() : nullptr;
    double* deltaWeights = perNeuron > 0 ? block.get() + rows * stride : nullptr;
    // Each neuron is set up in turn as if on its own: Clear (a fresh Bias), then its weights.
    for (int n = 0; n < count; ++n) {
        KAVO_NEURON& neuron = neurons[static_cast<std::size_t>(n)];
        neuron.Clear();
        if (perNeuron > 0)
            neuron.SetupIn(perNeuron, KAVO_WEIGHTS(weights + n, stride), KAVO_WEIGHTS(deltaWeights + n, stride));
    }
    Neurons = neurons.release();
    Block = block.release();
    Weights = weights;
    DeltaWeights = deltaWeights;
    Lanes = Block + 2 * rows * stride;
    Stride = static_cast<int>(stride);
    Inputs = perNeuron;
    NeuronCount = count;
}

void KAVO_LAYER::Clear()
{
    NeuronCount = 0;
    delete[] Neurons;
    Neurons = nullptr;
    DeleteBlock(Block);
    Block = nullptr;
    Weights = nullptr;
    DeltaWeights = nullptr;
    Lanes = nullptr;
    Stride = 0;
    Inputs = 0;
}

bool KAVO_LAYER::Intact() const
{
    for (int n = 0; n < NeuronCount; ++n) {
        const KAVO_NEURON& neuron = Neurons[n];
        if (neuron.InputCount != Inputs || neuron.OwnsArrays)
            return false;
        if (neuron.Weights.First != (Inputs > 0 ? Weights + n : nullptr) ||
            neuron.DeltaWeights.First != (Inputs > 0 ? DeltaWeights + n : nullptr))
            return false;
    }
    return true;
}

namespace {

// The lanes of a layer whose block starts at `lanes`.
KAVO_LANES LanesOf(int count, int stride, int inputs, double* weights, double* deltaWeights, double* lanes)
{
    KAVO_LANES view;
    view.Count = count;
    view.Stride = stride;
    view.Inputs = inputs;
    view.Weights = weights;
    view.DeltaWeights = deltaWeights;
    view.Bias = lanes;
    view.DeltaBias = lanes + stride;
    view.Net = lanes + 2 * static_cast<std::ptrdiff_t>(stride);
    view.Output = lanes + 3 * static_cast<std::ptrdiff_t>(stride);
    view.Delta = lanes + 4 * static_cast<std::ptrdiff_t>(stride);
    view.Spare = lanes + 5 * static_cast<std::ptrdiff_t>(stride);
    return view;
}

} // namespace

// ---- KAVO_NETWORK ----

KAVO_NETWORK::KAVO_NETWORK() = default;

KAVO_NETWORK::~KAVO_NETWORK()
{
    Clear();
}

void KAVO_NETWORK::Build(const std::string& shape)
{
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
        if (IsBlankField(field))
            return false;
        const int read = LeadingInt(field);
        const std::int64_t size = std::max(read, 0);
        if (!sizes.empty())
            synapses = AddProduct(synapses, size, prev);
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
        for (int i = 0; i < count; ++i) {
            Layers[i].Setup(sizes[static_cast<std::size_t>(i)], inputs);
            inputs = sizes[static_cast<std::size_t>(i)];
        }
        SynapseCount = static_cast<int>(synapses);
        Views.reserve(sizes.size());
        Target.reserve(static_cast<std::size_t>(RoundUp4(widest)));
        ShapeText = shape;
    } catch (...) {
        Clear();
        throw;
    }
}

void KAVO_NETWORK::Clear()
{
    LayerCount = 0;
    delete[] Layers;
    Layers = nullptr;
    SynapseCount = 0;
    PatternCount = 0;
    ShapeText.clear();
    Busy.store(false);
    std::vector<KAVO_LANES>().swap(Views);
    std::vector<double>().swap(Target);
}

void KAVO_NETWORK::RandomizeWeights()
{
    if (LayerCount <= 1)
        return;
    for (int L = 1; L < LayerCount; ++L) {
        KAVO_LAYER& layer = Layers[L];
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

bool KAVO_NETWORK::GatherLanes(bool deltaBias)
{
    Views.resize(static_cast<std::size_t>(LayerCount));
    for (int L = 0; L < LayerCount; ++L) {
        const KAVO_LAYER& layer = Layers[L];
        if (L > 0 && layer.Inputs != Layers[L - 1].NeuronCount)
            return false;
        KAVO_LANES& view = Views[static_cast<std::size_t>(L)];
        view = LanesOf(layer.NeuronCount, layer.Stride, layer.Inputs, layer.Weights, layer.DeltaWeights, layer.Lanes);
        // Every neuron must still use the layer's block with the layer's input count (a
        // neuron set up again on its own has left it).
        const int inputs = layer.Inputs;
        bool intact = true;
        for (int n = 0; n < layer.NeuronCount; ++n) {
            const KAVO_NEURON& neuron = layer.Neurons[n];
            intact = intact && neuron.InputCount == inputs && !neuron.OwnsArrays &&
                     neuron.Weights.First == (inputs > 0 ? layer.Weights + n : nullptr) &&
                     neuron.DeltaWeights.First == (inputs > 0 ? layer.DeltaWeights + n : nullptr);
            view.Bias[n] = neuron.Bias;
            if (deltaBias)
                view.DeltaBias[n] = neuron.DeltaBias;
        }
        if (!intact)
            return false;
    }
    return true;
}

void KAVO_NETWORK::ScatterLanes(bool learnt)
{
    for (int L = 0; L < LayerCount; ++L) {
        const KAVO_LAYER& layer = Layers[L];
        const KAVO_LANES& view = Views[static_cast<std::size_t>(L)];
        for (int n = 0; n < layer.NeuronCount; ++n) {
            KAVO_NEURON& neuron = layer.Neurons[n];
            neuron.Net = view.Net[n];
            neuron.Output = view.Output[n];
        }
        if (!learnt || L == 0)
            continue;
        for (int n = 0; n < layer.NeuronCount; ++n) {
            KAVO_NEURON& neuron = layer.Neurons[n];
            neuron.Delta = view.Delta[n];
            neuron.Bias = view.Bias[n];
            neuron.DeltaBias = view.DeltaBias[n];
        }
    }
}

void KAVO_NETWORK::LoadInputs(const KAVO_DATA& input)
{
    const KAVO_LANES& first = Views.front();
    for (int i = 0; i < first.Count; ++i)
        first.Net[i] = first.Output[i] = input.Get(i);
}

void KAVO_NETWORK::ForwardByNeuron(const KAVO_DATA& input)
{
    KAVO_LAYER& first = Layers[0];
    for (int i = 0; i < first.NeuronCount; ++i) {
        KAVO_NEURON& neuron = first.Neurons[i];
        neuron.Net = neuron.Output = input.Get(i);
    }
    for (int L = 1; L < LayerCount; ++L) {
        const KAVO_LAYER& previous = Layers[L - 1];
        KAVO_LAYER& layer = Layers[L];
        for (int n = 0; n < layer.NeuronCount; ++n) {
            KAVO_NEURON& neuron = layer.Neurons[n];
            // Inputs past the previous layer's end would read 0 and add nothing.
            const int count = std::min(neuron.InputCount, previous.NeuronCount);
            double sum = 0.0;
            for (int k = 0; k < count; ++k)
                sum = neuron.Weights[k] * previous.Neurons[k].Output + sum;
            sum = neuron.Bias * BiasInput + sum;
            neuron.Net = sum;
            neuron.Output = Sigmoid(sum);
        }
    }
}

void KAVO_NETWORK::BackwardByNeuron(const KAVO_DATA& target)
{
    for (int L = LayerCount - 1; L >= 1; --L) {
        const KAVO_LAYER& previous = Layers[L - 1];
        KAVO_LAYER& layer = Layers[L];
        const KAVO_LAYER* next = L == LayerCount - 1 ? nullptr : &Layers[L + 1];
        for (int n = 0; n < layer.NeuronCount; ++n) {
            KAVO_NEURON& neuron = layer.Neurons[n];
            const double o = neuron.Output;
            double e = 0.0;
            if (next == nullptr) {
                e = target.Get(n) - o;
            } else {
                // The sum over j of (Delta_j x Weights_j[n] + Delta_j x Bias_j), each term
                // formed first and then added, in the order of j.
                for (int j = 0; j < next->NeuronCount; ++j) {
                    const KAVO_NEURON& upper = next->Neurons[j];
                    const double weight = n < upper.InputCount ? upper.Weights[n] : 0.0;
                    e = e + (upper.Delta * weight + upper.Delta * upper.Bias);
                }
            }
            const double delta = o * (1.0 - o) * e;
            neuron.Delta = delta;
            const double rate = LearningRate * delta;
            for (int k = 0; k < neuron.InputCount; ++k) {
                const double input = k < previous.NeuronCount ? previous.Neurons[k].Output : 0.0;
                neuron.DeltaWeights[k] = rate * input + Momentum * neuron.DeltaWeights[k];
            }
            neuron.DeltaBias = rate * BiasInput + Momentum * neuron.DeltaBias;
        }
    }
    for (int L = 1; L < LayerCount; ++L) {
        KAVO_LAYER& layer = Layers[L];
        for (int n = 0; n < layer.NeuronCount; ++n) {
            KAVO_NEURON& neuron = layer.Neurons[n];
            for (int k = 0; k < neuron.InputCount; ++k)
                neuron.Weights[k] = neuron.Weights[k] + neuron.DeltaWeights[k];
            neuron.Bias = neuron.Bias + neuron.DeltaBias;
        }
    }
}

void KAVO_NETWORK::Compute(const KAVO_DATA& input, KAVO_DATA& output)
{
    BusyGuard guard(Busy);
    if (LayerCount <= 0)
        return;
    if (GatherLanes(false)) {
        LoadInputs(input);
        Kernels().Forward(Views.data(), LayerCount);
        ScatterLanes(false);
    } else {
        ForwardByNeuron(input);
    }
    const KAVO_LAYER& last = Layers[LayerCount - 1];
    output.Resize(last.NeuronCount);
    for (int i = 0; i < last.NeuronCount; ++i)
        output.Set(i, last.Neurons[i].Output);
}

void KAVO_NETWORK::Learn(const KAVO_DATA& input, const KAVO_DATA& target, int keepWeights)
{
    if (keepWeights == 0) {
        RandomizeWeights();
        PatternCount = 0;
    }
    if (LayerCount <= 1)
        return;
    if (!GatherLanes(true)) {
        {
            BusyGuard guard(Busy);
            ForwardByNeuron(input);
        }
        BackwardByNeuron(target);
        PatternCount = PatternCount + 1;
        return;
    }
    ForwardInLanes(input);
    BackwardInLanes(target);
    ScatterLanes(true);
}

void KAVO_NETWORK::ForwardInLanes(const KAVO_DATA& input)
{
    // The forward computation of Compute, without an output vector nobody reads.
    BusyGuard guard(Busy);
    LoadInputs(input);
    Kernels().Forward(Views.data(), LayerCount);
}

void KAVO_NETWORK::BackwardInLanes(const KAVO_DATA& target)
{
    const KAVO_LANES& top = Views.back();
    Target.resize(static_cast<std::size_t>(top.Stride));
    for (int n = 0; n < top.Stride; ++n)
        Target[static_cast<std::size_t>(n)] = target.Get(n < top.Count ? n : -1);
    // Every Delta and every change from the weights that produced the outputs above; the
    // weights of a layer change only once nothing reads them any more.
    Kernels().Backward(Views.data(), LayerCount, Target.data());
    PatternCount = PatternCount + 1;
}

// ---- KAVO_LEARNER ----

KAVO_LEARNER::KAVO_LEARNER(KAVO_NETWORK& network) : Network(network)
{
    InLanes = Network.LayerCount > 1 && Network.GatherLanes(true);
}

KAVO_LEARNER::~KAVO_LEARNER()
{
    Finish();
}

void KAVO_LEARNER::Learn(const KAVO_DATA& input, const KAVO_DATA& target, int keepWeights)
{
    Forward(input, keepWeights);
    Backward(target);
}

void KAVO_LEARNER::Forward(const KAVO_DATA& input, int keepWeights)
{
    if (keepWeights == 0) {
        // New weights and biases go through the neurons; the lanes take the biases again.
        Network.RandomizeWeights();
        Network.PatternCount = 0;
        if (InLanes)
            Network.GatherLanes(true);
    }
    if (Network.LayerCount <= 1)
        return;
    if (InLanes) {
        Network.ForwardInLanes(input);
        Pending = true;
    } else {
        BusyGuard guard(Network.Busy);
        Network.ForwardByNeuron(input);
    }
}

void KAVO_LEARNER::Backward(const KAVO_DATA& target)
{
    if (Network.LayerCount <= 1)
        return;
    if (InLanes)
        Network.BackwardInLanes(target);
    else {
        Network.BackwardByNeuron(target);
        Network.PatternCount = Network.PatternCount + 1;
    }
}

double KAVO_LEARNER::Output(int layer, int neuron) const
{
    if (InLanes)
        return Network.Views[static_cast<std::size_t>(layer)].Output[neuron];
    return Network.Layers[layer].Neurons[neuron].Output;
}

void KAVO_LEARNER::Finish()
{
    if (Pending)
        Network.ScatterLanes(true);
    Pending = false;
}

void KAVO_NETWORK::Swap(KAVO_NETWORK& other) noexcept
{
    std::swap(LayerCount, other.LayerCount);
    std::swap(Layers, other.Layers);
    std::swap(SynapseCount, other.SynapseCount);
    std::swap(PatternCount, other.PatternCount);
    ShapeText.swap(other.ShapeText);
    const bool busy = Busy.load();
    Busy.store(other.Busy.load());
    other.Busy.store(busy);
    Views.swap(other.Views);
    Target.swap(other.Target);
}

// ---- KAVO_FORWARD ----

KAVO_FORWARD::KAVO_FORWARD(const KAVO_NETWORK& network) : Network(network)
{
    const int count = network.LayerCount;
    std::int64_t doubles = 0;
    for (int L = 0; L < count; ++L) {
        const KAVO_LAYER& layer = network.Layers[L];
        Counts.push_back(layer.NeuronCount);
        doubles += LaneCount * std::int64_t{layer.Stride};
        ByNeuron = ByNeuron || !layer.Intact() || (L > 0 && layer.Inputs != network.Layers[L - 1].NeuronCount);
    }
    if (ByNeuron) {
        // Outputs of every neuron, one after the other.
        doubles = 0;
        for (int c : Counts)
            doubles += c;
    }
    Storage = NewBlock(doubles);
    if (ByNeuron)
        return;
    // Own lanes for bias, net input and output; the weights are the network's.
    double* lanes = Storage;
    for (int L = 0; L < count; ++L) {
        const KAVO_LAYER& layer = network.Layers[L];
        Views.push_back(LanesOf(layer.NeuronCount, layer.Stride, layer.Inputs, layer.Weights, nullptr, lanes));
        for (int n = 0; n < layer.NeuronCount; ++n)
            lanes[n] = layer.Neurons[n].Bias;
        lanes += LaneCount * static_cast<std::ptrdiff_t>(layer.Stride);
    }
}

KAVO_FORWARD::~KAVO_FORWARD()
{
    DeleteBlock(Storage);
}

void KAVO_FORWARD::Run(const KAVO_DATA& input)
{
    if (Counts.empty())
        return;
    if (!ByNeuron) {
        const KAVO_LANES& first = Views.front();
        for (int i = 0; i < first.Count; ++i)
            first.Net[i] = first.Output[i] = input.Get(i);
        Kernels().Forward(Views.data(), static_cast<int>(Views.size()));
        return;
    }
    // A network whose layers were rearranged from outside: neuron by neuron, as Compute.
    double* outputs = Storage;
    for (int i = 0; i < Counts.front(); ++i)
        outputs[i] = input.Get(i);
    for (std::size_t L = 1; L < Counts.size(); ++L) {
        const double* previous = outputs;
        outputs += Counts[L - 1];
        const KAVO_LAYER& layer = Network.Layers[L];
        for (int n = 0; n < layer.NeuronCount; ++n) {
            const KAVO_NEURON& neuron = layer.Neurons[n];
            const int count = std::min(neuron.InputCount, Counts[L - 1]);
            double sum = 0.0;
            for (int k = 0; k < count; ++k)
                sum = neuron.Weights[k] * previous[k] + sum;
            sum = neuron.Bias * BiasInput + sum;
            outputs[n] = Sigmoid(sum);
        }
    }
}

const double* KAVO_FORWARD::Outputs(int layer) const
{
    if (layer < 0 || layer >= LayerCount() || Counts[static_cast<std::size_t>(layer)] == 0)
        return nullptr;
    if (!ByNeuron)
        return Views[static_cast<std::size_t>(layer)].Output;
    const double* outputs = Storage;
    for (int L = 0; L < layer; ++L)
        outputs += Counts[static_cast<std::size_t>(L)];
    return outputs;
}

int KAVO_FORWARD::Count(int layer) const
{
    return layer < 0 || layer >= LayerCount() ? 0 : Counts[static_cast<std::size_t>(layer)];
}
