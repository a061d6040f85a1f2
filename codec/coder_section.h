// The coder section of a compressed file of format version 3 or 4: which decoder the file
// holds, the precision its values are stored at, and whether the codes were searched for. It
// follows the layers of the header; files of version 1 have none (a network at full
// precision).
#pragma once

#include <cstdint>
#include <vector>

#include "codec/byte_io.h"
#include "codec/coding_choices.h"

// The first format version with a coder section.
inline constexpr int CoderSectionVersion = 3;

struct CoderSection {
    CoderKind Coder = CoderKind::Network;
    WeightPrecision Weights = WeightPrecision::F64;
    bool Searched = false;  // the codes were searched for (the decoder does not need to know)
    bool LinearOutput = false;  // the decoding network's output layer is linear, clamped to 0..1
};

void WriteCoderSection(std::vector<std::uint8_t>& out, const CoderSection& section);

// Reads the section; throws CompressedFileError (Czech) for a truncated or unknown one.
CoderSection ReadCoderSection(ByteReader& reader);
