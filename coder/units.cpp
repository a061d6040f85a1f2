/*
 * Scales a value linearly: low gives 0, high gives 1.
 */
#include "coder/units.h"

double ToUnit(double value, double low, double high) {
    if (high == low) return 0;
    const double range = high - low;
    return value * (1 / range) - low / range;
}
