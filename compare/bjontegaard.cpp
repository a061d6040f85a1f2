#include "compare/bjontegaard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// A curve y(x) sampled at strictly rising x.
struct Samples {
    std::vector<double> X;
    std::vector<double> Y;
};

// Each fit gives the integral of y(x) between two x inside the samples' range.

// Piecewise cubic Hermite with Fritsch-Carlson slopes (the same slopes as SciPy's
// PchipInterpolator and MATLAB's pchip).
class PchipCurve {
public:
    explicit PchipCurve(Samples samples) : s_(std::move(samples)), slopes_(s_.X.size()) {
        const std::size_t n = s_.X.size();
        std::vector<double> h(n - 1), delta(n - 1);
        for (std::size_t k = 0; k + 1 < n; ++k) {
            h[k] = s_.X[k + 1] - s_.X[k];
            delta[k] = (s_.Y[k + 1] - s_.Y[k]) / h[k];
        }
        if (n == 2) {
            slopes_[0] = slopes_[1] = delta[0];
            return;
        }
        for (std::size_t k = 1; k + 1 < n; ++k) {
            if (delta[k - 1] * delta[k] <= 0) {
                slopes_[k] = 0;
            } else {
                // Weighted harmonic mean of the neighbouring secants.
                const double w1 = 2 * h[k] + h[k - 1], w2 = h[k] + 2 * h[k - 1];
                slopes_[k] = (w1 + w2) / (w1 / delta[k - 1] + w2 / delta[k]);
            }
        }
        slopes_[0] = EndSlope(h[0], h[1], delta[0], delta[1]);
        slopes_[n - 1] = EndSlope(h[n - 2], h[n - 3], delta[n - 2], delta[n - 3]);
    }

    double Integral(double from, double to) const {
        double sum = 0;
        for (std::size_t k = 0; k + 1 < s_.X.size(); ++k) {
            const double a = std::max(from, s_.X[k]), b = std::min(to, s_.X[k + 1]);
            if (a < b) sum += SegmentIntegral(k, a, b);
        }
        return sum;
    }

private:
    // The one-sided three-point slope, kept to the shape of the data.
    static double EndSlope(double h0, double h1, double delta0, double delta1) {
        const double slope = ((2 * h0 + h1) * delta0 - h0 * delta1) / (h0 + h1);
        if (std::signbit(slope) != std::signbit(delta0) || slope == 0) return 0;
        if (std::signbit(delta0) != std::signbit(delta1) && std::fabs(slope) > std::fabs(3 * delta0)) return 3 * delta0;
        return slope;
    }

    // The Hermite cubic of segment k as a polynomial in t = (x - x_k) / h, integrated over x.
    double SegmentIntegral(std::size_t k, double a, double b) const {
        const double h = s_.X[k + 1] - s_.X[k];
        const double y0 = s_.Y[k], y1 = s_.Y[k + 1];
        const double m0 = h * slopes_[k], m1 = h * slopes_[k + 1];
        const std::array<double, 4> c = {y0, m0, 3 * (y1 - y0) - 2 * m0 - m1, 2 * (y0 - y1) + m0 + m1};
        const auto antiderivative = [&](double t) {
            return t * (c[0] + t * (c[1] / 2 + t * (c[2] / 3 + t * c[3] / 4)));
        };
        return h * (antiderivative((b - s_.X[k]) / h) - antiderivative((a - s_.X[k]) / h));
    }

    Samples s_;
    std::vector<double> slopes_;
};

// The least-squares cubic through all samples, in x centred and scaled to about -1..1 so
// that the normal equations stay well conditioned.
class CubicCurve {
public:
    explicit CubicCurve(const Samples& s) {
        const double low = s.X.front(), high = s.X.back();
        centre_ = (low + high) / 2;
        scale_ = (high - low) / 2;
        // Normal equations A c = r of the basis 1, u, u², u³.
        std::array<std::array<double, 5>, 4> m{};
        for (std::size_t i = 0; i < s.X.size(); ++i) {
            const double u = (s.X[i] - centre_) / scale_;
            const std::array<double, 4> p = {1, u, u * u, u * u * u};
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c)
                    m[r][c] += p[r] * p[c];
                m[r][4] += p[r] * s.Y[i];
            }
        }
        // Gaussian elimination with partial pivoting; distinct x (four at least) make A regular.
        for (int col = 0; col < 4; ++col) {
            int pivot = col;
            for (int r = col + 1; r < 4; ++r)
                if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
            std::swap(m[col], m[pivot]);
            for (int r = col + 1; r < 4; ++r) {
                const double f = m[r][col] / m[col][col];
                for (int c = col; c < 5; ++c)
                    m[r][c] -= f * m[col][c];
            }
        }
        for (int r = 3; r >= 0; --r) {
            double v = m[r][4];
            for (int c = r + 1; c < 4; ++c)
                v -= m[r][c] * coefficients_[c];
            coefficients_[r] = v / m[r][r];
        }
    }

    double Integral(double from, double to) const {
        const auto antiderivative = [&](double x) {
            const double u = (x - centre_) / scale_;
            const auto& c = coefficients_;
            return scale_ * u * (c[0] + u * (c[1] / 2 + u * (c[2] / 3 + u * c[3] / 4)));
        };
        return antiderivative(to) - antiderivative(from);
    }

private:
    double centre_ = 0, scale_ = 1;
    std::array<double, 4> coefficients_{};
};

// The curve's front without exact pictures and rates that have no logarithm.
std::vector<RdPoint> Usable(std::span<const RdPoint> curve) {
    std::vector<RdPoint> finite;
    for (const RdPoint& p : curve)
        if (p.Rate > 0 && std::isfinite(p.Rate) && std::isfinite(p.Psnr)) finite.push_back(p);
    return Front(finite);
}

// Which axis is integrated: PSNR over log-rate (BD-PSNR) or log-rate over PSNR (BD-rate).
enum class Axis { LogRate, Psnr };

Samples SamplesOf(const std::vector<RdPoint>& front, Axis along) {
    Samples s;
    for (const RdPoint& p : front) {
        const double logRate = std::log10(p.Rate);
        s.X.push_back(along == Axis::LogRate ? logRate : p.Psnr);
        s.Y.push_back(along == Axis::LogRate ? p.Psnr : logRate);
    }
    return s;
}

// The mean of test minus reference over the overlap of the two curves along `along`.
BdDelta MeanDifference(std::span<const RdPoint> reference, std::span<const RdPoint> test, BdFit fit, Axis along) {
    const std::vector<RdPoint> a = Usable(reference), b = Usable(test);
    const std::size_t needed = static_cast<std::size_t>(MinimumPoints(fit));
    if (a.size() < needed || b.size() < needed) return {0, BdProblem::TooFewPoints};
    Samples sa = SamplesOf(a, along), sb = SamplesOf(b, along);
    const double from = std::max(sa.X.front(), sb.X.front()), to = std::min(sa.X.back(), sb.X.back());
    if (!(from < to)) return {0, BdProblem::NoOverlap};
    const auto integral = [&](Samples& s) {
        if (fit == BdFit::Cubic) return CubicCurve(s).Integral(from, to);
        return PchipCurve(std::move(s)).Integral(from, to);
    };
    return {(integral(sb) - integral(sa)) / (to - from), BdProblem::None};
}

}  // namespace

int MinimumPoints(BdFit fit) { return fit == BdFit::Cubic ? 4 : 2; }

BdDelta BdRate(std::span<const RdPoint> reference, std::span<const RdPoint> test, BdFit fit) {
    BdDelta delta = MeanDifference(reference, test, fit, Axis::Psnr);
    if (delta.Valid()) delta.Value = (std::pow(10.0, delta.Value) - 1) * 100;
    return delta;
}

BdDelta BdPsnr(std::span<const RdPoint> reference, std::span<const RdPoint> test, BdFit fit) {
    return MeanDifference(reference, test, fit, Axis::LogRate);
}

const char* BdProblemKey(BdProblem problem) {
    switch (problem) {
        case BdProblem::None: return "";
        case BdProblem::TooFewPoints: return "too_few_points";
        case BdProblem::NoOverlap: return "no_overlap";
    }
    return "";
}
