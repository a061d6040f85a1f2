// Decoding on several threads: the picture is the compression pass's to the bit whatever
// the number of threads, also where the rows of blocks do not divide evenly among them and
// where there is a single row, and so is the encoder's picture of files made with the coding
// choices (each precision of the network, the linear baseline); a damaged file gets the
// same Czech message on every count.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "codec/choice_encoding.h"
#include "codec/compressed_file.h"
#include "engine/learning_options.h"
#include "tests/codec/codec_test_helpers.h"
#include "tests/codec/sample_pictures.h"

namespace {

// The first `height` rows of a sample picture.
Picture TopRows(const std::string& name, int height) {
    Picture picture = ReadSamplePicture(name);
    picture.Height = height;
    picture.Rgb.resize(static_cast<std::size_t>(picture.Width) * height * 3);
    return picture;
}

struct ThreadCase {
    const char* Name;
    Picture (*Source)();
    int BlockX, BlockY;
    const char* Coding;
    const char* Decoding;
    int Bits;
    bool Linear = false;  // learnt by the recommended set: linear code and output layers
};

// The rows of blocks go to the threads in chunks of about 2048 blocks: the cases give from
// one chunk to 75 of them, in counts that 2, 3 and 4 threads do not divide.
const ThreadCase Cases[] = {
    // 256 rows of 256 blocks: 32 chunks of 8 rows
    {"Astronaut", [] { return ReadSamplePicture("astronaut.bmp"); }, 2, 2, "12-15-8-15-12", "8-15-12", 4},
    // 451 x 300 in 1 x 1 blocks: 75 chunks of 4 rows
    {"ChelseaPixels", [] { return ReadSamplePicture("chelsea.jpg"); }, 1, 1, "3-6-3", "3-5-3", 5},
    // 151 x 43 blocks with edge blocks on the right and at the bottom: chunks of 13 rows, the last of 4
    {"ChelseaEdgeBlocks", [] { return ReadSamplePicture("chelsea.jpg"); }, 3, 7, "63-20-6-20-63", "6-20-63", 8},
    // one row of blocks: one chunk, whatever the threads asked
    {"OneRow", [] { return TopRows("astronaut.bmp", 2); }, 2, 2, "12-15-8-15-12", "8-15-12", 4},
    {"OnePixelRow", [] { return TopRows("coffee-128.bmp", 1); }, 3, 3, "27-9-27", "9-27", 3},
    // networks of linear output layers, which the coder section names
    {"AstronautLinear", [] { return ReadSamplePicture("astronaut.bmp"); }, 2, 2, "12-15-8-15-12", "8-15-12", 4, true},
    {"ChelseaEdgeBlocksLinear", [] { return ReadSamplePicture("chelsea.jpg"); }, 3, 7, "63-20-6-20-63", "6-20-63", 8,
     true},
};

class DecodeOnThreads : public testing::TestWithParam<ThreadCase> {};

TEST_P(DecodeOnThreads, GivesThePassPictureOnEveryThreadCount) {
    const ThreadCase& c = GetParam();
    const Picture source = c.Source();
    PassSettings settings = CodecSettings(c.BlockX, c.BlockY, c.Bits, CodeLevels::Training);
    if (c.Linear) settings.Learning = RecommendedLearning();
    TrainedNetworks nets(c.Coding, c.Decoding, source, settings, 1, 5);
    ASSERT_EQ(nets.Decoding.HasClampedLayers(), c.Linear);
    const std::vector<std::uint8_t> file =
        c.Linear ? EncodeWithChoices(nets.Encoding, nets.Decoding, source, settings, {}).File
                 : EncodeCompressed(nets.Encoding, nets.Decoding, source, settings);
    const Picture expected = nets.Compressed(source, settings);
    for (int threads : {1, 2, 3, 4, 7, DecodeThreadsAuto}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const Picture decoded = DecodeCompressed(file, threads);
        ASSERT_EQ(decoded.Width, source.Width);
        ASSERT_EQ(decoded.Height, source.Height);
        EXPECT_TRUE(decoded.Rgb == expected.Rgb) << "the decoded picture differs from the pass's";
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, DecodeOnThreads, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<ThreadCase>& info) { return std::string(info.param.Name); });

struct ChoiceCase {
    const char* Name;
    CoderKind Coder;
    WeightPrecision Weights;
};

const ChoiceCase Choices[] = {
    {"NetworkF32", CoderKind::Network, WeightPrecision::F32},
    {"NetworkF16", CoderKind::Network, WeightPrecision::F16},
    {"NetworkQ8", CoderKind::Network, WeightPrecision::Q8},
    {"PcaF64", CoderKind::Pca, WeightPrecision::F64},
    {"PcaQ8", CoderKind::Pca, WeightPrecision::Q8},
};

class DecodeChoicesOnThreads : public testing::TestWithParam<std::tuple<ThreadCase, ChoiceCase>> {};

// The same pictures as files of the coding choices: every thread count gives the picture the
// encoder rebuilt one block at a time from the values as the file stores them.
TEST_P(DecodeChoicesOnThreads, GivesTheEncodersPictureOnEveryThreadCount) {
    const auto& [c, choice] = GetParam();
    const Picture source = c.Source();
    PassSettings settings = CodecSettings(c.BlockX, c.BlockY, c.Bits, CodeLevels::Training);
    if (c.Linear) settings.Learning = RecommendedLearning();
    TrainedNetworks nets(c.Coding, c.Decoding, source, settings, 1, 5);
    ASSERT_EQ(nets.Decoding.HasClampedLayers(), c.Linear);
    CodingChoices choices;
    choices.Coder = choice.Coder;
    choices.Weights = choice.Weights;
    const EncodedPicture encoded = EncodeWithChoices(nets.Encoding, nets.Decoding, source, settings, choices);
    ASSERT_EQ(ReadCompressedInfo(encoded.File).Coder, choice.Coder);
    for (int threads : {1, 2, 3, 4, 7, DecodeThreadsAuto}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const Picture decoded = DecodeCompressed(encoded.File, threads);
        ASSERT_EQ(decoded.Width, source.Width);
        ASSERT_EQ(decoded.Height, source.Height);
        EXPECT_TRUE(decoded.Rgb == encoded.Rebuilt.Rgb) << "the decoded picture differs from the encoder's";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DecodeChoicesOnThreads, testing::Combine(testing::ValuesIn(Cases), testing::ValuesIn(Choices)),
                         [](const testing::TestParamInfo<std::tuple<ThreadCase, ChoiceCase>>& info) {
                             return std::string(std::get<0>(info.param).Name) + std::get<1>(info.param).Name;
                         });

// Codes damaged from the middle of the stream on (the CRC made to fit), so that the fault
// lies in a chunk that a thread other than the first reads: every thread count refuses the
// file with the one-thread message, and codes cut short are refused alike.
TEST(DecodeOnThreads, DamagedCodesGetTheSameMessageOnEveryThreadCount) {
    const Picture source = ReadSamplePicture("chelsea.jpg");
    const PassSettings settings = CodecSettings(1, 1, 5);
    TrainedNetworks nets("3-6-3", "3-5-3", source, settings, 1, 8);
    const std::vector<std::uint8_t> good = EncodeCompressed(nets.Encoding, nets.Decoding, source, settings);
    // The codes end 4 bytes before the file; they take most of it.
    const std::size_t codesEnd = good.size() - 4;
    std::vector<std::uint8_t> saturated = good;
    std::fill(saturated.begin() + static_cast<std::ptrdiff_t>(codesEnd - codesEnd / 3),
              saturated.begin() + static_cast<std::ptrdiff_t>(codesEnd), 0xFF);
    FixCrc(saturated);
    std::vector<std::uint8_t> zeroed = good;
    std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(codesEnd - codesEnd / 2),
              zeroed.begin() + static_cast<std::ptrdiff_t>(codesEnd), 0x00);
    FixCrc(zeroed);
    for (const auto* file : {&saturated, &zeroed}) {
        SCOPED_TRACE(file == &saturated ? "saturated" : "zeroed");
        EXPECT_NO_THROW(ReadCompressedInfo(*file));
        for (int threads : {1, 2, 3, 4, DecodeThreadsAuto}) {
            SCOPED_TRACE("threads " + std::to_string(threads));
            try {
                DecodeCompressed(*file, threads);
                ADD_FAILURE() << "the damaged file was taken";
            } catch (const CompressedFileError& error) {
                EXPECT_EQ(std::string(error.what()), "Kódy bloků v souboru jsou poškozené.");
            }
        }
    }
}

}  // namespace
