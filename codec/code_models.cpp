/*
 * Chooses how finely neighbouring levels are banded, then sizes the context arrays and points the
 * cursor into them.
 */
#include "codec/code_models.h"

#include <algorithm>

int CodeContexts::BandsFor(std::int64_t codeSize, int symbols, std::int64_t row) {
    for (int bands : {17, 8, 4, 2}) {
        // With 17 symbols and a row of 17, each entry needs 17^4 = 83521 frequencies at 17 bands,
        // so 100 entries fit and 101 drop to 8.
        const std::int64_t b = std::min(bands, symbols);
        if (codeSize * b * b * row <= MaxFrequencies) return static_cast<int>(b);
    }
    return 1;
}

CodeContexts::CodeContexts(int codeSize, int symbols, std::int64_t row, std::int64_t across, int givenBands)
    : Row(static_cast<std::size_t>(codeSize * across)), Zeros(static_cast<std::size_t>(codeSize), 0) {
    const int bands = givenBands > 0 ? givenBands : BandsFor(codeSize, symbols, row);
    for (int level = 0; level < symbols; ++level)
        BandOf.push_back(level * bands / symbols);
    Place.Row = Row.data();
    Place.Zeros = Zeros.data();
    Place.BandOf = BandOf.data();
    Place.Bands = bands;
    Place.CodeSize = codeSize;
}
