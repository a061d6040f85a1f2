#include "coder/units.h"

#include <gtest/gtest.h>

namespace {

struct ScaleCase {
    double value;
    double low;
    double high;
    double result;
};

TEST(ToUnit, ScalesLinearly) {
    const ScaleCase cases[] = {
        {0, 0, 255, 0},
        {255, 0, 255, 1},
        {10, 10, 20, 0},
        {20, 10, 20, 1},
        {15, 10, 20, 0.5},
        {0, 10, 20, -1},
        {3, 2, -2, -0.25},
        // Equal bounds give 0, never a division by zero.
        {7, 5, 5, 0},
        {5, 5, 5, 0},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.low << ".." << c.high);
        EXPECT_DOUBLE_EQ(ToUnit(c.value, c.low, c.high), c.result);
    }
}

// The product by the reciprocal is taken, not the quotient: for some channel values the two
// differ in the last bit, and the coder's results depend on which one it is.
TEST(ToUnit, MultipliesByTheReciprocal) {
    int differing = 0;
    for (int v = 0; v < 256; ++v) {
        SCOPED_TRACE(v);
        const double unit = ToUnit(v, 0, 255);
        EXPECT_EQ(unit, v * (1.0 / 255));
        differing += unit != v / 255.0;
    }
    EXPECT_GT(differing, 0);
}

TEST(FromUnit, ScalesBack) {
    const ScaleCase cases[] = {
        {0, 0, 255, 0}, {1, 0, 255, 255}, {0.5, 0, 255, 127.5}, {0.5, 10, 20, 15}, {-1, 10, 20, 0}, {0.25, 5, 5, 5},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.low << ".." << c.high);
        EXPECT_DOUBLE_EQ(FromUnit(c.value, c.low, c.high), c.result);
    }
}

}  // namespace
