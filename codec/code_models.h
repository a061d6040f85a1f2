// The models the codes of a picture are entropy-coded with, shared by the encoder and the
// decoder so that both predict alike.
//
// Each code position q has its own adaptive model per context; the context is the level of
// the same position in the neighbouring block (the block to the left, or for the first block
// of a row the first block of the row above; level 0 for the very first block), taken in up
// to 16 bands of equal width. Neighbouring blocks of a picture mostly look alike, and so do
// their codes, so the neighbour's level narrows down the next one considerably.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/range_coder.h"

class CodeModels {
public:
    // The most frequencies all models together may hold: a code of more entries than
    // MaxFrequencies / symbols cannot be coded, and one of more than
    // BandedFrequencies / (symbols * bands) gets one band only.
    static constexpr std::int64_t MaxFrequencies = std::int64_t{1} << 24;
    static constexpr std::int64_t BandedFrequencies = std::int64_t{1} << 22;
    static constexpr int MaxBands = 16;

    static bool Fits(std::int64_t codeSize, int symbols) { return codeSize * symbols <= MaxFrequencies; }

    // `codeSize` entries per block, levels 0 .. symbols - 1; Fits must hold.
    CodeModels(int codeSize, int symbols);

    // Starts the next block in block order; `rowStart` for the first block of a row.
    void BeginBlock(bool rowStart);

    // The model for entry q of the current block.
    AdaptiveModel& Model(int q) { return Models[static_cast<std::size_t>(q) * Bands + Band((*Neighbour)[q])]; }

    // The level entry q of the current block was coded with.
    void Record(int q, int level) { Current[static_cast<std::size_t>(q)] = static_cast<std::uint16_t>(level); }

private:
    int Band(int level) const { return level * Bands / Symbols; }

    int Symbols;
    int Bands;
    bool Started = false;
    bool CurrentStartsRow = false;
    std::vector<AdaptiveModel> Models;
    std::vector<std::uint16_t> Current;
    std::vector<std::uint16_t> Left;
    std::vector<std::uint16_t> Above;  // the first block of the row before
    const std::vector<std::uint16_t>* Neighbour = &Above;
};
