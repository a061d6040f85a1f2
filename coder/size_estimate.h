// The size labels: source size in bytes and the estimate of the coded size.
#pragma once

#include <string>
#include <string_view>

// "49152 Bytes" for 128 x 128: three bytes per pixel.
std::string SourceSizeText(int width, int height);

struct EstimateInput {
    int DestWidth = 0;
    int DestHeight = 0;
    int BlockX = 0;                 // leading integer of EditX
    int BlockY = 0;                 // leading integer of EditY
    std::string_view DecodingShape; // LabelNetOut's text: its leading integer is the code size
    int Bits = 0;
    int SynapseCount = 0;           // of the coding network as last built
};

// LabelNeuron's text: the estimate in general number format + " Bytes", followed by
// "   %f %%" of the ratio when sourceSizeText reads above 0. X or Y below 1 count 0 blocks.
// The ratio is read back from the two texts ("." as the point), so with a decimal comma only
// the whole part of the estimate enters it. Counts are multiplied in 64 bits.
std::string EstimateText(const EstimateInput& input, std::string_view sourceSizeText, char decimalSeparator);
