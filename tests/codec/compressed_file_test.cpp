// The compressed file made from trained networks: it decodes to the compression pass's
// picture bit for bit, on both code levels, on every sample picture, and it is smaller than
// the window's estimate of the coded size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/compressed_file.h"
#include "coder/size_estimate.h"
#include "tests/codec/codec_test_helpers.h"
#include "tests/codec/sample_pictures.h"
#include "text/numbers.h"

namespace {

struct RoundTripCase {
    const char* Name;
    const char* Picture;
    int BlockX, BlockY;
    const char* Coding;
    const char* Decoding;
    int Bits;
    bool Photograph;  // the window's starting case on a photograph: must beat the estimate
};

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, DecodesToThePassPictureOnBothLevels) {
    const RoundTripCase& c = GetParam();
    const Picture source = ReadSamplePicture(c.Picture);
    TrainedNetworks nets(c.Coding, c.Decoding, source, CodecSettings(c.BlockX, c.BlockY, c.Bits), 2, 7);
    for (CodeLevels levels : {CodeLevels::Coding, CodeLevels::Training}) {
        SCOPED_TRACE(levels == CodeLevels::Coding ? "coding levels" : "training levels");
        const PassSettings settings = CodecSettings(c.BlockX, c.BlockY, c.Bits, levels);
        const std::vector<std::uint8_t> file = EncodeCompressed(nets.Encoding, nets.Decoding, source, settings);
        EXPECT_EQ(EncodeCompressed(nets.Encoding, nets.Decoding, source, settings), file) << "not repeatable";

        const CompressedInfo info = ReadCompressedInfo(file);
        EXPECT_EQ(info.Version, 4);
        EXPECT_EQ(info.Width, source.Width);
        EXPECT_EQ(info.Height, source.Height);
        EXPECT_EQ(info.BlockX, c.BlockX);
        EXPECT_EQ(info.BlockY, c.BlockY);
        EXPECT_EQ(info.Bits, c.Bits);
        EXPECT_EQ(info.Levels, levels);
        EXPECT_EQ(info.DecodingShape, c.Decoding);
        EXPECT_EQ(info.CodeSize, LeadingInt(c.Decoding));
        EXPECT_EQ(info.Blocks,
                  std::int64_t{(source.Width + c.BlockX - 1) / c.BlockX} * ((source.Height + c.BlockY - 1) / c.BlockY));

        const Picture decoded = DecodeCompressed(file);
        const Picture expected = nets.Compressed(source, settings);
        ASSERT_EQ(decoded.Width, expected.Width);
        ASSERT_EQ(decoded.Height, expected.Height);
        EXPECT_TRUE(decoded.Rgb == expected.Rgb) << "the decoded picture differs from the pass's";

        if (c.Photograph) {
            EstimateInput estimate;
            estimate.PictureWidth = source.Width;
            estimate.PictureHeight = source.Height;
            estimate.BlockX = c.BlockX;
            estimate.BlockY = c.BlockY;
            estimate.CodeSize = LeadingInt(c.Decoding);
            estimate.Bits = c.Bits;
            estimate.SynapseCount = nets.Encoding.SynapseCount;
            EXPECT_LT(static_cast<double>(file.size()), EstimateBytes(estimate));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    SamplePictures, RoundTrip,
    testing::Values(RoundTripCase{"Astronaut", "astronaut.bmp", 2, 2, "12-15-8-15-12", "8-15-12", 4, true},
                    RoundTripCase{"AstronautJpeg", "astronaut.jpg", 2, 2, "12-15-8-15-12", "8-15-12", 4, true},
                    RoundTripCase{"ChelseaOddWidth", "chelsea.jpg", 2, 2, "12-15-8-15-12", "8-15-12", 4, true},
                    RoundTripCase{"CoffeeSmall", "coffee-small.JPEG", 2, 2, "12-15-8-15-12", "8-15-12", 4, true},
                    RoundTripCase{"Coffee128", "coffee-128.bmp", 2, 2, "12-15-8-15-12", "8-15-12", 4, true},
                    RoundTripCase{"Tiny", "tiny-10x10.bmp", 2, 2, "12-15-8-15-12", "8-15-12", 4, false},
                    // partial blocks at the right (451 = 150 * 3 + 1) and the bottom (300 = 42 * 7 + 6)
                    RoundTripCase{"ChelseaEdgeBlocksEightBits", "chelsea.jpg", 3, 7, "63-20-6-20-63", "6-20-63", 8,
                                  false},
                    // one block larger than the picture; one bit
                    RoundTripCase{"TinyOneBlockOneBit", "tiny-10x10.bmp", 16, 16, "30-9-30", "9-30", 1, false},
                    // code entries past the coding network's middle layer read 0
                    RoundTripCase{"CodeLongerThanTheMiddle", "coffee-128.bmp", 2, 2, "12-5-12", "8-15-12", 3, false}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.Name); });

// A decoding network without layers rebuilds nothing: the pass writes black, and so does
// the file, which then holds no network and no code entries.
TEST(EncodeCompressed, DecodingNetworkWithoutLayersGivesThePassPicture) {
    const Picture source = ReadSamplePicture("tiny-10x10.bmp");
    TrainedNetworks nets("12-8-12", "", source, CodecSettings(3, 3, 4), 1, 9);
    ASSERT_EQ(nets.Decoding.LayerCount, 0);
    const std::vector<std::uint8_t> file =
        EncodeCompressed(nets.Encoding, nets.Decoding, source, CodecSettings(3, 3, 4));
    EXPECT_EQ(ReadCompressedInfo(file).DecodingShape, "");
    EXPECT_EQ(ReadCompressedInfo(file).CodeSize, 0);
    const Picture decoded = DecodeCompressed(file);
    EXPECT_TRUE(decoded.Rgb == nets.Compressed(source, CodecSettings(3, 3, 4)).Rgb);
    EXPECT_TRUE(decoded.Rgb == std::vector<std::uint8_t>(300, 0));
}

// What cannot be put into a file is refused before anything is written.
TEST(EncodeCompressed, RefusesWhatNoFileCanHold) {
    const Picture source = ReadSamplePicture("tiny-10x10.bmp");
    KAVO_NETWORK encoding, decoding, flat;
    encoding.Build("12-8-12");
    decoding.Build("8-12");
    flat.Build("12");
    EXPECT_THROW(EncodeCompressed(encoding, decoding, Picture{}, CodecSettings(2, 2, 4)), std::invalid_argument);
    EXPECT_THROW(EncodeCompressed(encoding, decoding, source, CodecSettings(0, 2, 4)), std::invalid_argument);
    EXPECT_THROW(EncodeCompressed(encoding, decoding, source, CodecSettings(2, -1, 4)), std::invalid_argument);
    EXPECT_THROW(EncodeCompressed(flat, decoding, source, CodecSettings(2, 2, 4)), std::invalid_argument);
    Picture broken = source;
    broken.Rgb.pop_back();
    EXPECT_THROW(EncodeCompressed(encoding, decoding, broken, CodecSettings(2, 2, 4)), std::invalid_argument);
}

}  // namespace
