#include "codec/code_models.h"

#include <algorithm>

CodeModels::CodeModels(int codeSize, int symbols)
    : Symbols(symbols),
      Bands(std::int64_t{codeSize} * symbols * std::min(symbols, MaxBands) <= BandedFrequencies
                ? std::min(symbols, MaxBands)
                : 1),
      Models(static_cast<std::size_t>(codeSize) * static_cast<std::size_t>(Bands), AdaptiveModel(symbols)),
      Current(static_cast<std::size_t>(codeSize)), Left(static_cast<std::size_t>(codeSize)),
      Above(static_cast<std::size_t>(codeSize))
{
}

void CodeModels::BeginBlock(bool rowStart)
{
    // The block just coded becomes the left neighbour, and the row's first block also the
    // neighbour of the next row's first block.
    if (Started) {
        Left = Current;
        if (CurrentStartsRow)
            Above = Current;
    }
    Started = true;
    CurrentStartsRow = rowStart;
    Neighbour = rowStart ? &Above : &Left;
}
