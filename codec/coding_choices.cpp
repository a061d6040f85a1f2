/*
 * Translates precisions and coder kinds to their text names and back.
 */
#include "codec/coding_choices.h"

namespace {

// Both directions use this one table, so a name that PrecisionName gives for a listed precision
// parses back to it.
constexpr struct {
    WeightPrecision Precision;
    const char* Name;
} Precisions[] = {{WeightPrecision::F64, "f64"},
                  {WeightPrecision::F32, "f32"},
                  {WeightPrecision::F16, "f16"},
                  {WeightPrecision::Q8, "q8"}};

}  // namespace

const char* PrecisionName(WeightPrecision precision) {
    for (const auto& p : Precisions)
        if (p.Precision == precision) return p.Name;
    return "f64";
}

const char* CoderName(CoderKind coder) { return coder == CoderKind::Pca ? "pca" : "network"; }

// The match is exact, case included: "f16" is found, while "F16" or an empty text gives nullopt.
std::optional<WeightPrecision> ParsePrecision(std::string_view text) {
    for (const auto& p : Precisions)
        if (text == p.Name) return p.Precision;
    return std::nullopt;
}

std::optional<CoderKind> ParseCoder(std::string_view text) {
    if (text == "network") return CoderKind::Network;
    if (text == "pca") return CoderKind::Pca;
    return std::nullopt;
}
