// Bjøntegaard deltas on curves whose answer is known by construction: a curve moved by a rate
// factor or by some decibels, curves straight or cubic in log-rate, partial and missing
// overlaps, too few points, and points out of order, dominated or repeated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "compare/bjontegaard.h"

namespace {

constexpr double NotChecked = std::numeric_limits<double>::quiet_NaN();

// A coder's curve as they look: PSNR rising ever more slowly with the rate.
const std::vector<RdPoint> Flattening = {{0.25, 28.0}, {0.5, 31.2}, {1, 34.1}, {2, 36.6}, {4, 38.5}, {8, 39.6}};

// 20 dB per decade of rate: a straight line in log-rate, which both fits reproduce exactly.
std::vector<RdPoint> Straight() {
    std::vector<RdPoint> curve;
    for (const double rate : {0.25, 0.5, 1.0, 2.0, 4.0})
        curve.push_back({rate, 30 + 20 * std::log10(rate)});
    return curve;
}

std::vector<RdPoint> Moved(std::vector<RdPoint> curve, double rateFactor, double decibels) {
    for (RdPoint& p : curve) {
        p.Rate *= rateFactor;
        p.Psnr += decibels;
    }
    return curve;
}

struct KnownCase {
    const char* Name;
    std::vector<RdPoint> Reference;
    std::vector<RdPoint> Test;
    double Rate;  // expected BD-rate in per cent, for both fits
    double Psnr;  // expected BD-PSNR in dB, for both fits
};

TEST(Bjontegaard, BothFitsGiveTheDeltaACurveWasMovedBy) {
    const KnownCase cases[] = {
        // Moving a curve along the rate moves log-rate by log(factor) at every PSNR.
        {"20 % less rate", Flattening, Moved(Flattening, 0.8, 0), -20, NotChecked},
        {"half again the rate", Flattening, Moved(Flattening, 1.5, 0), 50, NotChecked},
        // Moving it up moves PSNR by the same at every rate.
        {"0.75 dB better", Flattening, Moved(Flattening, 1, 0.75), NotChecked, 0.75},
        {"2 dB worse", Flattening, Moved(Flattening, 1, -2), NotChecked, -2},
        // On a straight curve each move is the other: 20 dB per decade turns 1 dB into a rate
        // factor of 10^(-1/20), over only the part of the range the curves share.
        {"straight, 1 dB better", Straight(), Moved(Straight(), 1, 1), (std::pow(10, -1 / 20.0) - 1) * 100, 1},
        {"straight, twice the rate", Straight(), Moved(Straight(), 2, 0), 100, -20 * std::log10(2.0)},
        {"straight, both", Straight(), Moved(Straight(), 0.7, 0.5),
         (0.7 * std::pow(10, -0.5 / 20) - 1) * 100, 0.5 - 20 * std::log10(0.7)},
    };
    for (const BdFit fit : {BdFit::Pchip, BdFit::Cubic}) {
        for (const KnownCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.Name << (fit == BdFit::Pchip ? " (pchip)" : " (cubic)"));
            const BdDelta rate = BdRate(c.Reference, c.Test, fit);
            const BdDelta psnr = BdPsnr(c.Reference, c.Test, fit);
            ASSERT_TRUE(rate.Valid());
            ASSERT_TRUE(psnr.Valid());
            if (!std::isnan(c.Rate)) {
                EXPECT_NEAR(rate.Value, c.Rate, 1e-9);
            }
            if (!std::isnan(c.Psnr)) {
                EXPECT_NEAR(psnr.Value, c.Psnr, 1e-9);
            }
            // Swapping the curves turns each delta round.
            EXPECT_NEAR(BdPsnr(c.Test, c.Reference, fit).Value, -psnr.Value, 1e-9);
            EXPECT_NEAR((1 + BdRate(c.Test, c.Reference, fit).Value / 100) * (1 + rate.Value / 100), 1, 1e-9);
        }
    }
}

// Curves that are cubics in log-rate: the cubic fit finds them exactly, so its delta is the
// integral's own; the piecewise fit, between the points, comes within a hundredth of a dB.
TEST(Bjontegaard, CubicFitIsExactOnCubicsAndThePiecewiseFitAgrees) {
    const auto reference = [](double x) { return 34 + 9 * x - 1.5 * x * x; };
    const auto test = [](double x) { return 34.4 + 8.5 * x - 1.2 * x * x + 0.4 * x * x * x; };
    const auto sample = [](const std::function<double(double)>& psnr) {
        std::vector<RdPoint> curve;
        for (double x = -0.6; x <= 0.61; x += 0.15)
            curve.push_back({std::pow(10, x), psnr(x)});
        return curve;
    };
    // ∫ (test - reference) dx over -0.6..0.6, divided by its width 1.2: the odd terms vanish.
    const double expected = 0.4 + 0.3 * (0.6 * 0.6 / 3);
    const BdDelta cubic = BdPsnr(sample(reference), sample(test), BdFit::Cubic);
    const BdDelta pchip = BdPsnr(sample(reference), sample(test), BdFit::Pchip);
    ASSERT_TRUE(cubic.Valid());
    ASSERT_TRUE(pchip.Valid());
    EXPECT_NEAR(cubic.Value, expected, 1e-9);
    EXPECT_NEAR(pchip.Value, expected, 0.01);

    // And on the flattening curve against a differently bent one, the two fits differ by a
    // fraction of the delta only.
    const std::vector<RdPoint> other = {{0.3, 28.5}, {0.6, 31.9}, {1.1, 34.6}, {2.2, 37.3}, {4.5, 39.0}};
    EXPECT_NEAR(BdRate(Flattening, other, BdFit::Pchip).Value, BdRate(Flattening, other, BdFit::Cubic).Value, 1.5);
    EXPECT_NEAR(BdPsnr(Flattening, other, BdFit::Pchip).Value, BdPsnr(Flattening, other, BdFit::Cubic).Value, 0.1);
}

// Points in any order, dominated points, repeated points, a second point at the same rate,
// an exact picture and a rate of zero change nothing: only the front is fitted.
TEST(Bjontegaard, OnlyTheFrontOfACurveCounts) {
    std::vector<RdPoint> messy = Moved(Flattening, 0.8, 0.3);
    std::reverse(messy.begin(), messy.end());
    messy.push_back(messy[2]);                                         // repeated
    messy.push_back({messy[3].Rate, messy[3].Psnr - 1});               // same rate, worse
    messy.push_back({1.5, 30});                                        // dominated
    messy.push_back({16, std::numeric_limits<double>::infinity()});  // exact picture
    messy.push_back({0, 10});                                          // no logarithm
    for (const BdFit fit : {BdFit::Pchip, BdFit::Cubic}) {
        const std::vector<RdPoint> clean = Moved(Flattening, 0.8, 0.3);
        EXPECT_EQ(BdRate(Flattening, messy, fit).Value, BdRate(Flattening, clean, fit).Value);
        EXPECT_EQ(BdPsnr(Flattening, messy, fit).Value, BdPsnr(Flattening, clean, fit).Value);
    }
}

TEST(Bjontegaard, NoNumberWithoutEnoughPointsOrAnOverlap) {
    const std::vector<RdPoint> three = {{0.5, 30}, {1, 33}, {2, 35}};
    // Five points, but only three on the front.
    const std::vector<RdPoint> threeOnFront = {{0.5, 30}, {1, 33}, {2, 35}, {1, 32}, {2.5, 34}};
    const struct {
        const char* Name;
        std::vector<RdPoint> Reference, Test;
        BdFit Fit;
        BdProblem Rate, Psnr;
    } cases[] = {
        {"empty curve", Flattening, {}, BdFit::Pchip, BdProblem::TooFewPoints, BdProblem::TooFewPoints},
        {"one point", {{1, 30}}, Flattening, BdFit::Pchip, BdProblem::TooFewPoints, BdProblem::TooFewPoints},
        {"three points are enough piecewise", three, Flattening, BdFit::Pchip, BdProblem::None, BdProblem::None},
        {"but not for a cubic", three, Flattening, BdFit::Cubic, BdProblem::TooFewPoints, BdProblem::TooFewPoints},
        {"front of three", Flattening, threeOnFront, BdFit::Cubic, BdProblem::TooFewPoints, BdProblem::TooFewPoints},
        // A hundred times the rate: no rate in common, yet every PSNR.
        {"rates apart", Flattening, Moved(Flattening, 100, 0), BdFit::Pchip, BdProblem::None, BdProblem::NoOverlap},
        // 20 dB up: no PSNR in common, yet every rate.
        {"PSNR apart", Flattening, Moved(Flattening, 1, 20), BdFit::Cubic, BdProblem::NoOverlap, BdProblem::None},
        // Ranges that only touch share a single value, no range.
        {"touching", {{1, 30}, {2, 33}}, {{2, 33}, {4, 36}}, BdFit::Pchip, BdProblem::NoOverlap,
         BdProblem::NoOverlap},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(BdRate(c.Reference, c.Test, c.Fit).Problem, c.Rate);
        EXPECT_EQ(BdPsnr(c.Reference, c.Test, c.Fit).Problem, c.Psnr);
    }
    EXPECT_NEAR(BdRate(Flattening, Moved(Flattening, 100, 0)).Value, 9900, 1e-6);
    EXPECT_STREQ(BdProblemKey(BdProblem::NoOverlap), "no_overlap");
    EXPECT_STREQ(BdProblemKey(BdProblem::TooFewPoints), "too_few_points");
}

}  // namespace
