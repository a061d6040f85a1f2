/*
 * Works out where and how strongly a rebuilt picture differs from its source. MeasureBlockErrors
 * gives each block a percentage, BlockErrorImage colours the blocks by it, and ErrorLegend paints
 * the same scale through the shared ErrorColour, so the two agree. DifferenceImage shows the
 * differences point by point, and BlockSsim rates a single block. These two expect pictures of
 * equal size, while MeasureBlockErrors checks that itself.
 */
#include "ui/view_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "quality/ssim.h"

// The area must lie inside both pictures, as its points are read without a check.
QImage DifferenceImage(const Picture& source, const Picture& rebuilt, QRect area) {
    QImage image(area.size(), QImage::Format_RGB888);
    for (int y = 0; y < area.height(); ++y) {
        const std::uint8_t* s = source.PixelAt(area.x(), area.y() + y);
        const std::uint8_t* r = rebuilt.PixelAt(area.x(), area.y() + y);
        // Asked for on each row because QImage pads rows to four bytes: five points take 16 bytes,
        // not 15.
        std::uint8_t* out = image.scanLine(y);
        // Runs over channels, three to a point. The cap comes before the cast, which would turn
        // 300 into 44.
        for (int i = 0; i < area.width() * 3; ++i)
            out[i] = static_cast<std::uint8_t>(std::min(255, std::abs(s[i] - r[i]) * DifferenceGain));
    }
    return image;
}

// Blocks are numbered row by row. With 8×8 blocks, four across, the point (17, 9) gives 9 / 8 * 4
// + 17 / 8 = 6. Points outside the picture give -1.
int BlockErrors::BlockAt(int x, int y) const {
    if (BlockX < 1 || BlockY < 1 || x < 0 || y < 0 || x >= Width || y >= Height) return -1;
    return y / BlockY * Across + x / BlockX;
}

BlockErrors MeasureBlockErrors(const Picture& source, const Picture& rebuilt, int blockX, int blockY) {
    BlockErrors errors;
    // Unusable input gives a result with an empty Percent, which BlockErrorImage draws as plain
    // black.
    if (blockX < 1 || blockY < 1 || !source.IsValid() || !rebuilt.IsValid() || source.Width != rebuilt.Width ||
        source.Height != rebuilt.Height || source.Width < 1 || source.Height < 1)
        return errors;
    errors.Width = source.Width;
    errors.Height = source.Height;
    errors.BlockX = std::min(blockX, source.Width);
    errors.BlockY = std::min(blockY, source.Height);
    // Rounded up so that a partial block at the edge counts: a width of 100 in blocks of 16 gives
    // 115 / 16 = 7, the last one 4 wide.
    errors.Across = (source.Width + errors.BlockX - 1) / errors.BlockX;
    errors.Down = (source.Height + errors.BlockY - 1) / errors.BlockY;
    // Sums of whole channel differences, exact in 64 bits; one row of the picture at a time.
    std::vector<std::int64_t> sums(static_cast<std::size_t>(errors.Across) * errors.Down, 0);
    for (int y = 0; y < source.Height; ++y) {
        const std::uint8_t* s = source.PixelAt(0, y);
        const std::uint8_t* r = rebuilt.PixelAt(0, y);
        std::int64_t* row = sums.data() + static_cast<std::size_t>(y / errors.BlockY) * errors.Across;
        for (int x = 0; x < source.Width; ++x, s += 3, r += 3)
            row[x / errors.BlockX] += std::abs(s[0] - r[0]) + std::abs(s[1] - r[1]) + std::abs(s[2] - r[2]);
    }
    errors.Percent.resize(sums.size());
    for (int row = 0; row < errors.Down; ++row)
        for (int column = 0; column < errors.Across; ++column) {
            // Edge blocks are divided by their real size; with the full size their error would
            // look too small.
            const int width = std::min(errors.BlockX, source.Width - column * errors.BlockX);
            const int height = std::min(errors.BlockY, source.Height - row * errors.BlockY);
            const std::size_t index = static_cast<std::size_t>(row) * errors.Across + column;
            // 100 means that each channel is off by 255. A 4×4 block with a sum of 1224 gives 1224
            // / 12240 * 100 = 10.
            errors.Percent[index] = static_cast<double>(sums[index]) / (3.0 * width * height * 255) * 100;
            errors.Largest = std::max(errors.Largest, errors.Percent[index]);
        }
    return errors;
}

namespace {

Picture Cut(const Picture& picture, QRect area) {
    Picture part;
    part.Reset(area.width(), area.height());
    for (int y = 0; y < area.height(); ++y)
        std::copy_n(picture.PixelAt(area.x(), area.y() + y), area.width() * 3, part.PixelAt(0, y));
    return part;
}

}  // namespace

double BlockSsim(const Picture& source, const Picture& rebuilt, QRect block) {
    constexpr int reach = 5;  // half the window
    // The margin gives windows centred near the block's border their real neighbours without
    // computing a map of the whole picture. An 8×8 block in the top left corner of a large picture
    // gives an area of 13×13.
    const QRect area = block.adjusted(-reach, -reach, reach, reach) & QRect(0, 0, source.Width, source.Height);
    const SsimMap map = SsimWithMap(Cut(source, area), Cut(rebuilt, area));
    double sum = 0;
    // A block reaching past the edge is averaged over its part inside; it must overlap the
    // picture, as the sum is divided by that part's size.
    const QRect inside = block & area;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            sum += map.Values[static_cast<std::size_t>(y - area.y()) * area.width() + (x - area.x())];
    return sum / (static_cast<double>(inside.width()) * inside.height());
}

QColor ErrorColour(double fraction) {
    // Five stops of a dark-to-light scale that stays readable for most kinds of colour blindness.
    static constexpr std::array<std::array<int, 3>, 5> stops{
        {{68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}, {253, 231, 37}}};
    // NaN counts as 0, since clamp would let it through. For 0.6, t is 2.4: the third stop mixed
    // with 0.4 of the fourth, so red is 33 + 61 * 0.4, rounded to 57.
    const double t = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0) * (stops.size() - 1);
    // Held one below the last stop: at fraction 1, t is 4, low stays 3 and f becomes 1, which
    // gives exactly the last colour.
    const std::size_t low = std::min(static_cast<std::size_t>(t), stops.size() - 2);
    const double f = t - static_cast<double>(low);
    const auto mix = [&](int channel) {
        return static_cast<int>(std::lround(stops[low][channel] + (stops[low + 1][channel] - stops[low][channel]) * f));
    };
    return QColor(mix(0), mix(1), mix(2));
}

QImage BlockErrorImage(const BlockErrors& errors, QRect area) {
    QImage image(area.size(), QImage::Format_RGB888);
    // Stays visible where the area reaches beyond the picture.
    image.fill(Qt::black);
    if (errors.Percent.empty()) return image;
    for (int y = 0; y < area.height(); ++y) {
        std::uint8_t* out = image.scanLine(y);
        for (int x = 0; x < area.width(); ++x, out += 3) {
            const int block = errors.BlockAt(area.x() + x, area.y() + y);
            if (block < 0) continue;
            // Relative to the worst block, which gets the lightest colour however small its error;
            // colours of two pictures are therefore not comparable. With no error anywhere the
            // blocks take the darkest colour.
            const double fraction = errors.Largest > 0 ? errors.Percent[block] / errors.Largest : 0;
            const QColor colour = ErrorColour(fraction);
            out[0] = static_cast<std::uint8_t>(colour.red());
            out[1] = static_cast<std::uint8_t>(colour.green());
            out[2] = static_cast<std::uint8_t>(colour.blue());
        }
    }
    return image;
}

QImage ErrorLegend(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int x = 0; x < width; ++x) {
        // The first column is exactly 0 and the last exactly 1; a single column would divide by
        // zero, so it takes 0.
        const QColor colour = ErrorColour(width > 1 ? static_cast<double>(x) / (width - 1) : 0);
        for (int y = 0; y < height; ++y)
            image.setPixelColor(x, y, colour);
    }
    return image;
}
