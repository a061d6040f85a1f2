#include "codec/code_models.h"

#include <algorithm>

int CodeModels::BandsFor(std::int64_t codeSize, int symbols) {
    for (int bands : {17, 8, 4, 2}) {
        const std::int64_t b = std::min(bands, symbols);
        if (codeSize * b * b * symbols <= MaxFrequencies) return static_cast<int>(b);
    }
    return 1;
}

CodeModels::CodeModels(int codeSize, int symbols, std::int64_t across)
    : Symbols(symbols),
      Bands(BandsFor(codeSize, symbols)),
      CodeSize(codeSize),
      Models(static_cast<std::size_t>(codeSize) * static_cast<std::size_t>(Bands * Bands), symbols),
      Row(static_cast<std::size_t>(codeSize * across)) {
    for (int level = 0; level < symbols; ++level)
        BandOf.push_back(level * Bands / symbols);
}

void CodeModels::BeginBlock(bool rowStart) {
    if (rowStart) {
        FirstRow = !Started;
        Column = 0;
    } else {
        ++Column;
    }
    Started = true;
}
