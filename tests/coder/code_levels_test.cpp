// The two levels the compression pass can code on: the quantizer's values and indices, and
// the pass on trained networks against the pass read plainly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "coder/blocks.h"
#include "coder/pass_threads.h"
#include "coder/passes.h"
#include "engine/kavo_network.h"
#include "test_helpers.h"
#include "tests/coder/plain_compress.h"
#include "tests/engine/reference_engine.h"
#include "tests/test_common.h"

namespace {

const char* LevelsName(CodeLevels levels) { return levels == CodeLevels::Coding ? "Coding" : "Training"; }

// Outputs worth trying at `levels` levels: every level, just below and above it, the halves
// between levels, and a fine sweep of 0..1.
std::vector<double> Outputs(double levels) {
    std::vector<double> outputs;
    for (double steps : {levels, levels - 1})
        for (int k = 0; k <= steps; ++k)
            for (double at : {k / steps, (k + 0.5) / steps})
                for (double o : {at, std::nextafter(at, 0.0), std::nextafter(at, 1.0)})
                    if (o >= 0 && o <= 1) outputs.push_back(o);
    for (int i = 0; i <= 10007; ++i)
        outputs.push_back(i / 10007.0);
    return outputs;
}

class CodeQuantizerTest : public testing::TestWithParam<CodeLevels> {};

// The index a file stores gives back the very value the pass hands the decoder, within the
// index range the file format allows; the values are the levels' own.
TEST_P(CodeQuantizerTest, IndexGivesBackTheValueOnTheLevels) {
    const CodeLevels levels = GetParam();
    for (int bits = 1; bits <= 8; ++bits) {
        SCOPED_TRACE(testing::Message() << "bits " << bits);
        const CodeQuantizer quantizer(levels, bits);
        const double count = std::ldexp(1.0, bits);
        const double step = levels == CodeLevels::Coding ? 1 / count : 1 / (count - 1);
        EXPECT_EQ(quantizer.MaxIndex(), levels == CodeLevels::Coding ? count : count - 1);
        int highest = 0;
        for (double o : Outputs(count)) {
            const int index = quantizer.Index(o);
            const double value = quantizer.Value(o);
            ASSERT_GE(index, 0) << o;
            ASSERT_LE(index, quantizer.MaxIndex()) << o;
            ASSERT_TRUE(SameBits(quantizer.ValueOfIndex(index), value)) << o;
            highest = std::max(highest, index);
            if (levels == CodeLevels::Coding) {
                ASSERT_TRUE(SameBits(value, TruncatedCode(o, count))) << o;
                ASSERT_LE(value, o);
                ASSERT_LT(o - value, step) << o;
            } else {
                ASSERT_TRUE(SameBits(value, RoundedCode(o, step))) << o;
                ASSERT_LE(std::fabs(o - value), step / 2 * (1 + 1e-12)) << o;
            }
        }
        // Coding reaches L only for an output of exactly 1; training reaches L-1 there.
        EXPECT_EQ(highest, quantizer.MaxIndex());
        EXPECT_EQ(quantizer.Index(std::nextafter(1.0, 0.0)), count - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, CodeQuantizerTest, testing::Values(CodeLevels::Coding, CodeLevels::Training),
                         [](const testing::TestParamInfo<CodeLevels>& info) { return LevelsName(info.param); });

// Codes the decoding network receives in the plain pass, recorded by its compute function.
std::vector<double> ReceivedCodes;
const KAVO_NETWORK* RecordedNetwork = nullptr;

void RecordingCompute(KAVO_NETWORK& network, const KAVO_DATA& input, KAVO_DATA& output) {
    if (&network == RecordedNetwork)
        ReceivedCodes.insert(ReceivedCodes.end(), input.Values, input.Values + input.Count);
    ReferenceCompute(network, input, output);
}

struct TrainedCase {
    const char* Name;
    const char* Picture;
    int Bits;
    CodeLevels Levels;
};

class TrainedLevelsTest : public testing::TestWithParam<TrainedCase> {};

// Networks trained a few cycles on a sample picture: the pass codes on the chosen levels
// exactly as the plain pass does, on one thread and on two; on the training levels every
// code is one of the values the decoder learnt from; and the two levels do code differently.
TEST_P(TrainedLevelsTest, PassCodesAsThePlainPassOnTheChosenLevels) {
    const TrainedCase& c = GetParam();
    const Picture source = ReadBmp24(TestPicturePath(c.Picture));
    KAVO_NETWORK encoding, decoding;
    encoding.Build("12-15-8-15-12");
    decoding.Build("8-15-12");
    SeedRandom(2024);
    bool start = true;
    TrainPass(encoding, decoding, source, Settings(2, 2, c.Bits), 3, start, nullptr);

    PassSettings settings = Settings(2, 2, c.Bits);
    settings.Levels = c.Levels;
    KAVO_NETWORK encodingCopy, decodingCopy;
    ReferenceCopyNetwork(encoding, encodingCopy);
    ReferenceCopyNetwork(decoding, decodingCopy);
    Picture plain;
    plain.Reset(source.Width, source.Height);
    ReceivedCodes.clear();
    RecordedNetwork = &decodingCopy;
    const CompressResult expected =
        PlainCompress(encodingCopy, decodingCopy, source, plain, settings, RecordingCompute);
    RecordedNetwork = nullptr;

    for (int threads : {1, 2}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        Picture picture;
        picture.Reset(source.Width, source.Height);
        const CompressResult result = CompressPassOn(encoding, decoding, source, picture, settings, threads);
        EXPECT_TRUE(picture.Rgb == plain.Rgb);
        EXPECT_TRUE(SameBits(result.ErrorSum, expected.ErrorSum)) << result.ErrorSum << " vs " << expected.ErrorSum;
    }

    const double count = std::ldexp(1.0, c.Bits);
    ASSERT_EQ(ReceivedCodes.size(), static_cast<std::size_t>((source.Width + 1) / 2) * ((source.Height + 1) / 2) * 8);
    if (c.Levels == CodeLevels::Training) {
        // The training pass rounds to step * k, k = 0 .. L-1, with step = 1 / (L-1).
        std::vector<double> learnt;
        for (int k = 0; k < count; ++k)
            learnt.push_back(1 / (count - 1) * k);
        for (double code : ReceivedCodes)
            ASSERT_TRUE(std::any_of(learnt.begin(), learnt.end(), [code](double v) { return SameBits(v, code); }))
                << "code " << code << " was never learnt";
    }

    PassSettings other = settings;
    other.Levels = c.Levels == CodeLevels::Coding ? CodeLevels::Training : CodeLevels::Coding;
    Picture otherPicture;
    otherPicture.Reset(source.Width, source.Height);
    CompressPass(encoding, decoding, source, otherPicture, other);
    EXPECT_FALSE(otherPicture.Rgb == plain.Rgb);
}

INSTANTIATE_TEST_SUITE_P(SamplePictures, TrainedLevelsTest,
                         testing::Values(TrainedCase{"CoffeeCoding", "coffee-128.bmp", 4, CodeLevels::Coding},
                                         TrainedCase{"CoffeeTraining", "coffee-128.bmp", 4, CodeLevels::Training},
                                         TrainedCase{"TinyTrainingOneBit", "tiny-10x10.bmp", 1, CodeLevels::Training},
                                         TrainedCase{"TinyTrainingEightBits", "tiny-10x10.bmp", 8,
                                                     CodeLevels::Training}),
                         [](const testing::TestParamInfo<TrainedCase>& info) { return std::string(info.param.Name); });

}  // namespace
