#include "coder/size_estimate.h"

#include <algorithm>
#include <cstdint>

namespace {

// Whole blocks along one side; a block side below 1 counts none.
std::int64_t WholeBlocks(int pictureSide, int blockSide) {
    if (blockSide < 1 || pictureSide < 1) return 0;
    return pictureSide / blockSide;
}

// Code values of all whole blocks. Formed in 64 bits; should even that overflow (absurd
// code sizes), the count is taken in double, which the estimate is anyway.
double CodeValueCount(std::int64_t blocks, int code) {
    long long product = 0;
    if (__builtin_mul_overflow(static_cast<long long>(blocks), static_cast<long long>(code), &product))
        return static_cast<double>(blocks) * code;
    return static_cast<double>(product);
}

}  // namespace

std::int64_t SourceBytes(int width, int height) {
    return static_cast<std::int64_t>(std::max(width, 0)) * std::max(height, 0) * 3;
}

double EstimateBytes(const EstimateInput& input) {
    const std::int64_t blocks =
        WholeBlocks(input.PictureWidth, input.BlockX) * WholeBlocks(input.PictureHeight, input.BlockY);
    return CodeValueCount(blocks, input.CodeSize) * (input.Bits * 0.125) + 4.0 * input.SynapseCount;
}

EstimateInput EstimateInputOf(int width, int height, const PassSettings& settings, int codeSize, int synapses) {
    EstimateInput input;
    input.PictureWidth = width;
    input.PictureHeight = height;
    input.BlockX = settings.BlockX;
    input.BlockY = settings.BlockY;
    input.CodeSize = codeSize;
    input.Bits = settings.Bits;
    input.SynapseCount = synapses;
    return input;
}
