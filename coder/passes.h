// The compression pass and the training pass over the blocks of a picture.
#pragma once

#include <functional>
#include <string>

#include "coder/code_levels.h"
#include "coder/picture.h"

class KAVO_NETWORK;

struct PassSettings {
    int BlockX = 0;  // leading integer of EditX; below 1: no blocks
    int BlockY = 0;  // leading integer of EditY; below 1: no blocks
    int Bits = 4;    // TrackBarBits' position, 1..8 (values outside are taken as 1 or 8)
    CodeLevels Levels = CodeLevels::Coding;  // the compression pass's levels; training ignores it
};

struct CompressResult {
    bool Ran = false;        // false when the coding network has fewer than 2 layers: nothing touched
    double ErrorSum = 0;     // sum of |decoded - source| over written unit values
    std::string ErrorText;   // "%f %% chyba", empty when the destination is empty (label keeps its text)
};

// Codes every block of `source`, quantizes the code to 2^bits levels (settings.Levels), rebuilds it with
// `decoding` and writes it into `destination` (which keeps its size).
// Block pixels outside `source` enter as 0; inputs of the coding network past X*Y*3 are 0;
// code entries with no neuron of the middle layer behind them are 0; a decoding network
// without layers rebuilds nothing, so every written channel is 0 and counts its full
// difference. With a block side below 1 the pass codes nothing and leaves ErrorText empty
// (Ran is still true). A picture whose bytes do not match its size counts as empty.
CompressResult CompressPass(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                            Picture& destination, const PassSettings& settings);

struct TrainResult {
    bool Ran = false;          // false when the coding network has fewer than 2 layers
    std::string PatternText;   // the coding network's PatternCount in general number format
};

// Called with (0, cycles) before the first cycle and (c + 1, cycles) after cycle c.
using TrainProgress = std::function<void(int done, int total)>;

// Trains both networks `cycles` times over every block of `source`. `startRequest` is the
// restart request (CheckBoxStart): honoured by both Learn calls of the first block, then cleared.
// A negative cycle count throws std::invalid_argument (Czech message) before any learning and
// before the progress callback. Block pixels outside `source` repeat its last column and row.
// With no blocks (no picture, a block side below 1) nothing is learnt, `startRequest` keeps
// its value, and the progress callback and PatternText follow as usual.
TrainResult TrainPass(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                      const PassSettings& settings, int cycles, bool& startRequest,
                      char decimalSeparator, const TrainProgress& progress);
