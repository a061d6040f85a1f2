#include "coder/blocks.h"

#include <algorithm>
#include <array>

#include "coder/units.h"

namespace {

// Value k of a vector, 0 past its end (k may exceed the int range for huge blocks).
double ValueAt(const KAVO_DATA& vector, std::int64_t k) { return k < vector.Count ? vector.Values[k] : 0.0; }

// Stores the unit values of one pixel (or 0 without one) at k, k + 1, k + 2, dropping what
// lies past the vector's end.
void StorePixel(KAVO_DATA& block, std::int64_t k, const std::uint8_t* pixel) {
    const double* units = ChannelUnits();
    for (int i = 0; i < 3 && k + i < block.Count; ++i)
        block.Values[k + i] = pixel ? units[pixel[i]] : 0.0;
}

// Walks the block's pixels in vector order while their entries lie inside `block`; `pixel`
// gives the picture pixel for a position, or nullptr for none.
template <typename PixelFor>
void FillBlock(KAVO_DATA& block, int blockX, int blockY, PixelFor&& pixel) {
    for (std::int64_t dy = 0; dy < blockY; ++dy)
        for (std::int64_t dx = 0; dx < blockX; ++dx) {
            const std::int64_t k = 3 * (dy * blockX + dx);
            if (k >= block.Count) return;
            StorePixel(block, k, pixel(dx, dy));
        }
}

// A block that lies wholly inside the picture and whose values all fit in the vector: its
// rows are copied as they stand, without looking at each pixel's position (the same values
// as the walk above).
bool FillInsideBlock(const Picture& picture, int bx, int by, int blockX, int blockY, KAVO_DATA& block) {
    if (bx < 0 || by < 0 || blockX < 1 || blockY < 1) return false;
    if (std::int64_t{bx} + blockX > picture.Width || std::int64_t{by} + blockY > picture.Height) return false;
    const std::int64_t rowValues = std::int64_t{3} * blockX;
    if (rowValues * blockY > block.Count) return false;
    const double* units = ChannelUnits();
    double* out = block.Values;
    for (int dy = 0; dy < blockY; ++dy, out += rowValues) {
        const std::uint8_t* row = picture.PixelAt(bx, by + dy);
        for (std::int64_t c = 0; c < rowValues; ++c)
            out[c] = units[row[c]];
    }
    return true;
}

}  // namespace

BlockGrid::BlockGrid(const Picture& picture, int blockX, int blockY) : BlockX(blockX), BlockY(blockY) {
    if (picture.IsValid()) {
        Width = picture.Width;
        Height = picture.Height;
    }
}

const double* ChannelUnits() {
    static const std::array<double, 256> units = [] {
        std::array<double, 256> table{};
        for (int v = 0; v < 256; ++v)
            table[v] = ToUnit(v, 0, 255);
        return table;
    }();
    return units.data();
}

void FillBlockPadded(const Picture& picture, int bx, int by, int blockX, int blockY, KAVO_DATA& block) {
    if (FillInsideBlock(picture, bx, by, blockX, blockY, block)) return;
    FillBlock(block, blockX, blockY, [&](std::int64_t dx, std::int64_t dy) -> const std::uint8_t* {
        const std::int64_t x = bx + dx;
        const std::int64_t y = by + dy;
        if (x >= picture.Width || y >= picture.Height) return nullptr;
        return picture.PixelAt(static_cast<int>(x), static_cast<int>(y));
    });
}

void FillBlockClamped(const Picture& picture, int bx, int by, int blockX, int blockY, KAVO_DATA& block) {
    if (picture.Width < 1 || picture.Height < 1) return;
    if (FillInsideBlock(picture, bx, by, blockX, blockY, block)) return;
    FillBlock(block, blockX, blockY, [&](std::int64_t dx, std::int64_t dy) {
        const std::int64_t x = std::min<std::int64_t>(bx + dx, picture.Width - 1);
        const std::int64_t y = std::min<std::int64_t>(by + dy, picture.Height - 1);
        return picture.PixelAt(static_cast<int>(x), static_cast<int>(y));
    });
}

double QuantizationLevels(int bits) { return std::ldexp(1.0, std::clamp(bits, 1, 8)); }

int MiddleLayer(const KAVO_NETWORK& network) { return network.LayerCount >= 2 ? network.LayerCount / 2 : 0; }

int LayerSize(const KAVO_NETWORK& network, int layer) {
    if (layer < 0 || layer >= network.LayerCount) return 0;
    return network.Layers[layer].NeuronCount;
}

void WriteBlock(const KAVO_DATA& decoded, const KAVO_DATA& block, int bx, int by, int blockX, int blockY,
                Picture& picture, double& errorSum) {
    WriteBlockValues({decoded.Values, decoded.Count}, bx, by, blockX, blockY, picture,
                     [&](std::int64_t k, double value) { errorSum += std::fabs(value - ValueAt(block, k)); });
}
