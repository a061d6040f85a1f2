// The AVX-512 set of the engine's inner loops: the forward computation and the weight
// changes eight neurons at a time, in the eight lanes of a vector, each lane doing exactly
// the operations of the other sets in the same order (plain multiplies and adds, no fused
// multiply-add), so all sets agree bit for bit. A group of four lanes at a layer's end
// takes the upper half of a vector as zeros, which are neither read from nor written to
// the layer (rows of such layers are 32-byte aligned only, so the loads and stores are the
// unaligned ones). The rare steps of zero inputs are the AVX2 set's.
#include "engine/no_contraction.h"  // first: before any arithmetic, also of headers

#include "engine/kavo_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include "engine/kavo_exp_constants.h"

#include <immintrin.h>

// GCC 12 wrongly warns that the undefined vectors its AVX-512 intrinsics start from may be
// used uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#define KAVO_AVX512 __attribute__((target("avx512f,avx2")))

namespace {

KAVO_AVX512 inline __m512d Set8(double value) { return _mm512_set1_pd(value); }

// The lanes of a group of `stride - lane` lanes (8, or 4 at a layer's end).
KAVO_AVX512 inline __mmask8 GroupMask(std::ptrdiff_t lane, std::ptrdiff_t stride) {
    return stride - lane >= 8 ? __mmask8{0xFF} : __mmask8{0x0F};
}

// 2^j for j from -1022 to 1023.
KAVO_AVX512 inline __m512d Pow2x8(__m256i j) {
    const __m512i biased = _mm512_cvtepi32_epi64(_mm256_add_epi32(j, _mm256_set1_epi32(1023)));
    return _mm512_castsi512_pd(_mm512_slli_epi64(biased, 52));
}

// KavoExpCore, lane by lane, operation for operation (as ExpCore4).
KAVO_AVX512 inline __m512d ExpCore8(__m512d x) {
    using namespace KavoExpConstants;
    const __m512i signs =
        _mm512_and_si512(_mm512_castpd_si512(x), _mm512_set1_epi64(static_cast<long long>(1ull << 63)));
    const __m512d half = _mm512_castsi512_pd(_mm512_or_si512(signs, _mm512_castpd_si512(Set8(0.5))));
    const __m512d scaled = _mm512_add_pd(_mm512_mul_pd(x, Set8(InvLn2)), half);
    const __m512d kd = _mm512_roundscale_pd(scaled, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256i k = _mm512_cvttpd_epi32(scaled);
    const __m512d hi = _mm512_sub_pd(x, _mm512_mul_pd(kd, Set8(Ln2Hi)));
    const __m512d lo = _mm512_mul_pd(kd, Set8(Ln2Lo));
    const __m512d r = _mm512_sub_pd(hi, lo);
    const __m512d t = _mm512_mul_pd(r, r);
    const __m512d t2 = _mm512_mul_pd(t, t);
    const __m512d low = _mm512_add_pd(Set8(P1), _mm512_mul_pd(t, Set8(P2)));
    const __m512d high =
        _mm512_add_pd(_mm512_add_pd(Set8(P3), _mm512_mul_pd(t, Set8(P4))), _mm512_mul_pd(t2, Set8(P5)));
    const __m512d p = _mm512_add_pd(low, _mm512_mul_pd(t2, high));
    const __m512d c = _mm512_sub_pd(r, _mm512_mul_pd(t, p));
    const __m512d q = _mm512_div_pd(_mm512_mul_pd(r, c), _mm512_sub_pd(Set8(2.0), c));
    const __m512d y = _mm512_sub_pd(Set8(1.0), _mm512_sub_pd(_mm512_sub_pd(lo, q), hi));
    const __m256i k1 = _mm256_srai_epi32(k, 1);
    const __m256i k2 = _mm256_sub_epi32(k, k1);
    return _mm512_mul_pd(_mm512_mul_pd(y, Pow2x8(k1)), Pow2x8(k2));
}

// Sigmoid: 0 for NaN and below SigmoidLow, 1 above SigmoidHigh, else 1 / (e^-x + 1) (as
// Sigmoid4).
KAVO_AVX512 inline __m512d Sigmoid8(__m512d x) {
    using namespace KavoExpConstants;
    const __mmask8 low = _mm512_cmp_pd_mask(x, Set8(SigmoidLow), _CMP_NGE_UQ);
    const __mmask8 high = _mm512_cmp_pd_mask(x, Set8(SigmoidHigh), _CMP_GT_OQ);
    const __m512d clamped = _mm512_max_pd(_mm512_min_pd(x, Set8(SigmoidHigh)), Set8(SigmoidLow));
    const __m512d negated = _mm512_castsi512_pd(
        _mm512_xor_si512(_mm512_castpd_si512(clamped), _mm512_set1_epi64(static_cast<long long>(1ull << 63))));
    const __m512d e = ExpCore8(negated);
    __m512d s = _mm512_div_pd(Set8(1.0), _mm512_add_pd(e, Set8(1.0)));
    s = _mm512_mask_blend_pd(high, s, Set8(1.0));
    return _mm512_mask_blend_pd(low, s, _mm512_setzero_pd());
}

// ClampedUnit, lane by lane (as Clamp4).
KAVO_AVX512 inline __m512d Clamp8(__m512d x) { return _mm512_max_pd(_mm512_min_pd(Set8(1.0), x), _mm512_setzero_pd()); }

template <KAVO_ACTIVATION Activation>
KAVO_AVX512 inline __m512d Activated8(__m512d net) {
    if constexpr (Activation == KAVO_ACTIVATION::Clamped)
        return Clamp8(net);
    else
        return Sigmoid8(net);
}

// ---- forward ----

// B groups of 8 lanes from `first` on (the last one possibly of 4): net input and output.
template <int B, KAVO_ACTIVATION Activation>
KAVO_AVX512 inline void ForwardGroups8(const KAVO_LANES& layer, const double* in, std::ptrdiff_t first) {
    const std::ptrdiff_t stride = layer.Stride;
    __mmask8 masks[B];
    __m512d sum[B];
#pragma GCC unroll 4
    for (int b = 0; b < B; ++b) {
        masks[b] = GroupMask(first + 8 * b, stride);
        sum[b] = _mm512_setzero_pd();
    }
    for (int k = 0; k < layer.Inputs; ++k) {
        const double* row = layer.Weights + k * stride + first;
        const __m512d x = _mm512_set1_pd(in[k]);
#pragma GCC unroll 4
        for (int b = 0; b < B; ++b)
            sum[b] = _mm512_add_pd(_mm512_mul_pd(_mm512_maskz_loadu_pd(masks[b], row + 8 * b), x), sum[b]);
    }
#pragma GCC unroll 4
    for (int b = 0; b < B; ++b) {
        const std::ptrdiff_t lane = first + 8 * b;
        const __m512d bias = _mm512_maskz_loadu_pd(masks[b], layer.Bias + lane);
        const __m512d net = _mm512_add_pd(_mm512_mul_pd(bias, Set8(BiasInput)), sum[b]);
        _mm512_mask_storeu_pd(layer.Net + lane, masks[b], net);
        _mm512_mask_storeu_pd(layer.Output + lane, masks[b], Activated8<Activation>(net));
    }
}

template <KAVO_ACTIVATION Activation>
KAVO_AVX512 inline void ForwardLayer8(const KAVO_LANES& layer, const double* in) {
    const std::ptrdiff_t stride = layer.Stride;
    // Up to four groups at once, so that their chains of additions overlap.
    std::ptrdiff_t lane = 0;
    for (; stride - lane > 24; lane += 32)
        ForwardGroups8<4, Activation>(layer, in, lane);
    if (stride - lane > 16)
        ForwardGroups8<3, Activation>(layer, in, lane);
    else if (stride - lane > 8)
        ForwardGroups8<2, Activation>(layer, in, lane);
    else if (stride - lane > 0)
        ForwardGroups8<1, Activation>(layer, in, lane);
}

KAVO_AVX512 void Avx512ForwardLayer(const KAVO_LANES& layer, const double* in) {
    ForwardLayer8<KAVO_ACTIVATION::Logistic>(layer, in);
}

KAVO_AVX512 void Avx512ForwardLayerClamped(const KAVO_LANES& layer, const double* in) {
    ForwardLayer8<KAVO_ACTIVATION::Clamped>(layer, in);
}

// Two neurons at a time, each in four vectors of eight items: eight chains of additions
// side by side, the items' inputs loaded once for both.
template <int Neurons, KAVO_ACTIVATION Activation>
KAVO_AVX512 inline void ForwardBatchNeurons(const KAVO_LANES& layer, const double* in, double* out, int n) {
    constexpr int width = KavoBatchWidth;
    constexpr int vectors = width / 8;
    __m512d sum[Neurons][vectors];
#pragma GCC unroll 8
    for (int i = 0; i < Neurons; ++i)
#pragma GCC unroll 8
        for (int v = 0; v < vectors; ++v)
            sum[i][v] = _mm512_setzero_pd();
    for (int k = 0; k < layer.Inputs; ++k) {
        const double* row = layer.Weights + static_cast<std::ptrdiff_t>(k) * layer.Stride + n;
        const double* x = in + static_cast<std::ptrdiff_t>(k) * width;
        __m512d items[vectors];
#pragma GCC unroll 8
        for (int v = 0; v < vectors; ++v)
            items[v] = _mm512_load_pd(x + 8 * v);
#pragma GCC unroll 8
        for (int i = 0; i < Neurons; ++i) {
            const __m512d w = _mm512_set1_pd(row[i]);
#pragma GCC unroll 8
            for (int v = 0; v < vectors; ++v)
                sum[i][v] = _mm512_add_pd(_mm512_mul_pd(w, items[v]), sum[i][v]);
        }
    }
#pragma GCC unroll 8
    for (int i = 0; i < Neurons; ++i) {
        const __m512d bias = _mm512_mul_pd(_mm512_set1_pd(layer.Bias[n + i]), Set8(BiasInput));
        double* const o = out + static_cast<std::ptrdiff_t>(n + i) * width;
#pragma GCC unroll 8
        for (int v = 0; v < vectors; ++v)
            _mm512_store_pd(o + 8 * v, Activated8<Activation>(_mm512_add_pd(bias, sum[i][v])));
    }
}

template <KAVO_ACTIVATION Activation>
KAVO_AVX512 inline void ForwardBatch8(const KAVO_LANES& layer, const double* in, double* out) {
    int n = 0;
    for (; n + 2 <= layer.Count; n += 2)
        ForwardBatchNeurons<2, Activation>(layer, in, out, n);
    if (n < layer.Count) ForwardBatchNeurons<1, Activation>(layer, in, out, n);
}

KAVO_AVX512 void Avx512ForwardBatch(const KAVO_LANES& layer, const double* in, double* out) {
    ForwardBatch8<KAVO_ACTIVATION::Logistic>(layer, in, out);
}

KAVO_AVX512 void Avx512ForwardBatchClamped(const KAVO_LANES& layer, const double* in, double* out) {
    ForwardBatch8<KAVO_ACTIVATION::Clamped>(layer, in, out);
}

// ---- backward ----

// New changes of the weights and biases of `layer` from its Delta, and the update, a group
// of eight lanes after the other with its rates in a register (see the AVX2 set).
KAVO_AVX512 void ChangeWeights8(const KAVO_LANES& layer, const double* in) {
    const std::ptrdiff_t stride = layer.Stride;
    const int inputs = layer.Inputs;
    double* const weights = layer.Weights;
    double* const changes = layer.DeltaWeights;
    const double* const delta = layer.Delta;
    double* const bias = layer.Bias;
    double* const biasChanges = layer.DeltaBias;
    for (std::ptrdiff_t lane = 0; lane < stride; lane += 8) {
        const __mmask8 mask = GroupMask(lane, stride);
        const __m512d rate = _mm512_mul_pd(Set8(LearningRate), _mm512_maskz_loadu_pd(mask, delta + lane));
        for (int k = 0; k < inputs; ++k) {
            double* const w = weights + k * stride + lane;
            double* const c = changes + k * stride + lane;
            const __m512d change = _mm512_add_pd(_mm512_mul_pd(rate, _mm512_set1_pd(in[k])),
                                                 _mm512_mul_pd(Set8(Momentum), _mm512_maskz_loadu_pd(mask, c)));
            _mm512_mask_storeu_pd(c, mask, change);
            _mm512_mask_storeu_pd(w, mask, _mm512_add_pd(_mm512_maskz_loadu_pd(mask, w), change));
        }
        const __m512d biasChange =
            _mm512_add_pd(_mm512_mul_pd(rate, Set8(BiasInput)),
                          _mm512_mul_pd(Set8(Momentum), _mm512_maskz_loadu_pd(mask, biasChanges + lane)));
        _mm512_mask_storeu_pd(biasChanges + lane, mask, biasChange);
        _mm512_mask_storeu_pd(bias + lane, mask, _mm512_add_pd(_mm512_maskz_loadu_pd(mask, bias + lane), biasChange));
    }
}

// The upper layer's weights from lower neurons first .. first + 7 (rows of `upper`'s
// weights), in columns jc .. jc + 7 (.. jc + 3 where a row ends there), turned into eight
// columns of those eight rows: column[i] holds the weights of upper neuron jc + i. Without
// `eightRows` only the first four rows exist, and the other four read as 0.
KAVO_AVX512 inline void Columns8(const KAVO_LANES& upper, std::ptrdiff_t first, bool eightRows, std::ptrdiff_t jc,
                                 __m512d* column) {
    const std::ptrdiff_t stride = upper.Stride;
    const __mmask8 mask = GroupMask(jc, stride);
    __m512d r[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        r[i] = i < 4 || eightRows ? _mm512_maskz_loadu_pd(mask, upper.Weights + (first + i) * stride + jc)
                                  : _mm512_setzero_pd();
    // Pairs of rows, then pairs of pairs, then the halves: an 8 x 8 transpose.
    const __m512d t0 = _mm512_unpacklo_pd(r[0], r[1]);
    const __m512d t1 = _mm512_unpackhi_pd(r[0], r[1]);
    const __m512d t2 = _mm512_unpacklo_pd(r[2], r[3]);
    const __m512d t3 = _mm512_unpackhi_pd(r[2], r[3]);
    const __m512d t4 = _mm512_unpacklo_pd(r[4], r[5]);
    const __m512d t5 = _mm512_unpackhi_pd(r[4], r[5]);
    const __m512d t6 = _mm512_unpacklo_pd(r[6], r[7]);
    const __m512d t7 = _mm512_unpackhi_pd(r[6], r[7]);
    const __m512d u0 = _mm512_shuffle_f64x2(t0, t2, 0x88);
    const __m512d u1 = _mm512_shuffle_f64x2(t0, t2, 0xDD);
    const __m512d u2 = _mm512_shuffle_f64x2(t1, t3, 0x88);
    const __m512d u3 = _mm512_shuffle_f64x2(t1, t3, 0xDD);
    const __m512d u4 = _mm512_shuffle_f64x2(t4, t6, 0x88);
    const __m512d u5 = _mm512_shuffle_f64x2(t4, t6, 0xDD);
    const __m512d u6 = _mm512_shuffle_f64x2(t5, t7, 0x88);
    const __m512d u7 = _mm512_shuffle_f64x2(t5, t7, 0xDD);
    column[0] = _mm512_shuffle_f64x2(u0, u4, 0x88);
    column[4] = _mm512_shuffle_f64x2(u0, u4, 0xDD);
    column[2] = _mm512_shuffle_f64x2(u1, u5, 0x88);
    column[6] = _mm512_shuffle_f64x2(u1, u5, 0xDD);
    column[1] = _mm512_shuffle_f64x2(u2, u6, 0x88);
    column[5] = _mm512_shuffle_f64x2(u2, u6, 0xDD);
    column[3] = _mm512_shuffle_f64x2(u3, u7, 0x88);
    column[7] = _mm512_shuffle_f64x2(u3, u7, 0xDD);
}

// Delta of every neuron of `layer` from `upper` (whose Delta is complete) and the weights of
// `upper` before they change, eight neurons of `layer` in the lanes of a vector: each lane
// gathers e = e + (Delta_j x w + Delta_j x Bias_j) over the upper neurons j in order, then
// Delta = o (1 - o) e, 0 past the layer's neurons (as the other sets).
// ClampedDelta(o, e), lane by lane (as the AVX2 set's).
KAVO_AVX512 inline __m512d ClampedDelta8(__m512d o, __m512d e) {
    const __m512d zero = _mm512_setzero_pd();
    const __mmask8 low = _mm512_cmp_pd_mask(o, zero, _CMP_GT_OQ) | _mm512_cmp_pd_mask(e, zero, _CMP_GT_OQ);
    const __mmask8 high = _mm512_cmp_pd_mask(o, Set8(1.0), _CMP_LT_OQ) | _mm512_cmp_pd_mask(e, zero, _CMP_LT_OQ);
    return _mm512_maskz_mov_pd(static_cast<__mmask8>(low & high), e);
}

template <KAVO_ACTIVATION Activation>
KAVO_AVX512 inline __m512d Delta8(__m512d o, __m512d e) {
    if constexpr (Activation == KAVO_ACTIVATION::Clamped)
        return ClampedDelta8(o, e);
    else
        return _mm512_mul_pd(_mm512_mul_pd(o, _mm512_sub_pd(Set8(1.0), o)), e);
}

template <KAVO_ACTIVATION Activation>
KAVO_AVX512 inline void HiddenDelta8(const KAVO_LANES& layer, const KAVO_LANES& upper) {
    for (std::ptrdiff_t lane = 0; lane < upper.Stride; lane += 8) {
        const __mmask8 mask = GroupMask(lane, upper.Stride);
        _mm512_mask_storeu_pd(upper.Spare + lane, mask,
                              _mm512_mul_pd(_mm512_maskz_loadu_pd(mask, upper.Delta + lane),
                                            _mm512_maskz_loadu_pd(mask, upper.Bias + lane)));
    }
    for (std::ptrdiff_t first = 0; first < layer.Stride; first += 8) {
        const __mmask8 rows = GroupMask(first, layer.Stride);
        __m512d e = _mm512_setzero_pd();
        for (int jc = 0; jc < upper.Count; jc += 8) {
            __m512d column[8];
            Columns8(upper, first, rows == 0xFF, jc, column);
            const int columns = upper.Count - jc < 8 ? upper.Count - jc : 8;
#pragma GCC unroll 8
            for (int i = 0; i < columns; ++i) {
                const __m512d delta = _mm512_set1_pd(upper.Delta[jc + i]);
                const __m512d deltaBias = _mm512_set1_pd(upper.Spare[jc + i]);
                e = _mm512_add_pd(e, _mm512_add_pd(_mm512_mul_pd(delta, column[i]), deltaBias));
            }
        }
        const __m512d o = _mm512_maskz_loadu_pd(rows, layer.Output + first);
        const __m512d delta = Delta8<Activation>(o, e);
        const __mmask8 neurons =
            static_cast<__mmask8>(layer.Count - first >= 8 ? 0xFF : (1u << (layer.Count - first)) - 1);
        _mm512_mask_storeu_pd(layer.Delta + first, rows, _mm512_maskz_mov_pd(neurons, delta));
    }
}

KAVO_AVX512 void Avx512HiddenDelta(const KAVO_LANES& layer, const KAVO_LANES& upper) {
    HiddenDelta8<KAVO_ACTIVATION::Logistic>(layer, upper);
}

KAVO_AVX512 void Avx512HiddenDeltaClamped(const KAVO_LANES& layer, const KAVO_LANES& upper) {
    HiddenDelta8<KAVO_ACTIVATION::Clamped>(layer, upper);
}

template <KAVO_ACTIVATION Activation>
KAVO_AVX512 inline void TopDelta8(const KAVO_LANES& top, const double* target) {
    for (std::ptrdiff_t lane = 0; lane < top.Stride; lane += 8) {
        const __mmask8 mask = GroupMask(lane, top.Stride);
        const __m512d o = _mm512_maskz_loadu_pd(mask, top.Output + lane);
        const __m512d e = _mm512_sub_pd(_mm512_maskz_loadu_pd(mask, target + lane), o);
        const __m512d delta = Delta8<Activation>(o, e);
        // 0 past the layer's neurons.
        const __mmask8 neurons = static_cast<__mmask8>(top.Count - lane >= 8 ? 0xFF : (1u << (top.Count - lane)) - 1);
        _mm512_mask_storeu_pd(top.Delta + lane, mask, _mm512_maskz_mov_pd(neurons, delta));
    }
}

KAVO_AVX512 void Avx512TopDelta(const KAVO_LANES& top, const double* target) {
    TopDelta8<KAVO_ACTIVATION::Logistic>(top, target);
}

KAVO_AVX512 void Avx512TopDeltaClamped(const KAVO_LANES& top, const double* target) {
    TopDelta8<KAVO_ACTIVATION::Clamped>(top, target);
}

void Avx512ChangeWeights(const KAVO_LANES& layer, const double* in) {
    if (Avx2TinyChangesOfZeroInputs(layer, in))
        Avx2ChangeWeightsWithTinyChanges(layer, in);
    else
        ChangeWeights8(layer, in);
}

const KAVO_KERNEL_SET Avx512Set{Avx512ForwardLayer,        Avx512TopDelta,
                                Avx512HiddenDelta,         Avx512ChangeWeights,
                                Avx512ForwardBatch,        Avx512ForwardLayerClamped,
                                Avx512TopDeltaClamped,     Avx512HiddenDeltaClamped,
                                Avx512ForwardBatchClamped};

}  // namespace

const KAVO_KERNEL_SET& Avx512Kernels() { return Avx512Set; }

#else

const KAVO_KERNEL_SET& Avx512Kernels() { return PortableKernels(); }

#endif
