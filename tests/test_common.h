// Small helpers shared by the test programs.
#pragma once

#include <bit>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

// Bit-for-bit comparison of doubles, for the tests that hold the fast paths to the plain
// reference: == would take 0.0 and -0.0 as equal and a NaN as different from itself.
inline bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// A case's readable description as a GoogleTest parameter name: letters and digits kept,
// everything else an underscore ("X empty" -> "X_empty").
inline std::string CaseName(std::string_view description) {
    std::string name(description);
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}
