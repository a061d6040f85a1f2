// Adaptive models of the code indices in files of version 4: each model is a cumulative
// distribution out of 2^15 that moves toward every symbol it codes.
//
// A model of S symbols keeps cum[0] = 0 < cum[1] < ... < cum[S] = 2^15; symbol s owns
// [cum[s], cum[s + 1]). After coding s, each cum[i], 0 < i < S, moves toward its target
// t = i (for i <= s) or t = 2^15 - S + i (for i > s) by
//     cum[i] += floor((t - cum[i]) * w / 65536),
// with w = AdaptationWeight(n, S) for the n-th symbol the model codes (n from 0, counted up to
// 255). The targets are where all but one count of the mass sits on s, so every symbol keeps
// a frequency of at least 1; w falls with n, so a young model learns like a count of what it
// has seen and an old one follows change at a rate of 1/128. Models start uniform,
// cum[i] = floor(i * 2^15 / S).
//
// The search for a slot's symbol and the update are vectorised (SSE2, eight cumulative
// values at a time) where the machine has it; the plain loops beside them give the same
// numbers and are kept as the reference the tests hold the vector code to.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/rans_coder.h"

// The weight of the update after a model has coded n symbols:
// max(512, min(32767, floor(2^19 / (8n + 12 + S)))).
int AdaptationWeight(int n, int symbols);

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
    template <int Entries = 0>
    int Decode(RansDecoder::Cursor& at) {
        const int symbol = Find<Entries>(RansDecoder::Slot(at));
        RansDecoder::Decode(at, Cum[symbol], static_cast<std::uint32_t>(Cum[symbol + 1] - Cum[symbol]));
        Update<Entries>(symbol);
        return symbol;
    }
    // The same at the decoder's own cursor; always true, for the decoders' common form.
    bool Decode(RansDecoder& decoder, int& symbol) {
        RansDecoder::Cursor at = decoder.Save();
        symbol = Decode(at);
        decoder.Restore(at);
        return true;
    }
    // The bits coding `symbol` would take now: log2(2^15 / its frequency).
    double Bits(int symbol) const;

    // The symbol whose range holds `slot` (below 2^15), and the update after `symbol`.
    // Entries: Row - 2 when the caller knows it (16 for up to 17 symbols), or 0.
    template <int Entries = 0>
    int Find(std::uint32_t slot) const;
    template <int Entries = 0>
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
    // Entries past the first of a model that the vector code looks at: RowLength - 2.
    int Entries() const { return static_cast<int>(Frame.Row - 2); }

private:
    std::vector<std::uint16_t> Cumulative;
    std::vector<std::uint8_t> Seen;
    std::vector<std::uint16_t> Weights;
    std::vector<std::uint16_t> Index, Real;
    CdfShape Frame;
};

#if defined(__SSE2__)

// The entries are increasing, so those at or below the slot are a run from entry 1: the
// symbol is its length. Sixteen entries at a time; the entry S (2^15) and the padding
// (0xFFFF) are never at or below a slot, so the run ends at S at the latest, which is past
// the groups only when all S - 1 entries before it fill them.
template <int Entries>
inline int CdfModel::Find(std::uint32_t slot) const {
    const __m128i at = _mm_set1_epi16(static_cast<short>(slot));
    const __m128i zero = _mm_setzero_si128();
    const int entries = Entries > 0 ? Entries : static_cast<int>(Shape.Row - 2);
    for (int group = 0; group < entries; group += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Cum + 1 + group));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Cum + 9 + group));
        // cum <= slot exactly where the saturating difference cum - slot is 0.
        const __m128i lowIn = _mm_cmpeq_epi16(_mm_subs_epu16(low, at), zero);
        const __m128i highIn = _mm_cmpeq_epi16(_mm_subs_epu16(high, at), zero);
        const unsigned in = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(lowIn, highIn)));
        if (Entries == 16) return std::countr_one(in);
        if (in != 0xFFFFu) return group + std::countr_one(in);
    }
    return entries;
}

template <int Entries>
inline void CdfModel::Update(int symbol) {
    const __m128i weight = _mm_set1_epi16(static_cast<short>(Shape.Weights[Seen]));
    const __m128i coded = _mm_set1_epi16(static_cast<short>(symbol));
    const __m128i gap = _mm_set1_epi16(static_cast<short>(RansTotal - static_cast<std::uint32_t>(Shape.Symbols)));
    const std::int64_t vectors = (Entries > 0 ? Entries : Shape.Row - 2) / 8;
    const auto* index = reinterpret_cast<const __m128i*>(Shape.Index);
    const auto* real = reinterpret_cast<const __m128i*>(Shape.Real);
    auto* cell = reinterpret_cast<__m128i*>(Cum + 1);
    for (std::int64_t v = 0; v < vectors; ++v) {
        const __m128i cum = _mm_loadu_si128(cell + v);
        const __m128i i = _mm_loadu_si128(index + v);
        // t = i, or 2^15 - S + i past the coded symbol.
        const __m128i target = _mm_add_epi16(i, _mm_and_si128(_mm_cmpgt_epi16(i, coded), gap));
        // The targets and entries lie in 1 .. 2^15 - 1, so their difference fits 16 bits;
        // the high half of the product with w is the floor of (t - cum) * w / 2^16.
        const __m128i step = _mm_mulhi_epi16(_mm_sub_epi16(target, cum), weight);
        _mm_storeu_si128(cell + v, _mm_add_epi16(cum, _mm_and_si128(step, _mm_loadu_si128(real + v))));
    }
    if (Seen < 255) ++Seen;
}

#else

template <int Entries>
inline int CdfModel::Find(std::uint32_t slot) const {
    return FindPlain(slot);
}
template <int Entries>
inline void CdfModel::Update(int symbol) {
    UpdatePlain(symbol);
}

#endif
