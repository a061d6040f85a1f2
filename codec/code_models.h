// The models the codes of a picture are entropy-coded with, shared by the encoder and the
// decoder so that both predict alike.
//
// Each code entry position has its own adaptive models, one per context; the context is the
// pair of levels the same entry has in the block to the left and in the block above (a
// missing neighbour counts as the other one, both missing as level 0), each taken in up to
// 17 bands of equal width (so 4 bits on the coding levels, 17 symbols, see every level).
// Neighbouring blocks of a photograph mostly look alike and so do their codes, so the two
// neighbours narrow the next level down far better than one: on the 512 x 512 sample at
// 2 x 2 blocks, 8-15-12, 4 bits the codes took 174 kB without a context, 96 kB with the left
// neighbour, 85 kB with the mean of both and 74 kB with the pair.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "codec/range_coder.h"

class CodeModels {
public:
    // Frequencies all models together may hold, and code entries a row of blocks may have
    // (the levels of the row above are kept). A code needing more cannot be coded.
    static constexpr std::int64_t MaxFrequencies = std::int64_t{1} << 23;
    static constexpr std::int64_t MaxRowEntries = std::int64_t{1} << 24;

    // Whether blocks of `codeSize` entries, `across` blocks in a row, with levels
    // 0 .. symbols - 1 can be coded: even with one band the models must fit.
    static bool Fits(std::int64_t codeSize, int symbols, std::int64_t across) {
        return codeSize * symbols <= MaxFrequencies && (codeSize == 0 || across <= MaxRowEntries / codeSize);
    }

    // The bands each neighbour's level is taken in: the most of 17, 8, 4, 2, 1 for which the
    // models fit in MaxFrequencies.
    static int BandsFor(std::int64_t codeSize, int symbols);

    // Fits(codeSize, symbols, across) must hold.
    CodeModels(int codeSize, int symbols, std::int64_t across);

    // Starts the next block in block order; `rowStart` for the first block of a row.
    void BeginBlock(bool rowStart);

    // The model for entry q of the current block.
    AdaptiveModel Model(int q) {
        const std::size_t at = At(q);
        const int above = FirstRow ? -1 : Row[at];
        const int left = Column == 0 ? -1 : Row[at - static_cast<std::size_t>(CodeSize)];
        const int first = left >= 0 ? left : std::max(above, 0);
        const int second = above >= 0 ? above : first;
        const std::size_t context = static_cast<std::size_t>(Band(first) * Bands + Band(second));
        return Models[static_cast<std::size_t>(q) * static_cast<std::size_t>(Bands * Bands) + context];
    }

    // The level entry q of the current block was coded with.
    void Record(int q, int level) { Row[At(q)] = static_cast<std::uint16_t>(level); }

private:
    std::size_t At(int q) const { return static_cast<std::size_t>(Column * CodeSize + q); }
    // level * Bands / Symbols, looked up.
    int Band(int level) const { return BandOf[static_cast<std::size_t>(level)]; }

    int Symbols;
    int Bands;
    std::int64_t CodeSize;
    std::int64_t Column = -1;
    bool FirstRow = true;
    bool Started = false;
    AdaptiveModels Models;
    // The levels of the blocks coded last in each column: the row above from the current
    // block on, the current row before it.
    std::vector<std::uint16_t> Row;
    std::vector<int> BandOf;
};
