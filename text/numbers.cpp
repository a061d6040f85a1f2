/*
 * Reads numbers from the start of a text and writes doubles as text, independently of the locale.
 * Reading a double takes two steps: a scan marks where the parts of the number stand, then
 * std::from_chars converts exactly that range, so the scan alone decides what counts as a number.
 * The length query relies on the same scan and therefore agrees with the reader. Integers are
 * accumulated digit by digit instead, with saturation.
 */
#include "text/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    return pos;
}

std::size_t SkipDigits(std::string_view text, std::size_t pos) {
    while (pos < text.size() && IsDigit(text[pos]))
        ++pos;
    return pos;
}

// Where the parts of a leading number stand in a text.
struct NumberParts {
    bool found = false;
    bool negative = false;
    std::size_t mantissa = 0;  // first character after the sign
    std::size_t point = 0;     // position of ".", or of the mantissa's end when there is none
    std::size_t mantissaEnd = 0;
    std::size_t end = 0;  // one past the last character of the number (exponent included)
};

NumberParts ScanNumber(std::string_view text) {
    NumberParts parts;
    std::size_t pos = SkipBlanks(text, 0);
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        parts.negative = text[pos] == '-';
        ++pos;
    }
    parts.mantissa = pos;
    pos = SkipDigits(text, pos);
    // Digits are counted on both sides of the point, so "5." and ".5" pass while a lone "." does
    // not.
    std::size_t digits = pos - parts.mantissa;
    parts.point = pos;
    if (pos < text.size() && text[pos] == '.') {
        const std::size_t fraction = pos + 1;
        pos = SkipDigits(text, fraction);
        digits += pos - fraction;
    }
    // `end` is still 0 here and `found` false; callers must check `found` before using the
    // positions.
    if (digits == 0) return parts;
    parts.found = true;
    parts.mantissaEnd = pos;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::size_t exponent = pos + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        const std::size_t exponentEnd = SkipDigits(text, exponent);
        // The exponent is taken only if a digit follows: "2e+3" is read whole, while "2e+" ends
        // after the 2.
        if (exponentEnd > exponent) pos = exponentEnd;
    }
    parts.end = pos;
    return parts;
}

// Decimal exponent of the leading non-zero digit of a number that the parser found out
// of range; positive means too large, otherwise too small.
long long RoughExponent(std::string_view text, const NumberParts& parts) {
    long long magnitude = 0;
    bool seen = false;
    for (std::size_t i = parts.mantissa; i < parts.mantissaEnd && !seen; ++i) {
        if (text[i] == '.' || text[i] == '0') continue;
        seen = true;
        // The distance from the point gives the power of ten: in "123" the 1 stands at 0 and the
        // point at 3, giving 2; in "0.05" the 5 stands at 3 and the point at 1, giving -2.
        magnitude =
            i < parts.point ? static_cast<long long>(parts.point - i) - 1 : -static_cast<long long>(i - parts.point);
    }
    long long exponent = 0;
    if (parts.end > parts.mantissaEnd) {
        // mantissaEnd is the position of the "e", so the exponent's sign or first digit comes
        // right after it.
        std::size_t i = parts.mantissaEnd + 1;
        bool negative = false;
        if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
        // Further digits are ignored once the exponent reaches 1000000000, which keeps it below
        // 10^10 and far from overflow.
        for (; i < parts.end; ++i)
            if (exponent < 1000000000) exponent = exponent * 10 + (text[i] - '0');
        if (negative) exponent = -exponent;
    }
    // For "0.001e400" this is -3 + 400 = 397, so the number is too large.
    return magnitude + exponent;
}

}  // namespace

int LeadingInt(std::string_view text) {
    std::size_t pos = SkipBlanks(text, 0);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Accumulate the magnitude in 64 bits and stop growing it past the 32-bit range.
    constexpr std::int64_t limit = static_cast<std::int64_t>(std::numeric_limits<int>::max()) + 1;
    std::int64_t magnitude = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
        // Growth stops above 2^31, so the magnitude stays below about 2.2 x 10^10 however many
        // digits follow.
        if (magnitude <= limit) magnitude = magnitude * 10 + (text[pos] - '0');
    }
    // The limit is 2147483648, one more than the largest int: as a negative number it is exactly
    // the minimum, as a positive one it already saturates.
    if (negative) return magnitude >= limit ? std::numeric_limits<int>::min() : static_cast<int>(-magnitude);
    return magnitude >= limit ? std::numeric_limits<int>::max() : static_cast<int>(magnitude);
}

double LeadingNumber(std::string_view text) {
    const NumberParts parts = ScanNumber(text);
    if (!parts.found) return 0.0;
    double value = 0.0;
    // The range starts after the sign because std::from_chars does not accept a leading "+"; the
    // minus is applied at the end, which also keeps the sign of a zero.
    const char* first = text.data() + parts.mantissa;
    const char* last = text.data() + parts.end;
    const std::from_chars_result result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // std::from_chars reports too large and too small with the same error and leaves the value
        // alone. Comparing with 0 is enough, as such numbers lie far from 1: "1e400" gives 400,
        // "1e-400" gives -400.
        value = RoughExponent(text, parts) > 0 ? std::numeric_limits<double>::max() : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return parts.negative ? -value : value;
}

std::size_t LeadingNumberLength(std::string_view text) {
    const NumberParts parts = ScanNumber(text);
    // The end is counted from the start of the text, so "  12px" gives 4.
    return parts.found ? parts.end : 0;
}

std::string FormatFixed(double value) { return FixedText(value, 6); }

std::string FixedText(double value, int decimals, std::string_view infinity) {
    if (value == std::numeric_limits<double>::infinity()) return std::string(infinity);
    // The widest fixed text of a double: 309 digits, sign, point and the decimals.
    std::string text(330 + static_cast<std::size_t>(std::clamp(decimals, 0, 1100)), '\0');
    const std::to_chars_result result =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    // Cuts the buffer down to the characters actually written.
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    return text;
}

std::string ExactText(double value) {
    // The longest shortest form of a double has 24 characters, as in -1.7976931348623157e+308.
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatG10(double value) {
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 10);
    return std::string(buffer, result.ptr);
}

std::string FormatGeneral(double value, char decimalSeparator) {
    if (value == 0.0) return "0";  // also for -0, which the window shows as a plain 0
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, result.ptr);
    // std::to_chars always writes a point, so the separator is put in afterwards: 0.1 + 0.2 rounds
    // to 0.3 at 15 digits and becomes "0,3" with a comma.
    for (char& c : text)
        if (c == '.') c = decimalSeparator;
    return text;
}
