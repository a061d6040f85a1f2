// The network engine: layered feed-forward networks of logistic neurons (and, as a learning
// choice, layers of linear neurons clamped to 0..1).
// Plain classes without virtual operations; each owns its arrays and is never copied.
//
// A layer keeps every value of its neurons in one block of its own: the weights input by
// input (the weights from input 0 of every neuron, then those from input 1, ...), their
// changes likewise, then one lane each of Bias, DeltaBias, Net, Output and Delta. A neuron's
// fields are views onto its places in that block (neuron.Weights[k], neuron.Bias, ...), so
// the values are stored once, and the forward computation and the learning step work on
// several neurons at once. Every neuron's sums are still formed input by input in their
// own order, so the results are those of a neuron-by-neuron computation to the last bit.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/random.h"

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

// What a layer's neurons output for their net input: the logistic function (the designed
// neurons), or the net input itself clamped to 0..1 (linear neurons whose outputs stay in
// the range of the code and of the picture's unit values).
enum class KAVO_ACTIVATION : unsigned char { Logistic, Clamped };

// x within 0..1: 0 below 0 and for NaN, 1 above 1.
inline double ClampedUnit(double x) { return x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0; }

// The error term of a clamped neuron of output `o` for the error `e` it is given: the error
// itself (the clamp's slope inside the range, 1), except where it would push a neuron that
// is already at 0 or 1 further out, which gives 0.
inline double ClampedDelta(double o, double e) { return (o > 0.0 || e > 0.0) && (o < 1.0 || e < 0.0) ? e : 0.0; }

// e^x within 1 ulp, computed by the program itself in plain double arithmetic (no fused
// multiply-add, no table), so that a network learns to the same bits on every machine and
// the engine's vector form of it agrees bit for bit. +inf above 709.78, 0 below -746,
// NaN for NaN.
double KavoExp(double x);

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
// input k. The elements of one neuron lie `stride` doubles apart in its layer's block.
// Compares equal to nullptr when the neuron has no inputs.
class KAVO_WEIGHTS {
public:
    KAVO_WEIGHTS() = default;
    KAVO_WEIGHTS(double* first, std::ptrdiff_t stride) : First(first), Stride(stride) {}

    double& operator[](std::ptrdiff_t k) const { return First[k * Stride]; }
    bool operator==(std::nullptr_t) const { return First == nullptr; }
    explicit operator bool() const { return First != nullptr; }

private:
    double* First = nullptr;
    std::ptrdiff_t Stride = 1;
};

// One neuron: views onto its places in its layer's block. Neurons are made only by their
// layer and live as long as it keeps its block.
class KAVO_NEURON {
public:
    const int InputCount;
    const KAVO_WEIGHTS Weights;
    double& Delta;
    const KAVO_WEIGHTS DeltaWeights;
    double& Bias;
    double& DeltaBias;
    double& Net;
    double& Output;

    KAVO_NEURON(const KAVO_NEURON&) = delete;
    KAVO_NEURON& operator=(const KAVO_NEURON&) = delete;

private:
    friend class KAVO_LAYER;
    // Neuron `n` of a layer of `inputs` inputs whose block holds the weights, the changes
    // and the lanes at the given places, `stride` lanes to a row.
    KAVO_NEURON(int n, int inputs, double* weights, double* deltaWeights, double* lanes, std::ptrdiff_t stride);
};

// The block of one layer as the engine's inner loops see it: `Count` neurons laid out in
// `Stride` lanes (Count rounded up to a multiple of 4; the lanes past Count hold 0 in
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
    KAVO_ACTIVATION Activation = KAVO_ACTIVATION::Logistic;
};

class KAVO_LAYER {
public:
    int NeuronCount = 0;
    KAVO_NEURON* Neurons = nullptr;

    KAVO_LAYER();
    ~KAVO_LAYER();
    KAVO_LAYER(const KAVO_LAYER&) = delete;
    KAVO_LAYER& operator=(const KAVO_LAYER&) = delete;

    // `count` neurons of `inputs` inputs each (none for 0 or less), in a new block: each
    // neuron in turn draws a random Bias, then random weights; every other value is 0.
    void Setup(int count, int inputs);
    void Clear();

    // The layer's block (all zero counts and null places for a layer without neurons).
    const KAVO_LANES& Lanes() const { return View; }

private:
    friend class KAVO_NETWORK;
    KAVO_LANES View;
    double* Block = nullptr;
};

// A network starts a cache line of its own, so that two networks learning on two threads
// (the training pass's coding and decoding networks, side by side in their owner) do not
// share one.
class alignas(64) KAVO_NETWORK {
public:
    int LayerCount = 0;
    KAVO_LAYER* Layers = nullptr;
    int SynapseCount = 0;
    double PatternCount = 0;
    std::string ShapeText;
    // Set while a forward computation runs on this network (Compute, and the forward half
    // of a learning step): a second forward computation on another thread waits until it is
    // clear, so that the two never mix their values in the neurons' Net and Output. Clear
    // and Swap wait for it too, so that no computation sees the layers go. Nothing else
    // takes it: the learning step's backward half is not guarded.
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
    // The layers are the network's own: setting one up again from outside is not meant.
    void Build(const std::string& shape);
    void Clear();
    void RandomizeWeights();
    void Compute(const KAVO_DATA& input, KAVO_DATA& output);
    void Learn(const KAVO_DATA& input, const KAVO_DATA& target, int keepWeights);

    // The activation of layer `layer`'s neurons (Logistic after Build; the input layer has
    // none, and a layer outside the network is taken as Logistic and not changed). Forward
    // computations made of the network (KAVO_FORWARD, KAVO_BATCH) take the activations it
    // has when they are made.
    KAVO_ACTIVATION Activation(int layer) const;
    void SetActivation(int layer, KAVO_ACTIVATION activation);
    // Whether any layer's neurons are not logistic.
    bool HasClampedLayers() const;

    // Exchanges the whole content of two networks, so that a network can be built and
    // filled aside and taken over only once it is complete. Each keeps its own Busy flag.
    void Swap(KAVO_NETWORK& other) noexcept;

private:
    friend class KAVO_LEARNER;
    friend class KAVO_FORWARD;
    friend class KAVO_BATCH;
    friend class KAVO_TRAINER;
    // The two halves of a learning step: the forward computation from `input` (under Busy),
    // then the changes, the update and PatternCount. The network has 2 layers or more.
    void Forward(const KAVO_DATA& input);
    void Backward(const KAVO_DATA& target);
    // The layers' lanes in order, as the inner loops take them, and the top layer's target
    // (a block of the network's own, written at every step).
    std::vector<KAVO_LANES> Views;
    double* Target = nullptr;
};

// The learning step in two halves, so that a caller can do other work in between (such as
// another network's step, which the processor then overlaps with this one). The steps are
// those of the network's Learn, with the same results.
class KAVO_LEARNER {
public:
    explicit KAVO_LEARNER(KAVO_NETWORK& network) : Network(network) {}
    KAVO_LEARNER(const KAVO_LEARNER&) = delete;
    KAVO_LEARNER& operator=(const KAVO_LEARNER&) = delete;

    // Learn(input, target, keepWeights) of the network.
    void Learn(const KAVO_DATA& input, const KAVO_DATA& target, int keepWeights);
    // Forward is the restart (keepWeights 0) and the forward computation, Backward the
    // changes, the update and PatternCount. Every Forward must be followed by its Backward.
    void Forward(const KAVO_DATA& input, int keepWeights);
    void Backward(const KAVO_DATA& target);
    // The Output that neuron `neuron` of layer `layer` (both in range) has after the last
    // step (or the last Forward).
    double Output(int layer, int neuron) const { return Network.Views[static_cast<std::size_t>(layer)].Output[neuron]; }

private:
    KAVO_NETWORK& Network;
};

// A forward computation that leaves the network as it is and writes into storage of its
// own, so that several threads can code blocks with one network at the same time, each
// with its own KAVO_FORWARD. It reads the network's weights and biases where they are: the
// network must not change (nor be cleared or rebuilt) while a KAVO_FORWARD of it is used.
// It gives the same bits as Compute.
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
    int LayerCount() const { return static_cast<int>(Views.size()); }

private:
    std::vector<KAVO_LANES> Views;
    double* Storage = nullptr;
};

// A forward computation of several items at once (KAVO_BATCH::Width, one per vector lane of
// the engine's inner loops), into storage of its own, reading the network's weights where
// they are (the network must not change while it is used, as for KAVO_FORWARD). Each item
// gets the bits Compute gives it alone.
class KAVO_BATCH {
public:
    static constexpr int Width = 32;

    explicit KAVO_BATCH(const KAVO_NETWORK& network);
    ~KAVO_BATCH();
    KAVO_BATCH(const KAVO_BATCH&) = delete;
    KAVO_BATCH& operator=(const KAVO_BATCH&) = delete;

    // Input k of item b at Inputs()[k * Width + b], k below Count(0) (all 0 at first; an
    // item not used may keep any values, it never reaches another). nullptr without inputs.
    double* Inputs() { return Count(0) > 0 ? Values[0] : nullptr; }
    // Computes layers 1 .. layers - 1 (every layer when `layers` is larger) for every item.
    void Run(int layers = 1 << 30);
    // Output n of item b of layer `layer` at Outputs(layer)[n * Width + b] after a Run that
    // reached it (layer 0: the inputs); nullptr for an empty layer or one outside.
    const double* Outputs(int layer) const;
    int Count(int layer) const;
    int LayerCount() const { return static_cast<int>(Views.size()); }

private:
    std::vector<KAVO_LANES> Views;
    std::vector<double*> Values;
    double* Storage = nullptr;
};
