// Entropy coding of the code indices in files of version 4: rANS (J. Duda's asymmetric numeral
// systems, range variant) with two states interleaved in one stream, over adaptive models of
// 2^15 (cdf_models.h).
//
// Why rANS and not the range coder of the earlier versions: decoding a symbol takes a mask,
// one multiplication and a conditional shift, no division, and the two states make two
// independent chains that the processor runs side by side. The symbols are coded in runs;
// each run starts both states afresh, so the encoder, which must code a run backwards,
// keeps only one run in memory. The models go on learning across runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Bits of a model's total: every frequency is out of 2^RansTotalBits.
inline constexpr int RansTotalBits = 15;
inline constexpr std::uint32_t RansTotal = 1u << RansTotalBits;
// A state stays in [RansLow, 2^32); words of 16 bits go in and out.
inline constexpr std::uint32_t RansLow = 1u << 16;

// Symbols of a run for codes of `codeSize` entries a block: whole blocks, as many as make
// at most 2^16 symbols (one block at least).
inline std::int64_t RansRunSymbols(std::int64_t codeSize) {
    constexpr std::int64_t most = std::int64_t{1} << 16;
    return codeSize <= 0 ? 1 : (codeSize >= most ? codeSize : most / codeSize * codeSize);
}

class RansEncoder {
public:
    // Runs of `runSymbols` symbols (the last one shorter).
    RansEncoder(std::vector<std::uint8_t>& out, std::int64_t runSymbols) : Out(out), RunSymbols(runSymbols) {}

    // Codes the symbol that owns [start, start + frequency) of RansTotal (frequency >= 1).
    void Encode(std::uint32_t start, std::uint32_t frequency);

    // Writes the last run; nothing may be coded after it.
    void Finish();

private:
    void WriteRun();

    std::vector<std::uint8_t>& Out;
    const std::int64_t RunSymbols;
    // The run's symbols as start << 16 | frequency, in coding order.
    std::vector<std::uint32_t> Run;
};

class RansDecoder {
public:
    // Reads `in`, which holds the codes of `symbols` symbols in runs of `runSymbols`; bytes
    // past its end read as 0.
    RansDecoder(std::span<const std::uint8_t> in, std::int64_t symbols, std::int64_t runSymbols);
    // The cursor points into the decoder.
    RansDecoder(const RansDecoder&) = delete;
    RansDecoder& operator=(const RansDecoder&) = delete;

    // Where the decoding stands. A loop that decodes many symbols keeps it in a local
    // variable (Save, then Restore), so that its numbers stay in registers.
    struct Cursor {
        std::uint32_t X0 = 0;                 // the state of the next symbol
        std::uint32_t X1 = 0;                 // the other one
        std::size_t Next = 0;                 // the next byte of the input
        const std::uint8_t* Bytes = nullptr;  // the input, and zero bytes for a run past its end
        std::size_t Size = 0;                 // the input's bytes
        std::int64_t RunLeft = 0;             // symbols of the current run still to read
    };
    Cursor Save() const { return At; }
    void Restore(const Cursor& cursor) { At = cursor; }

    // The position of the next symbol within RansTotal.
    static std::uint32_t Slot(const Cursor& at) { return at.X0 & (RansTotal - 1); }

    // Takes the symbol found for the slot: the numbers Encode had. A run's end is not seen
    // here: call Advance after the symbols, at least at every end of a run.
    __attribute__((always_inline)) static void Decode(Cursor& at, std::uint32_t start, std::uint32_t frequency) {
        std::uint32_t x = frequency * (at.X0 >> RansTotalBits) + Slot(at) - start;
        const std::uint32_t word = std::uint32_t{at.Bytes[at.Next]} | std::uint32_t{at.Bytes[at.Next + 1]} << 8;
        const bool refill = x < RansLow;
        x = refill ? x << 16 | word : x;
        at.Next += refill ? 2 : 0;
        at.X0 = at.X1;
        at.X1 = x;
    }
    // `symbols` more symbols decoded; they must not pass the end of the run.
    void Advance(Cursor& at, std::int64_t symbols) {
        at.RunLeft -= symbols;
        if (at.RunLeft == 0) at = EndRun(at);
    }

    // Whether every symbol is read, every run ended where the encoder began it, and exactly
    // the bytes of `in` were taken. False means the data cannot come from the encoder.
    bool Finished() const { return Left == 0 && At.RunLeft == 0 && Whole && At.Next == In.size(); }
    // False as soon as a run ended off the encoder's start: the data are damaged.
    bool Intact() const { return Whole; }

private:
    // Checks the run's end and starts the next run, if any.
    Cursor EndRun(Cursor at);
    Cursor StartRun(Cursor at);

    std::span<const std::uint8_t> In;
    // In, and zero bytes for the words of a whole run: a run starts within In (or at its
    // end), and each symbol takes two bytes at the most.
    std::vector<std::uint8_t> Padded;
    const std::int64_t RunSymbols;
    std::int64_t Left = 0;  // symbols not yet in a run begun
    Cursor At;
    bool Whole = true;
};
