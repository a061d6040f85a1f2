// The network engine: layered feed-forward networks of logistic neurons.
// Plain classes without virtual operations; each owns its arrays and is never copied.
//
// Code outside the engine reaches weights only through subscripts
// (neuron.Weights[k], neuron.DeltaWeights[k]). A layer keeps the weights of all its
// neurons in one block of its own, input by input (the weights from input 0 of every
// neuron, then those from input 1, ...), so that the forward computation and the learning
// step can work on several neurons at once. Every neuron's sums are still formed input by
// input in their own order, so the results are those of a neuron-by-neuron computation to
// the last bit.
#pragma once

#include <atomic>
#include <cstddef>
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

// 1 / (KavoExp(-x) + 1); 0 where exp(-x) would overflow (x below -709.78) and for NaN,
// 1 for large x, 0.5 at 0. Never traps and never reports an error.
double Sigmoid(double x);

// e^x within 1 ulp, computed by the program itself in plain double arithmetic (no fused
// multiply-add, no table), so that a network learns to the same bits on every machine and
// the engine's vector form of it agrees bit for bit. +inf above 709.78, 0 below -746,
// NaN for NaN.
double KavoExp(double x);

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

// The weights (or the last changes of the weights) of one neuron: element k belongs to
// input k. The elements of one neuron lie `stride` doubles apart in its layer's block;
// a neuron set up on its own has them side by side. Compares equal to nullptr when the
// neuron has no inputs.
class KAVO_WEIGHTS {
public:
    KAVO_WEIGHTS() = default;
    KAVO_WEIGHTS(double* first, std::ptrdiff_t stride) : First(first), Stride(stride) {}

    double& operator[](std::ptrdiff_t k) const { return First[k * Stride]; }
    bool operator==(std::nullptr_t) const { return First == nullptr; }
    explicit operator bool() const { return First != nullptr; }

private:
    friend class KAVO_NEURON;
    friend class KAVO_LAYER;
    friend class KAVO_NETWORK;
    double* First = nullptr;
    std::ptrdiff_t Stride = 1;
};

class KAVO_NEURON {
public:
    int InputCount = 0;
    KAVO_WEIGHTS Weights;
    double Delta = 0;
    KAVO_WEIGHTS DeltaWeights;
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
    friend class KAVO_NETWORK;
    // Weights and DeltaWeights point into storage of the layer instead of own arrays.
    void SetupIn(int inputs, KAVO_WEIGHTS weights, KAVO_WEIGHTS deltaWeights);
    bool OwnsArrays = false;
};

// The arrays of one layer as the engine's inner loops see them: `Count` neurons laid out
// in `Stride` lanes (Count rounded up to a multiple of 4; the lanes past Count hold 0 in
// Weights, DeltaWeights, Bias, DeltaBias and Delta), weights input by input: the weight of
// neuron n from input k at Weights[k * Stride + n], for Inputs rows rounded up to 4.
// Spare is room for the inner loops' own use, 2 x Stride values.
struct KAVO_LANES {
    int Count = 0;
    int Stride = 0;
    int Inputs = 0;
    double* Weights = nullptr;
    double* DeltaWeights = nullptr;
    double* Bias = nullptr;
    double* DeltaBias = nullptr;
    double* Net = nullptr;
    double* Output = nullptr;
    double* Delta = nullptr;
    double* Spare = nullptr;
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
    // stored in one block of the layer, input by input.
    void Setup(int count, int inputs);
    void Clear();

private:
    friend class KAVO_NETWORK;
    friend class KAVO_FORWARD;
    // True while every neuron still uses the layer's block with the layer's input count
    // (a neuron set up again on its own takes it out of the block).
    bool Intact() const;
    // Neurons rounded up to whole groups of 4, and the inputs the block holds.
    int Stride = 0;
    int Inputs = 0;
    // Aligned block: weights and changes (Inputs rounded up to 4 rows of Stride values
    // each), then Stride values each of bias, bias change, net input, output and delta,
    // copies of the neurons' fields for the inner loops, and two spare lanes.
    double* Block = nullptr;
    double* Weights = nullptr;
    double* DeltaWeights = nullptr;
    double* Lanes = nullptr;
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
    friend class KAVO_LEARNER;
    // Copies the neurons' Bias (and DeltaBias) into the layers' lanes; false when a layer
    // is no longer intact, and the neuron-by-neuron code must be used.
    bool GatherLanes(bool deltaBias);
    // One learning step in the lanes (after GatherLanes(true)), neurons untouched: the
    // forward computation, then the changes and PatternCount.
    void ForwardInLanes(const KAVO_DATA& input);
    void BackwardInLanes(const KAVO_DATA& target);
    // Writes the lanes back into the neurons: Net and Output, and with `learnt` also
    // Delta, Bias and DeltaBias.
    void ScatterLanes(bool learnt);
    void LoadInputs(const KAVO_DATA& input);
    // Neuron-by-neuron forward computation and learning step, for networks whose layers
    // are not intact.
    void ForwardByNeuron(const KAVO_DATA& input);
    void BackwardByNeuron(const KAVO_DATA& target);
    std::vector<KAVO_LANES> Views;
    std::vector<double> Target;
};

// A run of learning steps on one network that nothing else reads or changes meanwhile:
// the same steps as Learn, with the same results, but the neurons' Net, Output, Delta, Bias
// and DeltaBias are written only when the run finishes (Finish, or the destructor), which
// spares the copying in and out of every step. The weights change in place as with Learn,
// and PatternCount counts every step.
class KAVO_LEARNER {
public:
    explicit KAVO_LEARNER(KAVO_NETWORK& network);
    ~KAVO_LEARNER();
    KAVO_LEARNER(const KAVO_LEARNER&) = delete;
    KAVO_LEARNER& operator=(const KAVO_LEARNER&) = delete;

    // Learn(input, target, keepWeights) of the network.
    void Learn(const KAVO_DATA& input, const KAVO_DATA& target, int keepWeights);
    // The same step in two halves, so that a caller can do other work in between (such as
    // another network's step, which the processor then overlaps with this one): Forward is
    // the restart (keepWeights 0) and the forward computation, Backward the changes, the
    // update and PatternCount. Every Forward must be followed by its Backward.
    void Forward(const KAVO_DATA& input, int keepWeights);
    void Backward(const KAVO_DATA& target);
    // The Output that neuron `neuron` of layer `layer` (both in range) has after the last
    // step (or the last Forward).
    double Output(int layer, int neuron) const;
    // Writes the state of the last step into the neurons; the run may go on afterwards.
    void Finish();

private:
    KAVO_NETWORK& Network;
    bool InLanes = false;
    bool Pending = false;
};

// A forward computation that leaves the network as it is and writes into storage of its
// own, so that several threads can code blocks with one network at the same time, each
// with its own KAVO_FORWARD. It takes the biases when it is made: the network must not
// change (nor be cleared or rebuilt) while a KAVO_FORWARD of it is used. It gives the same
// bits as Compute.
class KAVO_FORWARD {
public:
    explicit KAVO_FORWARD(const KAVO_NETWORK& network);
    ~KAVO_FORWARD();
    KAVO_FORWARD(const KAVO_FORWARD&) = delete;
    KAVO_FORWARD& operator=(const KAVO_FORWARD&) = delete;

    // Computes the network for `input` (read as Compute reads it). Nothing happens for a
    // network without layers.
    void Run(const KAVO_DATA& input);
    // The outputs of layer `layer` of the last Run (nullptr for an empty layer), and the
    // neuron count of that layer (0 outside the network).
    const double* Outputs(int layer) const;
    int Count(int layer) const;
    int LayerCount() const { return static_cast<int>(Counts.size()); }

private:
    const KAVO_NETWORK& Network;
    bool ByNeuron = false;
    std::vector<int> Counts;
    std::vector<KAVO_LANES> Views;
    double* Storage = nullptr;
};
