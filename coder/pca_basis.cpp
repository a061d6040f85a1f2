/*
 * Fits principal components to a picture's blocks and picks a quantizing range for each.
 * FitPcaBasis reads blocks through fill twice: first to sum the mean and covariance, whose
 * eigenvectors become the rows of Components, then to collect coefficients and try clipped ranges
 * on them. The second read uses Coefficient, so Mean and Components must be complete before it,
 * and fill must write the same block for the same index both times.
 */
#include "coder/pca_basis.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

namespace {

// Blocks whose coefficients choose the ranges: at most this many, evenly spread.
constexpr std::int64_t RangeSampleBlocks = 1 << 18;

// The squared error of quantizing `coefficients` to `levels` levels from `low` in steps of `step`.
double QuantizationError(const std::vector<double>& coefficients, double low, double step, int levels) {
    // Coefficients outside the range count their distance to the end level: with low -1, step 0.5
    // and 5 levels, 1.3 rounds to level 5, is clamped to 4 (value 1) and adds 0.09. The step must
    // not be 0.
    double error = 0;
    for (double c : coefficients) {
        const double n = std::clamp(std::nearbyint((c - low) / step), 0.0, static_cast<double>(levels - 1));
        const double d = c - (low + n * step);
        error += d * d;
    }
    return error;
}

}  // namespace

double PcaBasis::Coefficient(int q, const KAVO_DATA& block) const {
    double c = 0;
    for (int k = 0; k < Values; ++k)
        c += Components[static_cast<std::size_t>(q) * Values + k] *
             ((k < block.Count ? block.Values[k] : 0.0) - Mean[static_cast<std::size_t>(k)]);
    return c;
}

PcaBasis FitPcaBasis(std::int64_t count, const std::function<void(std::int64_t, KAVO_DATA&)>& fill, int values,
                     int codeSize, int levels) {
    PcaBasis basis;
    basis.Code = std::max(codeSize, 0);
    basis.Values = std::max(values, 0);
    const int Values = basis.Values;
    const int Code = basis.Code;
    // At least two levels, so that the division by LevelCount - 1 below is never by 0.
    const int LevelCount = std::max(levels, 2);
    basis.Mean.assign(static_cast<std::size_t>(Values), 0.0);
    basis.Components.assign(static_cast<std::size_t>(Code) * static_cast<std::size_t>(Values), 0.0);
    basis.Low.assign(static_cast<std::size_t>(Code), 0.0);
    basis.Step.assign(static_cast<std::size_t>(Code), 0.0);
    if (count <= 0 || Values == 0) return basis;

    // Mean and covariance of the blocks, summed a few thousand blocks at a time.
    KAVO_DATA block(Values);
    Eigen::VectorXd sum = Eigen::VectorXd::Zero(Values);
    Eigen::MatrixXd scatter = Eigen::MatrixXd::Zero(Values, Values);
    constexpr int Chunk = 4096;
    Eigen::MatrixXd rows(Chunk, Values);
    int filled = 0;
    const auto flush = [&] {
        // The last flush finds nothing left when count is a multiple of Chunk.
        if (filled == 0) return;
        const auto taken = rows.topRows(filled);
        sum += taken.colwise().sum().transpose();
        scatter.selfadjointView<Eigen::Lower>().rankUpdate(taken.transpose());
        filled = 0;
    };
    for (std::int64_t b = 0; b < count; ++b) {
        fill(b, block);
        for (int k = 0; k < Values; ++k)
            rows(filled, k) = block.Values[k];
        if (++filled == Chunk) flush();
    }
    flush();
    const double blocks = static_cast<double>(count);
    const Eigen::VectorXd mean = sum / blocks;
    Eigen::MatrixXd covariance = scatter.selfadjointView<Eigen::Lower>();
    // Mean of the products less the product of the means. The rank updates filled only the lower
    // triangle, so the line above mirrors it first.
    covariance = covariance / blocks - mean * mean.transpose();
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(covariance);
    for (int k = 0; k < Values; ++k)
        basis.Mean[static_cast<std::size_t>(k)] = mean(k);
    // Eigen gives the eigenvalues ascending: the components are taken from the last.
    const int taken = std::min(Code, Values);
    // Rows past the block's size stay 0: with Code 10 and Values 6, rows 6 to 9 are never written.
    for (int q = 0; q < taken; ++q)
        for (int k = 0; k < Values; ++k)
            basis.Components[static_cast<std::size_t>(q) * Values + k] = solver.eigenvectors()(k, Values - 1 - q);

    // Each component's range: the clipping of its coefficients that quantizes them best.
    const std::int64_t stride = std::max<std::int64_t>(1, count / RangeSampleBlocks);
    std::vector<std::vector<double>> coefficients(static_cast<std::size_t>(taken));
    for (std::int64_t b = 0; b < count; b += stride) {
        fill(b, block);
        for (int q = 0; q < taken; ++q)
            coefficients[static_cast<std::size_t>(q)].push_back(basis.Coefficient(q, block));
    }
    for (int q = 0; q < taken; ++q) {
        const std::vector<double>& c = coefficients[static_cast<std::size_t>(q)];
        const auto [lowest, highest] = std::minmax_element(c.begin(), c.end());
        double meanSquare = 0;
        for (double v : c)
            meanSquare += v * v;
        // Root mean square about 0, which serves as the spread because Coefficient has already
        // subtracted the mean.
        const double spread = std::sqrt(meanSquare / static_cast<double>(c.size()));
        // A constant coefficient has no range to divide, so Low and Step stay 0.
        if (!(*highest > *lowest)) continue;
        double bestError = -1;
        // The final 0.0 stands for the full, unclipped range. Clipping never widens past the data:
        // lowest -9, highest 4, spread 2 and clip 3 give -6 to 4, a step of 2 with 6 levels.
        for (double clip : {1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0, 0.0}) {
            const double low = clip > 0 ? std::max(*lowest, -clip * spread) : *lowest;
            const double high = clip > 0 ? std::min(*highest, clip * spread) : *highest;
            if (!(high > low)) continue;
            const double step = (high - low) / (LevelCount - 1);
            const double error = QuantizationError(c, low, step, LevelCount);
            if (bestError < 0 || error < bestError) {
                bestError = error;
                basis.Low[static_cast<std::size_t>(q)] = low;
                basis.Step[static_cast<std::size_t>(q)] = step;
            }
        }
    }
    return basis;
}
