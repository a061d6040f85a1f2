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

#include "codec/cdf_models.h"
#include "codec/range_coder.h"

// The neighbours' rule, whatever models it picks among: which model codes each entry.
class CodeContexts {
public:
    // Entries all models together may hold, and code entries a row of blocks may have (the
    // levels of the row above are kept). A code needing more cannot be coded.
    static constexpr std::int64_t MaxFrequencies = std::int64_t{1} << 23;
    static constexpr std::int64_t MaxRowEntries = std::int64_t{1} << 24;

    // Whether blocks of `codeSize` entries, `across` blocks in a row, with levels
    // 0 .. symbols - 1 can be coded when a model takes `row` entries: even with one band
    // the models must fit.
    static bool Fits(std::int64_t codeSize, std::int64_t row, std::int64_t across) {
        return codeSize * row <= MaxFrequencies && (codeSize == 0 || across <= MaxRowEntries / codeSize);
    }

    // The bands each neighbour's level is taken in: the most of 17, 8, 4, 2, 1 for which the
    // models fit in MaxFrequencies.
    static int BandsFor(std::int64_t codeSize, int symbols, std::int64_t row);

    // The contexts of a code of `codeSize` entries, in `bands` bands (BandsFor of the code the
    // entries are part of, or of these entries when 0).
    CodeContexts(int codeSize, int symbols, std::int64_t row, std::int64_t across, int bands = 0);
    // The cursor points into the contexts' own arrays.
    CodeContexts(const CodeContexts&) = delete;
    CodeContexts& operator=(const CodeContexts&) = delete;

    // Where the coding stands in the picture. A loop over many blocks keeps it in a local
    // variable (Save, then Restore), so that its numbers stay in registers.
    struct Cursor {
        // Starts the next block in block order; `rowStart` for the first block of a row.
        // Each of its entries then sees the levels of the same entry to the left and above,
        // each standing in for the other where it is missing (both missing: 0).
        void BeginBlock(bool rowStart) {
            // Most blocks: within a row below the first, the left block just coded.
            if (!rowStart && !FirstRow) {
                ++Column;
                Current += CodeSize;
                First = Current - CodeSize;
                Second = Current;
                return;
            }
            if (rowStart) {
                FirstRow = !Started;
                Column = 0;
            } else {
                ++Column;
            }
            Started = true;
            Current = Row + Column * CodeSize;
            const std::uint16_t* left = Column == 0 ? nullptr : Current - CodeSize;
            if (!FirstRow) {
                Second = Current;
                First = left ? left : Current;
            } else {
                First = Second = left ? left : Zeros;
            }
        }

        // The number of the model for entry q of the current block.
        std::size_t ModelOf(int q) const {
            const std::size_t context = static_cast<std::size_t>(BandOf[First[q]] * Bands + BandOf[Second[q]]);
            return static_cast<std::size_t>(q) * static_cast<std::size_t>(Bands * Bands) + context;
        }

        // ModelOf where every level is a band of its own (BandsAreLevels).
        std::size_t ModelOfLevels(int q) const {
            return static_cast<std::size_t>((q * Bands + First[q]) * Bands + Second[q]);
        }

        // The level entry q of the current block was coded with. (Second[q], the level above,
        // is read before it is overwritten here.)
        void Record(int q, int level) { Current[q] = static_cast<std::uint16_t>(level); }

        // The levels of the blocks coded last in each column: the row above from the
        // current block on, the current row before it.
        std::uint16_t* Row = nullptr;
        const std::uint16_t* Zeros = nullptr;  // CodeSize levels 0
        const int* BandOf = nullptr;           // level * Bands / Symbols
        int Bands = 1;
        std::int64_t CodeSize = 0;
        std::int64_t Column = -1;
        bool FirstRow = true;
        bool Started = false;
        // The current block's entries in Row, and the two neighbours' levels it sees.
        std::uint16_t* Current = nullptr;
        const std::uint16_t* First = nullptr;
        const std::uint16_t* Second = nullptr;
    };
    Cursor Save() const { return Place; }
    void Restore(const Cursor& cursor) { Place = cursor; }

    void BeginBlock(bool rowStart) { Place.BeginBlock(rowStart); }
    std::size_t ModelOf(int q) const { return Place.ModelOf(q); }
    void Record(int q, int level) { Place.Record(q, level); }

    // Whether each level is a band of its own.
    bool BandsAreLevels() const { return Place.Bands == static_cast<int>(BandOf.size()); }

    // Models there are: code entries x bands^2.
    std::size_t ModelCount() const {
        return static_cast<std::size_t>(Place.CodeSize) * static_cast<std::size_t>(Place.Bands * Place.Bands);
    }

private:
    std::vector<std::uint16_t> Row;
    std::vector<std::uint16_t> Zeros;
    std::vector<int> BandOf;
    Cursor Place;
};

// The models of a code under the neighbours' rule: AdaptiveModels (the range coder of files
// of versions 1 and 3) or CdfModels (rANS, version 4), whose entries per model RowLength says.
template <typename Models>
class ContextModels : public CodeContexts {
public:
    static std::int64_t RowLength(int symbols) {
        if constexpr (requires { Models::RowLength(symbols); })
            return Models::RowLength(symbols);
        else
            return symbols;
    }
    static bool Fits(std::int64_t codeSize, int symbols, std::int64_t across) {
        return CodeContexts::Fits(codeSize, RowLength(symbols), across);
    }
    static int BandsFor(std::int64_t codeSize, int symbols) {
        return CodeContexts::BandsFor(codeSize, symbols, RowLength(symbols));
    }

    // Fits(codeSize, symbols, across) must hold; `bands` as for CodeContexts.
    ContextModels(int codeSize, int symbols, std::int64_t across, int bands = 0)
        : CodeContexts(codeSize, symbols, RowLength(symbols), across, bands), Set(ModelCount(), symbols) {}

    // The model for entry q of the current block.
    auto Model(int q) { return Set[ModelOf(q)]; }

    // The models themselves, for a loop that keeps their shape at hand.
    Models& Table() { return Set; }

private:
    Models Set;
};

// The models files are written with now, and those of the range-coded versions.
using CodeModels = ContextModels<CdfModels>;
using RangeCodeModels = ContextModels<AdaptiveModels>;
