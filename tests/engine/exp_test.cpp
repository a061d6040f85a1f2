// The program's own exponential: within 1 ulp of the true value wherever Sigmoid needs it,
// within 1 ulp of the C library's, and the same bits in every kernel set.
#include "engine/kavo_exp_avx2.h"
#include "engine/kavo_kernels.h"
#include "engine/kavo_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/test_common.h"

namespace {

// |y - e^x| in units of the last place of e^x, e^x taken in long double (64-bit mantissa).
double UlpError(double y, double x) {
    const long double exact = std::exp(static_cast<long double>(x));
    int exponent = 0;
    std::frexp(exact, &exponent);
    const long double ulp = std::ldexp(1.0L, std::max(exponent - 53, -1074));
    return static_cast<double>(std::fabs(static_cast<long double>(y) - exact) / ulp);
}

// Every 0.0007th value over the range the engine uses, with irregular low bits.
std::vector<double> DenseSample() {
    std::vector<double> xs;
    for (double x = -746.0; x < 710.0; x += 0.000731)
        xs.push_back(x);
    return xs;
}

const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Ends of the range, both sides of the overflow and underflow bounds, zeros and the tiny.
const double EdgeValues[] = {0.0,
                             -0.0,
                             1e-300,
                             -1e-300,
                             std::numeric_limits<double>::denorm_min(),
                             0x1p-54,
                             0.34657359027997264,
                             -0.34657359027997264,
                             1.0,
                             -1.0,
                             36.7,
                             -36.7,
                             709.78,
                             709.782712893383,
                             709.782712893384,
                             709.79,
                             -708.39,
                             -709.78,
                             -744.44,
                             -745.13,
                             -745.14,
                             -745.2,
                             -746.0,
                             -746.1,
                             1000.0,
                             -1000.0,
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::max(),
                             Inf,
                             -Inf,
                             NaN};

TEST(KavoExp, WithinOneUlpOfTheTrueValue) {
    double worst = 0;
    double worstAt = 0;
    for (double x : DenseSample()) {
        const double y = KavoExp(x);
        if (!std::isfinite(y)) continue;
        const double error = UlpError(y, x);
        if (error > worst) {
            worst = error;
            worstAt = x;
        }
    }
    EXPECT_LT(worst, 1.0) << "at " << worstAt;
}

TEST(KavoExp, WithinOneUlpOfTheCLibrary) {
    int apart = 0;
    int same = 0;
    const std::vector<double> xs = DenseSample();
    for (double x : xs) {
        const double mine = KavoExp(x);
        const double library = std::exp(x);
        same += SameBits(mine, library);
        apart += !SameBits(mine, library) && !SameBits(std::nextafter(library, mine), mine);
    }
    EXPECT_EQ(apart, 0);
    // Nearly always the same bits: the two differ only where e^x lies close to a halfway point.
    EXPECT_GT(same, static_cast<int>(xs.size() * 8 / 10));
}

TEST(KavoExp, EdgesAsTheCLibraryGivesThem) {
    for (double x : EdgeValues) {
        SCOPED_TRACE(x);
        const double mine = KavoExp(x);
        const double library = std::exp(x);
        if (std::isnan(library)) {
            EXPECT_TRUE(std::isnan(mine));
        } else if (std::isinf(library) || library == 0 || x == 0) {
            EXPECT_EQ(mine, library);
        } else {
            EXPECT_TRUE(SameBits(mine, library) || SameBits(std::nextafter(library, mine), mine))
                << mine << " vs " << library;
        }
    }
    EXPECT_EQ(KavoExp(0.0), 1.0);
    EXPECT_GT(KavoExp(-745.13), 0.0);  // the smallest subnormal, not 0
    EXPECT_EQ(KavoExp(-746.0), 0.0);
    EXPECT_EQ(KavoExp(709.79), Inf);
}

// Sigmoid takes its exponential from KavoExp, and gives 0 below the overflow bound.
TEST(KavoExp, SigmoidUsesIt) {
    for (double x : {-709.78, -700.0, -20.0, -0.3, 0.0, 0.3, 20.0, 36.0, 40.0, 745.0}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(SameBits(Sigmoid(x), 1.0 / (KavoExp(-x) + 1.0)));
    }
    EXPECT_GT(Sigmoid(-709.78), 0.0);
    EXPECT_EQ(Sigmoid(-709.780001), 0.0);
    EXPECT_EQ(Sigmoid(746.5), 1.0);
}

// The values the vector forms are checked on: the dense sample, the edges on both sides,
// and Sigmoid's argument around its bounds.
std::vector<double> VectorSample() {
    std::vector<double> xs = DenseSample();
    xs.insert(xs.end(), std::begin(EdgeValues), std::end(EdgeValues));
    for (double x : EdgeValues)
        xs.push_back(-x);
    for (double x = -760.0; x < 760.0; x += 0.0137)
        xs.push_back(x);
    return xs;
}

// Every kernel set's forward computation gives Sigmoid's scalar bits for every net input:
// a layer of one input (1) whose neurons have the sample values as weights and bias 0.
TEST(KavoExp, EveryKernelSetsSigmoidGivesTheScalarBits) {
    const std::vector<double> xs = VectorSample();
    std::vector<KAVO_KERNELS> sets = {KAVO_KERNELS::Portable};
    for (KAVO_KERNELS kernels : {KAVO_KERNELS::Avx2, KAVO_KERNELS::Avx512})
        if (KernelsAvailable(kernels)) sets.push_back(kernels);
    const KAVO_KERNELS before = ActiveKernels();
    // An odd width, so that the last neurons go through the tail of the vector loops.
    constexpr int Width = 4093;
    KAVO_NETWORK network;
    network.Build("1-" + std::to_string(Width));
    KAVO_DATA one(1);
    one.Set(0, 1.0);
    KAVO_DATA output;
    for (KAVO_KERNELS kernels : sets) {
        SCOPED_TRACE(static_cast<int>(kernels));
        SelectKernels(kernels);
        int netMismatches = 0;
        int sigmoidMismatches = 0;
        std::string first;
        for (std::size_t start = 0; start < xs.size(); start += Width) {
            const KAVO_LAYER& layer = network.Layers[1];
            const int count = static_cast<int>(std::min<std::size_t>(Width, xs.size() - start));
            for (int n = 0; n < Width; ++n) {
                layer.Neurons[n].Weights[0] = n < count ? xs[start + static_cast<std::size_t>(n)] : 0.0;
                layer.Neurons[n].Bias = 0.0;
            }
            network.Compute(one, output);
            for (int n = 0; n < count; ++n) {
                const double x = xs[start + static_cast<std::size_t>(n)];
                const double net = layer.Neurons[n].Net;
                // x * 1 + 0 and then -0 + that: x itself, but +0 for -0.
                netMismatches += !(SameBits(net, x + 0.0) || (std::isnan(x) && std::isnan(net)));
                const bool same = SameBits(output.Get(n), Sigmoid(net));
                sigmoidMismatches += !same;
                if (first.empty() && !same) first = "first at " + std::to_string(x);
            }
        }
        EXPECT_EQ(netMismatches, 0);
        EXPECT_EQ(sigmoidMismatches, 0) << first;
    }
    SelectKernels(before);
}

#if defined(__x86_64__) || defined(__i386__)

// KavoExp on four lanes (the exponential core the AVX2 Sigmoid uses, with KavoExp's own
// edges): NaN stays NaN, +inf past log(DBL_MAX), 0 below -746.
KAVO_AVX2 __m256d Exp4(__m256d x) {
    using namespace KavoAvx2;
    const __m256d nan = _mm256_cmp_pd(x, x, _CMP_UNORD_Q);
    const __m256d over = _mm256_cmp_pd(x, Set(709.782712893384), _CMP_GT_OQ);
    const __m256d under = _mm256_cmp_pd(x, Set(-746.0), _CMP_LT_OQ);
    const __m256d clamped = _mm256_max_pd(_mm256_min_pd(x, Set(709.782712893384)), Set(-746.0));
    __m256d y = ExpCore4(clamped);
    y = _mm256_blendv_pd(y, Set(__builtin_inf()), over);
    y = _mm256_andnot_pd(under, y);
    return _mm256_blendv_pd(y, x, nan);
}

// y[i] = Exp4 of x[i] for i < n; n a multiple of 4.
KAVO_AVX2 void Avx2Exp(const double* x, double* y, std::size_t n) {
    for (std::size_t i = 0; i + 4 <= n; i += 4)
        _mm256_storeu_pd(y + i, Exp4(_mm256_loadu_pd(x + i)));
}

// The vector exponential core gives KavoExp's bits over the whole range, edges included.
TEST(KavoExp, VectorCoreGivesTheScalarBits) {
    if (!KernelsAvailable(KAVO_KERNELS::Avx2)) GTEST_SKIP() << "no AVX2";
    std::vector<double> xs = VectorSample();
    xs.resize((xs.size() + 3) / 4 * 4, 0.5);
    std::vector<double> exps(xs.size());
    Avx2Exp(xs.data(), exps.data(), xs.size());
    int mismatches = 0;
    std::string first;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const double e = KavoExp(xs[i]);
        const bool same = SameBits(exps[i], e) || (std::isnan(e) && std::isnan(exps[i]));
        mismatches += !same;
        if (first.empty() && !same) first = "first at " + std::to_string(xs[i]);
    }
    EXPECT_EQ(mismatches, 0) << first;
}

#endif

}  // namespace
