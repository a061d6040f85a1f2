/*
 * Supplies the picture the benchmarks work on, decoded from a BMP file or generated, and brings it
 * to a wanted size. Whatever the source, the result is unpadded RGB with the top row first, the
 * layout BenchPicture::Channel indexes.
 */
#include "bench/picture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>

namespace {

// Puts the number together byte by byte, so the host's byte order and alignment do not matter; at
// + 3 must lie within the data. The casts come before the shifts because a byte of 128 or more
// shifted by 24 does not fit in int.
std::uint32_t Le32(const std::vector<unsigned char>& data, std::size_t at) {
    return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
           static_cast<std::uint32_t>(data[at + 2]) << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
}

std::uint16_t Le16(const std::vector<unsigned char>& data, std::size_t at) {
    return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
}

}  // namespace

// Checks the header and the size before it stores anything, so on false the caller's picture is
// unchanged.
bool ReadBmp24(const std::string& path, BenchPicture& picture) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    const std::vector<unsigned char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // 54 bytes are the 14-byte file header and the 40-byte info header, which cover the fixed
    // offsets read below.
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return false;
    const std::uint32_t offset = Le32(data, 10);
    const std::int32_t width = static_cast<std::int32_t>(Le32(data, 18));
    const std::int32_t rawHeight = static_cast<std::int32_t>(Le32(data, 22));
    // Compression 0 means plain pixels. The limits also keep the negation of rawHeight and the
    // size products from overflowing.
    if (Le16(data, 28) != 24 || Le32(data, 30) != 0 || width <= 0 || rawHeight == 0 || width > 65536 ||
        rawHeight > 65536 || rawHeight < -65536)
        return false;
    // A positive height means the rows are stored from the bottom up: with height 3, row 0 is read
    // from stored row 2.
    const bool bottomUp = rawHeight > 0;
    const int height = bottomUp ? rawHeight : -rawHeight;
    // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and takes 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    // The offset is compared first because the unsigned subtraction would wrap if it were past the
    // end.
    if (offset > data.size() || data.size() - offset < stride * static_cast<std::size_t>(height)) return false;
    picture.Width = width;
    picture.Height = height;
    picture.Rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    for (int y = 0; y < height; ++y) {
        const std::size_t row = offset + stride * static_cast<std::size_t>(bottomUp ? height - 1 - y : y);
        for (int x = 0; x < width; ++x) {
            const std::size_t from = row + static_cast<std::size_t>(x) * 3;
            const std::size_t to =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
            picture.Rgb[to] = data[from + 2];  // BMP stores blue, green, red
            picture.Rgb[to + 1] = data[from + 1];
            picture.Rgb[to + 2] = data[from];
        }
    }
    return true;
}

BenchPicture GeneratedPicture(int width, int height) {
    BenchPicture picture;
    picture.Width = width;
    picture.Height = height;
    picture.Rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    // The standard fixes this generator's sequence, so the same size gives the same noise;
    // changing the loop order would move it to other pixels.
    std::mt19937 noise(20240601);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                // The wave lies between 0.05 and 0.95, so value is 12 to 242 before the noise of
                // -10 to 10 and stays within 2 to 252.
                const double wave = 0.5 + 0.25 * std::sin(0.031 * x * (c + 1)) + 0.2 * std::cos(0.017 * y * (3 - c));
                const int value = static_cast<int>(wave * 255.0) + static_cast<int>(noise() % 21) - 10;
                picture
                    .Rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                             3 +
                         static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
            }
    return picture;
}

// Keeps the top left corner in place and does not scale: a picture 500 wide fitted to 512 repeats
// column 499 in columns 500 to 511. The source needs at least one pixel, or the clamped index
// becomes -1.
BenchPicture Fit(const BenchPicture& picture, int width, int height) {
    BenchPicture fitted;
    fitted.Width = width;
    fitted.Height = height;
    fitted.Rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                fitted
                    .Rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                             3 +
                         static_cast<std::size_t>(c)] =
                    picture.Channel(std::min(x, picture.Width - 1), std::min(y, picture.Height - 1), c);
    return fitted;
}
