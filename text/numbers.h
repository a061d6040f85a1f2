// Lenient, locale-independent reading and writing of numbers in texts.
// "." is the decimal point for reading whatever the user's regional settings.
#pragma once

#include <string>
#include <string_view>

// Leading integer: optional leading white space, optional sign, decimal digits up to the
// first other character. No digits give 0. Values beyond the 32-bit range saturate to
// INT32_MIN / INT32_MAX.
int LeadingInt(std::string_view text);

// Leading number: like LeadingInt, with an optional "." fraction and an optional exponent
// ("e"/"E", optional sign, digits). No number gives 0. Overflow gives +-infinity... see numbers.cpp.
double LeadingNumber(std::string_view text);

// Length of the number that LeadingNumber would read at the start of text, counting the
// skipped white space; 0 when no number begins there.
std::size_t LeadingNumberLength(std::string_view text);

// printf "%f": fixed notation, six decimals, "." always.
std::string FormatFixed(double value);

// printf "%.10g" with "." always.
std::string FormatG10(double value);

// General number format: the shortest text with up to 15 significant digits, no trailing
// zeros, no decimal point for a whole number, `decimalSeparator` as the decimal point.
std::string FormatGeneral(double value, char decimalSeparator);
