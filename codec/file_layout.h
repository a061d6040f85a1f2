// The whole byte layout of a compressed file (docs/file-format.md) and its checks: the
// header, the decoding network, the codes' length and the CRC. How the codes themselves are
// coded is in code_models.h and range_coder.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/compressed_file.h"

class KAVO_NETWORK;

// The first version, and the one every writer writes now: the coder section (introduced by
// version 3, coder_section.h) and rANS-coded codes (rans_coder.h). Readers take versions 1, 3
// and 4.
inline constexpr int CompressedFormatVersion = 1;
inline constexpr int RansVersion = 4;
// Limits that keep a hostile file from asking for more than the program can hold: layers
// of the decoding network, and code entries of all blocks together.
inline constexpr int MaxDecodingLayers = 4096;
inline constexpr std::int64_t MaxCodeEntries = std::int64_t{1} << 30;
// Decoding work: blocks x (network values + code entries), about the multiply-adds the
// decoding network and the models take; 2^38 is a few minutes at most. A file that asks for
// more is refused, so that no file can keep a reader busy for hours.
inline constexpr std::int64_t MaxDecodingWork = std::int64_t{1} << 38;

// Whether decoding `blocks` blocks with a network of `values` values and codes of
// `codeSize` entries stays within MaxCodeEntries and MaxDecodingWork.
inline bool DecodingWorkFits(std::int64_t blocks, std::int64_t values, std::int64_t codeSize) {
    return blocks == 0 || (codeSize <= MaxCodeEntries / blocks && values + codeSize <= MaxDecodingWork / blocks);
}

// A file whose sizes all agree with its data and its CRC.
struct CheckedFile {
    CompressedInfo Info;
    std::vector<int> Layers;                // neurons of each layer of the decoding network
    std::span<const std::uint8_t> Network;  // the biases and weights at Info.Weights, as docs/file-format.md lays out
    std::span<const std::uint8_t> Codes;    // the coded codes: range-coded (versions 1, 3) or rANS (4)
    std::vector<std::span<const std::uint8_t>> Streams;  // version 4: the groups' streams in Codes
};

// Checks everything but the codes themselves; throws CompressedFileError.
CheckedFile CheckFile(std::span<const std::uint8_t> bytes);

// Doubles a network of these layers stores: a bias and a weight per input for every neuron
// past the first layer; -1 when that passes `limit`.
std::int64_t NetworkValues(const std::vector<int>& layers, std::int64_t limit);

// "8-15-12": the layers' sizes joined by "-", as a shape text reads.
std::string ShapeOfLayers(const std::vector<int>& layers);

// The bytes a file of version 4 holds beside the network's values and the coded codes'
// words: magic, header, layers, coder section, length of the codes, CRC, the table of the
// groups, and the two states each run of each group starts with.
std::int64_t ContainerBytes(std::size_t layers, std::int64_t codeEntries, std::int64_t codeSize);

// Writes the header of version 4: the magic, version, sizes, levels, the layers. The coder
// section (codec/coder_section.h) follows it.
void WriteHeader(std::vector<std::uint8_t>& out, const CompressedInfo& info, const std::vector<int>& layers);

// Appends the length of the codes, the codes, and the CRC over all bytes before it.
void WriteCodesAndCrc(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> codes);

// The layer sizes of `network`, checked to be a plain layered network whose neurons each
// take every neuron of the layer below, as the file stores it; throws std::invalid_argument
// (Czech message) for any other, or for more than MaxDecodingLayers layers.
std::vector<int> LayersOf(const KAVO_NETWORK& network);
