// Files coded with the coding choices: every precision of the decoder and the linear
// baseline decode to the picture the encoder shows, bit for bit; the search only ever lowers
// a block's error; the first format version still reads and writes as it did; a damaged
// coder section is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/choice_encoding.h"
#include "codec/compressed_file.h"
#include "engine/learning_options.h"
#include "tests/codec/codec_test_helpers.h"
#include "tests/codec/sample_pictures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

double SquaredError(const Picture& a, const Picture& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.Rgb.size(); ++i) {
        const double d = static_cast<double>(a.Rgb[i]) - b.Rgb[i];
        sum += d * d;
    }
    return sum;
}

CodingChoices Choices(CoderKind coder, WeightPrecision weights, bool search = false, double lambda = 0) {
    CodingChoices choices;
    choices.Coder = coder;
    choices.Weights = weights;
    choices.Search = search;
    choices.Lambda = lambda;
    return choices;
}

struct ChoiceCase {
    const char* Name;
    CoderKind Coder;
    WeightPrecision Weights;
    bool Search;
    double Lambda;
    bool Linear = false;  // networks of linear code and output layers
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.Name; }

class ChoiceRoundTrip : public testing::TestWithParam<ChoiceCase> {};

// On a picture with partial edge blocks, on both code levels.
TEST_P(ChoiceRoundTrip, DecodesToTheEncodersPictureOnBothLevels) {
    const ChoiceCase& c = GetParam();
    const Picture source = ReadSamplePicture("coffee-128.bmp");
    ASSERT_TRUE(source.Width % 3 != 0 && source.Height % 3 != 0) << "the case wants partial edge blocks";
    PassSettings learning = CodecSettings(3, 3, 4);
    if (c.Linear) {
        learning.Learning = RecommendedLearning();
        learning.Learning.Linear = true;
    }
    TrainedNetworks nets("27-12-6-12-27", "6-12-27", source, learning, 1, 5);
    ASSERT_EQ(nets.Decoding.Activation(2) == KAVO_ACTIVATION::Clamped, c.Linear);
    for (CodeLevels levels : {CodeLevels::Coding, CodeLevels::Training}) {
        SCOPED_TRACE(levels == CodeLevels::Coding ? "coding levels" : "training levels");
        const PassSettings settings = CodecSettings(3, 3, 4, levels);
        const CodingChoices choices = Choices(c.Coder, c.Weights, c.Search, c.Lambda);
        const EncodedPicture encoded = EncodeWithChoices(nets.Encoding, nets.Decoding, source, settings, choices);
        EXPECT_EQ(EncodeWithChoices(nets.Encoding, nets.Decoding, source, settings, choices).File, encoded.File)
            << "not repeatable";

        const CompressedInfo info = ReadCompressedInfo(encoded.File);
        EXPECT_EQ(info.Version, 3);
        EXPECT_EQ(info.Coder, c.Coder);
        EXPECT_EQ(info.Weights, c.Weights);
        EXPECT_EQ(info.Searched, c.Search);
        EXPECT_EQ(info.CodeSize, 6);
        EXPECT_EQ(info.DecodingShape, c.Coder == CoderKind::Pca ? "6-27" : "6-12-27");
        EXPECT_EQ(info.LinearOutput, c.Linear && c.Coder == CoderKind::Network);
        // Without the search, the encoder's picture at full precision is the compression pass's.
        if (c.Linear && c.Coder == CoderKind::Network && c.Weights == WeightPrecision::F64 && !c.Search) {
            EXPECT_TRUE(nets.Compressed(source, settings).Rgb == encoded.Rebuilt.Rgb);
        }

        for (int threads : {1, 2, 3, DecodeThreadsAuto}) {
            SCOPED_TRACE("threads " + std::to_string(threads));
            const Picture decoded = DecodeCompressed(encoded.File, threads);
            ASSERT_EQ(decoded.Width, source.Width);
            ASSERT_EQ(decoded.Height, source.Height);
            EXPECT_TRUE(decoded.Rgb == encoded.Rebuilt.Rgb)
                << "the file decodes to another picture than the encoder's";
        }
        EXPECT_EQ(encoded.ValueCount, std::int64_t{source.Width} * source.Height * 3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ChoiceRoundTrip,
    testing::Values(ChoiceCase{"NetworkF64", CoderKind::Network, WeightPrecision::F64, true, 0},
                    ChoiceCase{"NetworkF32", CoderKind::Network, WeightPrecision::F32, false, 0},
                    ChoiceCase{"NetworkF16", CoderKind::Network, WeightPrecision::F16, false, 0},
                    ChoiceCase{"NetworkQ8", CoderKind::Network, WeightPrecision::Q8, false, 0},
                    ChoiceCase{"NetworkQ8Searched", CoderKind::Network, WeightPrecision::Q8, true, 50},
                    ChoiceCase{"PcaF64", CoderKind::Pca, WeightPrecision::F64, false, 0},
                    ChoiceCase{"PcaF32", CoderKind::Pca, WeightPrecision::F32, false, 0},
                    ChoiceCase{"PcaF16Searched", CoderKind::Pca, WeightPrecision::F16, true, 0},
                    ChoiceCase{"PcaQ8", CoderKind::Pca, WeightPrecision::Q8, false, 0},
                    ChoiceCase{"LinearF64", CoderKind::Network, WeightPrecision::F64, false, 0, true},
                    ChoiceCase{"LinearF32", CoderKind::Network, WeightPrecision::F32, false, 0, true},
                    ChoiceCase{"LinearF16Searched", CoderKind::Network, WeightPrecision::F16, true, 0, true},
                    ChoiceCase{"LinearQ8", CoderKind::Network, WeightPrecision::Q8, false, 0, true},
                    ChoiceCase{"LinearBaselineBeside", CoderKind::Pca, WeightPrecision::F64, false, 0, true}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.Name); });

TEST(CodingChoices, DefaultsGiveTheFirstVersionAndThePassPicture) {
    const Picture source = ReadSamplePicture("tiny-10x10.bmp");
    const PassSettings settings = CodecSettings(2, 2, 4, CodeLevels::Training);
    TrainedNetworks nets("12-3-12", "3-12", source, settings, 2, 9);
    const EncodedPicture encoded = EncodeWithChoices(nets.Encoding, nets.Decoding, source, settings, {});
    EXPECT_EQ(encoded.File, EncodeCompressed(nets.Encoding, nets.Decoding, source, settings));
    EXPECT_EQ(ReadCompressedInfo(encoded.File).Version, 1);
    EXPECT_TRUE(encoded.Rebuilt.Rgb == nets.Compressed(source, settings).Rgb);
}

// A file of the first version, as the program wrote it before the coder section existed:
// it still opens, decodes to the pass's picture of the same networks, and the same
// networks still write it byte for byte.
TEST(CodingChoices, FirstVersionFileStillOpensAndIsStillWritten) {
    std::ifstream in(std::string(KAVO_TEST_DATA) + "/version1-coding-2x2-4bits.kvb", std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(file.empty());
    const CompressedInfo info = ReadCompressedInfo(file);
    EXPECT_EQ(info.Version, 1);
    EXPECT_EQ(info.Coder, CoderKind::Network);
    EXPECT_EQ(info.Weights, WeightPrecision::F64);
    EXPECT_FALSE(info.Searched);

    // The networks it was made with: a 10 x 10 gradient, 3 cycles from seed 11.
    Picture gradient;
    gradient.Reset(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            std::uint8_t* pixel = gradient.PixelAt(x, y);
            pixel[0] = static_cast<std::uint8_t>(20 * x + 3);
            pixel[1] = static_cast<std::uint8_t>(30 * y + 7);
            pixel[2] = static_cast<std::uint8_t>((x * y * 37) % 256);
        }
    const PassSettings settings = CodecSettings(2, 2, 4);
    TrainedNetworks nets("12-3-12", "3-12", gradient, settings, 3, 11);
    EXPECT_TRUE(DecodeCompressed(file).Rgb == nets.Compressed(gradient, settings).Rgb);
    EXPECT_EQ(EncodeCompressed(nets.Encoding, nets.Decoding, gradient, settings), file);
}

TEST(CodingChoices, LowerPrecisionsGiveSmallerFiles) {
    const Picture source = ReadSamplePicture("coffee-128.bmp");
    const PassSettings settings = CodecSettings(4, 4, 4);
    TrainedNetworks nets("48-24-8-24-48", "8-24-48", source, settings, 1, 2);
    std::size_t previous = EncodeCompressed(nets.Encoding, nets.Decoding, source, settings).size();
    const std::vector<double> own = NetworkValuesOf(nets.Decoding);
    for (WeightPrecision weights : {WeightPrecision::F32, WeightPrecision::F16, WeightPrecision::Q8}) {
        SCOPED_TRACE(PrecisionName(weights));
        const std::size_t size =
            EncodeWithChoices(nets.Encoding, nets.Decoding, source, settings, Choices(CoderKind::Network, weights))
                .File.size();
        EXPECT_LT(size, previous);
        previous = size;
        // The network coded with the stored values in place of its own and has its own back.
        EXPECT_EQ(NetworkValuesOf(nets.Decoding), own);
    }
}

// With lambda 0 a change is kept only when it lowers the block's error, so no block, and so
// not the picture, can come out worse than without the search.
TEST(CodingChoices, SearchNeverRaisesTheError) {
    const Picture source = ReadSamplePicture("coffee-128.bmp");
    const PassSettings settings = CodecSettings(4, 4, 3);
    TrainedNetworks nets("48-24-8-24-48", "8-24-48", source, settings, 1, 4);
    for (CoderKind coder : {CoderKind::Network, CoderKind::Pca}) {
        SCOPED_TRACE(CoderName(coder));
        const EncodedPicture plain =
            EncodeWithChoices(nets.Encoding, nets.Decoding, source, settings, Choices(coder, WeightPrecision::F32));
        const EncodedPicture searched = EncodeWithChoices(nets.Encoding, nets.Decoding, source, settings,
                                                          Choices(coder, WeightPrecision::F32, true));
        EXPECT_LT(SquaredError(source, searched.Rebuilt), SquaredError(source, plain.Rebuilt));
        // A heavy weight on the bits trades error for a smaller file.
        const EncodedPicture thrifty = EncodeWithChoices(nets.Encoding, nets.Decoding, source, settings,
                                                         Choices(coder, WeightPrecision::F32, true, 1e5));
        EXPECT_LT(thrifty.File.size(), plain.File.size());
    }
}

TEST(CodingChoices, BaselineGainsWithEveryComponentAndBeatsAFlatPicture) {
    const Picture source = ReadSamplePicture("coffee-128.bmp");
    const PassSettings settings = CodecSettings(4, 4, 4);
    Picture flat = source;  // the mean colour everywhere
    double mean[3] = {0, 0, 0};
    for (std::size_t i = 0; i < source.Rgb.size(); ++i)
        mean[i % 3] += source.Rgb[i];
    for (std::size_t i = 0; i < flat.Rgb.size(); ++i)
        flat.Rgb[i] = static_cast<std::uint8_t>(mean[i % 3] / (static_cast<double>(source.Rgb.size()) / 3) + 0.5);
    double previous = SquaredError(source, flat);
    for (const char* decoding : {"1-48", "2-48", "4-48", "8-48"}) {
        SCOPED_TRACE(decoding);
        KAVO_NETWORK encoding, decoder;
        encoding.Build("48-2-48");
        decoder.Build(decoding);
        const double error = SquaredError(
            source,
            EncodeWithChoices(encoding, decoder, source, settings, Choices(CoderKind::Pca, WeightPrecision::F64))
                .Rebuilt);
        EXPECT_LT(error, previous);
        previous = error;
    }
}

// The first version cannot say that a layer is linear: its writer refuses such networks,
// and the choices' encoder writes them into version 3 even with every coding choice at its
// default.
TEST(CodingChoices, LinearNetworksAreWrittenInTheThirdVersionOnly) {
    const Picture source = ReadSamplePicture("tiny-10x10.bmp");
    KAVO_NETWORK encoding, decoding;
    encoding.Build("12-3-12");
    decoding.Build("3-12");
    decoding.SetActivation(1, KAVO_ACTIVATION::Clamped);
    EXPECT_THROW(EncodeCompressed(encoding, decoding, source, CodecSettings(2, 2, 4)), std::invalid_argument);
    const EncodedPicture encoded = EncodeWithChoices(encoding, decoding, source, CodecSettings(2, 2, 4), {});
    const CompressedInfo info = ReadCompressedInfo(encoded.File);
    EXPECT_EQ(info.Version, 3);
    EXPECT_TRUE(info.LinearOutput);
    EXPECT_TRUE(DecodeCompressed(encoded.File).Rgb == encoded.Rebuilt.Rgb);
}

TEST(CodingChoices, NegativeLambdaIsRefused) {
    const Picture source = ReadSamplePicture("tiny-10x10.bmp");
    TrainedNetworks nets("12-3-12", "3-12", source, CodecSettings(2, 2, 4), 1, 1);
    EXPECT_THROW(EncodeWithChoices(nets.Encoding, nets.Decoding, source, CodecSettings(2, 2, 4),
                                   Choices(CoderKind::Network, WeightPrecision::F64, true, -1)),
                 std::invalid_argument);
}

// The coder section of a version 3 file: right after the layers (here two of them).
constexpr std::size_t CoderAt = 30 + 2 * 4, PrecisionAt = CoderAt + 1, FlagsAt = CoderAt + 2;

Bytes BaselineFile() {
    const Picture source = ReadSamplePicture("tiny-10x10.bmp");
    KAVO_NETWORK encoding, decoding;
    encoding.Build("12-3-12");
    decoding.Build("3-12");
    return EncodeWithChoices(encoding, decoding, source, CodecSettings(2, 2, 4),
                             Choices(CoderKind::Pca, WeightPrecision::F16))
        .File;
}

struct SectionDamage {
    const char* Name;
    std::size_t At;
    std::uint8_t Value;
    const char* Message;
};

class DamagedSection : public testing::TestWithParam<SectionDamage> {};

TEST_P(DamagedSection, IsRefusedWithItsMessage) {
    const SectionDamage& c = GetParam();
    Bytes file = BaselineFile();
    ASSERT_EQ(file[CoderAt], 1);
    ASSERT_EQ(file[PrecisionAt], 2);
    file[c.At] = c.Value;
    FixCrc(file);
    try {
        DecodeCompressed(file);
        ADD_FAILURE() << "the file was taken";
    } catch (const CompressedFileError& error) {
        EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Section, DamagedSection,
    testing::Values(SectionDamage{"UnknownCoder", CoderAt, 2, "Druh kodéru"},
                    SectionDamage{"UnknownPrecision", PrecisionAt, 4, "Přesnost vah"},
                    SectionDamage{"UnknownFlag", FlagsAt, 2, "Příznaky kodéru"},
                    // f64 values take four times the bytes of f16 ones: the file is too short.
                    SectionDamage{"WiderPrecision", PrecisionAt, 0, "zkrácený"},
                    // q8 values take fewer: the rest no longer fits as the codes.
                    SectionDamage{"NarrowerPrecision", PrecisionAt, 3, ""},
                    // A linear decoder has exactly two layers.
                    SectionDamage{"LinearWithThreeLayers", 28, 3, ""}),
    [](const testing::TestParamInfo<SectionDamage>& info) { return std::string(info.param.Name); });

TEST(CodingChoices, CutCoderSectionIsRefused) {
    Bytes file = BaselineFile();
    file.resize(FlagsAt);
    try {
        ReadCompressedInfo(file);
        ADD_FAILURE() << "the file was taken";
    } catch (const CompressedFileError& error) {
        EXPECT_NE(std::string(error.what()).find("zkrácený"), std::string::npos) << error.what();
    }
}

}  // namespace
