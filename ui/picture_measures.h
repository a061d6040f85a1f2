// The standard measures of a rebuilt picture against its source, and their texts.
#pragma once

#include <optional>
#include <string>

#include "coder/picture.h"

struct PictureMeasures {
    double Psnr = 0;  // dB; +infinity for identical pictures
    double Ssim = 0;
    double BitsPerPixel = 0;  // of the size estimate
};

// The measures of `rebuilt` against `source` with `estimateBytes` as the coded size; none
// when there is no picture or the two pictures differ in size.
std::optional<PictureMeasures> MeasurePictures(const Picture& source, const Picture& rebuilt, double estimateBytes);

// The status bar's text: "PSNR 27.41 dB   SSIM 0.912   8.00 bpp", "∞" for the PSNR of
// identical pictures. Numbers with "." whatever the regional settings, as the units beside them.
std::string MeasuresText(const PictureMeasures& measures);

// How the window writes +infinity (FixedText's `infinity`).
inline constexpr const char* Infinity = "∞";
