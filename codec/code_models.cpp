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
      Row(static_cast<std::size_t>(codeSize * across)) {}

void CodeModels::BeginBlock(bool rowStart) {
    if (rowStart) {
        FirstRow = !Started;
        Column = 0;
    } else {
        ++Column;
    }
    Started = true;
}

AdaptiveModel CodeModels::Model(int q) {
    const std::size_t at = At(q);
    const int above = FirstRow ? -1 : Row[at];
    const int left = Column == 0 ? -1 : Row[at - static_cast<std::size_t>(CodeSize)];
    const int first = left >= 0 ? left : std::max(above, 0);
    const int second = above >= 0 ? above : first;
    const std::size_t context = static_cast<std::size_t>(Band(first) * Bands + Band(second));
    return Models[static_cast<std::size_t>(q) * static_cast<std::size_t>(Bands * Bands) + context];
}
