// The network engine: layered feed-forward networks of logistic neurons.
// Plain classes without virtual operations; each owns its arrays and is never copied.
//
// Code outside the engine reaches weights only through subscripts
// (neuron.Weights[k], neuron.DeltaWeights[k]) and never does pointer arithmetic on
// them, so the engine is free to store a layer's weights in one block of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

constexpr double LearningRate = 0.1;
constexpr double Momentum = 0.5;
constexpr double BiasInput = -1.0;

// The most memory one network (or one vector) may take. A shape asking for more, or for
// more weights than SynapseCount can count, is refused with std::bad_alloc before
// anything is allocated.
constexpr std::int64_t MaxNetworkBytes = std::int64_t{1} << 31;

// 1 / (exp(-x) + 1); 0 where exp(-x) would overflow (x below -709.78) and for NaN,
// 1 for large x, 0.5 at 0. Never traps and never reports an error.
double Sigmoid(double x);

// +-0.001 .. +-0.999 in steps of 0.001: never 0, never +-1.
double RandomWeight();

// The program's random source (a 64-bit Mersenne twister with its own unbiased mapping to
// ranges, so draws do not depend on the standard library's distributions).
// SeedRandomFromClock mixes the clock's nanoseconds with a count of reseeds, so that two
// networks built within one clock tick still get different weights.
void SeedRandom(std::uint64_t seed);
void SeedRandomFromClock();

// A sized vector of doubles: Set ignores and Get reads 0 outside its bounds.
class KAVO_DATA {
public:
    int Count = 0;
    double* Values = nullptr;

    explicit KAVO_DATA(int count = 0);
    ~KAVO_DATA();
    KAVO_DATA(const KAVO_DATA&) = delete;
    KAVO_DATA& operator=(const KAVO_DATA&) = delete;

    // Values are 0 after a resize; a count beyond MaxNetworkBytes throws std::bad_alloc.
    void Resize(int count);
    void Set(int index, double value);
    double Get(int index) const;
    void Clear();
};

class KAVO_NEURON {
public:
    int InputCount = 0;
    double* Weights = nullptr;
    double Delta = 0;
    double* DeltaWeights = nullptr;
    double Bias = 0;
    double DeltaBias = 0;
    double Net = 0;
    double Output = 0;

    KAVO_NEURON();
    ~KAVO_NEURON();
    KAVO_NEURON(const KAVO_NEURON&) = delete;
    KAVO_NEURON& operator=(const KAVO_NEURON&) = delete;

    // Own arrays of `inputs` weights (random) and changes (0); inputs <= 0 leaves none.
    void Setup(int inputs);
    // No inputs, no arrays, zero state and a fresh random Bias.
    void Clear();

private:
    friend class KAVO_LAYER;
    // Weights and DeltaWeights point into storage of the layer instead of own arrays.
    void SetupIn(int inputs, double* weights, double* deltaWeights);
    bool OwnsArrays = false;
};

class KAVO_LAYER {
public:
    int NeuronCount = 0;
    KAVO_NEURON* Neurons = nullptr;

    KAVO_LAYER();
    ~KAVO_LAYER();
    KAVO_LAYER(const KAVO_LAYER&) = delete;
    KAVO_LAYER& operator=(const KAVO_LAYER&) = delete;

    // `count` neurons of `inputs` inputs each; the weights and changes of all of them are
    // stored in one block of the layer, neuron after neuron.
    void Setup(int count, int inputs);
    void Clear();

private:
    double* WeightBlock = nullptr;
};

class KAVO_NETWORK {
public:
    int LayerCount = 0;
    KAVO_LAYER* Layers = nullptr;
    int SynapseCount = 0;
    double PatternCount = 0;
    std::string ShapeText;
    std::atomic<bool> Busy{false};

    KAVO_NETWORK();
    ~KAVO_NETWORK();
    KAVO_NETWORK(const KAVO_NETWORK&) = delete;
    KAVO_NETWORK& operator=(const KAVO_NETWORK&) = delete;

    // Replaces the network by one built from a shape text such as "12-15-8": reseeds the
    // random source from the clock, clears, and makes one layer per field up to the first
    // blank one, each of the field's leading integer neurons (none for 0 or less).
    // SynapseCount counts the weights actually made (layers of size 0 or less count 0).
    // A shape with more weights than an int counts, or needing more than MaxNetworkBytes,
    // throws std::bad_alloc before allocating; any allocation failure leaves it empty.
    void Build(const std::string& shape);
    void Clear();
    void RandomizeWeights();
    void Compute(const KAVO_DATA& input, KAVO_DATA& output);
    void Learn(const KAVO_DATA& input, const KAVO_DATA& target, int keepWeights);

    // Exchanges the whole content of two networks, so that a network can be built and
    // filled aside and taken over only once it is complete.
    void Swap(KAVO_NETWORK& other) noexcept;

private:
    // Forward pass into the neurons' Net and Output, under Busy.
    void Forward(const KAVO_DATA& input);
    // Contiguous copy of one layer's outputs (or deltas) for the inner loops.
    std::vector<double> Scratch;
    std::vector<double> ScratchBias;
};
