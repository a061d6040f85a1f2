#include "codec/rans_coder.h"

#include <algorithm>
#include <cassert>

namespace {

void PutState(std::vector<std::uint8_t>& out, std::uint32_t state) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(state >> (8 * i)));
}

}  // namespace

void RansEncoder::Encode(std::uint32_t start, std::uint32_t frequency) {
    assert(frequency >= 1 && start + frequency <= RansTotal);
    Run.push_back(start << 16 | frequency);
    if (static_cast<std::int64_t>(Run.size()) == RunSymbols) WriteRun();
}

void RansEncoder::Finish() {
    if (!Run.empty()) WriteRun();
}

// The run backwards, symbol k on state k % 2, both states starting at RansLow; the words
// come out last first, so they are put in reading order afterwards, behind the two states
// the decoder starts from.
void RansEncoder::WriteRun() {
    std::uint32_t state[2] = {RansLow, RansLow};
    std::vector<std::uint16_t> words;
    for (std::size_t k = Run.size(); k-- > 0;) {
        std::uint32_t& x = state[k % 2];
        const std::uint32_t start = Run[k] >> 16;
        const std::uint32_t frequency = Run[k] & 0xFFFFu;
        // Out with the low word when coding would leave 32 bits: x < 2^17 * frequency
        // keeps the coded state below 2^32.
        if (x >= frequency << (32 - RansTotalBits)) {
            words.push_back(static_cast<std::uint16_t>(x));
            x >>= 16;
        }
        x = (x / frequency << RansTotalBits) + x % frequency + start;
    }
    PutState(Out, state[0]);
    PutState(Out, state[1]);
    for (std::size_t i = words.size(); i-- > 0;) {
        Out.push_back(static_cast<std::uint8_t>(words[i]));
        Out.push_back(static_cast<std::uint8_t>(words[i] >> 8));
    }
    Run.clear();
}

RansDecoder::RansDecoder(std::span<const std::uint8_t> in, std::int64_t symbols, std::int64_t runSymbols)
    : In(in), RunSymbols(runSymbols), Left(symbols) {
    Padded.resize(in.size() + 2 * static_cast<std::size_t>(std::min(symbols, runSymbols)) + 2, 0);
    std::copy(in.begin(), in.end(), Padded.begin());
    At.Bytes = Padded.data();
    At.Size = in.size();
    if (Left > 0) At = StartRun(At);
}

RansDecoder::Cursor RansDecoder::StartRun(Cursor at) {
    at.RunLeft = std::min(Left, RunSymbols);
    Left -= at.RunLeft;
    std::uint32_t state[2] = {0, 0};
    for (std::uint32_t& x : state)
        for (int i = 0; i < 4; ++i, ++at.Next)
            x |= std::uint32_t{at.Next < In.size() ? In[at.Next] : std::uint8_t{0}} << (8 * i);
    at.X0 = state[0];
    at.X1 = state[1];
    // A state below RansLow cannot come from the encoder (and would take no words).
    Whole = Whole && at.X0 >= RansLow && at.X1 >= RansLow;
    // Where the input has ended (the run before ended past it, or it has no room for the
    // states): damaged, and the run reads its words from the padding past the end.
    if (at.Next > In.size()) {
        Whole = false;
        at.Next = In.size();
    }
    return at;
}

RansDecoder::Cursor RansDecoder::EndRun(Cursor at) {
    Whole = Whole && at.X0 == RansLow && at.X1 == RansLow;
    return Left > 0 ? StartRun(at) : at;
}
