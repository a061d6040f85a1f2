// Adaptive models of the code indices in files of version 4: each model is a cumulative
// distribution out of 2^15 that moves toward every symbol it codes.
//
// A model of S symbols keeps cum[0] = 0 < cum[1] < ... < cum[S] = 2^15; symbol s owns
// [cum[s], cum[s + 1]). After coding s, each cum[i], 0 < i < S, moves toward its target
// t = i (for i <= s) or t = 2^15 - S + i (for i > s) by
//     cum[i] += (t - cum[i]) * w / 65536, rounded away from zero,
// with w = AdaptationWeight(n, S) for the n-th symbol the model codes (n from 0, counted up to
// 255). The targets are where all but one count of the mass sits on s, so every symbol keeps
// a frequency of at least 1, and the rounding lets an entry reach its target; w falls with n,
// so a young model learns like a count of what it has seen and an old one follows change at
// a rate of 1/128. Models start uniform, cum[i] = floor(i * 2^15 / S).
//
// The search for a slot's symbol and the update are vectorised (SSE2 for every model, one
// AVX2 vector for models of 16 or 17 symbols) where the machine has it; the plain loops
// beside them give the same numbers and are kept as the reference the tests hold the vector
// code to.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/rans_coder.h"

// The weight of the update after a model has coded n symbols:
// max(512, min(32767, floor(2^19 / (8n + 12 + S)))).
int AdaptationWeight(int n, int symbols);

// The forms of the search and the update. Any: every model (SSE2 where the machine has it,
// else the plain loops). Sse2x16 and Avx2x16: models of 16 or 17 symbols, whose 16 entries
// past the first are one pair of SSE2 vectors or one AVX2 vector and need no mask (entry S
// itself has target 2^15 = cum[S] and stays); Avx2x16 only where the processor has AVX2.
enum class CdfKernel { Any, Sse2x16, Avx2x16 };

// Whether the models of `symbols` symbols may take the x16 forms.
inline bool Cdf16(int symbols) { return symbols == 16 || symbols == 17; }

// Where the models of a CdfModels are and what they are like. A loop over many symbols
// keeps a copy in a local variable, so that its numbers stay in registers.
struct CdfShape {
    std::uint16_t* Cumulative = nullptr;     // model m's entries from Cumulative + m * Row
    std::uint8_t* Seen = nullptr;            // symbols each model has coded, up to 255
    const std::uint16_t* Weights = nullptr;  // AdaptationWeight(n) for n = 0 .. 255
    // Per entry 1 .. Row - 2 of a model: its index, and all ones where it is a real entry
    // (below S), zero past it.
    const std::uint16_t* Index = nullptr;
    const std::uint16_t* Real = nullptr;
    std::int64_t Row = 0;
    int Symbols = 0;
};

// A view of one model in CdfModels.
class CdfModel {
public:
    CdfModel(const CdfShape& shape, std::size_t model)
        : Cum(shape.Cumulative + model * static_cast<std::size_t>(shape.Row)), Seen(shape.Seen[model]), Shape(shape) {}

    void Encode(RansEncoder& encoder, int symbol) {
        encoder.Encode(Cum[symbol], static_cast<std::uint32_t>(Cum[symbol + 1] - Cum[symbol]));
        Update(symbol);
    }
    // The next symbol, at the decoder's cursor: every slot belongs to one.
    template <CdfKernel Kernel = CdfKernel::Any>
    int Decode(RansDecoder::Cursor& at) {
        const int symbol = Find<Kernel>(RansDecoder::Slot(at));
        RansDecoder::Decode(at, Cum[symbol], static_cast<std::uint32_t>(Cum[symbol + 1] - Cum[symbol]));
        Update<Kernel>(symbol);
        return symbol;
    }
    // One symbol at the decoder's own cursor, a run's end seen to (true: every slot is a
    // symbol's).
    bool Decode(RansDecoder& decoder, int& symbol) {
        RansDecoder::Cursor at = decoder.Save();
        symbol = Decode(at);
        decoder.Advance(at, 1);
        decoder.Restore(at);
        return true;
    }
    // The bits coding `symbol` would take now: log2(2^15 / its frequency).
    double Bits(int symbol) const;

    // The symbol whose range holds `slot` (below 2^15), and the update after `symbol`, in
    // one of the forms below (CdfKernel).
    template <CdfKernel Kernel = CdfKernel::Any>
    int Find(std::uint32_t slot) const;
    template <CdfKernel Kernel = CdfKernel::Any>
    void Update(int symbol);
    // The same in plain loops.
    int FindPlain(std::uint32_t slot) const;
    void UpdatePlain(int symbol);

    const std::uint16_t* Cumulative() const { return Cum; }

private:
    std::uint16_t* Cum;
    std::uint8_t& Seen;
    const CdfShape& Shape;
};

// `count` models of `symbols` symbols each (2 <= symbols <= 1024) in one flat array.
class CdfModels {
public:
    CdfModels(std::size_t count, int symbols);
    CdfModels(const CdfModels&) = delete;
    CdfModels& operator=(const CdfModels&) = delete;

    // Entries of one model in the array: cum[0 .. S] and room for whole vectors past it.
    static std::int64_t RowLength(int symbols) { return 16 * ((std::int64_t{symbols} - 1 + 15) / 16) + 2; }

    CdfModel operator[](std::size_t i) { return CdfModel(Frame, i); }
    const CdfShape& Shape() const { return Frame; }

    int Symbols() const { return Frame.Symbols; }

private:
    std::vector<std::uint16_t> Cumulative;
    std::vector<std::uint8_t> Seen;
    std::vector<std::uint16_t> Weights;
    std::vector<std::uint16_t> Index, Real;
    CdfShape Frame;
};

#if defined(__SSE2__)

namespace cdf_detail {

// The entries are increasing, so those at or below the slot are a run from entry 1: the
// symbol is its length. Sixteen entries at a time; the entry S (2^15) and the padding
// (0xFFFF) are never at or below a slot, so the run ends at S at the latest, which is past
// the groups only when all S - 1 entries before it fill them.
inline int FindSse2(const std::uint16_t* cum, int entries, std::uint32_t slot, bool one) {
    const __m128i at = _mm_set1_epi16(static_cast<short>(slot));
    const __m128i zero = _mm_setzero_si128();
    for (int group = 0; group < entries; group += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cum + 1 + group));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cum + 9 + group));
        // cum <= slot exactly where the saturating difference cum - slot is 0.
        const __m128i lowIn = _mm_cmpeq_epi16(_mm_subs_epu16(low, at), zero);
        const __m128i highIn = _mm_cmpeq_epi16(_mm_subs_epu16(high, at), zero);
        const unsigned in = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(lowIn, highIn)));
        if (one) return std::countr_one(in);
        if (in != 0xFFFFu) return group + std::countr_one(in);
    }
    return entries;
}

// The step of the update: d * w / 2^16 rounded away from zero. The targets and entries lie
// in 1 .. 2^15 - 1, so their difference d fits 16 bits; the high half of its product with w
// is the floor, and one is added where d > 0 and the low half is not 0.
inline __m128i StepSse2(__m128i difference, __m128i weight) {
    const __m128i high = _mm_mulhi_epi16(difference, weight);
    const __m128i exact = _mm_cmpeq_epi16(_mm_mullo_epi16(difference, weight), _mm_setzero_si128());
    const __m128i up = _mm_andnot_si128(exact, _mm_cmpgt_epi16(difference, _mm_setzero_si128()));
    return _mm_sub_epi16(high, up);
}

// cum[i] += the step toward t = i, or 2^15 - S + i past the coded symbol.
inline void UpdateSse2(std::uint16_t* cum, const CdfShape& shape, int weight, int symbol, bool masked) {
    const __m128i w = _mm_set1_epi16(static_cast<short>(weight));
    const __m128i coded = _mm_set1_epi16(static_cast<short>(symbol));
    const __m128i gap = _mm_set1_epi16(static_cast<short>(RansTotal - static_cast<std::uint32_t>(shape.Symbols)));
    const std::int64_t vectors = masked ? (shape.Row - 2) / 8 : 2;
    const auto* index = reinterpret_cast<const __m128i*>(shape.Index);
    const auto* real = reinterpret_cast<const __m128i*>(shape.Real);
    auto* cell = reinterpret_cast<__m128i*>(cum + 1);
    for (std::int64_t v = 0; v < vectors; ++v) {
        const __m128i entry = _mm_loadu_si128(cell + v);
        const __m128i i = _mm_loadu_si128(index + v);
        const __m128i target = _mm_add_epi16(i, _mm_and_si128(_mm_cmpgt_epi16(i, coded), gap));
        __m128i step = StepSse2(_mm_sub_epi16(target, entry), w);
        if (masked) step = _mm_and_si128(step, _mm_loadu_si128(real + v));
        _mm_storeu_si128(cell + v, _mm_add_epi16(entry, step));
    }
}

#if defined(__x86_64__)
__attribute__((target("avx2"), always_inline)) inline int FindAvx2x16(const std::uint16_t* cum, std::uint32_t slot) {
    const __m256i entries = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cum + 1));
    const __m256i at = _mm256_set1_epi16(static_cast<short>(slot));
    const __m256i in = _mm256_cmpeq_epi16(_mm256_subs_epu16(entries, at), _mm256_setzero_si256());
    // Two mask bits a lane.
    return std::countr_one(static_cast<std::uint32_t>(_mm256_movemask_epi8(in))) / 2;
}

__attribute__((target("avx2"), always_inline)) inline void UpdateAvx2x16(std::uint16_t* cum, int symbols, int weight, int symbol) {
    auto* cell = reinterpret_cast<__m256i*>(cum + 1);
    const __m256i entry = _mm256_loadu_si256(cell);
    const __m256i i = _mm256_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const __m256i gap = _mm256_set1_epi16(static_cast<short>(RansTotal - static_cast<std::uint32_t>(symbols)));
    const __m256i above = _mm256_cmpgt_epi16(i, _mm256_set1_epi16(static_cast<short>(symbol)));
    const __m256i target = _mm256_add_epi16(i, _mm256_and_si256(above, gap));
    const __m256i difference = _mm256_sub_epi16(target, entry);
    const __m256i w = _mm256_set1_epi16(static_cast<short>(weight));
    // As StepSse2: the floor, and one more for a step up that leaves a remainder.
    const __m256i exact = _mm256_cmpeq_epi16(_mm256_mullo_epi16(difference, w), _mm256_setzero_si256());
    const __m256i up = _mm256_andnot_si256(exact, _mm256_cmpgt_epi16(difference, _mm256_setzero_si256()));
    const __m256i step = _mm256_sub_epi16(_mm256_mulhi_epi16(difference, w), up);
    _mm256_storeu_si256(cell, _mm256_add_epi16(entry, step));
}
#endif

}  // namespace cdf_detail

template <CdfKernel Kernel>
inline int CdfModel::Find(std::uint32_t slot) const {
    static_assert(Kernel != CdfKernel::Avx2x16, "the AVX2 forms are called from AVX2 code only");
    return cdf_detail::FindSse2(Cum, static_cast<int>(Shape.Row - 2), slot, Kernel != CdfKernel::Any);
}

template <CdfKernel Kernel>
inline void CdfModel::Update(int symbol) {
    static_assert(Kernel != CdfKernel::Avx2x16, "the AVX2 forms are called from AVX2 code only");
    cdf_detail::UpdateSse2(Cum, Shape, Shape.Weights[Seen], symbol, Kernel == CdfKernel::Any);
    if (Seen < 255) ++Seen;
}

#else

template <CdfKernel Kernel>
inline int CdfModel::Find(std::uint32_t slot) const {
    return FindPlain(slot);
}
template <CdfKernel Kernel>
inline void CdfModel::Update(int symbol) {
    UpdatePlain(symbol);
}

#endif
