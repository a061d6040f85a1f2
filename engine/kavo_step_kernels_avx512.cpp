// The AVX-512 set of the learning choices' loops: eight values in the eight lanes of a
// vector, each lane doing exactly the operations of the other sets in the same order. A run
// of values ends on a multiple of four: its last group may be four lanes, masked.
#include "engine/no_contraction.h"  // first: before any arithmetic, also of headers
#include "engine/kavo_step_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Enables the instructions function by function, so code without this mark does not depend on
// them. AVX-512F includes fused multiply-adds, so products and sums must be kept from merging in
// these functions.
#define KAVO_AVX512 __attribute__((target("avx512f,avx2")))

namespace {

KAVO_AVX512 inline __m512d Set8(double value) { return _mm512_set1_pd(value); }

// Tells only full from half groups: a count of 12 gives all eight lanes at i = 0 and the low four
// at i = 8. A count that is no multiple of 4 would break it: with 6 left two values would be
// skipped, with 2 left two beyond the end would be touched.
KAVO_AVX512 inline __mmask8 RunMask(std::ptrdiff_t i, std::ptrdiff_t count) {
    return count - i >= 8 ? __mmask8{0xFF} : __mmask8{0x0F};
}

// Flushed, lane by lane (NaN stays).
KAVO_AVX512 inline __m512d Flush8(__m512d x) {
    const __m512d magnitude = _mm512_abs_pd(x);
    // The blend takes its second operand, zero, where the mask bit is set. NaN compares false and
    // is kept.
    return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(magnitude, Set8(FlushBelow), _CMP_LT_OQ), x, _mm512_setzero_pd());
}

KAVO_AVX512 void Avx512AddGradient(const KAVO_LANES& layer, const double* in, double* gradient) {
    const std::ptrdiff_t stride = layer.Stride;
    for (int k = 0; k <= layer.Inputs; ++k) {
        const __m512d x = Set8(k < layer.Inputs ? in[k] : BiasInput);
        double* const row = gradient + k * stride;
        for (std::ptrdiff_t n = 0; n < stride; n += 8) {
            // A layer of up to 4 neurons has a stride of 4 and uses a half group alone; a stride
            // of 12 takes a full group and a half one.
            const __mmask8 mask = RunMask(n, stride);
            // Lanes outside the mask are not read from memory and count as 0, so the load cannot
            // run past the end of Delta or of the gradient.
            const __m512d sum = _mm512_add_pd(_mm512_maskz_loadu_pd(mask, row + n),
                                              _mm512_mul_pd(_mm512_maskz_loadu_pd(mask, layer.Delta + n), x));
            // The store needs the mask as well: in a half group the upper four places belong to
            // the next row, whose sums from earlier blocks would be overwritten.
            _mm512_mask_storeu_pd(row + n, mask, sum);
        }
    }
}

// The run ignores row borders, so only its very end can need a half group: 3 inputs with a stride
// of 4 make 12 values, and the first vector covers rows 0 and 1 together.
KAVO_AVX512 void MomentumRun(double* weights, double* changes, double* gradient, std::ptrdiff_t count,
                             const KAVO_UPDATE& u) {
    const __m512d rate = Set8(u.Rate), scale = Set8(u.Scale), momentum = Set8(u.Momentum);
    for (std::ptrdiff_t i = 0; i < count; i += 8) {
        const __mmask8 mask = RunMask(i, count);
        const __m512d g = _mm512_maskz_loadu_pd(mask, gradient + i);
        // The order is gradient by scale, then by rate, then the momentum share added, as in the
        // other sets; regrouping could change the last bit.
        const __m512d change = Flush8(_mm512_add_pd(_mm512_mul_pd(rate, _mm512_mul_pd(g, scale)),
                                                    _mm512_mul_pd(momentum, _mm512_maskz_loadu_pd(mask, changes + i))));
        _mm512_mask_storeu_pd(changes + i, mask, change);
        _mm512_mask_storeu_pd(weights + i, mask, _mm512_add_pd(_mm512_maskz_loadu_pd(mask, weights + i), change));
        _mm512_mask_storeu_pd(gradient + i, mask, _mm512_setzero_pd());
    }
}

// Weights and biases are separate runs, each ending with its own mask, because their places in the
// layer's block are given by separate pointers.
KAVO_AVX512 void Avx512MomentumUpdate(const KAVO_LANES& layer, double* gradient, const KAVO_UPDATE& update) {
    const std::ptrdiff_t weights = static_cast<std::ptrdiff_t>(layer.Inputs) * layer.Stride;
    MomentumRun(layer.Weights, layer.DeltaWeights, gradient, weights, update);
    MomentumRun(layer.Bias, layer.DeltaBias, gradient + weights, layer.Stride, update);
}

// The four arrays advance in step and must not overlap, as each group is loaded and stored eight
// values at a time.
KAVO_AVX512 void AdamRun(double* weights, double* gradient, double* first, double* second, std::ptrdiff_t count,
                         const KAVO_UPDATE& u) {
    const __m512d scale = Set8(u.Scale), beta1 = Set8(u.Beta1), beta2 = Set8(u.Beta2);
    const __m512d rest1 = Set8(u.OneMinusBeta1), rest2 = Set8(u.OneMinusBeta2);
    const __m512d rate = Set8(u.Rate), epsilon = Set8(u.Epsilon);
    for (std::ptrdiff_t i = 0; i < count; i += 8) {
        const __mmask8 mask = RunMask(i, count);
        const __m512d s = _mm512_mul_pd(_mm512_maskz_loadu_pd(mask, gradient + i), scale);
        const __m512d m = Flush8(
            _mm512_add_pd(_mm512_mul_pd(beta1, _mm512_maskz_loadu_pd(mask, first + i)), _mm512_mul_pd(rest1, s)));
        const __m512d v = Flush8(_mm512_add_pd(_mm512_mul_pd(beta2, _mm512_maskz_loadu_pd(mask, second + i)),
                                               _mm512_mul_pd(rest2, _mm512_mul_pd(s, s))));
        // The moments are stored after flushing, and the step below uses the same flushed values,
        // so what is applied now matches what the next step continues from.
        _mm512_mask_storeu_pd(first + i, mask, m);
        _mm512_mask_storeu_pd(second + i, mask, v);
        // In a half group the unused lanes hold 0 for both moments and could even give 0 / 0 with
        // an Epsilon of 0; the masked store keeps such results out of memory.
        const __m512d step = _mm512_mul_pd(rate, _mm512_div_pd(m, _mm512_add_pd(_mm512_sqrt_pd(v), epsilon)));
        _mm512_mask_storeu_pd(weights + i, mask, _mm512_add_pd(_mm512_maskz_loadu_pd(mask, weights + i), step));
        _mm512_mask_storeu_pd(gradient + i, mask, _mm512_setzero_pd());
    }
}

// first and second need Inputs + 1 rows each, like the gradient, and must persist between updates,
// since each step builds on the last moments.
KAVO_AVX512 void Avx512AdamUpdate(const KAVO_LANES& layer, double* gradient, double* first, double* second,
                                  const KAVO_UPDATE& update) {
    const std::ptrdiff_t weights = static_cast<std::ptrdiff_t>(layer.Inputs) * layer.Stride;
    AdamRun(layer.Weights, gradient, first, second, weights, update);
    AdamRun(layer.Bias, gradient + weights, first + weights, second + weights, layer.Stride, update);
}

const KAVO_STEP_KERNELS Avx512Set{Avx512AddGradient, Avx512MomentumUpdate, Avx512AdamUpdate};

}  // namespace

// Does not test for AVX-512 itself; StepKernels reaches it only when ActiveKernels reports that
// set.
const KAVO_STEP_KERNELS& Avx512StepKernels() { return Avx512Set; }

#else

// Without an x86 processor the portable loops stand in, so callers need no conditional code of
// their own.
const KAVO_STEP_KERNELS& Avx512StepKernels() { return PortableStepKernels(); }

#endif
