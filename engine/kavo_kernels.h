// The engine's inner loops over whole layers, in sets that give the same bits: a portable
// one for every x86-64 (and any other) processor, one for processors with AVX2 and one for
// processors with AVX-512 as well, the best the processor has chosen when the program
// starts. Every neuron's sums are formed in the order of the
// neuron-by-neuron reading, one neuron per vector lane; nothing is fused or reassociated.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/kavo_network.h"

enum class KAVO_KERNELS { Portable, Avx2, Avx512 };

// Items a batched forward computation takes at once: one item per vector lane.
constexpr int KavoBatchWidth = 32;

// The pieces of the forward computation and the learning step, layer by layer.
struct KAVO_KERNEL_SET {
    // Net and Output of every lane of `layer` from the layer below's Output `in`.
    void (*ForwardLayer)(const KAVO_LANES& layer, const double* in);
    // Delta of the top layer after the forward computation; `target` holds its Stride lanes
    // (0 past the target vector).
    void (*TopDelta)(const KAVO_LANES& top, const double* target);
    // Delta of `layer` from the layer above it, whose Delta is complete, and from the
    // weights of that layer before they change.
    void (*HiddenDelta)(const KAVO_LANES& layer, const KAVO_LANES& upper);
    // New changes of the weights and biases of `layer` from its Delta and its inputs `in`,
    // and the update.
    void (*ChangeWeights)(const KAVO_LANES& layer, const double* in);
    // Output of every neuron of `layer` for KavoBatchWidth items at once: the layer below's
    // output k of item b at in[k * KavoBatchWidth + b], the output of neuron n of item b to
    // out[n * KavoBatchWidth + b]. Each item's values are those of ForwardLayer to the bit.
    void (*ForwardBatch)(const KAVO_LANES& layer, const double* in, double* out);
    // The same four for a layer of clamped neurons (KAVO_ACTIVATION::Clamped): the output is
    // ClampedUnit(net), and the error terms are ClampedDelta(o, e) of the error e that the
    // logistic forms multiply by o (1 - o).
    void (*ForwardLayerClamped)(const KAVO_LANES& layer, const double* in);
    void (*TopDeltaClamped)(const KAVO_LANES& top, const double* target);
    void (*HiddenDeltaClamped)(const KAVO_LANES& layer, const KAVO_LANES& upper);
    void (*ForwardBatchClamped)(const KAVO_LANES& layer, const double* in, double* out);
};

// The set's loop for the activation of the layer given.
inline void ForwardLayerOf(const KAVO_KERNEL_SET& set, const KAVO_LANES& layer, const double* in) {
    (layer.Activation == KAVO_ACTIVATION::Clamped ? set.ForwardLayerClamped : set.ForwardLayer)(layer, in);
}
inline void TopDeltaOf(const KAVO_KERNEL_SET& set, const KAVO_LANES& top, const double* target) {
    (top.Activation == KAVO_ACTIVATION::Clamped ? set.TopDeltaClamped : set.TopDelta)(top, target);
}
inline void HiddenDeltaOf(const KAVO_KERNEL_SET& set, const KAVO_LANES& layer, const KAVO_LANES& upper) {
    (layer.Activation == KAVO_ACTIVATION::Clamped ? set.HiddenDeltaClamped : set.HiddenDelta)(layer, upper);
}
inline void ForwardBatchOf(const KAVO_KERNEL_SET& set, const KAVO_LANES& layer, const double* in, double* out) {
    (layer.Activation == KAVO_ACTIVATION::Clamped ? set.ForwardBatchClamped : set.ForwardBatch)(layer, in, out);
}

// The forward computation of layers 1 .. count - 1 (layer 0's Output holds the input
// values), and the learning step after it: every Delta and change from the top down, each
// from the weights that produced the outputs, the weights of a layer changed once nothing
// reads them any more (`count` at least 2).
void ForwardLayers(const KAVO_KERNEL_SET& set, const KAVO_LANES* layers, int count);
void BackwardLayers(const KAVO_KERNEL_SET& set, const KAVO_LANES* layers, int count, const double* target);

// Changes whose input is 0 shrink by Momentum at every step, through the subnormal numbers
// down to 0, and on many processors arithmetic on subnormal numbers is many times slower.
// Below, such a change is halved in integer arithmetic instead, with the bits that plain
// arithmetic gives (rate x 0 + 0.5 x change, rounded to nearest even), and a weight far
// larger than the change keeps its value, as plain arithmetic leaves it.
static_assert(Momentum == 0.5, "the change of a zero input is halved in integers");

namespace ZeroInput {

constexpr std::uint64_t SignBit = std::uint64_t{1} << 63;
// Changes of a magnitude below 2^-1021 (bits below 2^53) halve into the subnormal range.
constexpr std::uint64_t TinyBits = std::uint64_t{1} << 53;
// A finite weight of a magnitude of at least 2^-968 is more than 2^54 times any subnormal
// change: adding the change leaves it as it is.
constexpr std::uint64_t LargeWeightBits = std::uint64_t{1023 - 968} << 52;
constexpr std::uint64_t InfinityBits = std::uint64_t{0x7FF} << 52;

constexpr bool KeepsItsValue(std::uint64_t weightMagnitude) {
    return weightMagnitude >= LargeWeightBits && weightMagnitude < InfinityBits;
}

// The magnitude bits of the change rate x 0 + 0.5 x change, for the magnitude bits of a
// tiny change: halved, rounded to even.
constexpr std::uint64_t Halved(std::uint64_t magnitude) {
    return (magnitude >> 1) + (magnitude & (magnitude >> 1) & 1);
}

}  // namespace ZeroInput

// One weight whose input `x` is 0 (either sign): its change `change` becomes
// rate x x + Momentum x change and the weight takes it, to the bits of that arithmetic.
inline void ChangeOfZeroInput(double rate, double x, double& change, double& weight) {
    using namespace ZeroInput;
    const double product = rate * x;  // +-0, or NaN for a rate that is not finite
    const auto bits = std::bit_cast<std::uint64_t>(change);
    const std::uint64_t magnitude = bits & ~SignBit;
    if (magnitude >= TinyBits || product != 0.0) {
        change = product + Momentum * change;
        weight = weight + change;
        return;
    }
    const std::uint64_t halved = Halved(magnitude);
    // A sum of two zeros is -0 only when both are.
    const std::uint64_t sign = halved != 0 ? bits & SignBit : bits & std::bit_cast<std::uint64_t>(product) & SignBit;
    change = std::bit_cast<double>(sign | halved);
    if (!KeepsItsValue(std::bit_cast<std::uint64_t>(weight) & ~SignBit)) weight = weight + change;
}

// The input layer's Net and Output from the input vector (0 past its end).
inline void LoadInputs(const KAVO_LANES& first, const KAVO_DATA& input) {
    for (int i = 0; i < first.Count; ++i)
        first.Net[i] = first.Output[i] = input.Get(i);
}

// The set the engine uses now.
const KAVO_KERNEL_SET& Kernels();
KAVO_KERNELS ActiveKernels();
// Whether this processor can run a set (Portable always).
bool KernelsAvailable(KAVO_KERNELS kernels);
// Makes the engine use `wanted` where the processor has it, else the portable set; returns
// the set now in use. Meant for tests and measurements; not to be called while a network
// learns or computes on another thread.
KAVO_KERNELS SelectKernels(KAVO_KERNELS wanted);

// The sets themselves (the AVX2 and AVX-512 ones only to be called where the processor has
// them).
const KAVO_KERNEL_SET& PortableKernels();
const KAVO_KERNEL_SET& Avx2Kernels();
const KAVO_KERNEL_SET& Avx512Kernels();

// Parts of the AVX2 set that the AVX-512 set uses as they are: the weight changes of a
// layer where a change of an input of 0 would become subnormal (Avx2TinyChangesOfZeroInputs
// tells where).
bool Avx2TinyChangesOfZeroInputs(const KAVO_LANES& layer, const double* in);
void Avx2ChangeWeightsWithTinyChanges(const KAVO_LANES& layer, const double* in);

// The exponential's core for x between -746 and 709.79, shared by the sets' scalar code: reduction x = k ln2 + r with
// ln2 in two parts, a rational approximation of e^r kept as hi and lo parts, and scaling by 2^k in two exact steps.
double KavoExpCore(double x);
