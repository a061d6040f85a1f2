/*
 * Cuts a picture into equal blocks and lays them out as one flat run of unit values, beside the
 * layer sizes of the networks that will learn them. The two ways of setting a code value to a
 * level stand apart as plain functions without state.
 */
#include "bench/workloads.h"

#include <cmath>

namespace {

Workload MakeWorkload(const BenchPicture& picture, const std::string& name, int blockWidth, int blockHeight, int hidden,
                      int code) {
    Workload workload;
    workload.Name = name;
    workload.BlockWidth = blockWidth;
    workload.BlockHeight = blockHeight;
    workload.BlockSize = blockWidth * blockHeight * 3;
    workload.CodeSize = code;
    workload.EncoderSizes = {workload.BlockSize, hidden, code, hidden, workload.BlockSize};
    workload.DecoderSizes = {code, hidden, workload.BlockSize};
    // Integer division drops the pixels at the right and bottom edges that do not fill a block: a
    // width of 101 with blocks 2 wide gives 50 across.
    const int across = picture.Width / blockWidth;
    const int down = picture.Height / blockHeight;
    workload.BlockCount = across * down;
    workload.Blocks.reserve(static_cast<std::size_t>(workload.BlockCount) *
                            static_cast<std::size_t>(workload.BlockSize));
    // The values run by block, row, column, then channel, so block i starts at i * BlockSize.
    for (int by = 0; by < down; ++by)
        for (int bx = 0; bx < across; ++bx)
            for (int dy = 0; dy < blockHeight; ++dy)
                for (int dx = 0; dx < blockWidth; ++dx)
                    for (int c = 0; c < 3; ++c)
                        workload.Blocks.push_back(picture.Channel(bx * blockWidth + dx, by * blockHeight + dy, c) *
                                                  (1.0 / 255.0));
    return workload;
}

}  // namespace

std::vector<Workload> StandardWorkloads(const BenchPicture& picture) {
    std::vector<Workload> workloads;
    workloads.push_back(MakeWorkload(picture, "default", 2, 2, 15, 8));
    workloads.push_back(MakeWorkload(picture, "large", 4, 4, 24, 8));
    return workloads;
}

std::string ShapeText(const std::vector<int>& sizes) {
    std::string text;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (i > 0) text += '-';
        text += std::to_string(sizes[i]);
    }
    return text;
}

double RoundedCode(double output, int levels) {
    const double step = 1.0 / (levels - 1);
    // With 16 levels the step is 1/15: 0.45 gives 6.75 + 0.5 = 7.25, cut to 7, so 7/15. Needs at
    // least 2 levels.
    return step * std::trunc(output / step + 0.5);
}

double TruncatedCode(double output, int levels) {
    const double code = std::trunc(output * levels) / levels;
    // An output of 1.0 would give 16/16, one past the last level, and becomes 15/16; 0.45 gives
    // 7/16.
    return code < 1.0 ? code : (levels - 1.0) / levels;
}
