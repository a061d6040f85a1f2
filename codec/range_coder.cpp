/*
 * Codes symbols into bytes by their share of adaptive frequencies. A model hands the range coder
 * its present numbers and learns the symbol only afterwards, because the decoder can learn it no
 * sooner.
 */
#include "codec/range_coder.h"


#include <cassert>

void RangeEncoder::Encode(std::uint32_t cumulative, std::uint32_t frequency, std::uint32_t total) {
    assert(frequency >= 1 && cumulative + frequency <= total && total <= RangeTotalLimit);
    // Dividing first keeps the products within 32 bits; with the range at least 2^16 and the total
    // at most 2^16, the quotient is never 0.
    Range /= total;
    Low += cumulative * Range;
    Range *= frequency;
    RangeNormalize(Low, Range, [this] { Out.push_back(static_cast<std::uint8_t>(Low >> 24)); });
}

void RangeEncoder::Finish() {
    for (int i = 0; i < 4; ++i) {
        Out.push_back(static_cast<std::uint8_t>(Low >> 24));
        Low <<= 8;
    }
}

RangeDecoder::RangeDecoder(std::span<const std::uint8_t> in) : In(in) {
    for (int i = 0; i < 4; ++i)
        Code = Code << 8 | Byte();
}

AdaptiveModels::AdaptiveModels(std::size_t count, int symbols)
    : Symbols(symbols),
      Frequencies(count * static_cast<std::size_t>(symbols), 1),
      Totals(count, static_cast<std::uint32_t>(symbols)) {
    assert(symbols >= 1 && symbols <= 1024);
}

void AdaptiveModel::Halve() {
    Total = 0;
    for (int s = 0; s < Symbols; ++s) {
        // Rounding up keeps a frequency of 1 at 1, so its symbol stays codable; 25 becomes 13,
        // hence the total is summed anew.
        Frequency[s] = static_cast<std::uint16_t>((Frequency[s] + 1) / 2);
        Total += Frequency[s];
    }
}

void AdaptiveModel::Encode(RangeEncoder& encoder, int symbol) {
    std::uint32_t cumulative = 0;
    for (int s = 0; s < symbol; ++s)
        cumulative += Frequency[s];
    encoder.Encode(cumulative, Frequency[symbol], Total);
    Update(symbol);
}
