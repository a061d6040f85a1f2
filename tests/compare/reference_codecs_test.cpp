// JPEG, WebP, AVIF and JPEG XL in memory: each codes and decodes a picture, follows its
// quality, refuses what it cannot code, and the search finds the quality nearest a file size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "compare/reference_codecs.h"
#include "quality/measures.h"

namespace {

// A smooth picture with some detail, odd sides (partial JPEG blocks and chroma pairs).
Picture TestPicture(int width = 75, int height = 51) {
    Picture picture;
    picture.Reset(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = picture.PixelAt(x, y);
            p[0] = static_cast<std::uint8_t>(x * 3);
            p[1] = static_cast<std::uint8_t>(y * 4 + ((x / 5 + y / 5) % 2) * 40);
            p[2] = static_cast<std::uint8_t>(200 - x - y);
        }
    return picture;
}

class ReferenceCodecs : public ::testing::TestWithParam<ReferenceCodec> {};

TEST_P(ReferenceCodecs, DecodedPictureFollowsTheQuality) {
    const Picture picture = TestPicture();
    const CodedPicture high = CodePicture(GetParam(), picture, 95);
    const CodedPicture low = CodePicture(GetParam(), picture, 5);
    for (const CodedPicture* coded : {&high, &low}) {
        ASSERT_EQ(coded->Decoded.Width, picture.Width);
        ASSERT_EQ(coded->Decoded.Height, picture.Height);
        ASSERT_TRUE(coded->Decoded.IsValid());
    }
    EXPECT_EQ(high.Quality, 95);
    EXPECT_LT(low.Bytes.size(), high.Bytes.size());
    EXPECT_GT(Psnr(picture, high.Decoded), 30);
    EXPECT_GT(Psnr(picture, high.Decoded), Psnr(picture, low.Decoded));
}

TEST_P(ReferenceCodecs, RefusesWhatItCannotCode) {
    Picture cut = TestPicture();
    cut.Rgb.pop_back();
    EXPECT_THROW(CodePicture(GetParam(), Picture{}, 50), std::runtime_error);
    EXPECT_THROW(CodePicture(GetParam(), cut, 50), std::runtime_error);
    EXPECT_THROW(CodePicture(GetParam(), TestPicture(), 0), std::runtime_error);
    EXPECT_THROW(CodePicture(GetParam(), TestPicture(), 101), std::runtime_error);
}

// The chosen quality's file is no farther from the target than its neighbours' files, for
// targets below, inside and above the range of sizes (WebP's sizes are not monotonic near
// quality 100, so the largest file need not be quality 100's).
TEST_P(ReferenceCodecs, NearestSizeBeatsItsNeighbours) {
    const Picture picture = TestPicture();
    const auto size = [&](int quality) {
        return static_cast<std::int64_t>(CodePicture(GetParam(), picture, quality).Bytes.size());
    };
    const std::int64_t smallest = size(1), largest = size(100);
    for (const std::int64_t target :
         {std::int64_t{1}, smallest + (largest - smallest) / 7, (smallest + largest) / 2, largest - 1, largest * 10}) {
        SCOPED_TRACE(target);
        const CodedPicture nearest = CodeNearestSize(GetParam(), picture, target);
        const std::int64_t distance = std::llabs(static_cast<std::int64_t>(nearest.Bytes.size()) - target);
        for (const int neighbour : {nearest.Quality - 1, nearest.Quality + 1}) {
            if (neighbour >= 1 && neighbour <= 100) {
                EXPECT_LE(distance, std::llabs(size(neighbour) - target)) << "quality " << neighbour;
            }
        }
        EXPECT_EQ(nearest.Bytes.size(), static_cast<std::size_t>(size(nearest.Quality)));
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, ReferenceCodecs, ::testing::ValuesIn(AllReferenceCodecs), [](const auto& info) {
    std::string name = CodecName(info.param);
    std::erase(name, ' ');
    return name;
});

TEST(ReferenceCodecs, JpegBytesDecodeToTheCodedPicture) {
    const CodedPicture coded = CodePicture(ReferenceCodec::Jpeg, TestPicture(), 60);
    EXPECT_EQ(DecodeJpegBytes(coded.Bytes).Rgb, coded.Decoded.Rgb);
    std::vector<std::uint8_t> cut(coded.Bytes.begin(), coded.Bytes.begin() + 10);
    EXPECT_THROW(DecodeJpegBytes(cut), std::runtime_error);
}

}  // namespace
