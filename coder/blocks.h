// How the passes cut a picture into blocks and move a block between the picture and the
// vectors the networks see.
//
// Block layout: a block is blockX x blockY pixels with its top left pixel at (bx, by); its
// vector holds the unit values of its pixels, rows of the block top to bottom, pixels of a
// row left to right, red, green and blue per pixel: pixel (bx + dx, by + dy) at
// k = 3 * (dy * blockX + dx). Entries of a vector past blockX * blockY * 3 are never written.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "coder/code_levels.h"
#include "coder/picture.h"
#include "coder/units.h"
#include "engine/kavo_network.h"

// The blocks of a picture: origins (0, 0), (blockX, 0), ... in rows of blocks from top to
// bottom, left to right within a row. Blocks at the right and bottom edges that reach past
// the picture are included. A block side below 1 or an invalid picture gives no blocks.
struct BlockGrid {
    int Width = 0;
    int Height = 0;
    int BlockX = 0;
    int BlockY = 0;

    BlockGrid(const Picture& picture, int blockX, int blockY);

    bool Empty() const { return Width < 1 || Height < 1 || BlockX < 1 || BlockY < 1; }
    // Blocks in a row, edge block included, and rows of blocks, edge row included.
    std::int64_t Across() const { return Empty() ? 0 : (std::int64_t{Width} + BlockX - 1) / BlockX; }
    std::int64_t Down() const { return Empty() ? 0 : (std::int64_t{Height} + BlockY - 1) / BlockY; }
    std::int64_t Count() const { return Across() * Down(); }

    // Calls visit(bx, by) for every block in block order.
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        if (Empty()) return;
        for (std::int64_t by = 0; by < Height; by += BlockY)
            for (std::int64_t bx = 0; bx < Width; bx += BlockX)
                visit(static_cast<int>(bx), static_cast<int>(by));
    }
};

// ToUnit(v, 0, 255) for every channel value v.
const double* ChannelUnits();

// The channel value that unit value `unit` is written as: FromUnit(unit, 0, 255) truncated
// toward zero, kept within 0..255 (a value that is not a number writes 0).
inline std::uint8_t ChannelFromUnit(double unit) {
    const double value = FromUnit(unit, 0, 255);
    if (!(value >= 0)) return 0;
    if (value >= 255) return 255;
    return static_cast<std::uint8_t>(value);
}

// Compression fill: pixels outside the picture enter as 0 (black).
void FillBlockPadded(const Picture& picture, int bx, int by, int blockX, int blockY, KAVO_DATA& block);

// Training fill: a pixel outside the picture takes the last column and row instead, so the
// edge of the picture is repeated into the part of an edge block that lies outside.
void FillBlockClamped(const Picture& picture, int bx, int by, int blockX, int blockY, KAVO_DATA& block);

// The fill a block is coded from: the compression fill, or the training fill where
// `edgeRepeated` (a coding network with linear layers: it learnt the blocks so, and its
// linear code spends itself on whatever the block holds, black included). Only the pixels
// inside the picture are rebuilt and measured, and those are the same in both.
inline void FillBlockToCode(bool edgeRepeated, const Picture& picture, int bx, int by, int blockX, int blockY,
                            KAVO_DATA& block) {
    if (edgeRepeated)
        FillBlockClamped(picture, bx, by, blockX, blockY, block);
    else
        FillBlockPadded(picture, bx, by, blockX, blockY, block);
}

// Compression quantization: truncation to a multiple of 1 / levels (an output of 1 stays 1).
inline double TruncatedCode(double output, double levels) {
    const double step = 1 / levels;
    return std::trunc(output / step) * step;
}

// Training quantization: the nearest multiple of `step`, a half rounded up.
inline double RoundedCode(double output, double step) { return step * std::trunc(output / step + 0.5); }

// 2^bits with bits kept within 1..8.
double QuantizationLevels(int bits);

// The code of one output of the middle layer at the levels of `bits` bits: its value, as the
// compression pass gives it to the decoding network, and its level index, as a compressed
// file stores it. Value(o) == ValueOfIndex(Index(o)) to the last bit.
// Coding levels: index trunc(o * L) in 0..L (L only for an output of exactly 1), value
// TruncatedCode(o, L). Training levels: index trunc(o * (L-1) + 1/2) in 0..L-1, value
// RoundedCode(o, 1 / (L-1)). Outputs are taken to lie in 0..1, as the logistic neurons give.
class CodeQuantizer {
public:
    CodeQuantizer(CodeLevels levels, int bits)
        : Levels(levels),
          Count(QuantizationLevels(bits)),
          Step(levels == CodeLevels::Coding ? 1 / Count : 1 / (Count - 1)) {}

    double Value(double output) const {
        return Levels == CodeLevels::Coding ? TruncatedCode(output, Count) : RoundedCode(output, Step);
    }

    int Index(double output) const {
        const double n = Levels == CodeLevels::Coding ? std::trunc(output / Step) : std::trunc(output / Step + 0.5);
        return n > 0 ? static_cast<int>(n) : 0;
    }

    double ValueOfIndex(int index) const { return index * Step; }

    // The highest index an output can have: L for the coding levels, L-1 for the training levels.
    int MaxIndex() const { return static_cast<int>(Count) - (Levels == CodeLevels::Coding ? 0 : 1); }

    // L, and whether Value and Index cut downwards (the coding levels) rather than round.
    int LevelCount() const { return static_cast<int>(Count); }
    bool Truncates() const { return Levels == CodeLevels::Coding; }

private:
    CodeLevels Levels;
    double Count;  // L
    double Step;
};

// Middle layer of a coding network: LayerCount / 2, or 0 for fewer than two layers.
int MiddleLayer(const KAVO_NETWORK& network);

// Neurons in layer `layer` of `network`, 0 when there is no such layer.
int LayerSize(const KAVO_NETWORK& network, int layer);

// Fills every entry q of `code` with quantize(Output of neuron q of `middle`); an entry with
// no neuron behind it (middle layer smaller than the code) reads 0.
template <typename Quantize>
void FillCode(const KAVO_LAYER& middle, KAVO_DATA& code, Quantize&& quantize) {
    for (int q = 0; q < code.Count; ++q)
        code.Values[q] = q < middle.NeuronCount ? quantize(middle.Neurons[q].Output) : 0.0;
}

// The values of a rebuilt block as a network gives them: entry k at Values[k * Stride] for k
// below Count, 0 past them.
struct BlockValues {
    const double* Values = nullptr;
    std::int64_t Count = 0;
    std::ptrdiff_t Stride = 1;

    double At(std::int64_t k) const { return k < Count ? Values[k * Stride] : 0.0; }
};

// Writes the rebuilt block into the pixels of `picture` that it covers (channel k + i of
// pixel (bx + dx, by + dy) from entry k + i of `decoded`, k = 3 * (dy * blockX + dx)) and
// calls written(k + i, value) for every channel written, in that order. Pixels outside the
// picture are skipped.
template <typename Written>
void WriteBlockValues(const BlockValues& decoded, int bx, int by, int blockX, int blockY, Picture& picture,
                      Written&& written) {
    const std::int64_t rows = std::min<std::int64_t>(blockY, std::int64_t{picture.Height} - by);
    const std::int64_t columns = std::min<std::int64_t>(blockX, std::int64_t{picture.Width} - bx);
    if (rows < 1 || columns < 1) return;
    const std::int64_t rowValues = 3 * std::int64_t{blockX};
    if (rows == blockY && columns == blockX && decoded.Count >= rowValues * blockY) {
        // A whole block with every value there: its rows as they stand (the same order).
        for (std::int64_t dy = 0; dy < rows; ++dy) {
            std::uint8_t* pixel = picture.PixelAt(bx, static_cast<int>(by + dy));
            for (std::int64_t c = 0, k = dy * rowValues; c < rowValues; ++c, ++k) {
                const double value = decoded.Values[k * decoded.Stride];
                pixel[c] = ChannelFromUnit(value);
                written(k, value);
            }
        }
        return;
    }
    for (std::int64_t dy = 0; dy < rows; ++dy) {
        std::uint8_t* pixel = picture.PixelAt(bx, static_cast<int>(by + dy));
        for (std::int64_t dx = 0; dx < columns; ++dx, pixel += 3) {
            const std::int64_t k = 3 * (dy * blockX + dx);
            for (int i = 0; i < 3; ++i) {
                const double value = decoded.At(k + i);
                pixel[i] = ChannelFromUnit(value);
                written(k + i, value);
            }
        }
    }
}

// WriteBlockValues for a decoded vector, adding |decoded - block| of every channel written
// to `errorSum`, one channel after the other (entries past either vector read 0).
void WriteBlock(const KAVO_DATA& decoded, const KAVO_DATA& block, int bx, int by, int blockX, int blockY,
                Picture& picture, double& errorSum);
