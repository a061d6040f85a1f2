// The compressed file (.kvb): a picture coded by the networks, with the decoding network
// inside, so that the file alone rebuilds the picture. The layout is in docs/file-format.md.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/coding_choices.h"
#include "coder/passes.h"
#include "coder/picture.h"

class KAVO_NETWORK;

// A file that is not a compressed picture of this program, or is damaged. what() is a
// Czech sentence for the user.
class CompressedFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest picture a file may describe (width x height), as for pictures opened in the
// window: a larger one is refused before anything is allocated.
inline constexpr std::int64_t MaxCompressedPixels = 50'000'000;

// Codes `source` as the compression pass does with `settings` (block size, bits, levels)
// and returns the whole file: the decoding network's shape and values and the level index
// of every code entry of every block, partial edge blocks included.
// Throws std::invalid_argument (Czech message) when there is nothing a file can hold: no
// picture or one beyond MaxCompressedPixels, a block side below 1, a coding network with
// fewer than two layers, or a code the file format cannot model (see docs/file-format.md),
// and for networks with linear layers, which code their edge blocks otherwise (EncodeWithChoices
// codes them).
std::vector<std::uint8_t> EncodeCompressed(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                                           const PassSettings& settings);

// What a file's header says.
struct CompressedInfo {
    int Version = 0;
    int Width = 0;
    int Height = 0;
    int BlockX = 0;
    int BlockY = 0;
    int Bits = 0;                            // 1..8
    CodeLevels Levels = CodeLevels::Coding;  // the levels the codes are on
    std::string DecodingShape;               // e.g. "8-15-12"
    int CodeSize = 0;                        // code entries per block: the decoding network's first layer
    std::int64_t Blocks = 0;                 // blocks of the picture, edge blocks included
    // Versions 3 and 4: the decoder's kind and precision, and whether the codes were searched for.
    CoderKind Coder = CoderKind::Network;
    WeightPrecision Weights = WeightPrecision::F64;
    bool Searched = false;
    bool LinearOutput = false;  // the decoding network's output layer is linear (clamped to 0..1)
};

// Reads and checks a whole file: magic, version, the CRC, every size against the data and
// the limits (docs/file-format.md), before anything is allocated for the picture. Throws
// CompressedFileError for any bad file. The codes are not decoded.
CompressedInfo ReadCompressedInfo(std::span<const std::uint8_t> bytes);

// Threads DecodeCompressed may take: for a picture large enough to repay them, as many as
// keep the one reading the codes busy, at most one a core.
inline constexpr int DecodeThreadsAuto = 0;

// The rebuilt picture, bit for bit the compression pass's destination for the networks and
// settings the file was made with, on `threads` threads (DecodeThreadsAuto, or a number: the
// picture is the same on any). Throws CompressedFileError for any bad file (checks as
// ReadCompressedInfo, and that the codes fill the data exactly), whichever thread meets the
// fault. The decoding network is built as every network is, which reseeds the program's
// random source from the clock: seed it again after decoding where a repeatable run needs it.
Picture DecodeCompressed(std::span<const std::uint8_t> bytes, int threads = DecodeThreadsAuto);

