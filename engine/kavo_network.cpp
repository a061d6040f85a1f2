#include "engine/kavo_network.h"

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

// Bytes that a layer of `count` neurons with `inputs` inputs each takes.
std::int64_t LayerBytes(std::int64_t count, std::int64_t inputs)
{
    const std::int64_t weights = AddProduct(0, std::max<std::int64_t>(count, 0), std::max<std::int64_t>(inputs, 0));
    std::int64_t bytes = AddProduct(0, weights, 2 * sizeof(double));
    return AddProduct(bytes, std::max<std::int64_t>(count, 0), sizeof(KAVO_NEURON));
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

// Outputs of a layer, copied to one contiguous array for the inner loops.
void GatherOutputs(const KAVO_LAYER& layer, std::vector<double>& outputs)
{
    outputs.resize(static_cast<std::size_t>(layer.NeuronCount));
    for (int i = 0; i < layer.NeuronCount; ++i)
        outputs[static_cast<std::size_t>(i)] = layer.Neurons[i].Output;
}

} // namespace

// ---- free functions ----

double Sigmoid(double x)
{
    if (std::isnan(x))
        return 0.0;
    if (x < -709.78) // exp(-x) would overflow
        return 0.0;
    if (x > 746.0) // exp(-x) is 0 here, so the formula gives exactly 1
        return 1.0;
    return 1.0 / (std::exp(-x) + 1.0);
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
        delete[] Weights;
        delete[] DeltaWeights;
    }
}

void KAVO_NEURON::Setup(int inputs)
{
    Clear();
    if (inputs <= 0)
        return;
    RefuseBeyond(LayerBytes(1, inputs), MaxNetworkBytes);
    std::unique_ptr<double[]> weights(new double[static_cast<std::size_t>(inputs)]);
    std::unique_ptr<double[]> deltaWeights(new double[static_cast<std::size_t>(inputs)]);
    OwnsArrays = true;
    SetupIn(inputs, weights.release(), deltaWeights.release());
}

void KAVO_NEURON::SetupIn(int inputs, double* weights, double* deltaWeights)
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
        delete[] Weights;
        delete[] DeltaWeights;
    }
    Weights = nullptr;
    DeltaWeights = nullptr;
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
    const std::size_t perNeuron = inputs > 0 ? static_cast<std::size_t>(inputs) : 0;
    const std::size_t weights = static_cast<std::size_t>(count) * perNeuron;
    std::unique_ptr<KAVO_NEURON[]> neurons(new KAVO_NEURON[static_cast<std::size_t>(count)]);
    std::unique_ptr<double[]> block(weights > 0 ? new double[2 * weights] : nullptr);
    // Each neuron is set up in turn as if on its own: Clear (a fresh Bias), then its weights.
    for (int n = 0; n < count; ++n) {
        KAVO_NEURON& neuron = neurons[static_cast<std::size_t>(n)];
        neuron.Clear();
        const std::size_t offset = static_cast<std::size_t>(n) * perNeuron;
        neuron.SetupIn(inputs, block.get() + offset, block.get() + weights + offset);
    }
    Neurons = neurons.release();
    WeightBlock = block.release();
    NeuronCount = count;
}

void KAVO_LAYER::Clear()
{
    NeuronCount = 0;
    delete[] Neurons;
    Neurons = nullptr;
    delete[] WeightBlock;
    WeightBlock = nullptr;
}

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
        bytes = AddProduct(bytes, 1, sizeof(KAVO_LAYER));
        widest = std::max(widest, size);
        RefuseBeyond(synapses, std::numeric_limits<int>::max());
        RefuseBeyond(AddProduct(bytes, widest, 2 * sizeof(double)), MaxNetworkBytes);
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
        Scratch.reserve(static_cast<std::size_t>(widest));
        ScratchBias.reserve(2 * static_cast<std::size_t>(widest));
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
    std::vector<double>().swap(Scratch);
    std::vector<double>().swap(ScratchBias);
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

void KAVO_NETWORK::Forward(const KAVO_DATA& input)
{
    KAVO_LAYER& first = Layers[0];
    for (int i = 0; i < first.NeuronCount; ++i) {
        KAVO_NEURON& neuron = first.Neurons[i];
        neuron.Net = neuron.Output = input.Get(i);
    }
    for (int L = 1; L < LayerCount; ++L) {
        GatherOutputs(Layers[L - 1], Scratch);
        const double* inputs = Scratch.data();
        const int available = Layers[L - 1].NeuronCount;
        KAVO_LAYER& layer = Layers[L];
        int n = 0;
        // Two neurons at a time, each summed in its own order: the two chains of additions
        // overlap in the processor, and every sum is still formed input by input.
        for (; n + 1 < layer.NeuronCount; n += 2) {
            KAVO_NEURON& a = layer.Neurons[n];
            KAVO_NEURON& b = layer.Neurons[n + 1];
            if (a.InputCount != available || b.InputCount != available)
                break;
            const double* wa = a.Weights;
            const double* wb = b.Weights;
            double sa = 0.0;
            double sb = 0.0;
            for (int k = 0; k < available; ++k) {
                sa = wa[k] * inputs[k] + sa;
                sb = wb[k] * inputs[k] + sb;
            }
            sa = a.Bias * BiasInput + sa;
            sb = b.Bias * BiasInput + sb;
            a.Net = sa;
            b.Net = sb;
            a.Output = Sigmoid(sa);
            b.Output = Sigmoid(sb);
        }
        for (; n < layer.NeuronCount; ++n) {
            KAVO_NEURON& neuron = layer.Neurons[n];
            // Inputs past the previous layer's end would read 0 and add nothing.
            const int count = std::min(neuron.InputCount, available);
            const double* weights = neuron.Weights;
            double sum = 0.0;
            for (int k = 0; k < count; ++k)
                sum = weights[k] * inputs[k] + sum;
            sum = neuron.Bias * BiasInput + sum;
            neuron.Net = sum;
            neuron.Output = Sigmoid(sum);
        }
    }
}

void KAVO_NETWORK::Compute(const KAVO_DATA& input, KAVO_DATA& output)
{
    BusyGuard guard(Busy);
    if (LayerCount <= 0)
        return;
    Forward(input);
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
    {
        // The forward computation of Compute, without an output vector nobody reads.
        BusyGuard guard(Busy);
        Forward(input);
    }

    // Backward sweep: every Delta and every change from the weights that produced the
    // outputs above; nothing is updated before the whole sweep is done.
    for (int L = LayerCount - 1; L >= 1; --L) {
        KAVO_LAYER& layer = Layers[L];
        GatherOutputs(Layers[L - 1], Scratch);
        const double* inputs = Scratch.data();
        const int available = Layers[L - 1].NeuronCount;
        const bool outputLayer = L == LayerCount - 1;
        // Next layer's Delta and Delta x Bias, the same for every neuron of this layer.
        const KAVO_LAYER* next = outputLayer ? nullptr : &Layers[L + 1];
        if (next != nullptr) {
            ScratchBias.resize(2 * static_cast<std::size_t>(next->NeuronCount));
            for (int j = 0; j < next->NeuronCount; ++j) {
                const KAVO_NEURON& upper = next->Neurons[j];
                ScratchBias[2 * static_cast<std::size_t>(j)] = upper.Delta;
                ScratchBias[2 * static_cast<std::size_t>(j) + 1] = upper.Delta * upper.Bias;
            }
        }
        for (int n = 0; n < layer.NeuronCount; ++n) {
            KAVO_NEURON& neuron = layer.Neurons[n];
            const double o = neuron.Output;
            double e;
            if (next == nullptr) {
                e = target.Get(n) - o;
            } else {
                // e: the sum over j of (Delta_j x Weights_j[n] + Delta_j x Bias_j), each term
                // formed first and then added, in the order of j.
                e = 0.0;
                for (int j = 0; j < next->NeuronCount; ++j) {
                    const KAVO_NEURON& upper = next->Neurons[j];
                    const double weight = n < upper.InputCount ? upper.Weights[n] : 0.0;
                    const double delta = ScratchBias[2 * static_cast<std::size_t>(j)];
                    e = e + (delta * weight + ScratchBias[2 * static_cast<std::size_t>(j) + 1]);
                }
            }
            const double delta = o * (1.0 - o) * e;
            neuron.Delta = delta;
            const double rate = LearningRate * delta;
            const int count = std::min(neuron.InputCount, available);
            double* deltaWeights = neuron.DeltaWeights;
            for (int k = 0; k < count; ++k)
                deltaWeights[k] = rate * inputs[k] + Momentum * deltaWeights[k];
            for (int k = count; k < neuron.InputCount; ++k)
                deltaWeights[k] = rate * 0.0 + Momentum * deltaWeights[k];
            neuron.DeltaBias = rate * BiasInput + Momentum * neuron.DeltaBias;
        }
    }

    // Update sweep.
    for (int L = 1; L < LayerCount; ++L) {
        KAVO_LAYER& layer = Layers[L];
        for (int n = 0; n < layer.NeuronCount; ++n) {
            KAVO_NEURON& neuron = layer.Neurons[n];
            double* weights = neuron.Weights;
            const double* deltaWeights = neuron.DeltaWeights;
            for (int k = 0; k < neuron.InputCount; ++k)
                weights[k] = weights[k] + deltaWeights[k];
            neuron.Bias = neuron.Bias + neuron.DeltaBias;
        }
    }
    PatternCount = PatternCount + 1;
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
    Scratch.swap(other.Scratch);
    ScratchBias.swap(other.ScratchBias);
}
