// The program's exponential and the logistic function on four lanes at once, for code
// that carries the AVX2 target itself (and is called only where the processor has AVX2):
// each lane does exactly the operations of the scalar form, in the same order, so the two
// agree bit for bit.
#pragma once

#if defined(__x86_64__) || defined(__i386__)

#include "engine/kavo_exp_constants.h"

#include <immintrin.h>

#define KAVO_AVX2 __attribute__((target("avx2")))

namespace KavoAvx2 {

KAVO_AVX2 inline __m256d Set(double value) { return _mm256_set1_pd(value); }

// 2^j for j from -1022 to 1023.
KAVO_AVX2 inline __m256d Pow2(__m128i j) {
    const __m256i biased = _mm256_cvtepi32_epi64(_mm_add_epi32(j, _mm_set1_epi32(1023)));
    return _mm256_castsi256_pd(_mm256_slli_epi64(biased, 52));
}

// KavoExpCore, lane by lane, operation for operation.
KAVO_AVX2 inline __m256d ExpCore4(__m256d x) {
    using namespace KavoExpConstants;
    const __m256d half = _mm256_or_pd(_mm256_and_pd(x, Set(-0.0)), Set(0.5));
    // k as a double straight from the rounding (the same whole number as the scalar code's
    // int), and as an int beside it for the scaling at the end.
    const __m256d scaled = _mm256_add_pd(_mm256_mul_pd(x, Set(InvLn2)), half);
    const __m256d kd = _mm256_round_pd(scaled, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m128i k = _mm256_cvttpd_epi32(scaled);
    const __m256d hi = _mm256_sub_pd(x, _mm256_mul_pd(kd, Set(Ln2Hi)));
    const __m256d lo = _mm256_mul_pd(kd, Set(Ln2Lo));
    const __m256d r = _mm256_sub_pd(hi, lo);
    const __m256d t = _mm256_mul_pd(r, r);
    const __m256d t2 = _mm256_mul_pd(t, t);
    const __m256d low = _mm256_add_pd(Set(P1), _mm256_mul_pd(t, Set(P2)));
    const __m256d high = _mm256_add_pd(_mm256_add_pd(Set(P3), _mm256_mul_pd(t, Set(P4))), _mm256_mul_pd(t2, Set(P5)));
    const __m256d p = _mm256_add_pd(low, _mm256_mul_pd(t2, high));
    const __m256d c = _mm256_sub_pd(r, _mm256_mul_pd(t, p));
    const __m256d q = _mm256_div_pd(_mm256_mul_pd(r, c), _mm256_sub_pd(Set(2.0), c));
    const __m256d y = _mm256_sub_pd(Set(1.0), _mm256_sub_pd(_mm256_sub_pd(lo, q), hi));
    const __m128i k1 = _mm_srai_epi32(k, 1);
    const __m128i k2 = _mm_sub_epi32(k, k1);
    return _mm256_mul_pd(_mm256_mul_pd(y, Pow2(k1)), Pow2(k2));
}

// Sigmoid: 0 for NaN and below SigmoidLow, 1 above SigmoidHigh, else 1 / (e^-x + 1).
KAVO_AVX2 inline __m256d Sigmoid4(__m256d x) {
    using namespace KavoExpConstants;
    const __m256d low = _mm256_cmp_pd(x, Set(SigmoidLow), _CMP_NGE_UQ);
    const __m256d high = _mm256_cmp_pd(x, Set(SigmoidHigh), _CMP_GT_OQ);
    const __m256d clamped = _mm256_max_pd(_mm256_min_pd(x, Set(SigmoidHigh)), Set(SigmoidLow));
    const __m256d e = ExpCore4(_mm256_xor_pd(clamped, Set(-0.0)));
    __m256d s = _mm256_div_pd(Set(1.0), _mm256_add_pd(e, Set(1.0)));
    s = _mm256_blendv_pd(s, Set(1.0), high);
    return _mm256_andnot_pd(low, s);
}

}  // namespace KavoAvx2

#endif
