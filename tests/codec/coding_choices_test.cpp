// Files coded with the coding choices: every precision of the decoder and the linear
// baseline decode to the picture the encoder shows, bit for bit; the search only ever lowers
// a block's error; files of the earlier format versions still read as they did; a damaged
// coder section is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/choice_encoding.h"
#include "codec/compressed_file.h"
#include "codec/file_layout.h"
#include "codec/pca_coder.h"
#include "codec/stored_values.h"
#include "coder/blocks.h"
#include "coder/network_copy.h"
#include "engine/learning_options.h"
#include "quality/measures.h"
#include "tests/codec/codec_test_helpers.h"
#include "tests/codec/sample_pictures.h"
#include "tests/network_bits.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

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
        EXPECT_EQ(info.Version, 4);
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

// The window's compression pass with the choices: the picture and error of the file's
// encoder, and the levels the file holds where they are not the coding network's.
TEST_P(ChoiceRoundTrip, PassWithTheChoicesGivesTheFilesPicture) {
    const ChoiceCase& c = GetParam();
    const Picture source = ReadSamplePicture("coffee-128.bmp");
    const PassSettings settings = CodecSettings(3, 3, 4);
    TrainedNetworks nets("27-12-6-12-27", "6-12-27", source, settings, 1, 5);
    const CodingChoices choices = Choices(c.Coder, c.Weights, c.Search, c.Lambda);
    Picture shown;
    shown.Reset(source.Width, source.Height);
    std::vector<std::uint8_t> levels(3, 7);
    const CompressResult pass =
        CompressWithChoices(nets.Encoding, nets.Decoding, source, shown, settings, choices, &levels);
    const EncodedPicture encoded = EncodeWithChoices(nets.Encoding, nets.Decoding, source, settings, choices);
    EXPECT_TRUE(pass.Ran);
    EXPECT_EQ(pass.ErrorSum, encoded.ErrorSum);
    EXPECT_EQ(pass.ValueCount, encoded.ValueCount);
    EXPECT_TRUE(shown.Rgb == DecodeCompressed(encoded.File).Rgb);

    const std::size_t blocks = 43 * 43;  // 128 / 3, rounded up, each way
    const bool ownLevels = c.Coder == CoderKind::Pca || c.Search;
    ASSERT_EQ(levels.size(), ownLevels ? blocks * 6 : 0);
    if (!ownLevels) return;
    // The levels are the file's: the decoder as stored rebuilds the picture shown from them.
    const CodeQuantizer quantizer(settings.Levels, settings.Bits);
    const bool pca = c.Coder == CoderKind::Pca;
    const std::vector<int> layers = pca ? std::vector<int>{6, 27} : LayersOf(nets.Decoding);
    const std::vector<double> values =
        pca ? PcaCoder(source, 3, 3, 6, 16).DecoderValues(quantizer) : NetworkValuesOf(nets.Decoding);
    StoredBlockDecoder decoder(c.Coder, layers, RoundedToStored(values, layers, c.Weights));
    Picture rebuilt;
    rebuilt.Reset(source.Width, source.Height);
    double errorSum = 0;
    KAVO_DATA block(27);
    KAVO_DATA code(6);
    std::size_t at = 0;
    BlockGrid(source, 3, 3).ForEach([&](int bx, int by) {
        for (int q = 0; q < 6; ++q)
            code.Values[q] = quantizer.ValueOfIndex(levels[at++]);
        FillBlockPadded(source, bx, by, 3, 3, block);
        decoder.Rebuild(code, block, bx, by, 3, 3, rebuilt, errorSum);
    });
    EXPECT_TRUE(rebuilt.Rgb == shown.Rgb);
    EXPECT_EQ(errorSum, pass.ErrorSum);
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

TEST(CodingChoices, DefaultsGiveThePassFileAndPicture) {
    const Picture source = ReadSamplePicture("tiny-10x10.bmp");
    const PassSettings settings = CodecSettings(2, 2, 4, CodeLevels::Training);
    TrainedNetworks nets("12-3-12", "3-12", source, settings, 2, 9);
    const EncodedPicture encoded = EncodeWithChoices(nets.Encoding, nets.Decoding, source, settings, {});
    EXPECT_EQ(encoded.File, EncodeCompressed(nets.Encoding, nets.Decoding, source, settings));
    EXPECT_EQ(ReadCompressedInfo(encoded.File).Version, 4);
    EXPECT_TRUE(encoded.Rebuilt.Rgb == nets.Compressed(source, settings).Rgb);
}

// Files of the range-coded versions, as the program wrote them before version 4 (copies of
// fuzz/corpus seeds): made from a gradient with networks trained 3 cycles from seed 11.
struct EarlierFileCase {
    const char* Name;
    const char* File;
    int Version;
    const char* Coding;
    const char* Decoding;
    int Width, Height, BlockX, BlockY, Bits;
    CodeLevels Levels;
    CodingChoices Coding_;
    // The codes are those the coding network gives; not with a search that weighs bits, for
    // it weighs them by the models of its version.
    bool SameCodes = true;
};

void PrintTo(const EarlierFileCase& c, std::ostream* os) { *os << c.Name; }

class EarlierFiles : public testing::TestWithParam<EarlierFileCase> {};

// Each still opens and decodes, on one thread and on several, to the picture its encoder
// showed; the same networks now write version 4, which decodes to that picture too.
TEST_P(EarlierFiles, StillOpenAndDecodeAsTheNewFileDoes) {
    const EarlierFileCase& c = GetParam();
    std::ifstream in(std::string(KAVO_TEST_DATA) + "/" + c.File, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(file.empty());
    const CompressedInfo info = ReadCompressedInfo(file);
    EXPECT_EQ(info.Version, c.Version);
    EXPECT_EQ(info.Coder, c.Coding_.Coder);
    EXPECT_EQ(info.Weights, c.Coding_.Weights);
    EXPECT_EQ(info.Searched, c.Coding_.Search);

    Picture gradient;
    gradient.Reset(c.Width, c.Height);
    for (int y = 0; y < c.Height; ++y)
        for (int x = 0; x < c.Width; ++x) {
            std::uint8_t* pixel = gradient.PixelAt(x, y);
            pixel[0] = static_cast<std::uint8_t>(20 * x + 3);
            pixel[1] = static_cast<std::uint8_t>(30 * y + 7);
            pixel[2] = static_cast<std::uint8_t>((x * y * 37) % 256);
        }
    const PassSettings settings = CodecSettings(c.BlockX, c.BlockY, c.Bits, c.Levels);
    TrainedNetworks nets(c.Coding, c.Decoding, gradient, settings, 3, 11);
    const EncodedPicture now = EncodeWithChoices(nets.Encoding, nets.Decoding, gradient, settings, c.Coding_);
    EXPECT_EQ(ReadCompressedInfo(now.File).Version, 4);
    const Picture earlier = DecodeCompressed(file, 1);
    EXPECT_EQ(earlier.Width, c.Width);
    EXPECT_EQ(earlier.Height, c.Height);
    if (c.SameCodes) {
        EXPECT_TRUE(earlier.Rgb == now.Rebuilt.Rgb);
    }
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        EXPECT_TRUE(DecodeCompressed(file, threads).Rgb == earlier.Rgb);
        EXPECT_TRUE(DecodeCompressed(now.File, threads).Rgb == now.Rebuilt.Rgb);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, EarlierFiles,
    testing::Values(
        EarlierFileCase{"Version1Coding", "version1-coding-2x2-4bits.kvb", 1, "12-3-12", "3-12", 10, 10, 2, 2, 4,
                        CodeLevels::Coding, {}},
        EarlierFileCase{"Version1TrainingEightBits", "version1-training-3x2-8bits.kvb", 1, "18-4-18", "4-18", 7, 5, 3, 2,
                        8, CodeLevels::Training, {}},
        EarlierFileCase{"Version3F16Searched", "version3-f16-searched-3x2.kvb", 3, "18-4-18", "4-18", 7, 5, 3, 2, 5,
                        CodeLevels::Training, Choices(CoderKind::Network, WeightPrecision::F16, true, 10), false},
        EarlierFileCase{"Version3Q8TwoHidden", "version3-q8-two-hidden-2x1.kvb", 3, "6-5-3-5-6", "3-5-6", 5, 3, 2, 1, 3,
                        CodeLevels::Coding, Choices(CoderKind::Network, WeightPrecision::Q8)},
        EarlierFileCase{"Version3Pca", "version3-pca-f64-2x2.kvb", 3, "12-3-12", "3-12", 9, 7, 2, 2, 4,
                        CodeLevels::Coding, Choices(CoderKind::Pca, WeightPrecision::F64)},
        // 72 x 40 blocks: two chunks of rows, read in turn while the other is rebuilt
        EarlierFileCase{"Version3PcaTwoChunks", "version3-pca-f16-two-chunks-1x1.kvb", 3, "3-2-3", "2-3", 72, 40, 1, 1,
                        4, CodeLevels::Training, Choices(CoderKind::Pca, WeightPrecision::F16)}),
    [](const testing::TestParamInfo<EarlierFileCase>& info) { return std::string(info.param.Name); });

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
        EXPECT_LT(MeanSquaredError(source, searched.Rebuilt), MeanSquaredError(source, plain.Rebuilt));
        // A heavy weight on the bits trades error for a smaller file.
        const EncodedPicture thrifty = EncodeWithChoices(nets.Encoding, nets.Decoding, source, settings,
                                                         Choices(coder, WeightPrecision::F32, true, 1e4));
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
    double previous = MeanSquaredError(source, flat);
    for (const char* decoding : {"1-48", "2-48", "4-48", "8-48"}) {
        SCOPED_TRACE(decoding);
        KAVO_NETWORK encoding, decoder;
        encoding.Build("48-2-48");
        decoder.Build(decoding);
        const double error = MeanSquaredError(
            source,
            EncodeWithChoices(encoding, decoder, source, settings, Choices(CoderKind::Pca, WeightPrecision::F64))
                .Rebuilt);
        EXPECT_LT(error, previous);
        previous = error;
    }
}

// Where the pass with the choices codes as designed: the choices at their defaults, and where
// no file can hold the picture. The destination, the result and the networks are the
// compression pass's to the bit, and no levels are given.
TEST(CodingChoices, PassWithTheChoicesCodesAsDesignedWhereNoFileCanBeMade) {
    const Picture source = ReadSamplePicture("tiny-10x10.bmp");
    const CodingChoices q8 = Choices(CoderKind::Pca, WeightPrecision::Q8, true, 3);
    const struct {
        const char* Name;
        const char* CodingShape;
        PassSettings Settings;
        CodingChoices Chosen;
        int DestinationWidth;
    } cases[] = {
        {"defaults", "12-3-12", CodecSettings(2, 2, 4), CodingChoices{}, 10},
        {"defaults, training levels", "12-3-12", CodecSettings(2, 2, 4, CodeLevels::Training), CodingChoices{}, 10},
        {"no block", "12-3-12", CodecSettings(0, 2, 4), q8, 10},
        {"no middle layer", "12", CodecSettings(2, 2, 4), q8, 10},
        {"destination of another size", "12-3-12", CodecSettings(2, 2, 4), q8, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TrainedNetworks nets(c.CodingShape, "3-12", source, CodecSettings(2, 2, 4), 1, 3);
        KAVO_NETWORK designedEncoding, designedDecoding;
        CopyNetwork(nets.Encoding, designedEncoding);
        CopyNetwork(nets.Decoding, designedDecoding);
        Picture shown, expected;
        shown.Reset(c.DestinationWidth, 10, 17);
        expected.Reset(c.DestinationWidth, 10, 17);
        std::vector<std::uint8_t> levels(5, 1);
        const CompressResult pass =
            CompressWithChoices(nets.Encoding, nets.Decoding, source, shown, c.Settings, c.Chosen, &levels);
        const CompressResult want = CompressPass(designedEncoding, designedDecoding, source, expected, c.Settings);
        EXPECT_EQ(pass.Ran, want.Ran);
        EXPECT_EQ(pass.ErrorSum, want.ErrorSum);
        EXPECT_EQ(pass.ValueCount, want.ValueCount);
        EXPECT_TRUE(shown.Rgb == expected.Rgb);
        EXPECT_TRUE(levels.empty());
        EXPECT_EQ(NetworkBits(nets.Encoding), NetworkBits(designedEncoding));
        EXPECT_EQ(NetworkBits(nets.Decoding), NetworkBits(designedDecoding));
    }
    Picture shown;
    shown.Reset(10, 10);
    TrainedNetworks nets("12-3-12", "3-12", source, CodecSettings(2, 2, 4), 1, 3);
    EXPECT_THROW(CompressWithChoices(nets.Encoding, nets.Decoding, source, shown, CodecSettings(2, 2, 4),
                                     Choices(CoderKind::Network, WeightPrecision::F16, true, -1)),
                 std::invalid_argument);
}

// The compression pass's writer refuses networks with linear layers (their edge blocks are
// coded otherwise), and the choices' encoder writes them, flagged, even with every coding
// choice at its default.
TEST(CodingChoices, LinearNetworksAreWrittenByTheChoicesEncoder) {
    const Picture source = ReadSamplePicture("tiny-10x10.bmp");
    KAVO_NETWORK encoding, decoding;
    encoding.Build("12-3-12");
    decoding.Build("3-12");
    decoding.SetActivation(1, KAVO_ACTIVATION::Clamped);
    EXPECT_THROW(EncodeCompressed(encoding, decoding, source, CodecSettings(2, 2, 4)), std::invalid_argument);
    const EncodedPicture encoded = EncodeWithChoices(encoding, decoding, source, CodecSettings(2, 2, 4), {});
    const CompressedInfo info = ReadCompressedInfo(encoded.File);
    EXPECT_EQ(info.Version, 4);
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

// The coder section of a version 4 file: right after the layers (here two of them).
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
