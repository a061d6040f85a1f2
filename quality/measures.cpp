/*
 * Reduces two pictures, or a file size, to a single number; Psnr builds on MeanSquaredError and so
 * shares its size check and exceptions.
 */
#include "quality/measures.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "quality/same_size.h"

double MeanSquaredError(const Picture& source, const Picture& rebuilt) {
    RequireSameSize(source, rebuilt);
    const std::size_t count = source.Rgb.size();
    if (count == 0) return 0;
    // Each square is at most 255^2, so 64 bits hold the sum of any picture that fits in memory.
    std::uint64_t sum = 0;
    const std::uint8_t* a = source.Rgb.data();
    const std::uint8_t* b = rebuilt.Rgb.data();
    for (std::size_t i = 0; i < count; ++i) {
        // The difference is signed and runs from -255 to 255.
        const int d = int(a[i]) - int(b[i]);
        sum += static_cast<std::uint64_t>(d * d);
    }
    return static_cast<double>(sum) / static_cast<double>(count);
}

double Psnr(const Picture& source, const Picture& rebuilt) {
    const double mse = MeanSquaredError(source, rebuilt);
    if (mse == 0) return std::numeric_limits<double>::infinity();
    // An error of 6.5025 gives 10 * log10(10000) = 40 dB.
    return 10 * std::log10(255.0 * 255.0 / mse);
}

double BitsPerPixel(std::int64_t bytes, int width, int height) {
    // Multiplied as doubles, since an int product could overflow. 30000 bytes at 400 x 300 give
    // 240000 / 120000 = 2 bits.
    const double pixels = static_cast<double>(width) * static_cast<double>(height);
    if (width <= 0 || height <= 0) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(bytes) * 8 / pixels;
}
