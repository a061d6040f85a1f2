// The program's own exponential: within 1 ulp of the true value wherever Sigmoid needs it,
// within 1 ulp of the C library's, and the same bits in every kernel set.
#include "engine/kavo_kernels.h"
#include "engine/kavo_network.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/test_common.h"

namespace {

// |y - e^x| in units of the last place of e^x, e^x taken in long double (64-bit mantissa).
double UlpError(double y, double x)
{
    const long double exact = std::exp(static_cast<long double>(x));
    int exponent = 0;
    std::frexp(exact, &exponent);
    const long double ulp = std::ldexp(1.0L, std::max(exponent - 53, -1074));
    return static_cast<double>(std::fabs(static_cast<long double>(y) - exact) / ulp);
}

// Every 0.0007th value over the range the engine uses, with irregular low bits.
std::vector<double> DenseSample()
{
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

TEST(KavoExp, WithinOneUlpOfTheTrueValue)
{
    double worst = 0;
    double worstAt = 0;
    for (double x : DenseSample()) {
        const double y = KavoExp(x);
        if (!std::isfinite(y))
            continue;
        const double error = UlpError(y, x);
        if (error > worst) {
            worst = error;
            worstAt = x;
        }
    }
    EXPECT_LT(worst, 1.0) << "at " << worstAt;
}

TEST(KavoExp, WithinOneUlpOfTheCLibrary)
{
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

TEST(KavoExp, EdgesAsTheCLibraryGivesThem)
{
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
    EXPECT_GT(KavoExp(-745.13), 0.0); // the smallest subnormal, not 0
    EXPECT_EQ(KavoExp(-746.0), 0.0);
    EXPECT_EQ(KavoExp(709.79), Inf);
}

// Sigmoid takes its exponential from KavoExp, and gives 0 below the overflow bound.
TEST(KavoExp, SigmoidUsesIt)
{
    for (double x : {-709.78, -700.0, -20.0, -0.3, 0.0, 0.3, 20.0, 36.0, 40.0, 745.0}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(SameBits(Sigmoid(x), 1.0 / (KavoExp(-x) + 1.0)));
    }
    EXPECT_GT(Sigmoid(-709.78), 0.0);
    EXPECT_EQ(Sigmoid(-709.780001), 0.0);
    EXPECT_EQ(Sigmoid(746.5), 1.0);
}

// The vector forms give the scalar bits for every value, edges included.
TEST(KavoExp, EveryKernelSetGivesTheScalarBits)
{
    std::vector<double> xs = DenseSample();
    xs.insert(xs.end(), std::begin(EdgeValues), std::end(EdgeValues));
    for (double x : EdgeValues)
        xs.push_back(-x);
    // Sigmoid's argument, around its bounds as well.
    for (double x = -760.0; x < 760.0; x += 0.0137)
        xs.push_back(x);
    std::vector<KAVO_KERNELS> sets = {KAVO_KERNELS::Portable};
    if (KernelsAvailable(KAVO_KERNELS::Avx2))
        sets.push_back(KAVO_KERNELS::Avx2);
    for (KAVO_KERNELS kernels : sets) {
        SCOPED_TRACE(kernels == KAVO_KERNELS::Avx2 ? "avx2" : "portable");
        const KAVO_KERNEL_SET& set = kernels == KAVO_KERNELS::Avx2 ? Avx2Kernels() : PortableKernels();
        // An odd count, so that the last values go through the tail of the vector loop.
        const std::size_t n = xs.size() | 1;
        xs.resize(n, 0.5);
        std::vector<double> exps(n);
        std::vector<double> sigmoids(n);
        set.Exp(xs.data(), exps.data(), n);
        set.Sigmoid(xs.data(), sigmoids.data(), n);
        int expMismatches = 0;
        int sigmoidMismatches = 0;
        std::string first;
        for (std::size_t i = 0; i < n; ++i) {
            const double e = KavoExp(xs[i]);
            const bool expSame = SameBits(exps[i], e) || (std::isnan(e) && std::isnan(exps[i]));
            expMismatches += !expSame;
            sigmoidMismatches += !SameBits(sigmoids[i], Sigmoid(xs[i]));
            if (first.empty() && (!expSame || !SameBits(sigmoids[i], Sigmoid(xs[i]))))
                first = "first at " + std::to_string(xs[i]);
        }
        EXPECT_EQ(expMismatches, 0) << first;
        EXPECT_EQ(sigmoidMismatches, 0) << first;
    }
}

} // namespace
