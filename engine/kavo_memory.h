// Sizes and storage of the engine's blocks: counting in 64 bits without overflow, the
// limit of MaxNetworkBytes, and the aligned blocks the inner loops read in vectors.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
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

// The blocks are aligned for whole vectors of lanes.
constexpr std::align_val_t BlockAlignment{64};

// A block of `doubles` zeros (nullptr for none).
inline double* NewBlock(std::int64_t doubles) {
    if (doubles <= 0) return nullptr;
    auto* block =
        static_cast<double*>(::operator new[](static_cast<std::size_t>(doubles) * sizeof(double), BlockAlignment));
    std::fill(block, block + doubles, 0.0);
    return block;
}

inline void DeleteBlock(double* block) {
    if (block != nullptr) ::operator delete[](block, BlockAlignment);
}

}  // namespace KavoMemory
