/*
 * Checks the number readers and writers against tables of expected texts and values, and against
 * strtod and snprintf as references. The readers take a number from the start of a text, ignore
 * what follows and saturate instead of overflowing; the writers are held to exact texts. Round
 * trips join the two sides, so that a written value reads back to the same text. Some tests change
 * the process-wide locale, because the C library's own results depend on it while those of the
 * tested functions must not.
 */
#include "text/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace {

struct IntCase {
    const char* text;
    int value;
};

// Blanks and one sign may come before the digits, but the digits must follow the sign at once, so
// "- 5" gives 0. Reading stops at the first other character, and values past the int range stick
// at its nearer end.
const IntCase IntCases[] = {
    {"", 0},
    {"x", 0},
    {"-", 0},
    {"+", 0},
    {"0", 0},
    {"15abc", 15},
    {"  \t42", 42},
    {"-17", -17},
    {"+8", 8},
    {"- 5", 0},
    {"12.9", 12},
    {" 12 ", 12},
    {"007", 7},
    {"1e3", 1},
    {"2147483647", 2147483647},
    {"-2147483648", std::numeric_limits<int>::min()},
    {"2147483648", 2147483647},
    {"-2147483649", std::numeric_limits<int>::min()},
    {"99999999999999999999999", 2147483647},
    {"-99999999999999999999999x", std::numeric_limits<int>::min()},
};

TEST(LeadingInt, ReadsEveryCase) {
    for (const IntCase& c : IntCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LeadingInt(c.text), c.value);
    }
}

// The view ends inside the string with no terminator there; a reader that looked for one would go
// on and return 12345.
TEST(LeadingInt, StopsAtTheViewsEnd) {
    const std::string text = "12345";
    EXPECT_EQ(LeadingInt(std::string_view(text).substr(0, 3)), 123);
}

// The length counts from the start of the text, leading blanks included: two blanks and -2.25 make
// 7. Length 0 means that no number was found, which the value 0 alone cannot tell.
struct NumberCase {
    const char* text;
    double value;
    std::size_t length;
};

// An exponent counts only if it has digits, so 1e+ reads as 1 with length 1. Too large a value
// becomes the largest finite double and too small a one becomes 0, yet the whole number still
// counts in the length.
const NumberCase NumberCases[] = {
    {"", 0, 0},
    {"x", 0, 0},
    {"-", 0, 0},
    {".", 0, 0},
    {"-.e5", 0, 0},
    {"1.5", 1.5, 3},
    {"  -2.25kg", -2.25, 7},
    {"+.5", 0.5, 3},
    {"5.", 5, 2},
    {"1e3", 1000, 3},
    {"1E+3", 1000, 4},
    {"2.5e-2x", 0.025, 6},
    {"1e", 1, 1},
    {"1e+", 1, 1},
    {"1e-x", 1, 1},
    {"3,5", 3, 1},
    {"49152 Bytes", 49152, 5},
    {"inf", 0, 0},
    {"nan", 0, 0},
    {"0x10", 0, 1},
    {"1.797693135e+308", std::numeric_limits<double>::max(), 16},
    {"-1e400", -std::numeric_limits<double>::max(), 6},
    {"123456789e99999999999999", std::numeric_limits<double>::max(), 24},
    {"1e-400", 0, 6},
    {"0.000e999999", 0, 12},
    {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min(), 23},
};

TEST(LeadingNumber, ReadsEveryCase) {
    for (const NumberCase& c : NumberCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LeadingNumber(c.text), c.value);
        EXPECT_EQ(LeadingNumberLength(c.text), c.length);
    }
}

TEST(LeadingNumber, TinyNegativeKeepsItsSign) {
    const double value = LeadingNumber("-1e-400");
    // This comparison also holds for -0.0, so the sign has to be checked on its own.
    EXPECT_EQ(value, 0.0);
    EXPECT_TRUE(std::signbit(value));
}

// In the "C" locale the C library is a trustworthy reference for the ordinary cases.
TEST(LeadingNumber, AgreesWithTheCLibraryOnOrdinaryTexts) {
    // strtod and snprintf take their decimal point from LC_NUMERIC, so the reference is only valid
    // once this locale is set.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
    const char* texts[] = {"0.1",
                           "-0.3",
                           "123.456e-7",
                           "  9.999999999e+307",
                           "0.5000000001",
                           "1.7976931348623157e308",
                           "2.2250738585072014e-308",
                           "6.02214076e23",
                           "-0.000001234567890123456789",
                           "3.14159265358979323846264338327950288"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(LeadingNumber(text), std::strtod(text, nullptr));
    }
}

// The writers must give exactly what printf gives in the "C" locale; random values over
// the whole range of magnitudes check the rounding and the notation switch.
TEST(Format, MatchesPrintfInTheCLocale) {
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.5,
                                  0.001,
                                  -1.5e-05,
                                  1e10,
                                  0.0001,
                                  0.00001,
                                  1e15,
                                  1e14,
                                  123456789012345.0,
                                  0.1,
                                  1.0 / 3.0,
                                  2.5,
                                  0.125,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::denorm_min()};
    for (int i = 0; i < 2000; ++i)
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    // The longest text is the largest double in %f form: 309 digits, the point and 6 decimals, 316
    // characters and a terminator.
    char expected[512];
    for (double value : values) {
        SCOPED_TRACE(value);
        std::snprintf(expected, sizeof expected, "%.10g", value);
        EXPECT_EQ(FormatG10(value), expected);
        std::snprintf(expected, sizeof expected, "%f", value);
        EXPECT_EQ(FormatFixed(value), expected);
        // Zero is left out because FormatGeneral writes -0.0 as "0" where printf gives "-0". The
        // other two writers must keep that sign.
        if (value != 0.0) {
            std::snprintf(expected, sizeof expected, "%.15g", value);
            EXPECT_EQ(FormatGeneral(value, '.'), expected);
        }
    }
}

struct GeneralCase {
    double value;
    char separator;
    const char* text;
};

// Up to 15 significant digits are written, so 123456789012345 stays plain and 1e15 switches to an
// exponent; at the small end the switch comes between 0.0001 and 0.00001. The separator replaces
// only the decimal point.
TEST(FormatGeneral, WindowForms) {
    const GeneralCase cases[] = {
        {0.0, ',', "0"},
        {-0.0, ',', "0"},
        {600, ',', "600"},
        {1.5, ',', "1,5"},
        {-0.25, '.', "-0.25"},
        {0.1, ',', "0,1"},
        {1.0 / 3.0, ',', "0,333333333333333"},
        {123456789012345.0, ',', "123456789012345"},
        {1e15, ',', "1e+15"},
        {0.0001, ',', "0,0001"},
        {0.00001, ',', "1e-05"},
        {1.5e-7, ',', "1,5e-07"},
    };
    for (const GeneralCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatGeneral(c.value, c.separator), c.text);
    }
}

TEST(Format, FileAndLabelForms) {
    EXPECT_EQ(FormatG10(0.001), "0.001");
    EXPECT_EQ(FormatG10(-1.5e-05), "-1.5e-05");
    EXPECT_EQ(FormatG10(1e10), "1e+10");
    EXPECT_EQ(FormatG10(0.5), "0.5");
    EXPECT_EQ(FormatG10(3), "3");
    EXPECT_EQ(FormatG10(0.57444251681), "0.5744425168");
    EXPECT_EQ(FormatFixed(3.14159265), "3.141593");
    EXPECT_EQ(FormatFixed(-0.5), "-0.500000");
}

// A Czech user's settings use a decimal comma; nothing here may follow them.
TEST(Numbers, IgnoreTheUsersDecimalComma) {
    // The string returned by setlocale may be overwritten by the next call, so it is copied before
    // the locale changes.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "cs_CZ.UTF-8") == nullptr && std::setlocale(LC_ALL, "cs_CZ.utf8") == nullptr)
        GTEST_SKIP() << "no Czech locale on this machine";
    // Results are gathered first and checked only after the old locale is back, so the checks and
    // later tests do not run with the Czech one.
    const double read = LeadingNumber("1.5");
    const double readComma = LeadingNumber("1,5");
    const std::string g10 = FormatG10(2.75);
    const std::string fixed = FormatFixed(2.75);
    const std::string general = FormatGeneral(2.75, '.');
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(read, 1.5);
    EXPECT_EQ(readComma, 1.0);
    EXPECT_EQ(g10, "2.75");
    EXPECT_EQ(fixed, "2.750000");
    EXPECT_EQ(general, "2.75");
}

// Whatever FormatG10 writes, LeadingNumber reads back to the same text.
TEST(Numbers, FileValuesReadBackStably) {
    std::mt19937_64 random(777);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // The largest double is written as 1.797693135e+308, which is rounded up past the double
    // range. It reads back finite only because LeadingNumber saturates. 1e-320 is subnormal and so
    // has fewer significant bits.
    std::vector<double> values = {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(), 1e-320};
    for (int i = 0; i < 500; ++i)
        values.push_back(unit(random));
    for (double value : values) {
        SCOPED_TRACE(value);
        const std::string text = FormatG10(value);
        const double back = LeadingNumber(text);
        EXPECT_TRUE(std::isfinite(back));
        EXPECT_EQ(FormatG10(back), text);
        EXPECT_EQ(LeadingNumberLength(text), text.size());
    }
}

// The texts of measures and CSV files: fixed decimals, the shortest exact form, whole numbers.
TEST(Format, FixedExactAndDecimalTexts) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double Value;
        int Decimals;
        const char* Fixed;
        const char* Exact;
    } cases[] = {
        {27.405, 2, "27.41", "27.405"},        {0.1, 3, "0.100", "0.1"},
        {-0.0004, 3, "-0.000", "-4e-04"},     {1e300, 1, nullptr, "1e+300"},
        {inf, 2, "inf", "inf"},                {-inf, 2, "-inf", "-inf"},
        {5e-324, 4, "0.0000", "5e-324"},       {2.5, 0, "2", "2.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        // The fixed text of 1e300 is too long for the table, so it is checked by its size and
        // first digits after the loop.
        if (c.Fixed != nullptr) {
            EXPECT_EQ(FixedText(c.Value, c.Decimals), c.Fixed);
        }
        EXPECT_EQ(ExactText(c.Value), c.Exact);
        EXPECT_EQ(std::strtod(ExactText(c.Value).c_str(), nullptr), c.Value);  // the C locale reads "."
    }
    // The widest fixed text: all 301 digits of 1e300 and its decimal.
    EXPECT_EQ(FixedText(1e300, 1).size(), 303u);
    EXPECT_EQ(FixedText(1e300, 1).substr(0, 4), "1000");
    // The third argument replaces the text of positive infinity only; the negative one stays -inf.
    EXPECT_EQ(FixedText(inf, 2, "∞"), "∞");
    EXPECT_EQ(FixedText(-inf, 2, "∞"), "-inf");
    // The lowest value is written as a subtraction because 9223372036854775808 does not fit a
    // signed 64-bit literal. The next line needs true unsigned handling: as a signed 64-bit number
    // it would come out as -1.
    EXPECT_EQ(DecimalText(-9223372036854775807LL - 1), "-9223372036854775808");
    EXPECT_EQ(DecimalText(18446744073709551615ULL), "18446744073709551615");
    EXPECT_EQ(DecimalText(0), "0");
}

}  // namespace
