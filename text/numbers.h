// Lenient, locale-independent reading and writing of numbers in texts.
// "." is the decimal point for reading whatever the user's regional settings.
#pragma once

#include <charconv>
#include <string>
#include <string_view>
#include <type_traits>

// Leading integer: optional leading white space (blank, tab, line break, vertical tab, form
// feed), optional sign, decimal digits up to the first other character. No digits give 0.
// Values beyond the 32-bit range saturate to INT32_MIN / INT32_MAX.
int LeadingInt(std::string_view text);

// Leading number: like LeadingInt, with an optional "." fraction and an optional exponent
// ("e"/"E", optional sign, at least one digit; otherwise the "e" is not part of the number).
// At least one mantissa digit is needed, before or after the point (".5" and "5." read).
// No number gives 0; "inf", "nan" and hexadecimal forms are not numbers here.
// A value too large for a double saturates to +-DBL_MAX (never infinity, so the result
// can always be formatted and read back); a value too small gives 0 of the same sign.
double LeadingNumber(std::string_view text);

// Length of the number that LeadingNumber would read at the start of text, counting the
// skipped white space; 0 when no number begins there.
std::size_t LeadingNumberLength(std::string_view text);

// printf "%f": fixed notation, six decimals, "." always.
std::string FormatFixed(double value);

// Fixed notation with `decimals` decimals, "." always; +infinity as `infinity` (the window
// shows "∞"), -infinity and NaN as "-inf" and "nan".
std::string FixedText(double value, int decimals, std::string_view infinity = "inf");

// The shortest text that reads back as exactly the same double, "." always ("inf", "-inf").
std::string ExactText(double value);

// A whole number in plain decimal digits.
template <typename Integer>
std::string DecimalText(Integer value) {
    static_assert(std::is_integral_v<Integer>);
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// printf "%.10g" with "." always.
std::string FormatG10(double value);

// General number format: the shortest text with up to 15 significant digits, no trailing
// zeros, no decimal point for a whole number, `decimalSeparator` as the decimal point.
// Plain notation while the decimal exponent X of the value rounded to 15 digits satisfies
// -4 <= X < 15 (the rule of printf "%.15g"); otherwise one digit, the fraction, "e", the
// exponent's sign and at least two digits (1e+15, 1.5e-05). Zero, also -0, gives "0".
std::string FormatGeneral(double value, char decimalSeparator);
