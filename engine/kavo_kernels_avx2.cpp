// The AVX2 set of the engine's inner loops: four neurons in the four lanes of a vector,
// each lane doing exactly the operations of the portable set in the same order (plain
// multiplies and adds, no fused multiply-add), so the two sets agree bit for bit.
// Every function here carries the AVX2 target itself; the rest of the program stays
// baseline x86-64 and calls in only where the processor has AVX2.
#include "engine/no_contraction.h"  // first: before any arithmetic, also of headers

#include "engine/kavo_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include "engine/kavo_exp_avx2.h"

using namespace KavoAvx2;

namespace {

// All bits set in the lanes below `valid`, clear in the others.
KAVO_AVX2 inline __m256d LaneMask(int valid) {
    const __m256i index = _mm256_setr_epi64x(0, 1, 2, 3);
    return _mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_set1_epi64x(valid), index));
}

// ---- forward ----

// Runs Groups<B>::Run(args..., lane) over the groups of 4 lanes of a layer of `stride`
// lanes, Most (then 4, then the rest) groups at once so that their chains of additions
// overlap in the processor.
template <template <int> class Groups, int Most, typename... Args>
KAVO_AVX2 inline void OverGroups(int stride, const Args&... args) {
    int lane = 0;
    for (; lane + 4 * Most <= stride; lane += 4 * Most)
        Groups<Most>::Run(args..., lane);
    if constexpr (Most > 4)
        for (; lane + 16 <= stride; lane += 16)
            Groups<4>::Run(args..., lane);
    switch ((stride - lane) / 4) {
        case 3:
            Groups<3>::Run(args..., lane);
            break;
        case 2:
            Groups<2>::Run(args..., lane);
            break;
        case 1:
            Groups<1>::Run(args..., lane);
            break;
        default:
            break;
    }
}

// ClampedUnit, lane by lane: the lesser of 1 and x (x itself where it is NaN), then the
// greater of that and 0 (0 where it is NaN, and +0 for -0).
KAVO_AVX2 inline __m256d Clamp4(__m256d x) { return _mm256_max_pd(_mm256_min_pd(Set(1.0), x), _mm256_setzero_pd()); }

template <KAVO_ACTIVATION Activation>
KAVO_AVX2 inline __m256d Activated4(__m256d net) {
    if constexpr (Activation == KAVO_ACTIVATION::Clamped)
        return Clamp4(net);
    else
        return Sigmoid4(net);
}

// B groups of 4 lanes from `first` on: net input and output.
template <int B, KAVO_ACTIVATION Activation>
struct ForwardGroupsOf {
    KAVO_AVX2 static void Run(const KAVO_LANES& layer, const double* in, int first);
};

template <int B>
using ForwardGroups = ForwardGroupsOf<B, KAVO_ACTIVATION::Logistic>;
template <int B>
using ClampedForwardGroups = ForwardGroupsOf<B, KAVO_ACTIVATION::Clamped>;

template <int B, KAVO_ACTIVATION Activation>
KAVO_AVX2 inline void ForwardGroupsOf<B, Activation>::Run(const KAVO_LANES& layer, const double* in, int first) {
    __m256d sum[B];
#pragma GCC unroll 8
    for (int b = 0; b < B; ++b)
        sum[b] = _mm256_setzero_pd();
    for (int k = 0; k < layer.Inputs; ++k) {
        const double* row = layer.Weights + static_cast<std::ptrdiff_t>(k) * layer.Stride + first;
        const __m256d x = _mm256_broadcast_sd(in + k);
#pragma GCC unroll 8
        for (int b = 0; b < B; ++b)
            sum[b] = _mm256_add_pd(_mm256_mul_pd(_mm256_load_pd(row + 4 * b), x), sum[b]);
    }
#pragma GCC unroll 8
    for (int b = 0; b < B; ++b) {
        const int lane = first + 4 * b;
        const __m256d net = _mm256_add_pd(_mm256_mul_pd(_mm256_load_pd(layer.Bias + lane), Set(BiasInput)), sum[b]);
        _mm256_store_pd(layer.Net + lane, net);
        _mm256_store_pd(layer.Output + lane, Activated4<Activation>(net));
    }
}

KAVO_AVX2 void Avx2ForwardLayer(const KAVO_LANES& layer, const double* in) {
    OverGroups<ForwardGroups, 8>(layer.Stride, layer, in);
}

KAVO_AVX2 void Avx2ForwardLayerClamped(const KAVO_LANES& layer, const double* in) {
    OverGroups<ClampedForwardGroups, 8>(layer.Stride, layer, in);
}

// Eight vectors of four items of one neuron: eight chains of additions side by side.
template <KAVO_ACTIVATION Activation>
KAVO_AVX2 inline void ForwardBatchOf(const KAVO_LANES& layer, const double* in, double* out) {
    constexpr int width = KavoBatchWidth;
    constexpr int vectors = width / 4;
    for (int n = 0; n < layer.Count; ++n) {
        __m256d sum[vectors];
#pragma GCC unroll 8
        for (int v = 0; v < vectors; ++v)
            sum[v] = _mm256_setzero_pd();
        for (int k = 0; k < layer.Inputs; ++k) {
            const __m256d w = _mm256_broadcast_sd(layer.Weights + static_cast<std::ptrdiff_t>(k) * layer.Stride + n);
            const double* x = in + static_cast<std::ptrdiff_t>(k) * width;
#pragma GCC unroll 8
            for (int v = 0; v < vectors; ++v)
                sum[v] = _mm256_add_pd(_mm256_mul_pd(w, _mm256_load_pd(x + 4 * v)), sum[v]);
        }
        const __m256d bias = _mm256_mul_pd(_mm256_broadcast_sd(layer.Bias + n), Set(BiasInput));
        double* const o = out + static_cast<std::ptrdiff_t>(n) * width;
#pragma GCC unroll 8
        for (int v = 0; v < vectors; ++v)
            _mm256_store_pd(o + 4 * v, Activated4<Activation>(_mm256_add_pd(bias, sum[v])));
    }
}

KAVO_AVX2 void Avx2ForwardBatch(const KAVO_LANES& layer, const double* in, double* out) {
    ForwardBatchOf<KAVO_ACTIVATION::Logistic>(layer, in, out);
}

KAVO_AVX2 void Avx2ForwardBatchClamped(const KAVO_LANES& layer, const double* in, double* out) {
    ForwardBatchOf<KAVO_ACTIVATION::Clamped>(layer, in, out);
}

// ---- backward ----

// Delta of the lanes from `lane` on: o (1 - o) e, 0 past the layer's neurons.
KAVO_AVX2 inline void StoreDelta(const KAVO_LANES& layer, int lane, __m256d e) {
    const __m256d o = _mm256_load_pd(layer.Output + lane);
    const __m256d delta = _mm256_mul_pd(_mm256_mul_pd(o, _mm256_sub_pd(Set(1.0), o)), e);
    _mm256_store_pd(layer.Delta + lane, _mm256_and_pd(delta, LaneMask(layer.Count - lane)));
}

// ClampedDelta(o, e) of the lanes from `lane` on, 0 past the layer's neurons.
KAVO_AVX2 inline void StoreClampedDelta(const KAVO_LANES& layer, int lane, __m256d e) {
    const __m256d o = _mm256_load_pd(layer.Output + lane);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d low = _mm256_or_pd(_mm256_cmp_pd(o, zero, _CMP_GT_OQ), _mm256_cmp_pd(e, zero, _CMP_GT_OQ));
    const __m256d high = _mm256_or_pd(_mm256_cmp_pd(o, Set(1.0), _CMP_LT_OQ), _mm256_cmp_pd(e, zero, _CMP_LT_OQ));
    const __m256d passes = _mm256_and_pd(_mm256_and_pd(low, high), LaneMask(layer.Count - lane));
    _mm256_store_pd(layer.Delta + lane, _mm256_and_pd(e, passes));
}

template <KAVO_ACTIVATION Activation>
KAVO_AVX2 inline void StoreDeltaOf(const KAVO_LANES& layer, int lane, __m256d e) {
    if constexpr (Activation == KAVO_ACTIVATION::Clamped)
        StoreClampedDelta(layer, lane, e);
    else
        StoreDelta(layer, lane, e);
}

// Adds columns jc .. jc + C - 1 of the upper layer's weights to the errors of B groups of
// rows from `first` on: e = e + (Delta_j x w + Delta_j x Bias_j), j in order. The rows
// are turned into columns four by four, so that each lane keeps one row's sum.
template <int B, int C>
KAVO_AVX2 inline void AddColumns(const KAVO_LANES& upper, int first, int jc, __m256d* e) {
#pragma GCC unroll 8
    for (int b = 0; b < B; ++b) {
        const double* row = upper.Weights + static_cast<std::ptrdiff_t>(first + 4 * b) * upper.Stride + jc;
        const __m256d r0 = _mm256_load_pd(row);
        const __m256d r1 = _mm256_load_pd(row + upper.Stride);
        const __m256d r2 = _mm256_load_pd(row + 2 * static_cast<std::ptrdiff_t>(upper.Stride));
        const __m256d r3 = _mm256_load_pd(row + 3 * static_cast<std::ptrdiff_t>(upper.Stride));
        const __m256d t0 = _mm256_unpacklo_pd(r0, r1);
        const __m256d t1 = _mm256_unpackhi_pd(r0, r1);
        const __m256d t2 = _mm256_unpacklo_pd(r2, r3);
        const __m256d t3 = _mm256_unpackhi_pd(r2, r3);
        const __m256d column[4] = {_mm256_permute2f128_pd(t0, t2, 0x20), _mm256_permute2f128_pd(t1, t3, 0x20),
                                   _mm256_permute2f128_pd(t0, t2, 0x31), _mm256_permute2f128_pd(t1, t3, 0x31)};
#pragma GCC unroll 4
        for (int i = 0; i < C; ++i) {
            const __m256d delta = _mm256_broadcast_sd(upper.Delta + jc + i);
            const __m256d deltaBias = _mm256_broadcast_sd(upper.Spare + jc + i);
            e[b] = _mm256_add_pd(e[b], _mm256_add_pd(_mm256_mul_pd(delta, column[i]), deltaBias));
        }
    }
}

// Delta of B groups of 4 lanes of `layer` from `first` on.
template <int B, KAVO_ACTIVATION Activation>
struct HiddenGroupsOf {
    KAVO_AVX2 static void Run(const KAVO_LANES& layer, const KAVO_LANES& upper, int first);
};

template <int B>
using HiddenGroups = HiddenGroupsOf<B, KAVO_ACTIVATION::Logistic>;
template <int B>
using ClampedHiddenGroups = HiddenGroupsOf<B, KAVO_ACTIVATION::Clamped>;

template <int B, KAVO_ACTIVATION Activation>
KAVO_AVX2 inline void HiddenGroupsOf<B, Activation>::Run(const KAVO_LANES& layer, const KAVO_LANES& upper, int first) {
    __m256d e[B];
#pragma GCC unroll 8
    for (int b = 0; b < B; ++b)
        e[b] = _mm256_setzero_pd();
    int jc = 0;
    for (; jc + 4 <= upper.Count; jc += 4)
        AddColumns<B, 4>(upper, first, jc, e);
    switch (upper.Count - jc) {
        case 3:
            AddColumns<B, 3>(upper, first, jc, e);
            break;
        case 2:
            AddColumns<B, 2>(upper, first, jc, e);
            break;
        case 1:
            AddColumns<B, 1>(upper, first, jc, e);
            break;
        default:
            break;
    }
#pragma GCC unroll 8
    for (int b = 0; b < B; ++b)
        StoreDeltaOf<Activation>(layer, first + 4 * b, e[b]);
}

// The terms Delta_j x Bias_j of the upper layer, into its spare lanes.
KAVO_AVX2 inline void StoreDeltaBias(const KAVO_LANES& upper) {
    for (int lane = 0; lane < upper.Stride; lane += 4)
        _mm256_store_pd(upper.Spare + lane,
                        _mm256_mul_pd(_mm256_load_pd(upper.Delta + lane), _mm256_load_pd(upper.Bias + lane)));
}

// Delta of every neuron of `layer` from `upper` (whose Delta is complete) and the weights
// of `upper` before they change.
KAVO_AVX2 void HiddenDelta(const KAVO_LANES& layer, const KAVO_LANES& upper) {
    StoreDeltaBias(upper);
    OverGroups<HiddenGroups, 4>(layer.Stride, layer, upper);
}

KAVO_AVX2 void HiddenDeltaClamped(const KAVO_LANES& layer, const KAVO_LANES& upper) {
    StoreDeltaBias(upper);
    OverGroups<ClampedHiddenGroups, 4>(layer.Stride, layer, upper);
}

// The weights at `w` of a group take their changes at `c`, rate x x + Momentum x change.
KAVO_AVX2 inline void ChangeGroup(__m256d rate, const double* x, double* w, double* c) {
    const __m256d change =
        _mm256_add_pd(_mm256_mul_pd(rate, _mm256_broadcast_sd(x)), _mm256_mul_pd(Set(Momentum), _mm256_load_pd(c)));
    _mm256_store_pd(c, change);
    _mm256_store_pd(w, _mm256_add_pd(_mm256_load_pd(w), change));
}

// All bits set in the lanes of the changes at `c` that would become subnormal when halved
// (a change of 0 stays 0 in plain arithmetic, without delay).
KAVO_AVX2 inline __m256i TinyLanes(const double* c) {
    using namespace ZeroInput;
    const __m256i magnitude =
        _mm256_and_si256(_mm256_castpd_si256(_mm256_load_pd(c)), _mm256_set1_epi64x(static_cast<long long>(~SignBit)));
    return _mm256_andnot_si256(_mm256_cmpeq_epi64(magnitude, _mm256_setzero_si256()),
                               _mm256_cmpgt_epi64(_mm256_set1_epi64x(static_cast<long long>(TinyBits)), magnitude));
}

// Whether a change of an input of 0 would become subnormal in this step: one look per such
// input, so that a picture's zeros cost little where, as nearly always, none would.
KAVO_AVX2 inline bool TinyChangesOfZeroInputs(const KAVO_LANES& layer, const double* in) {
    bool zeros = false;
    for (int k = 0; k < layer.Inputs; ++k)
        zeros |= in[k] == 0.0;
    if (!zeros) return false;
    __m256i tiny = _mm256_setzero_si256();
    for (int k = 0; k < layer.Inputs; ++k)
        if (in[k] == 0.0)
            for (std::ptrdiff_t lane = 0; lane < layer.Stride; lane += 4)
                tiny = _mm256_or_si256(tiny, TinyLanes(layer.DeltaWeights + k * std::ptrdiff_t{layer.Stride} + lane));
    return !_mm256_testz_si256(tiny, tiny);
}

// ChangeGroup for an input `x` of 0: lanes whose change would become subnormal are done as
// ChangeOfZeroInput does them.
KAVO_AVX2 inline void ChangeGroupOfZeroInput(__m256d rate, const double* x, double* w, double* c) {
    using namespace ZeroInput;
    const __m256i bits = _mm256_castpd_si256(_mm256_load_pd(c));
    const __m256i notSign = _mm256_set1_epi64x(static_cast<long long>(~SignBit));
    const __m256i magnitude = _mm256_and_si256(bits, notSign);
    const __m256i tiny = TinyLanes(c);
    const __m256d product = _mm256_mul_pd(rate, _mm256_broadcast_sd(x));
    // Lanes done in integers: a tiny change and a zero product; the others (and these as 0,
    // so that nothing subnormal is computed) in plain arithmetic.
    const __m256d exact =
        _mm256_and_pd(_mm256_castsi256_pd(tiny), _mm256_cmp_pd(product, _mm256_setzero_pd(), _CMP_EQ_OQ));
    const __m256d plain =
        _mm256_add_pd(product, _mm256_mul_pd(Set(Momentum), _mm256_andnot_pd(exact, _mm256_castsi256_pd(bits))));
    const __m256i shifted = _mm256_srli_epi64(magnitude, 1);
    const __m256i halved =
        _mm256_add_epi64(shifted, _mm256_and_si256(_mm256_and_si256(magnitude, shifted), _mm256_set1_epi64x(1)));
    const __m256i signBit = _mm256_andnot_si256(notSign, bits);
    const __m256i zeroSign = _mm256_and_si256(signBit, _mm256_castpd_si256(product));
    const __m256i halvedZero = _mm256_cmpeq_epi64(halved, _mm256_setzero_si256());
    const __m256d exactChange =
        _mm256_castsi256_pd(_mm256_blendv_epi8(_mm256_or_si256(signBit, halved), zeroSign, halvedZero));
    const __m256d change = _mm256_blendv_pd(plain, exactChange, exact);
    _mm256_store_pd(c, change);
    // A large finite weight keeps its value: it takes 0 instead of the tiny change.
    const __m256i weightMagnitude = _mm256_and_si256(_mm256_castpd_si256(_mm256_load_pd(w)), notSign);
    const __m256i large = _mm256_andnot_si256(
        _mm256_cmpgt_epi64(weightMagnitude, _mm256_set1_epi64x(static_cast<long long>(InfinityBits - 1))),
        _mm256_cmpgt_epi64(weightMagnitude, _mm256_set1_epi64x(static_cast<long long>(LargeWeightBits - 1))));
    const __m256d keep = _mm256_and_pd(exact, _mm256_castsi256_pd(large));
    _mm256_store_pd(w, _mm256_add_pd(_mm256_load_pd(w), _mm256_andnot_pd(keep, change)));
}

// New changes of the weights and biases of `layer` from its Delta, and the update, a group
// of four lanes after the other, its rates held in a register; `Change` takes a group of
// one input. The fields are taken into locals first: vector stores may alias anything, so
// fields would be read again after every store.
template <typename Change>
KAVO_AVX2 inline void ChangeWeightsBy(const KAVO_LANES& layer, const double* in, Change change) {
    const std::ptrdiff_t stride = layer.Stride;
    const int inputs = layer.Inputs;
    double* const weights = layer.Weights;
    double* const changes = layer.DeltaWeights;
    const double* const delta = layer.Delta;
    double* const bias = layer.Bias;
    double* const biasChanges = layer.DeltaBias;
    for (std::ptrdiff_t lane = 0; lane < stride; lane += 4) {
        const __m256d rate = _mm256_mul_pd(Set(LearningRate), _mm256_load_pd(delta + lane));
        // Weight k of the lane's group stands at k * stride + lane; a layer without inputs
        // has no weight array, so no pointer into it is formed.
        for (int k = 0; k < inputs; ++k)
            change(rate, in + k, weights + k * stride + lane, changes + k * stride + lane);
        const __m256d biasChange = _mm256_add_pd(_mm256_mul_pd(rate, Set(BiasInput)),
                                                 _mm256_mul_pd(Set(Momentum), _mm256_load_pd(biasChanges + lane)));
        _mm256_store_pd(biasChanges + lane, biasChange);
        _mm256_store_pd(bias + lane, _mm256_add_pd(_mm256_load_pd(bias + lane), biasChange));
    }
}

// The step where a change of an input of 0 would become subnormal: such inputs take their
// own way. Rare, and kept out of the plain loop.
KAVO_AVX2 inline void ChangeGroupOfAnyInput(__m256d rate, const double* x, double* w, double* c) {
    if (*x == 0.0)
        ChangeGroupOfZeroInput(rate, x, w, c);
    else
        ChangeGroup(rate, x, w, c);
}

KAVO_AVX2 __attribute__((noinline)) void ChangeWeightsWithTinyChanges(const KAVO_LANES& layer, const double* in) {
    ChangeWeightsBy(layer, in, ChangeGroupOfAnyInput);
}

KAVO_AVX2 void ChangeWeights(const KAVO_LANES& layer, const double* in) {
    if (TinyChangesOfZeroInputs(layer, in))
        ChangeWeightsWithTinyChanges(layer, in);
    else
        ChangeWeightsBy(layer, in, ChangeGroup);
}

KAVO_AVX2 void Avx2TopDelta(const KAVO_LANES& top, const double* target) {
    for (int lane = 0; lane < top.Stride; lane += 4) {
        const __m256d o = _mm256_load_pd(top.Output + lane);
        StoreDelta(top, lane, _mm256_sub_pd(_mm256_loadu_pd(target + lane), o));
    }
}

KAVO_AVX2 void Avx2TopDeltaClamped(const KAVO_LANES& top, const double* target) {
    for (int lane = 0; lane < top.Stride; lane += 4) {
        const __m256d o = _mm256_load_pd(top.Output + lane);
        StoreClampedDelta(top, lane, _mm256_sub_pd(_mm256_loadu_pd(target + lane), o));
    }
}

const KAVO_KERNEL_SET Avx2Set{Avx2ForwardLayer,        Avx2TopDelta,       HiddenDelta,
                              ChangeWeights,           Avx2ForwardBatch,   Avx2ForwardLayerClamped,
                              Avx2TopDeltaClamped,     HiddenDeltaClamped, Avx2ForwardBatchClamped};

}  // namespace

const KAVO_KERNEL_SET& Avx2Kernels() { return Avx2Set; }

KAVO_AVX2 bool Avx2TinyChangesOfZeroInputs(const KAVO_LANES& layer, const double* in) {
    return TinyChangesOfZeroInputs(layer, in);
}

KAVO_AVX2 void Avx2ChangeWeightsWithTinyChanges(const KAVO_LANES& layer, const double* in) {
    ChangeWeightsWithTinyChanges(layer, in);
}

#else

const KAVO_KERNEL_SET& Avx2Kernels() { return PortableKernels(); }

#endif
