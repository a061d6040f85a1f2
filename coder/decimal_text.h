// Whole numbers as plain decimal text, independent of the C locale.
#pragma once

#include <charconv>
#include <string>
#include <type_traits>

template <typename Integer>
std::string DecimalText(Integer value) {
    static_assert(std::is_integral_v<Integer>);
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
