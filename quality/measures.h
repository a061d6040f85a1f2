// Plain measures of a rebuilt picture against its source: PSNR and bits per pixel.
// SSIM is in quality/ssim.h.
#pragma once

#include <cstdint>

#include "coder/picture.h"

// Mean squared difference of the 8-bit channel values over every channel of every pixel.
// Pictures without pixels give 0. Pictures of different sizes, or whose bytes do not match
// their size, throw std::invalid_argument.
double MeanSquaredError(const Picture& source, const Picture& rebuilt);

// Peak signal-to-noise ratio in dB: 10 log10(255^2 / MSE). Identical pictures (MSE 0, also
// pictures without pixels) give +infinity; the caller decides how to show it ("∞").
// Throws as MeanSquaredError.
double Psnr(const Picture& source, const Picture& rebuilt);

// Bits per pixel of `bytes` for a width x height picture: bytes * 8 / (width * height);
// NaN for a picture without pixels.
double BitsPerPixel(std::int64_t bytes, int width, int height);
