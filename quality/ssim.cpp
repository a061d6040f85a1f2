#include "quality/ssim.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "quality/same_size.h"

namespace {

constexpr int Radius = 5;
constexpr int Taps = 2 * Radius + 1;
constexpr double C1 = (0.01 * 255) * (0.01 * 255);
constexpr double C2 = (0.03 * 255) * (0.03 * 255);

// The five local sums the SSIM of a pixel needs: both lumas, their squares and their product.
constexpr int Moments = 5;

// Normalised Gaussian weights of offsets -Radius..Radius, sigma 1.5.
std::array<double, Taps> GaussianWeights() {
    std::array<double, Taps> weights{};
    double sum = 0;
    for (int k = 0; k < Taps; ++k) {
        const double x = k - Radius;
        weights[k] = std::exp(-0.5 / (1.5 * 1.5) * x * x);
        sum += weights[k];
    }
    for (double& w : weights)
        w /= sum;
    return weights;
}

// Index i mirrored into 0..n-1 (d c b a | a b c d | d c b a), also where the window is
// wider than the picture.
int Mirror(int i, int n) {
    const int period = 2 * n;
    int m = i % period;
    if (m < 0) m += period;
    return m < n ? m : period - 1 - m;
}

// out[x] = sum over k of w[k] * in[x + k] for x in 0..count-1, in pairs of equal weight.
void Filter(const double* in, double* out, int count, const std::array<double, Taps>& w) {
    for (int x = 0; x < count; ++x) {
        const double* p = in + x;
        double sum = w[Radius] * p[Radius];
        for (int k = 0; k < Radius; ++k)
            sum += w[k] * (p[k] + p[Taps - 1 - k]);
        out[x] = sum;
    }
}

// Runs the filtered rows and calls row(y, ssim) with the SSIM of every pixel of row y.
template <typename Row>
void ForEachSsimRow(const Picture& a, const Picture& b, Row&& row) {
    const int width = a.Width;
    const int height = a.Height;
    if (width < 1 || height < 1) return;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t padded = w + 2 * Radius;
    const std::array<double, Taps> weights = GaussianWeights();

    // Per moment: the picture row with Radius mirrored pixels on each side.
    std::vector<double> line(Moments * padded);
    // Ring of Taps rows filtered across, source row r in slot r % Taps.
    std::vector<double> ring(static_cast<std::size_t>(Taps) * Moments * w);
    std::vector<double> local(Moments * w);
    std::vector<double> ssim(w);
    std::vector<int> mirrored(padded);
    for (std::size_t i = 0; i < padded; ++i)
        mirrored[i] = Mirror(static_cast<int>(i) - Radius, width);

    const auto filterAcross = [&](int y) {
        const std::uint8_t* pa = a.PixelAt(0, y);
        const std::uint8_t* pb = b.PixelAt(0, y);
        double* la = line.data();
        double* lb = la + padded;
        for (std::size_t i = 0; i < padded; ++i) {
            const std::size_t x = static_cast<std::size_t>(mirrored[i]) * 3;
            la[i] = 0.299 * pa[x] + 0.587 * pa[x + 1] + 0.114 * pa[x + 2];
            lb[i] = 0.299 * pb[x] + 0.587 * pb[x + 1] + 0.114 * pb[x + 2];
        }
        double* aa = lb + padded;
        double* bb = aa + padded;
        double* ab = bb + padded;
        for (std::size_t i = 0; i < padded; ++i) {
            aa[i] = la[i] * la[i];
            bb[i] = lb[i] * lb[i];
            ab[i] = la[i] * lb[i];
        }
        double* slot = ring.data() + static_cast<std::size_t>(y % Taps) * Moments * w;
        for (int m = 0; m < Moments; ++m)
            Filter(line.data() + m * padded, slot + m * w, width, weights);
    };

    int filtered = 0;  // source rows filtered so far
    for (int y = 0; y < height; ++y) {
        while (filtered < height && filtered <= y + Radius)
            filterAcross(filtered++);
        std::array<const double*, Taps> rows{};
        for (int k = 0; k < Taps; ++k)
            rows[k] = ring.data() + static_cast<std::size_t>(Mirror(y - Radius + k, height) % Taps) * Moments * w;
        for (int m = 0; m < Moments; ++m) {
            double* out = local.data() + m * w;
            const std::size_t offset = m * w;
            for (std::size_t x = 0; x < w; ++x)
                out[x] = weights[Radius] * rows[Radius][offset + x];
            for (int k = 0; k < Radius; ++k) {
                const double* top = rows[k] + offset;
                const double* bottom = rows[Taps - 1 - k] + offset;
                for (std::size_t x = 0; x < w; ++x)
                    out[x] += weights[k] * (top[x] + bottom[x]);
            }
        }
        const double* ux = local.data();
        const double* uy = ux + w;
        const double* uxx = uy + w;
        const double* uyy = uxx + w;
        const double* uxy = uyy + w;
        for (std::size_t x = 0; x < w; ++x) {
            const double vx = uxx[x] - ux[x] * ux[x];
            const double vy = uyy[x] - uy[x] * uy[x];
            const double vxy = uxy[x] - ux[x] * uy[x];
            ssim[x] =
                ((2 * ux[x] * uy[x] + C1) * (2 * vxy + C2)) / ((ux[x] * ux[x] + uy[x] * uy[x] + C1) * (vx + vy + C2));
        }
        row(y, ssim.data());
    }
}

// Sums the map's values over the pixels that count for the mean (see ssim.h).
class MeanOfMap {
public:
    MeanOfMap(int width, int height)
        : whole_(width >= Taps && height >= Taps),
          x0_(whole_ ? Radius : 0),
          x1_(whole_ ? width - Radius : width),
          y0_(whole_ ? Radius : 0),
          y1_(whole_ ? height - Radius : height) {}

    void Add(int y, const double* row) {
        if (y < y0_ || y >= y1_) return;
        for (int x = x0_; x < x1_; ++x)
            sum_ += row[x];
    }

    double Mean() const {
        const double count = static_cast<double>(x1_ - x0_) * static_cast<double>(y1_ - y0_);
        return count > 0 ? sum_ / count : 1.0;
    }

private:
    bool whole_;
    int x0_, x1_, y0_, y1_;
    double sum_ = 0;
};

}  // namespace

double Ssim(const Picture& source, const Picture& rebuilt) {
    RequireSameSize(source, rebuilt);
    MeanOfMap mean(source.Width, source.Height);
    ForEachSsimRow(source, rebuilt, [&](int y, const double* row) { mean.Add(y, row); });
    return mean.Mean();
}

SsimMap SsimWithMap(const Picture& source, const Picture& rebuilt) {
    RequireSameSize(source, rebuilt);
    SsimMap map;
    map.Width = source.Width;
    map.Height = source.Height;
    map.Values.reserve(static_cast<std::size_t>(map.Width) * static_cast<std::size_t>(map.Height));
    MeanOfMap mean(source.Width, source.Height);
    ForEachSsimRow(source, rebuilt, [&](int y, const double* row) {
        mean.Add(y, row);
        map.Values.insert(map.Values.end(), row, row + map.Width);  // rows come in order
    });
    map.Mean = mean.Mean();
    return map;
}
