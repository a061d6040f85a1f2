// The portable set of the learning choices' loops, and the choice of the set.
#include "engine/no_contraction.h"  // first: before any arithmetic, also of headers
#include "engine/kavo_step_kernels.h"

#include <cstddef>

namespace {

// Each loop runs over the lanes of a row, so that the compiler may take several at once;
// every value still takes the operations of its plain reading in order.

void PortableAddGradient(const KAVO_LANES& layer, const double* in, double* gradient) {
    // Stride, not Count, bounds the rows: a layer of 5 neurons has 8 lanes, and the 3 spare ones
    // have Delta 0, so for finite inputs their sums stay 0 and the later update leaves their
    // weights at 0.
    const std::ptrdiff_t stride = layer.Stride;
    for (int k = 0; k < layer.Inputs; ++k) {
        const double x = in[k];
        double* const row = gradient + k * stride;
        for (std::ptrdiff_t n = 0; n < stride; ++n)
            row[n] = row[n] + layer.Delta[n] * x;
    }
    // The bias row follows the last weight row: with 3 inputs and a stride of 8 it takes elements
    // 24 to 31.
    double* const biasRow = gradient + layer.Inputs * stride;
    for (std::ptrdiff_t n = 0; n < stride; ++n)
        biasRow[n] = biasRow[n] + layer.Delta[n] * BiasInput;
}

// Works on a flat run of values, so the same loop serves weights and biases. With Rate 0.1, Scale
// 0.25, Momentum 0.5, a gathered 8 and a last change of 0.4, the new change is 0.2 + 0.2 = 0.4.
void MomentumRun(double* weights, double* changes, double* gradient, std::ptrdiff_t count, const KAVO_UPDATE& u) {
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        // The gradient is scaled before the rate is applied; another grouping could round
        // differently and part this set from the vector ones.
        const double change = Flushed(u.Rate * (gradient[i] * u.Scale) + u.Momentum * changes[i]);
        changes[i] = change;
        weights[i] = weights[i] + change;
        // Emptied here, so the next batch gathers from 0 without a separate clearing pass.
        gradient[i] = 0.0;
    }
}

void PortableMomentumUpdate(const KAVO_LANES& layer, double* gradient, const KAVO_UPDATE& update) {
    const std::ptrdiff_t weights = static_cast<std::ptrdiff_t>(layer.Inputs) * layer.Stride;
    MomentumRun(layer.Weights, layer.DeltaWeights, gradient, weights, update);
    MomentumRun(layer.Bias, layer.DeltaBias, gradient + weights, layer.Stride, update);
}

void AdamRun(double* weights, double* gradient, double* first, double* second, std::ptrdiff_t count,
             const KAVO_UPDATE& u) {
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        const double s = gradient[i] * u.Scale;
        const double m = Flushed(u.Beta1 * first[i] + u.OneMinusBeta1 * s);
        const double v = Flushed(u.Beta2 * second[i] + u.OneMinusBeta2 * (s * s));
        first[i] = m;
        second[i] = v;
        // The step is added because the gathered value already points downhill. With m and v both
        // 0, a positive Epsilon makes the quotient 0 instead of NaN.
        weights[i] = weights[i] + u.Rate * (m / (std::sqrt(v) + u.Epsilon));
        gradient[i] = 0.0;
    }
}

void PortableAdamUpdate(const KAVO_LANES& layer, double* gradient, double* first, double* second,
                        const KAVO_UPDATE& update) {
    const std::ptrdiff_t weights = static_cast<std::ptrdiff_t>(layer.Inputs) * layer.Stride;
    AdamRun(layer.Weights, gradient, first, second, weights, update);
    AdamRun(layer.Bias, gradient + weights, first + weights, second + weights, layer.Stride, update);
}

const KAVO_STEP_KERNELS PortableSet{PortableAddGradient, PortableMomentumUpdate, PortableAdamUpdate};

}  // namespace

const KAVO_STEP_KERNELS& PortableStepKernels() { return PortableSet; }

// Asks for the active choice at every call; a caller that keeps the reference stays with the set
// it got.
const KAVO_STEP_KERNELS& StepKernels() {
    switch (ActiveKernels()) {
        case KAVO_KERNELS::Avx512:
            return Avx512StepKernels();
        case KAVO_KERNELS::Avx2:
            return Avx2StepKernels();
        default:
            return PortableSet;
    }
}
