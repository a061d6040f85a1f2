// Entropy coding of the code indices in files of versions 1 and 3 (read only: writers write
// version 4, rans_coder.h): a carry-less range coder (Subbotin's, 32 bits) and adaptive
// frequency models.
//
// Why this and not a library: the codes are small integers (up to 257 levels) whose
// distribution differs from one code position to the next and follows the neighbouring
// block. An adaptive model per position, conditioned on the neighbour, captures that; the
// general compressors Debian offers (zlib, xz, zstd) model byte strings and cannot be given
// such models, and no Debian library offers an adaptive multi-symbol range coder with
// models of one's own. The coder is short and needs nothing but 32-bit integer arithmetic,
// so every machine decodes the same bits.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Largest total of a model's frequencies the coder takes.
inline constexpr std::uint32_t RangeTotalLimit = 1u << 16;
// The coder's bounds: a byte is settled once the top 8 bits of the range's ends agree
// (RangeTop), and the range is never let below RangeBottom.
inline constexpr std::uint32_t RangeTop = 1u << 24;
inline constexpr std::uint32_t RangeBottom = 1u << 16;

// Shifts out the top byte (shift() writes or reads it) while it is settled; when the range
// has become small without the top byte settling, cuts it to the end of the current 16-bit
// boundary, so that no carry ever reaches a byte already written.
template <typename Shift>
inline void RangeNormalize(std::uint32_t& low, std::uint32_t& range, Shift&& shift) {
    for (;;) {
        if ((low ^ (low + range)) >= RangeTop) {
            if (range >= RangeBottom) return;
            range = (0u - low) & (RangeBottom - 1);
        }
        shift();
        low <<= 8;
        range <<= 8;
    }
}

// The encoder no writer uses any more: the tests code streams with it for the decoder.
class RangeEncoder {
public:
    explicit RangeEncoder(std::vector<std::uint8_t>& out) : Out(out) {}

    // Codes the symbol that owns [cumulative, cumulative + frequency) of `total`
    // (frequency >= 1, cumulative + frequency <= total <= RangeTotalLimit).
    void Encode(std::uint32_t cumulative, std::uint32_t frequency, std::uint32_t total);

    // Writes the last bytes; nothing may be coded after it.
    void Finish();

private:
    std::vector<std::uint8_t>& Out;
    std::uint32_t Low = 0;
    std::uint32_t Range = 0xFFFFFFFFu;
};

class RangeDecoder {
public:
    // Reads `in`; bytes past its end read as 0, and Consumed() tells how many were taken.
    explicit RangeDecoder(std::span<const std::uint8_t> in);

    // The position of the next symbol within `total`; false when the data cannot come from
    // the encoder (the position lies past the total).
    bool Target(std::uint32_t total, std::uint32_t& position) {
        Range /= total;
        position = (Code - Low) / Range;
        return position < total;
    }

    // Takes the symbol found for the position: the same three numbers Encode had.
    void Decode(std::uint32_t cumulative, std::uint32_t frequency) {
        Low += cumulative * Range;
        Range *= frequency;
        RangeNormalize(Low, Range, [this] { Code = Code << 8 | Byte(); });
    }

    // Bytes taken so far; after the last symbol it equals the encoder's output size.
    std::size_t Consumed() const { return Next; }

private:
    std::uint8_t Byte() {
        const std::uint8_t byte = Next < In.size() ? In[Next] : 0;
        ++Next;
        return byte;
    }

    std::span<const std::uint8_t> In;
    std::size_t Next = 0;
    std::uint32_t Low = 0;
    std::uint32_t Code = 0;
    std::uint32_t Range = 0xFFFFFFFFu;
};

// Adaptive frequencies of `symbols` symbols, each starting at 1; a coded symbol gains
// Increment, and all are halved (staying at least 1) before the total would reach the limit.
// A view of frequencies and their total that AdaptiveModels keeps.
class AdaptiveModel {
public:
    static constexpr std::uint32_t Increment = 24;

    AdaptiveModel(std::uint16_t* frequency, int symbols, std::uint32_t& total)
        : Frequency(frequency), Symbols(symbols), Total(total) {}

    void Encode(RangeEncoder& encoder, int symbol);
    // False when the data cannot come from the encoder.
    bool Decode(RangeDecoder& decoder, int& symbol) {
        std::uint32_t position = 0;
        if (!decoder.Target(Total, position)) return false;
        std::uint32_t cumulative = 0;
        int s = 0;
        while (cumulative + Frequency[s] <= position)
            cumulative += Frequency[s++];
        decoder.Decode(cumulative, Frequency[s]);
        symbol = s;
        Update(symbol);
        return true;
    }

private:
    void Update(int symbol) {
        Frequency[symbol] = static_cast<std::uint16_t>(Frequency[symbol] + Increment);
        Total += Increment;
        if (Total + Increment >= RangeTotalLimit) Halve();
    }
    void Halve();

    std::uint16_t* Frequency;
    int Symbols;
    std::uint32_t& Total;
};

// `count` models of `symbols` symbols each (1 <= symbols <= 1024), in two flat arrays: the
// memory is that of the frequencies and totals alone.
class AdaptiveModels {
public:
    AdaptiveModels(std::size_t count, int symbols);

    AdaptiveModel operator[](std::size_t i) {
        return AdaptiveModel(Frequencies.data() + i * static_cast<std::size_t>(Symbols), Symbols, Totals[i]);
    }

private:
    int Symbols;
    std::vector<std::uint16_t> Frequencies;
    std::vector<std::uint32_t> Totals;
};
