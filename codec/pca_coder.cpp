/*
 * Fits a basis to the picture's blocks once, then uses it both ways: Levels turns a block into
 * level indices, and DecoderValues expresses the way back as biases and weights. Both rely on the
 * same Low and Step, so the quantizer given must space its values evenly from 0.
 */
#include "codec/pca_coder.h"

#include <algorithm>
#include <cmath>

#include "coder/block_coding.h"

PcaCoder::PcaCoder(const Picture& source, int blockX, int blockY, int codeSize, int levels)
    : LevelCount(std::max(levels, 2)) {
    const BlockGrid grid(source, blockX, blockY);
    Basis = FitPcaBasis(
        grid.Count(), [&](std::int64_t index, KAVO_DATA& block) { FillBlockClampedAt(source, grid, index, block); },
        blockX * blockY * 3, codeSize, LevelCount);
}

std::vector<double> PcaCoder::DecoderValues(const CodeQuantizer& quantizer) const {
    // Level n has the value v = n * s; its coefficient is Low + n * Step = Low + v * (Step / s).
    const double s = quantizer.ValueOfIndex(1);
    const int Values = Basis.Values;
    const int Code = Basis.Code;
    const std::vector<double>& Mean = Basis.Mean;
    const std::vector<double>& Components = Basis.Components;
    const std::vector<double>& Low = Basis.Low;
    const std::vector<double>& Step = Basis.Step;
    std::vector<double> values;
    // One bias and Code weights for each block value, the count NetworkValues gives for these two
    // layers.
    values.reserve(static_cast<std::size_t>(Values) * static_cast<std::size_t>(Code + 1));
    for (int k = 0; k < Values; ++k) {
        // Level 0 stands for Low, not zero, so Low's share goes into the bias. The half step turns
        // 99.6 / 255 into 100.1 / 255, which truncates to 100.
        double bias = Mean[static_cast<std::size_t>(k)] + 0.5 / 255;
        for (int q = 0; q < Code; ++q)
            bias += Low[static_cast<std::size_t>(q)] * Components[static_cast<std::size_t>(q) * Values + k];
        values.push_back(bias);
        for (int q = 0; q < Code; ++q)
            values.push_back(Step[static_cast<std::size_t>(q)] / s *
                             Components[static_cast<std::size_t>(q) * Values + k]);
    }
    return values;
}

void PcaCoder::Levels(const KAVO_DATA& block, std::vector<int>& levels) const {
    levels.assign(static_cast<std::size_t>(Basis.Code), 0);
    for (int q = 0; q < Basis.Code; ++q) {
        const double step = Basis.Step[static_cast<std::size_t>(q)];
        // A component without a range stays at level 0, which also avoids dividing by zero.
        if (step <= 0) continue;
        const double c = Basis.Coefficient(q, block);
        const double n = std::nearbyint((c - Basis.Low[static_cast<std::size_t>(q)]) / step);
        // Clamped before the cast, as a far outlier might not fit an int.
        levels[static_cast<std::size_t>(q)] = static_cast<int>(std::clamp(n, 0.0, static_cast<double>(LevelCount - 1)));
    }
}
