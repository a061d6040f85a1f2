/*
 * Checks the picture error measures against values worked out by hand. The table test copies a
 * generated picture, lets each case change the copy in place, and compares the mean squared error
 * in both directions and the PSNR derived from it. Separate tests cover what the table cannot: an
 * error of zero, pictures that do not match, and the bit rate with its large and zero sizes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "quality/measures.h"
#include "tests/coder/test_helpers.h"

namespace {

struct MseCase {
    const char* Name;
    int Width, Height;
    // Changes the copy of a PositionPicture that is compared with the original.
    std::function<void(Picture&)> Change;
    double Mse;  // worked out by hand
};

class MseTable : public testing::TestWithParam<MseCase> {};

TEST_P(MseTable, MeanSquaredErrorAndPsnrFollowTheHandWorkedError) {
    // Mse must not be 0 in a case, since the expected PSNR divides by it; identical pictures have
    // their own test.
    const MseCase& c = GetParam();
    const Picture source = PositionPicture(c.Width, c.Height);
    Picture rebuilt = source;
    c.Change(rebuilt);
    EXPECT_DOUBLE_EQ(MeanSquaredError(source, rebuilt), c.Mse);
    EXPECT_DOUBLE_EQ(MeanSquaredError(rebuilt, source), c.Mse);
    EXPECT_DOUBLE_EQ(Psnr(source, rebuilt), 10 * std::log10(255.0 * 255 / c.Mse));
}

// The last argument turns Name into the end of the test's name, so names must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Pictures, MseTable,
                         testing::Values(
                             // 4 x 3 x 3 = 36 channels, one of them 6 off: 36 / 36
                             MseCase{"OneChannelOfOnePixel", 4, 3, [](Picture& p) { p.PixelAt(2, 1)[1] += 6; }, 1.0},
                             // every channel 1 off: MSE 1, PSNR 20 log10(255)
                             MseCase{"EveryChannelByOne", 5, 5,
                                     [](Picture& p) {
                                         // A channel at 0 would wrap to 255 and add 255 * 255
                                         // instead of 1, so the expected 1.0 needs a source
                                         // without zeros at this size.
                                         for (auto& v : p.Rgb)
                                             v -= 1;
                                     },
                                     1.0},
                             // only green moves, by 4: 16 on a third of the channels
                             MseCase{"OneWholeChannel", 6, 2,
                                     [](Picture& p) {
                                         for (int y = 0; y < p.Height; ++y)
                                             for (int x = 0; x < p.Width; ++x)
                                                 p.PixelAt(x, y)[1] += 4;
                                     },
                                     16.0 / 3},
                             // a 1 x 1 picture (5, 5, 7) to (255, 0, 7)
                             MseCase{"OnePixelExtremes", 1, 1,
                                     [](Picture& p) {
                                         // Errors of 250, 5 and 0: (62500 + 25 + 0) / 3, about
                                         // 20841.67.
                                         p.Rgb[0] = 255;
                                         p.Rgb[1] = 0;
                                     },
                                     (250.0 * 250 + 5.0 * 5) / 3}),
                         [](const testing::TestParamInfo<MseCase>& info) { return std::string(info.param.Name); });

TEST(Psnr, MseOfOneGivesTwentyLogOf255) {
    Picture source = UniformPicture(3, 3, 100);
    Picture rebuilt = UniformPicture(3, 3, 101);
    // A literal, so this does not lean on the formula that the table test repeats.
    EXPECT_NEAR(Psnr(source, rebuilt), 48.130803608679102, 1e-12);
}

TEST(Psnr, IdenticalPicturesAreInfinitelyGood) {
    for (const Picture& picture : {PositionPicture(1, 1), PositionPicture(12, 7), Picture{}}) {
        EXPECT_EQ(MeanSquaredError(picture, picture), 0);
        const double psnr = Psnr(picture, picture);
        // The sign is checked because isinf accepts minus infinity too. The empty picture has no
        // channels to average, yet must also count as error 0.
        EXPECT_TRUE(std::isinf(psnr) && psnr > 0) << picture.Width << "x" << picture.Height;
    }
}

TEST(Psnr, PicturesThatCannotBeComparedAreRefused) {
    const Picture small = PositionPicture(4, 4);
    EXPECT_THROW(Psnr(small, PositionPicture(4, 5)), std::invalid_argument);
    EXPECT_THROW(Psnr(PositionPicture(5, 4), small), std::invalid_argument);
    Picture broken = small;
    // The sizes still agree, but one of the 48 bytes is gone, so comparing Width and Height alone
    // would not notice it.
    broken.Rgb.pop_back();
    EXPECT_THROW(Psnr(small, broken), std::invalid_argument);
    EXPECT_THROW(MeanSquaredError(broken, small), std::invalid_argument);
}

TEST(BitsPerPixel, BytesTimesEightOverPixels) {
    // 32768 * 8 = 262144 = 512 * 512, exactly one bit for each pixel.
    EXPECT_DOUBLE_EQ(BitsPerPixel(32768, 512, 512), 1.0);
    EXPECT_DOUBLE_EQ(BitsPerPixel(3 * 451 * 300, 451, 300), 24.0);
    EXPECT_DOUBLE_EQ(BitsPerPixel(0, 10, 10), 0.0);
    // beyond 32 bits: 6 GB over 2 gigapixels
    EXPECT_DOUBLE_EQ(BitsPerPixel(std::int64_t{6} << 30, 1 << 16, 1 << 15), 24.0);
    // No pixels means no rate: NaN, not the infinity that 800 / 0.0 would give.
    EXPECT_TRUE(std::isnan(BitsPerPixel(100, 0, 10)));
    EXPECT_TRUE(std::isnan(BitsPerPixel(100, 10, 0)));
}

}  // namespace
