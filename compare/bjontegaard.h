// Bjøntegaard deltas: how much rate one rate-distortion curve saves against another at
// equal quality (BD-rate), and how much quality it gains at equal rate (BD-PSNR), averaged
// over the range where the two curves overlap.
//
// Each curve is first reduced to its front (compare/rate_front.h: sorted, dominated and
// repeated points dropped, so that PSNR rises strictly with rate), leaving out points whose
// rate is not positive or whose PSNR is not finite (an exact picture). PSNR is then read as
// a function of the logarithm of the rate (for BD-PSNR), and the logarithm of the rate as a
// function of PSNR (for BD-rate); the two functions are integrated over the overlap and the
// difference of the integrals divided by its width.
//
// Two fits of those functions:
// - Pchip (the default): piecewise cubic Hermite interpolation with the monotone
//   (Fritsch-Carlson) slopes, as the JVET and AOM common test conditions compute BD-rate
//   today. It passes through every point, never overshoots between two points, keeps a
//   rising curve rising, and a point moves the curve only in its two neighbouring
//   intervals, so it works from two points on and with curves that flatten out (PSNR of a
//   coder near its best), where one cubic through everything folds back.
// - Cubic: Bjøntegaard's original least-squares cubic polynomial over all points (four at
//   least), for comparison with figures computed that way.
#pragma once

#include <span>

#include "compare/rate_front.h"

enum class BdFit { Pchip, Cubic };

enum class BdProblem {
    None,
    TooFewPoints,  // a curve has fewer front points than the fit needs
    NoOverlap,     // the curves share no range (or only a single value) of the integrated axis
};

struct BdDelta {
    double Value = 0;  // valid only without a problem
    BdProblem Problem = BdProblem::None;
    bool Valid() const { return Problem == BdProblem::None; }
};

// The front points a fit needs on each curve: 2 for Pchip, 4 for Cubic.
int MinimumPoints(BdFit fit);

// The rate `test` needs against `reference` at equal PSNR, in per cent: -10 means 10 % fewer
// bits for the same PSNR (test better), +25 a quarter more (test worse).
BdDelta BdRate(std::span<const RdPoint> reference, std::span<const RdPoint> test, BdFit fit = BdFit::Pchip);

// The PSNR `test` gains over `reference` at equal rate, in dB (positive: test better).
BdDelta BdPsnr(std::span<const RdPoint> reference, std::span<const RdPoint> test, BdFit fit = BdFit::Pchip);

// "too_few_points" or "no_overlap" (empty for None), for tables and JSON.
const char* BdProblemKey(BdProblem problem);
