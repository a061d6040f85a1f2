#include "codec/range_coder.h"

#include <cmath>

#include <cassert>

namespace {

constexpr std::uint32_t Top = 1u << 24;
constexpr std::uint32_t Bottom = 1u << 16;

// Shifts out the top byte (shift() writes or reads it) while it is settled; when the range
// has become small without the top byte settling, cuts it to the end of the current 16-bit
// boundary, so that no carry ever reaches a byte already written.
template <typename Shift>
void Normalize(std::uint32_t& low, std::uint32_t& range, Shift&& shift) {
    for (;;) {
        if ((low ^ (low + range)) >= Top) {
            if (range >= Bottom) return;
            range = (0u - low) & (Bottom - 1);
        }
        shift();
        low <<= 8;
        range <<= 8;
    }
}

}  // namespace

void RangeEncoder::Encode(std::uint32_t cumulative, std::uint32_t frequency, std::uint32_t total) {
    assert(frequency >= 1 && cumulative + frequency <= total && total <= RangeTotalLimit);
    Range /= total;
    Low += cumulative * Range;
    Range *= frequency;
    Normalize(Low, Range, [this] { Out.push_back(static_cast<std::uint8_t>(Low >> 24)); });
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

std::uint8_t RangeDecoder::Byte() {
    const std::uint8_t byte = Next < In.size() ? In[Next] : 0;
    ++Next;
    return byte;
}

bool RangeDecoder::Target(std::uint32_t total, std::uint32_t& position) {
    Range /= total;
    position = (Code - Low) / Range;
    return position < total;
}

void RangeDecoder::Decode(std::uint32_t cumulative, std::uint32_t frequency) {
    Low += cumulative * Range;
    Range *= frequency;
    Normalize(Low, Range, [this] { Code = Code << 8 | Byte(); });
}

AdaptiveModels::AdaptiveModels(std::size_t count, int symbols)
    : Symbols(symbols),
      Frequencies(count * static_cast<std::size_t>(symbols), 1),
      Totals(count, static_cast<std::uint32_t>(symbols)) {
    assert(symbols >= 1 && symbols <= 1024);
}

void AdaptiveModel::Update(int symbol) {
    Frequency[symbol] = static_cast<std::uint16_t>(Frequency[symbol] + Increment);
    Total += Increment;
    if (Total + Increment >= RangeTotalLimit) {
        Total = 0;
        for (int s = 0; s < Symbols; ++s) {
            Frequency[s] = static_cast<std::uint16_t>((Frequency[s] + 1) / 2);
            Total += Frequency[s];
        }
    }
}

double AdaptiveModel::Bits(int symbol) const {
    return std::log2(static_cast<double>(Total) / Frequency[symbol]);
}

void AdaptiveModel::Encode(RangeEncoder& encoder, int symbol) {
    std::uint32_t cumulative = 0;
    for (int s = 0; s < symbol; ++s)
        cumulative += Frequency[s];
    encoder.Encode(cumulative, Frequency[symbol], Total);
    Update(symbol);
}

bool AdaptiveModel::Decode(RangeDecoder& decoder, int& symbol) {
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
