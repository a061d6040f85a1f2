// Linear scaling between a colour channel and the unit interval.
#pragma once

// (value - low) / (high - low), computed as value * (1 / (high - low)) - low / (high - low);
// 0 when high equals low.
double ToUnit(double value, double low, double high);

// (high - low) * value + low.
inline double FromUnit(double value, double low, double high) { return (high - low) * value + low; }
