// Sizes and storage of the engine's blocks: counting in 64 bits without overflow, the
// limit of MaxNetworkBytes, and the aligned blocks the inner loops read in vectors.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "engine/kavo_network.h"

namespace KavoMemory {

constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();

// total + a * b, or Int64Max when that does not fit; a, b and total are >= 0.
inline std::int64_t AddProduct(std::int64_t total, std::int64_t a, std::int64_t b) {
    if (a != 0 && b > (Int64Max - total) / a) return Int64Max;
    return total + a * b;
}

// Neurons of a layer in whole groups of 4 lanes, and inputs in whole rows of 4.
inline std::int64_t RoundUp4(std::int64_t n) { return n <= 0 ? 0 : (n + 3) / 4 * 4; }

// Lanes per neuron: bias, bias change, net input, output, delta and two spare ones.
constexpr int LaneCount = 7;

// Doubles of a layer's block: weights and changes, then the lanes.
inline std::int64_t LayerBlockDoubles(std::int64_t count, std::int64_t inputs) {
    const std::int64_t stride = RoundUp4(count);
    return AddProduct(AddProduct(0, 2 * stride, RoundUp4(inputs)), LaneCount, stride);
}

// Bytes that a layer of `count` neurons with `inputs` inputs each takes.
inline std::int64_t LayerBytes(std::int64_t count, std::int64_t inputs) {
    const std::int64_t bytes = AddProduct(0, LayerBlockDoubles(count, inputs), sizeof(double));
    return AddProduct(bytes, std::max<std::int64_t>(count, 0), sizeof(KAVO_NEURON));
}

inline void RefuseBeyond(std::int64_t bytes, std::int64_t limit) {
    if (bytes > limit) throw std::bad_alloc();
}

// The blocks are aligned for whole vectors of lanes, and take whole cache lines: a block
// shares no line with any other memory, so that two networks learning on two threads never
// write to one line (which would cost each step a trip between the cores).
constexpr std::size_t CacheLine = 64;
constexpr std::align_val_t BlockAlignment{CacheLine};

// A block of `doubles` zeros (nullptr for none).
inline double* NewBlock(std::int64_t doubles) {
    if (doubles <= 0) return nullptr;
    constexpr std::size_t perLine = CacheLine / sizeof(double);
    const std::size_t lines = (static_cast<std::size_t>(doubles) + perLine - 1) / perLine;
    auto* block = static_cast<double*>(::operator new[](lines * CacheLine, BlockAlignment));
    std::fill(block, block + lines * perLine, 0.0);
    return block;
}

inline void DeleteBlock(double* block) {
    if (block != nullptr) ::operator delete[](block, BlockAlignment);
}

// A block that frees itself.
struct BlockDeleter {
    void operator()(double* block) const { DeleteBlock(block); }
};
using OwnedBlock = std::unique_ptr<double[], BlockDeleter>;

}  // namespace KavoMemory
