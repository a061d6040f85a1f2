// How a picture is coded into a compressed file beyond the block size, bits and levels: which
// decoder the file holds, at what precision, and whether each block's code is searched for.
// Every choice at its default codes exactly as the compression pass does, into a file of the
// first format version.
#pragma once

#include <optional>
#include <string_view>

// The precision the decoder's values are stored at. F64 keeps every bit; F32 and F16 are
// IEEE 754 single and half precision, rounded to nearest; Q8 stores per neuron a scale and
// a bias (single precision) and each weight as a signed byte times the scale.
enum class WeightPrecision { F64, F32, F16, Q8 };

// What decodes the codes: the trained decoding network, or the linear baseline (principal
// components of the picture's blocks, as many as the code has entries).
enum class CoderKind { Network, Pca };

struct CodingChoices {
    WeightPrecision Weights = WeightPrecision::F64;
    CoderKind Coder = CoderKind::Network;
    // Search each block's code for one that rebuilds the block better: neighbouring levels
    // of each entry are tried while the cost falls. The cost is the block's squared error in
    // channel values (0..255) plus Lambda times the bits the file's models would spend.
    bool Search = false;
    double Lambda = 0;

    // Whether the file is the compression pass's, in the first format version.
    bool AreDefault() const {
        return Weights == WeightPrecision::F64 && Coder == CoderKind::Network && !Search;
    }
    bool operator==(const CodingChoices&) const = default;
};

// "f64", "f32", "f16", "q8"; "network", "pca": as the command line and eval's JSON name them.
const char* PrecisionName(WeightPrecision precision);
const char* CoderName(CoderKind coder);
std::optional<WeightPrecision> ParsePrecision(std::string_view text);
std::optional<CoderKind> ParseCoder(std::string_view text);
