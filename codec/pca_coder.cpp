#include "codec/pca_coder.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

namespace {

// Blocks whose coefficients choose the ranges: at most this many, evenly spread.
constexpr std::int64_t RangeSampleBlocks = 1 << 18;

// The squared error of quantizing `coefficients` to `levels` levels from `low` in steps of `step`.
double QuantizationError(const std::vector<double>& coefficients, double low, double step, int levels) {
    double error = 0;
    for (double c : coefficients) {
        const double n = std::clamp(std::nearbyint((c - low) / step), 0.0, static_cast<double>(levels - 1));
        const double d = c - (low + n * step);
        error += d * d;
    }
    return error;
}

}  // namespace

PcaCoder::PcaCoder(const Picture& source, int blockX, int blockY, int codeSize, int levels)
    : Code(std::max(codeSize, 0)), Values(blockX * blockY * 3), LevelCount(std::max(levels, 2)) {
    const BlockGrid grid(source, blockX, blockY);
    const std::int64_t blocks = grid.Count();
    Mean.assign(static_cast<std::size_t>(Values), 0.0);
    Components.assign(static_cast<std::size_t>(Code) * static_cast<std::size_t>(Values), 0.0);
    Low.assign(static_cast<std::size_t>(Code), 0.0);
    Step.assign(static_cast<std::size_t>(Code), 0.0);
    if (blocks == 0 || Values == 0) return;

    // Mean and covariance of the blocks, summed a few thousand blocks at a time.
    KAVO_DATA block(Values);
    Eigen::VectorXd sum = Eigen::VectorXd::Zero(Values);
    Eigen::MatrixXd scatter = Eigen::MatrixXd::Zero(Values, Values);
    constexpr int Chunk = 4096;
    Eigen::MatrixXd rows(Chunk, Values);
    int filled = 0;
    const auto flush = [&] {
        if (filled == 0) return;
        const auto taken = rows.topRows(filled);
        sum += taken.colwise().sum().transpose();
        scatter.selfadjointView<Eigen::Lower>().rankUpdate(taken.transpose());
        filled = 0;
    };
    grid.ForEach([&](int bx, int by) {
        FillBlockClamped(source, bx, by, blockX, blockY, block);
        for (int k = 0; k < Values; ++k)
            rows(filled, k) = block.Values[k];
        if (++filled == Chunk) flush();
    });
    flush();
    const double count = static_cast<double>(blocks);
    const Eigen::VectorXd mean = sum / count;
    Eigen::MatrixXd covariance = scatter.selfadjointView<Eigen::Lower>();
    covariance = covariance / count - mean * mean.transpose();
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(covariance);
    for (int k = 0; k < Values; ++k)
        Mean[static_cast<std::size_t>(k)] = mean(k);
    // Eigen gives the eigenvalues ascending: the components are taken from the last.
    const int taken = std::min(Code, Values);
    for (int q = 0; q < taken; ++q)
        for (int k = 0; k < Values; ++k)
            Components[static_cast<std::size_t>(q) * Values + k] = solver.eigenvectors()(k, Values - 1 - q);

    // Each component's range: the clipping of its coefficients that quantizes them best.
    const std::int64_t stride = std::max<std::int64_t>(1, blocks / RangeSampleBlocks);
    std::vector<std::vector<double>> coefficients(static_cast<std::size_t>(taken));
    std::vector<int> unused;
    std::int64_t index = 0;
    grid.ForEach([&](int bx, int by) {
        if (index++ % stride != 0) return;
        FillBlockClamped(source, bx, by, blockX, blockY, block);
        for (int q = 0; q < taken; ++q) {
            double c = 0;
            for (int k = 0; k < Values; ++k)
                c += Components[static_cast<std::size_t>(q) * Values + k] * (block.Values[k] - Mean[k]);
            coefficients[static_cast<std::size_t>(q)].push_back(c);
        }
    });
    for (int q = 0; q < taken; ++q) {
        const std::vector<double>& c = coefficients[static_cast<std::size_t>(q)];
        const auto [lowest, highest] = std::minmax_element(c.begin(), c.end());
        double meanSquare = 0;
        for (double v : c)
            meanSquare += v * v;
        const double spread = std::sqrt(meanSquare / static_cast<double>(c.size()));
        if (!(*highest > *lowest)) continue;
        double bestError = -1;
        for (double clip : {1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0, 0.0}) {
            const double low = clip > 0 ? std::max(*lowest, -clip * spread) : *lowest;
            const double high = clip > 0 ? std::min(*highest, clip * spread) : *highest;
            if (!(high > low)) continue;
            const double step = (high - low) / (LevelCount - 1);
            const double error = QuantizationError(c, low, step, LevelCount);
            if (bestError < 0 || error < bestError) {
                bestError = error;
                Low[static_cast<std::size_t>(q)] = low;
                Step[static_cast<std::size_t>(q)] = step;
            }
        }
    }
}

std::vector<double> PcaCoder::DecoderValues(const CodeQuantizer& quantizer) const {
    // Level n has the value v = n * s; its coefficient is Low + n * Step = Low + v * (Step / s).
    const double s = quantizer.ValueOfIndex(1);
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(Values) * static_cast<std::size_t>(Code + 1));
    for (int k = 0; k < Values; ++k) {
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
    levels.assign(static_cast<std::size_t>(Code), 0);
    for (int q = 0; q < Code; ++q) {
        const double step = Step[static_cast<std::size_t>(q)];
        if (step <= 0) continue;
        double c = 0;
        for (int k = 0; k < Values; ++k)
            c += Components[static_cast<std::size_t>(q) * Values + k] *
                 ((k < block.Count ? block.Values[k] : 0.0) - Mean[static_cast<std::size_t>(k)]);
        const double n = std::nearbyint((c - Low[static_cast<std::size_t>(q)]) / step);
        levels[static_cast<std::size_t>(q)] = static_cast<int>(std::clamp(n, 0.0, static_cast<double>(LevelCount - 1)));
    }
}
