/*
 * Lays out the arrays that all model views share and gives the plain-loop search and update. The
 * constructor copies one uniform row per model, fills the tables common to all models, and hands
 * out raw pointers to them through Frame.
 */
#include "codec/cdf_models.h"

#include <algorithm>
#include <cassert>
#include <cmath>

// With 16 symbols, n = 0 gives 524288 / 28 = 18724, and from n = 125 on the lower bound 512 holds.
// The cap of 32767 keeps the weight positive in signed 16-bit lanes.
int AdaptationWeight(int n, int symbols) {
    const int weight = (1 << 19) / (8 * n + 12 + symbols);
    return std::clamp(weight, 512, 32767);
}

CdfModels::CdfModels(std::size_t count, int symbols) : Seen(count, 0) {
    assert(symbols >= 2 && symbols <= 1024);
    const std::int64_t row = RowLength(symbols);
    std::vector<std::uint16_t> start(static_cast<std::size_t>(row), 0xFFFF);
    for (int i = 0; i <= symbols; ++i)
        start[static_cast<std::size_t>(i)] =
            static_cast<std::uint16_t>(std::int64_t{i} * RansTotal / static_cast<std::uint32_t>(symbols));
    Cumulative.reserve(count * start.size());
    for (std::size_t m = 0; m < count; ++m)
        Cumulative.insert(Cumulative.end(), start.begin(), start.end());
    for (int n = 0; n < 256; ++n)
        Weights.push_back(static_cast<std::uint16_t>(AdaptationWeight(n, symbols)));
    for (std::int64_t i = 1; i <= row - 2; ++i) {
        Index.push_back(static_cast<std::uint16_t>(i));
        Real.push_back(i < symbols ? 0xFFFF : 0);
    }
    // Taken last, since a later push_back could move an array and leave its pointer dangling.
    Frame = CdfShape{Cumulative.data(), Seen.data(), Weights.data(), Index.data(), Real.data(), row, symbols};
}

double CdfModel::Bits(int symbol) const {
    return std::log2(static_cast<double>(RansTotal) / (Cum[symbol + 1] - Cum[symbol]));
}

int CdfModel::FindPlain(std::uint32_t slot) const {
    int symbol = 0;
    for (int i = 1; i < Shape.Symbols; ++i)
        symbol += Cum[i] <= slot ? 1 : 0;
    return symbol;
}

// With 16 uniform symbols, coding 3 first (weight 18724) takes cum[1] from 2048 down to 1463 and
// cum[4] from 8192 up to 15211.
void CdfModel::UpdatePlain(int symbol) {
    const int symbols = Shape.Symbols;
    const int weight = Shape.Weights[Seen];
    for (int i = 1; i < symbols; ++i) {
        const int target = i <= symbol ? i : static_cast<int>(RansTotal) - symbols + i;
        const int product = (target - Cum[i]) * weight;
        // The step rounded away from zero: the floor (the arithmetic shift of the product),
        // and one more where a step up leaves a remainder.
        const int step = (product >> 16) + (product > 0 && (product & 0xFFFF) != 0 ? 1 : 0);
        Cum[i] = static_cast<std::uint16_t>(Cum[i] + step);
    }
    if (Seen < 255) ++Seen;
}
