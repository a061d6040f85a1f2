/*
 * Computes PSNR, SSIM and bits per pixel for a rebuilt picture and formats them as one line of
 * text.
 */
#include "ui/picture_measures.h"

#include <cmath>

#include "quality/measures.h"
#include "quality/ssim.h"
#include "text/numbers.h"

// The size check also keeps the division below from a zero pixel count. For 640 x 480 pixels and
// an estimate of 153600 bytes, the rate is 153600 * 8 / 307200 = 4 bpp.
std::optional<PictureMeasures> MeasurePictures(const Picture& source, const Picture& rebuilt, double estimateBytes) {
    if (source.Width < 1 || source.Height < 1 || !source.IsValid() || !rebuilt.IsValid() ||
        source.Width != rebuilt.Width || source.Height != rebuilt.Height)
        return std::nullopt;
    PictureMeasures measures;
    measures.Psnr = Psnr(source, rebuilt);
    measures.Ssim = Ssim(source, rebuilt);
    // The estimate is fractional (bits per code value); bits per pixel take it as it is.
    measures.BitsPerPixel = estimateBytes * 8 / (static_cast<double>(source.Width) * source.Height);
    return measures;
}

std::string MeasuresText(const PictureMeasures& measures) {
    return "PSNR " + FixedText(measures.Psnr, 2, Infinity) + " dB   SSIM " + FixedText(measures.Ssim, 3, Infinity) +
           "   " + FixedText(measures.BitsPerPixel, 2, Infinity) + " bpp";
}
