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

constexpr double LearningRate = 0.1;
constexpr double Momentum = 0.5;
constexpr double BiasInput = -1.0;

// 1 / (exp(-x) + 1); 0 where exp(-x) overflows, never traps.
double Sigmoid(double x);

// +-0.001 .. +-0.999 in steps of 0.001: never 0, never +-1.
double RandomWeight();

// The program's random source.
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

    void Setup(int inputs);
    void Clear();
};

class KAVO_LAYER {
public:
    int NeuronCount = 0;
    KAVO_NEURON* Neurons = nullptr;

    KAVO_LAYER();
    ~KAVO_LAYER();
    KAVO_LAYER(const KAVO_LAYER&) = delete;
    KAVO_LAYER& operator=(const KAVO_LAYER&) = delete;

    void Setup(int count, int inputs);
    void Clear();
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

    // Replaces the network by one built from a shape text such as "12-15-8".
    // A shape too large to allocate throws std::bad_alloc and leaves the network empty.
    void Build(const std::string& shape);
    void Clear();
    void RandomizeWeights();
    void Compute(const KAVO_DATA& input, KAVO_DATA& output);
    void Learn(const KAVO_DATA& input, const KAVO_DATA& target, int keepWeights);

    // Exchanges the whole content of two networks, so that a network can be built and
    // filled aside and taken over only once it is complete.
    void Swap(KAVO_NETWORK& other) noexcept;
};
