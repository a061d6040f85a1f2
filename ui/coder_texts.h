// The label texts of the coder's figures, in the window's words.
#pragma once

#include <cstdint>
#include <string>

struct CompressResult;

// LabelChybaNW: the mean error of a compression pass, "%f % chyba" with "." always.
// Only for a pass with values to take the error over (ValueCount above 0).
std::string ErrorText(const CompressResult& result);

// LabelCelkem: the patterns learnt, in general number format with `decimalSeparator`.
std::string PatternText(double patternCount, char decimalSeparator);

// LabelOriginal: "49152 Bytes" for the bytes of a 128 x 128 picture.
std::string SourceSizeText(std::int64_t sourceBytes);

// LabelNeuron: the estimate in general number format with `decimalSeparator` + " Bytes",
// followed by "   %f %" of its ratio to the source when the source has bytes.
std::string EstimateText(double estimateBytes, std::int64_t sourceBytes, char decimalSeparator);
