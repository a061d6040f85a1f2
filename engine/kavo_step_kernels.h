// The inner loops of the learning choices' steps (see KAVO_TRAINER), in sets that give the
// same bits, chosen with the engine's other loops (SelectKernels): the gradient of a block
// gathered, and the update of a layer by the gathered gradient, with momentum or by Adam.
//
// A layer's gathered gradient (and Adam's two moments) take Inputs + 1 rows of the layer's
// Stride lanes: row k for the weights from input k, row Inputs for the biases. Every value
// is the sum of Delta x input over the blocks of the batch, so it points the way the
// weights should go (the negative gradient of the squared error).
#pragma once

#include <cmath>

#include "engine/kavo_kernels.h"

// The values of one update.
struct KAVO_UPDATE {
    double Scale = 1;     // 1 / blocks of the batch
    double Rate = 0;      // the rate, for Adam with the first moment's correction and the second's
    double Momentum = 0;  // momentum of the designed update
    double Beta1 = 0;     // Adam's decay rates and 1 minus them
    double Beta2 = 0;
    double OneMinusBeta1 = 0;
    double OneMinusBeta2 = 0;
    double Epsilon = 0;  // Adam's epsilon with the second moment's correction
};

struct KAVO_STEP_KERNELS {
    // gradient[k][n] = gradient[k][n] + Delta[n] x in[k]; the bias row takes Delta[n] x BiasInput.
    void (*AddGradient)(const KAVO_LANES& layer, const double* in, double* gradient);
    // Each weight w with its change c (DeltaWeights, DeltaBias) and gathered g:
    // c = Rate x (g x Scale) + Momentum x c, flushed; w = w + c; g = 0.
    void (*MomentumUpdate)(const KAVO_LANES& layer, double* gradient, const KAVO_UPDATE& update);
    // Each weight w with its moments m, v and gathered g: s = g x Scale;
    // m = Beta1 x m + OneMinusBeta1 x s, v = Beta2 x v + OneMinusBeta2 x (s x s), both flushed;
    // w = w + Rate x (m / (sqrt(v) + Epsilon)); g = 0.
    void (*AdamUpdate)(const KAVO_LANES& layer, double* gradient, double* first, double* second,
                       const KAVO_UPDATE& update);
};

// A value that would soon sink into the subnormal numbers (arithmetic on them is many times
// slower on many processors) is taken as 0: a change or a moment whose gradient stays 0
// shrinks at every step, and would reach them after some thousands of blocks.
constexpr double FlushBelow = 0x1p-960;
inline double Flushed(double x) { return std::fabs(x) < FlushBelow ? 0.0 : x; }

const KAVO_STEP_KERNELS& StepKernels();
const KAVO_STEP_KERNELS& PortableStepKernels();
const KAVO_STEP_KERNELS& Avx2StepKernels();
const KAVO_STEP_KERNELS& Avx512StepKernels();
