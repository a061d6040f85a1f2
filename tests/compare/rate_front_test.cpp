// The rate-distortion front: which codings no other beats, in order of rate.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "compare/rate_front.h"

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
// NaN is unequal even to itself, so the coverage check below needs std::isnan to find it.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(Dominates, NeedsNoWorseInBothAndBetterInOne) {
    const struct {
        // Only A against B is asked. The opposite direction needs a row of its own, as the last
        // two rows show with the same points swapped.
        RdPoint A, B;
        bool Expected;
    } cases[] = {
        {{1, 30}, {2, 30}, true},     // same PSNR, less rate
        {{1, 30}, {1, 29}, true},     // same rate, more PSNR
        {{1, 30}, {2, 31}, false},    // cheaper but worse: neither
        {{1, 30}, {1, 30}, false},    // equal points dominate neither way
        {{1, Inf}, {2, 40}, true},    // an exact picture beats anything larger
        {{2, 40}, {1, Inf}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.A.Rate << "," << c.A.Psnr << ") vs (" << c.B.Rate << ","
                                        << c.B.Psnr << ")");
        EXPECT_EQ(Dominates(c.A, c.B), c.Expected);
    }
}

TEST(Front, KeepsTheUndominatedInOrderOfRate) {
    const struct {
        const char* Name;
        std::vector<RdPoint> Points;
        // Indices into Points, listed by rising rate and not by position. In the unsorted case 1,
        // 3, 0 stand for rates 0.5, 1.2 and 2, while index 2 is dominated by index 1.
        std::vector<std::size_t> Expected;
    } cases[] = {
        {"empty", {}, {}},
        {"single point", {{0.7, 25}}, {0}},
        {"unsorted, one dominated", {{2, 35}, {0.5, 28}, {1, 27}, {1.2, 31}}, {1, 3, 0}},
        {"equal points: the first stands", {{1, 30}, {2, 33}, {1, 30}}, {0, 1}},
        {"equal rates: the best PSNR", {{1, 29}, {1, 31}, {1, 30}}, {1}},
        {"equal PSNR: the least rate", {{2, 30}, {1, 30}, {3, 30}}, {1}},
        {"a better point at a lower rate hides all above it", {{1, 40}, {2, 35}, {3, 39}}, {0}},
        {"NaN and infinite rate left out", {{NaN, 30}, {1, NaN}, {Inf, 50}, {2, 31}}, {3}},
        {"exact picture ends the front", {{1, 30}, {3, Inf}, {4, 45}, {2, 33}}, {0, 3, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<std::size_t> front = FrontIndices(c.Points);
        EXPECT_EQ(front, c.Expected);
        // Every point is on the front, dominated by a front point, or equal to one.
        for (std::size_t i = 0; i < c.Points.size(); ++i) {
            const RdPoint& p = c.Points[i];
            // These points can never join the front, so nothing has to cover them. An infinite
            // PSNR is not skipped: it marks an exact picture, which competes like any other point.
            if (std::isnan(p.Rate) || std::isnan(p.Psnr) || std::isinf(p.Rate)) continue;
            bool covered = false;
            // The equality test is needed for repeats: with {1, 30} at indices 0 and 2, only 0 is
            // on the front, and equal points do not dominate each other.
            for (const std::size_t f : front)
                covered |= f == i || Dominates(c.Points[f], p) ||
                           (c.Points[f].Rate == p.Rate && c.Points[f].Psnr == p.Psnr);
            EXPECT_TRUE(covered) << "point " << i;
        }
        const std::vector<RdPoint> points = Front(c.Points);
        ASSERT_EQ(points.size(), front.size());
        // Both must rise strictly, because with a tie or a fall in PSNR one neighbour would
        // dominate the other. Starting at 1 leaves empty and single-point fronts without a pair to
        // compare.
        for (std::size_t k = 1; k < points.size(); ++k) {
            EXPECT_LT(points[k - 1].Rate, points[k].Rate);
            EXPECT_LT(points[k - 1].Psnr, points[k].Psnr);
        }
    }
}

}  // namespace
