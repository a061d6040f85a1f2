#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>

#include "quality/ssim.h"
#include "tests/coder/test_helpers.h"

namespace {

double Luma(const Picture& p, int x, int y) {
    const std::uint8_t* rgb = p.PixelAt(x, y);
    return 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
}

int MirrorInto(int i, int n) {
    while (i < 0 || i >= n)
        i = i < 0 ? -i - 1 : 2 * n - 1 - i;
    return i;
}

// The SSIM of one pixel straight from its definition: the 121 weights of the 2-D Gaussian
// window applied at once, pixels outside mirrored in.
double DirectSsim(const Picture& a, const Picture& b, int x, int y) {
    double g[11];
    double total = 0;
    for (int k = 0; k < 11; ++k)
        total += g[k] = std::exp(-(k - 5) * (k - 5) / (2 * 1.5 * 1.5));
    double mx = 0, my = 0, xx = 0, yy = 0, xy = 0;
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx) {
            const double w = g[dy + 5] * g[dx + 5] / (total * total);
            const int sx = MirrorInto(x + dx, a.Width);
            const int sy = MirrorInto(y + dy, a.Height);
            const double la = Luma(a, sx, sy);
            const double lb = Luma(b, sx, sy);
            mx += w * la;
            my += w * lb;
            xx += w * la * la;
            yy += w * lb * lb;
            xy += w * la * lb;
        }
    const double c1 = 2.55 * 2.55, c2 = 7.65 * 7.65;
    return (2 * mx * my + c1) * (2 * (xy - mx * my) + c2) /
           ((mx * mx + my * my + c1) * (xx - mx * mx + yy - my * my + c2));
}

// Channel c of pixel (x, y) moved by ((31x + 17y + 7c) mod 41) - 20, kept within 0..255.
Picture Noisy(const Picture& source) {
    Picture result = source;
    for (int y = 0; y < source.Height; ++y)
        for (int x = 0; x < source.Width; ++x)
            for (int c = 0; c < 3; ++c) {
                std::uint8_t& v = result.PixelAt(x, y)[c];
                v = static_cast<std::uint8_t>(std::clamp(v + (31 * x + 17 * y + 7 * c) % 41 - 20, 0, 255));
            }
    return result;
}

// Every channel value v becomes floor(3v / 4).
Picture Darker(const Picture& source) {
    Picture result = source;
    for (std::uint8_t& v : result.Rgb)
        v = static_cast<std::uint8_t>(v * 3 / 4);
    return result;
}

Picture RandomPicture(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    Picture p;
    p.Reset(width, height);
    for (std::uint8_t& v : p.Rgb)
        v = static_cast<std::uint8_t>(random() % 256);
    return p;
}

struct MapCase {
    const char* Name;
    int Width, Height;
};

class SsimMapTable : public testing::TestWithParam<MapCase> {};

// The separable filters over the ring of rows give every pixel the value of the whole
// window, at the edges and corners too, and in pictures narrower or lower than the window.
TEST_P(SsimMapTable, EveryPixelAsTheWholeWindowGivesIt) {
    const MapCase& c = GetParam();
    const Picture a = RandomPicture(c.Width, c.Height, 7);
    Picture b = Noisy(a);
    b.PixelAt(0, 0)[0] ^= 0x80;
    const SsimMap map = SsimWithMap(a, b);
    ASSERT_EQ(map.Width, c.Width);
    ASSERT_EQ(map.Height, c.Height);
    ASSERT_EQ(map.Values.size(), static_cast<std::size_t>(c.Width) * c.Height);
    for (int y = 0; y < c.Height; ++y)
        for (int x = 0; x < c.Width; ++x)
            ASSERT_NEAR(map.Values[static_cast<std::size_t>(y) * c.Width + x], DirectSsim(a, b, x, y), 1e-12)
                << "pixel " << x << "," << y;

    // The mean: pixels with their whole window inside, or all of them in a small picture.
    const bool whole = c.Width >= 11 && c.Height >= 11;
    double sum = 0;
    int count = 0;
    for (int y = whole ? 5 : 0; y < (whole ? c.Height - 5 : c.Height); ++y)
        for (int x = whole ? 5 : 0; x < (whole ? c.Width - 5 : c.Width); ++x, ++count)
            sum += map.Values[static_cast<std::size_t>(y) * c.Width + x];
    EXPECT_NEAR(map.Mean, sum / count, 1e-12);
    EXPECT_EQ(Ssim(a, b), map.Mean);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SsimMapTable,
                         testing::Values(MapCase{"OnePixel", 1, 1}, MapCase{"TenByTen", 10, 10},
                                         MapCase{"OneRow", 17, 1}, MapCase{"OneColumn", 1, 13},
                                         MapCase{"JustTheWindow", 11, 11}, MapCase{"WiderThanHigh", 40, 23},
                                         MapCase{"HigherThanWide", 12, 37}),
                         [](const testing::TestParamInfo<MapCase>& info) { return std::string(info.param.Name); });

TEST(Ssim, IdenticalPicturesGiveOne) {
    for (const Picture& p : {RandomPicture(1, 1, 1), ReadBmp24(TestPicturePath("tiny-10x10.bmp")),
                             ReadBmp24(TestPicturePath("coffee-128.bmp")), Picture{}}) {
        EXPECT_NEAR(Ssim(p, p), 1.0, 1e-12) << p.Width << "x" << p.Height;
        for (double v : SsimWithMap(p, p).Values)
            ASSERT_NEAR(v, 1.0, 1e-12);
    }
}

// Flat pictures have no variance: only the mean term is left, (2ab + C1) / (a^2 + b^2 + C1).
TEST(Ssim, FlatPicturesLeaveTheTermOfTheMeans) {
    struct Flat {
        std::uint8_t A, B;
    };
    for (const Flat f : {Flat{0, 255}, Flat{40, 60}, Flat{200, 100}, Flat{0, 1}}) {
        const double expected = (2.0 * f.A * f.B + 6.5025) / (double(f.A) * f.A + double(f.B) * f.B + 6.5025);
        EXPECT_NEAR(Ssim(UniformPicture(20, 14, f.A), UniformPicture(20, 14, f.B)), expected, 1e-9)
            << int(f.A) << " vs " << int(f.B);
        EXPECT_NEAR(Ssim(UniformPicture(3, 2, f.A), UniformPicture(3, 2, f.B)), expected, 1e-9);
    }
}

// A constant channel moved as a whole shifts the luma's mean only: SSIM falls below 1 by the
// mean term alone, the structure stays.
TEST(Ssim, OneConstantChannelChangedCountsThroughTheLuma) {
    Picture source = RandomPicture(16, 16, 3);
    for (std::size_t i = 2; i < source.Rgb.size(); i += 3)
        source.Rgb[i] = 128;  // blue constant
    Picture rebuilt = source;
    for (std::size_t i = 2; i < rebuilt.Rgb.size(); i += 3)
        rebuilt.Rgb[i] = 0;  // still constant, lower: luma lower by 0.114 * 128 everywhere
    const double ssim = Ssim(source, rebuilt);
    EXPECT_LT(ssim, 1.0);
    EXPECT_GT(ssim, 0.9);  // a small shift of the mean, structure untouched
}

TEST(Ssim, PicturesThatCannotBeComparedAreRefused) {
    const Picture p = RandomPicture(12, 12, 1);
    EXPECT_THROW(Ssim(p, RandomPicture(12, 11, 1)), std::invalid_argument);
    Picture broken = p;
    broken.Rgb.resize(10);
    EXPECT_THROW(SsimWithMap(broken, p), std::invalid_argument);
}

struct ReferenceCase {
    const char* Name;
    const char* File;
    Picture (*Change)(const Picture&);
    double Expected;
};

class SsimReference : public testing::TestWithParam<ReferenceCase> {};

// The expected values were computed outside this program with tests/quality/ssim_reference.py:
// scikit-image 0.19 (Debian python3-skimage), structural_similarity(gaussian_weights=True,
// sigma=1.5, use_sample_covariance=False, data_range=255) on the luma of the picture and
// of the same change made there.
TEST_P(SsimReference, MatchesScikitImage) {
    const ReferenceCase& c = GetParam();
    const Picture source = ReadBmp24(TestPicturePath(c.File));
    EXPECT_NEAR(Ssim(source, c.Change(source)), c.Expected, 1e-10);
}

INSTANTIATE_TEST_SUITE_P(SharedPictures, SsimReference,
                         testing::Values(ReferenceCase{"AstronautNoisy", "astronaut.bmp", Noisy, 0.66531391092335568},
                                         ReferenceCase{"AstronautDarker", "astronaut.bmp", Darker, 0.94227672187249711},
                                         ReferenceCase{"CoffeeNoisy", "coffee-128.bmp", Noisy, 0.80195059671510593},
                                         ReferenceCase{"CoffeeDarker", "coffee-128.bmp", Darker, 0.93069133704957485}),
                         [](const testing::TestParamInfo<ReferenceCase>& info) {
                             return std::string(info.param.Name);
                         });

}  // namespace
