// The AVX2 set of the learning choices' loops: four values in the four lanes of a vector,
// each lane doing exactly the operations of the portable set in the same order (plain
// multiplies, adds, divisions and square roots, all correctly rounded, nothing fused).
#include "engine/no_contraction.h"  // first: before any arithmetic, also of headers
#include "engine/kavo_step_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include "engine/kavo_exp_avx2.h"

using namespace KavoAvx2;

namespace {

// Flushed, lane by lane: a lane below FlushBelow in magnitude becomes +0 (NaN stays).
KAVO_AVX2 inline __m256d Flush4(__m256d x) {
    // -0.0 has only the sign bit set, so clearing that bit leaves the magnitude.
    const __m256d magnitude = _mm256_andnot_pd(Set(-0.0), x);
    // The compare gives all ones for a lane that is too small, and andnot then clears it whole,
    // sign included. The ordered compare is false for NaN, which therefore passes: 2^-970, -3,
    // NaN, -0.0 become 0, -3, NaN, 0.
    return _mm256_andnot_pd(_mm256_cmp_pd(magnitude, Set(FlushBelow), _CMP_LT_OQ), x);
}

// Weights and biases go through one loop here: the extra pass at k = Inputs is the bias row.
KAVO_AVX2 void Avx2AddGradient(const KAVO_LANES& layer, const double* in, double* gradient) {
    const std::ptrdiff_t stride = layer.Stride;
    for (int k = 0; k <= layer.Inputs; ++k) {
        // The test comes before the read, so in needs only Inputs elements and in[Inputs] is never
        // touched.
        const __m256d x = Set(k < layer.Inputs ? in[k] : BiasInput);
        double* const row = gradient + k * stride;
        // Stride is a multiple of 4, so no tail is left over. Delta is read with an aligned load
        // and must lie on a 32-byte boundary; the gradient may lie anywhere.
        for (std::ptrdiff_t n = 0; n < stride; n += 4)
            _mm256_storeu_pd(row + n, _mm256_add_pd(_mm256_loadu_pd(row + n),
                                                    _mm256_mul_pd(_mm256_load_pd(layer.Delta + n), x)));
    }
}

// count must be a multiple of 4, since the last pass reads and writes four whole values. Both
// callers keep this: they pass Stride, or Inputs times Stride.
KAVO_AVX2 void MomentumRun(double* weights, double* changes, double* gradient, std::ptrdiff_t count,
                           const KAVO_UPDATE& u) {
    const __m256d rate = Set(u.Rate), scale = Set(u.Scale), momentum = Set(u.Momentum);
    for (std::ptrdiff_t i = 0; i < count; i += 4) {
        const __m256d g = _mm256_loadu_pd(gradient + i);
        // Multiply and add stay separate instructions, each rounding on its own; a fused form
        // would round once and could differ from the portable set in the last bit.
        const __m256d change = Flush4(_mm256_add_pd(_mm256_mul_pd(rate, _mm256_mul_pd(g, scale)),
                                                    _mm256_mul_pd(momentum, _mm256_loadu_pd(changes + i))));
        _mm256_storeu_pd(changes + i, change);
        _mm256_storeu_pd(weights + i, _mm256_add_pd(_mm256_loadu_pd(weights + i), change));
        _mm256_storeu_pd(gradient + i, _mm256_setzero_pd());
    }
}

// The gradient is one array, but weights and biases are reached through separate pointers, hence
// two runs, the second starting behind the weight rows.
KAVO_AVX2 void Avx2MomentumUpdate(const KAVO_LANES& layer, double* gradient, const KAVO_UPDATE& update) {
    const std::ptrdiff_t weights = static_cast<std::ptrdiff_t>(layer.Inputs) * layer.Stride;
    MomentumRun(layer.Weights, layer.DeltaWeights, gradient, weights, update);
    MomentumRun(layer.Bias, layer.DeltaBias, gradient + weights, layer.Stride, update);
}

// Takes no step number: the corrections for early steps are already in Rate and Epsilon, so the
// caller must renew those as training goes on.
KAVO_AVX2 void AdamRun(double* weights, double* gradient, double* first, double* second, std::ptrdiff_t count,
                       const KAVO_UPDATE& u) {
    const __m256d scale = Set(u.Scale), beta1 = Set(u.Beta1), beta2 = Set(u.Beta2);
    const __m256d rest1 = Set(u.OneMinusBeta1), rest2 = Set(u.OneMinusBeta2);
    const __m256d rate = Set(u.Rate), epsilon = Set(u.Epsilon);
    for (std::ptrdiff_t i = 0; i < count; i += 4) {
        const __m256d s = _mm256_mul_pd(_mm256_loadu_pd(gradient + i), scale);
        const __m256d m =
            Flush4(_mm256_add_pd(_mm256_mul_pd(beta1, _mm256_loadu_pd(first + i)), _mm256_mul_pd(rest1, s)));
        // s is squared first and then weighted, as in the portable loop; (rest2 x s) x s could
        // round to other bits.
        const __m256d v = Flush4(
            _mm256_add_pd(_mm256_mul_pd(beta2, _mm256_loadu_pd(second + i)), _mm256_mul_pd(rest2, _mm256_mul_pd(s, s))));
        _mm256_storeu_pd(first + i, m);
        _mm256_storeu_pd(second + i, v);
        // Full division and square root are needed here: the faster reciprocal estimates are not
        // correctly rounded and would break the agreement between the sets.
        const __m256d step = _mm256_mul_pd(rate, _mm256_div_pd(m, _mm256_add_pd(_mm256_sqrt_pd(v), epsilon)));
        _mm256_storeu_pd(weights + i, _mm256_add_pd(_mm256_loadu_pd(weights + i), step));
        _mm256_storeu_pd(gradient + i, _mm256_setzero_pd());
    }
}

// Both moments share the gradient's layout, so one offset finds the bias part in all three: 24 for
// 3 inputs and a stride of 8.
KAVO_AVX2 void Avx2AdamUpdate(const KAVO_LANES& layer, double* gradient, double* first, double* second,
                              const KAVO_UPDATE& update) {
    const std::ptrdiff_t weights = static_cast<std::ptrdiff_t>(layer.Inputs) * layer.Stride;
    AdamRun(layer.Weights, gradient, first, second, weights, update);
    AdamRun(layer.Bias, gradient + weights, first + weights, second + weights, layer.Stride, update);
}

const KAVO_STEP_KERNELS Avx2Set{Avx2AddGradient, Avx2MomentumUpdate, Avx2AdamUpdate};

}  // namespace

// Hands out the table without asking the processor; running its loops on one without AVX2 would
// stop on an illegal instruction, so the choice must be made before.
const KAVO_STEP_KERNELS& Avx2StepKernels() { return Avx2Set; }

#else

// On other processor families the name still exists, so StepKernels links unchanged and gets loops
// with the same results.
const KAVO_STEP_KERNELS& Avx2StepKernels() { return PortableStepKernels(); }

#endif
