// The coder's figures in the window's words: the exact label texts, with the regional
// decimal separator where the window uses it.
#include "ui/coder_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "coder/passes.h"
#include "tests/test_common.h"

namespace {

TEST(CoderTexts, ErrorIsPrintfFixedWithAPoint) {
    const struct {
        double Sum;
        std::int64_t Values;
        const char* Text;
    } cases[] = {
        {48 * (0.5 - 127.0 / 255), 48, "0.196078 % chyba"},
        {22.5, 45, "50.000000 % chyba"},
        {0, 48, "0.000000 % chyba"},
        {300, 300, "100.000000 % chyba"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        CompressResult result;
        result.Ran = true;
        result.ErrorSum = c.Sum;
        result.ValueCount = c.Values;
        EXPECT_EQ(ErrorText(result), c.Text);
    }
}

TEST(CoderTexts, PatternCountIsWholePastThirtyTwoBits) {
    const struct {
        double Count;
        char Separator;
        const char* Text;
    } cases[] = {
        {48, '.', "48"},
        {2147483649.0, '.', "2147483649"},
        {4294967297.0, ',', "4294967297"},
        {1e15, '.', "1e+15"},  // past 15 digits the general format turns to an exponent
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(PatternText(c.Count, c.Separator), c.Text);
    }
}

TEST(CoderTexts, SourceSizeInWholeBytes) {
    EXPECT_EQ(SourceSizeText(49152), "49152 Bytes");
    EXPECT_EQ(SourceSizeText(0), "0 Bytes");
    EXPECT_EQ(SourceSizeText(30000000000), "30000000000 Bytes");
}

struct EstimateCase {
    const char* Name;
    double Estimate;
    std::int64_t Source;
    char Separator;
    const char* Text;
};

// The ratio is taken from the estimate as its text shows it, read with "." as the point.
const EstimateCase EstimateCases[] = {
    {"window default", 18784, 49152, '.', "18784 Bytes   38.216146 %"},
    {"no source: no ratio", 2400, 0, '.', "2400 Bytes"},
    {"fraction", 1.125, 300, '.', "1.125 Bytes   0.375000 %"},
    // With a decimal comma only the whole part of the estimate enters the ratio.
    {"decimal comma", 1.125, 300, ',', "1,125 Bytes   0.333333 %"},
    {"decimal comma, whole estimate", 18784, 49152, ',', "18784 Bytes   38.216146 %"},
    {"above the source", 65536, 49152, '.', "65536 Bytes   133.333333 %"},
    {"past 32 bits", 1e13, 30000000000, '.', "10000000000000 Bytes   33333.333333 %"},
    // Past 15 digits the estimate shows rounded in exponent form, and the ratio uses that;
    // with a decimal comma the comma ends the number before the exponent.
    {"exponent form", 1234567890123456, 1000000000000, '.', "1.23456789012346e+15 Bytes   123456.789012 %"},
    {"exponent form with a comma", 1234567890123456, 1000000000000, ',', "1,23456789012346e+15 Bytes   0.000000 %"},
};

class EstimateTexts : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(EstimateTexts, ShowTheEstimateAndItsRatio) {
    const EstimateCase& c = GetParam();
    EXPECT_EQ(EstimateText(c.Estimate, c.Source, c.Separator), c.Text);
}

INSTANTIATE_TEST_SUITE_P(CoderTexts, EstimateTexts, ::testing::ValuesIn(EstimateCases),
                         [](const ::testing::TestParamInfo<EstimateCase>& info) { return CaseName(info.param.Name); });

}  // namespace
