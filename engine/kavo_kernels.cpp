// The portable set of the engine's inner loops, and the choice of the set when the program
// starts.
#include "engine/no_contraction.h"  // first: before any arithmetic, also of headers

#include "engine/kavo_kernels.h"

#include <atomic>
#include <bit>
#include <cstdint>

namespace {

// ---- portable set: plain loops over the lanes ----
//
// Each loop runs over the neurons of a layer inside, so that the compiler can take several
// neurons at once (with whatever vectors the processor has) and the processor overlaps their
// chains; every neuron's sum is still formed input by input, in the order of the plain
// reading.

template <KAVO_ACTIVATION Activation>
double Activated(double net) {
    if constexpr (Activation == KAVO_ACTIVATION::Clamped)
        return ClampedUnit(net);
    else
        return Sigmoid(net);
}

template <KAVO_ACTIVATION Activation>
void PortableForwardLayerOf(const KAVO_LANES& layer, const double* in) {
    const int neurons = layer.Count;
    double* const net = layer.Net;
    for (int n = 0; n < neurons; ++n)
        net[n] = 0.0;
    for (int k = 0; k < layer.Inputs; ++k) {
        const double x = in[k];
        const double* row = layer.Weights + static_cast<std::ptrdiff_t>(k) * layer.Stride;
        for (int n = 0; n < neurons; ++n)
            net[n] = row[n] * x + net[n];
    }
    for (int n = 0; n < neurons; ++n)
        net[n] = layer.Bias[n] * BiasInput + net[n];
    for (int n = 0; n < neurons; ++n)
        layer.Output[n] = Activated<Activation>(net[n]);
}

void PortableForwardLayer(const KAVO_LANES& layer, const double* in) {
    PortableForwardLayerOf<KAVO_ACTIVATION::Logistic>(layer, in);
}

void PortableForwardLayerClamped(const KAVO_LANES& layer, const double* in) {
    PortableForwardLayerOf<KAVO_ACTIVATION::Clamped>(layer, in);
}

// The items of a batch in the inner loop, each item's sum formed input by input as above.
template <KAVO_ACTIVATION Activation>
void PortableForwardBatchOf(const KAVO_LANES& layer, const double* in, double* out) {
    constexpr int width = KavoBatchWidth;
    for (int n = 0; n < layer.Count; ++n) {
        double net[width];
        for (int b = 0; b < width; ++b)
            net[b] = 0.0;
        for (int k = 0; k < layer.Inputs; ++k) {
            const double w = layer.Weights[static_cast<std::ptrdiff_t>(k) * layer.Stride + n];
            const double* x = in + static_cast<std::ptrdiff_t>(k) * width;
            for (int b = 0; b < width; ++b)
                net[b] = w * x[b] + net[b];
        }
        const double bias = layer.Bias[n];
        double* const o = out + static_cast<std::ptrdiff_t>(n) * width;
        for (int b = 0; b < width; ++b)
            o[b] = Activated<Activation>(bias * BiasInput + net[b]);
    }
}

void PortableForwardBatch(const KAVO_LANES& layer, const double* in, double* out) {
    PortableForwardBatchOf<KAVO_ACTIVATION::Logistic>(layer, in, out);
}

void PortableForwardBatchClamped(const KAVO_LANES& layer, const double* in, double* out) {
    PortableForwardBatchOf<KAVO_ACTIVATION::Clamped>(layer, in, out);
}

void PortableTopDelta(const KAVO_LANES& top, const double* target) {
    for (int n = 0; n < top.Count; ++n) {
        const double o = top.Output[n];
        top.Delta[n] = o * (1.0 - o) * (target[n] - o);
    }
}

void PortableTopDeltaClamped(const KAVO_LANES& top, const double* target) {
    for (int n = 0; n < top.Count; ++n) {
        const double o = top.Output[n];
        top.Delta[n] = ClampedDelta(o, target[n] - o);
    }
}

// Delta of every neuron of `layer` below `upper` (whose Delta is complete), from the
// weights of `upper` before they change: row n of upper's weights holds the weights from
// neuron n. The errors gather in `layer.Delta`, the terms Delta_j x Bias_j in upper's spare
// lanes.
template <KAVO_ACTIVATION Activation>
void PortableHiddenDeltaOf(const KAVO_LANES& layer, const KAVO_LANES& upper) {
    double* const deltaBias = upper.Spare;
    for (int j = 0; j < upper.Count; ++j)
        deltaBias[j] = upper.Delta[j] * upper.Bias[j];
    double* const e = layer.Delta;
    for (int n = 0; n < layer.Count; ++n)
        e[n] = 0.0;
    // Weight of neuron j from neuron n at n * Stride + j, indexed from the block's start: a
    // layer without neurons below has no weight array to point into.
    const double* const weights = upper.Weights;
    const std::ptrdiff_t stride = upper.Stride;
    for (int j = 0; j < upper.Count; ++j) {
        const double delta = upper.Delta[j];
        for (int n = 0; n < layer.Count; ++n)
            e[n] = e[n] + (delta * weights[n * stride + j] + deltaBias[j]);
    }
    for (int n = 0; n < layer.Count; ++n) {
        const double o = layer.Output[n];
        if constexpr (Activation == KAVO_ACTIVATION::Clamped)
            e[n] = ClampedDelta(o, e[n]);
        else
            e[n] = o * (1.0 - o) * e[n];
    }
}

void PortableHiddenDelta(const KAVO_LANES& layer, const KAVO_LANES& upper) {
    PortableHiddenDeltaOf<KAVO_ACTIVATION::Logistic>(layer, upper);
}

void PortableHiddenDeltaClamped(const KAVO_LANES& layer, const KAVO_LANES& upper) {
    PortableHiddenDeltaOf<KAVO_ACTIVATION::Clamped>(layer, upper);
}

// Whether a change of the row would become subnormal when halved (a change of 0 stays 0
// in plain arithmetic, without delay).
bool AnyTinyChange(const double* changes, int neurons) {
    std::uint64_t tiny = 0;
    for (int n = 0; n < neurons; ++n)
        tiny |= static_cast<std::uint64_t>((std::bit_cast<std::uint64_t>(changes[n]) & ~ZeroInput::SignBit) - 1 <
                                           ZeroInput::TinyBits - 1);
    return tiny != 0;
}

// New changes of the weights and biases of `layer` from its Delta, and the update.
void PortableChangeWeights(const KAVO_LANES& layer, const double* in) {
    const int neurons = layer.Count;
    double* const rates = layer.Spare + layer.Stride;
    for (int n = 0; n < neurons; ++n)
        rates[n] = LearningRate * layer.Delta[n];
    for (int k = 0; k < layer.Inputs; ++k) {
        const double x = in[k];
        double* const weights = layer.Weights + static_cast<std::ptrdiff_t>(k) * layer.Stride;
        double* const changes = layer.DeltaWeights + static_cast<std::ptrdiff_t>(k) * layer.Stride;
        if (x == 0.0 && AnyTinyChange(changes, neurons)) {
            for (int n = 0; n < neurons; ++n)
                ChangeOfZeroInput(rates[n], x, changes[n], weights[n]);
            continue;
        }
        for (int n = 0; n < neurons; ++n) {
            changes[n] = rates[n] * x + Momentum * changes[n];
            weights[n] = weights[n] + changes[n];
        }
    }
    for (int n = 0; n < neurons; ++n) {
        layer.DeltaBias[n] = rates[n] * BiasInput + Momentum * layer.DeltaBias[n];
        layer.Bias[n] = layer.Bias[n] + layer.DeltaBias[n];
    }
}

const KAVO_KERNEL_SET PortableSet{PortableForwardLayer,        PortableTopDelta,        PortableHiddenDelta,
                                  PortableChangeWeights,       PortableForwardBatch,    PortableForwardLayerClamped,
                                  PortableTopDeltaClamped,     PortableHiddenDeltaClamped, PortableForwardBatchClamped};

KAVO_KERNELS Best() {
    if (KernelsAvailable(KAVO_KERNELS::Avx512)) return KAVO_KERNELS::Avx512;
    return KernelsAvailable(KAVO_KERNELS::Avx2) ? KAVO_KERNELS::Avx2 : KAVO_KERNELS::Portable;
}

std::atomic<KAVO_KERNELS>& Active() {
    static std::atomic<KAVO_KERNELS> active{Best()};
    return active;
}

}  // namespace

const KAVO_KERNEL_SET& PortableKernels() { return PortableSet; }

const KAVO_KERNEL_SET& Kernels() {
    switch (Active().load(std::memory_order_relaxed)) {
        case KAVO_KERNELS::Avx512:
            return Avx512Kernels();
        case KAVO_KERNELS::Avx2:
            return Avx2Kernels();
        default:
            return PortableSet;
    }
}

KAVO_KERNELS ActiveKernels() { return Active().load(std::memory_order_relaxed); }

bool KernelsAvailable(KAVO_KERNELS kernels) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    switch (kernels) {
        case KAVO_KERNELS::Avx512:  // its code uses AVX2 too
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f");
        case KAVO_KERNELS::Avx2:
            return __builtin_cpu_supports("avx2");
        case KAVO_KERNELS::Portable:
            return true;
    }
    return false;
#else
    return kernels == KAVO_KERNELS::Portable;
#endif
}

void ForwardLayers(const KAVO_KERNEL_SET& set, const KAVO_LANES* layers, int count) {
    for (int L = 1; L < count; ++L)
        ForwardLayerOf(set, layers[L], layers[L - 1].Output);
}

void BackwardLayers(const KAVO_KERNEL_SET& set, const KAVO_LANES* layers, int count, const double* target) {
    TopDeltaOf(set, layers[count - 1], target);
    for (int L = count - 1; L >= 1; --L) {
        // The layer below takes its Delta from this layer's weights before they change.
        if (L >= 2) HiddenDeltaOf(set, layers[L - 1], layers[L]);
        set.ChangeWeights(layers[L], layers[L - 1].Output);
    }
}

KAVO_KERNELS SelectKernels(KAVO_KERNELS wanted) {
    const KAVO_KERNELS chosen = KernelsAvailable(wanted) ? wanted : KAVO_KERNELS::Portable;
    Active().store(chosen, std::memory_order_relaxed);
    return chosen;
}
