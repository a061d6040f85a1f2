// The engine's inner loops over whole layers, in two sets that give the same bits: a
// portable one for every x86-64 (and any other) processor, and one for processors with
// AVX2, chosen when the program starts. Every neuron's sums are formed in the order of the
// neuron-by-neuron reading, one neuron per vector lane; nothing is fused or reassociated.
#pragma once

#include "engine/kavo_network.h"

enum class KAVO_KERNELS { Portable, Avx2 };

struct KAVO_KERNEL_SET {
    // Layers 1 .. count - 1: Net and Output of every lane from the layer below's Output
    // (layer 0's Output holds the input values).
    void (*Forward)(const KAVO_LANES* layers, int count);
    // One learning step after Forward: Delta, DeltaWeights and DeltaBias of every layer
    // from the top down, each from the weights that produced the outputs, then the weights
    // and biases updated. `target` holds the Stride lanes of the top layer (0 past the
    // target vector); `count` is at least 2.
    void (*Backward)(const KAVO_LANES* layers, int count, const double* target);
};

// The input layer's Net and Output from the input vector (0 past its end).
inline void LoadInputs(const KAVO_LANES& first, const KAVO_DATA& input)
{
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

// The two sets themselves (the AVX2 one only to be called where the processor has AVX2).
const KAVO_KERNEL_SET& PortableKernels();
const KAVO_KERNEL_SET& Avx2Kernels();

// The exponential's core for x between -746 and 709.79, shared by both sets' scalar
// code: reduction x = k ln2 + r with ln2 in two parts, a rational approximation of e^r
// kept as hi and lo parts, and scaling by 2^k in two exact steps.
double KavoExpCore(double x);
