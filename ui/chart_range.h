// The range of a chart axis taken from the values drawn on it.
#pragma once

#include <QAbstractAxis>
#include <algorithm>
#include <cmath>
#include <limits>

// The smallest and largest of the finite values taken.
struct ChartRange {
    double Low = std::numeric_limits<double>::infinity();
    double High = -std::numeric_limits<double>::infinity();
    void Take(double value) {
        if (!std::isfinite(value)) return;
        Low = std::min(Low, value);
        High = std::max(High, value);
    }
    bool Empty() const { return Low > High; }
};

// Sets the axis to the range, to fallbackLow..fallbackHigh when no value was taken, and one
// unit wide when all values were equal.
inline void SetAxisRange(QAbstractAxis* axis, ChartRange range, double fallbackLow, double fallbackHigh) {
    if (range.Empty()) range = ChartRange{fallbackLow, fallbackHigh};
    if (range.Low == range.High) range.High = range.Low + 1;
    axis->setRange(range.Low, range.High);
}
