// The compression pass and the training pass over the blocks of a picture.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "coder/code_levels.h"
#include "coder/picture.h"
#include "engine/learning_options.h"

class KAVO_NETWORK;

struct PassSettings {
    int BlockX = 0;                          // block width in pixels; below 1: no blocks
    int BlockY = 0;                          // block height in pixels; below 1: no blocks
    int Bits = 4;                            // bits per code value, 1..8 (values outside are taken as 1 or 8)
    CodeLevels Levels = CodeLevels::Coding;  // the compression pass's levels (training: with linear layers only)
    LearningOptions Learning;                // how the training pass learns; the compression pass ignores it
};

struct CompressResult {
    bool Ran = false;             // false when the coding network has fewer than 2 layers: nothing touched
    double ErrorSum = 0;          // sum of |decoded - source| over written unit values
    std::int64_t ValueCount = 0;  // unit values of the destination (width x height x 3) the error is
                                  // taken over; 0 when the destination is empty or nothing was coded

    // The mean error in percent of the unit range; only meaningful when ValueCount is above 0.
    double ErrorPercent() const { return ErrorSum / static_cast<double>(ValueCount) * 100; }
};

// Codes every block of `source`, quantizes the code to 2^bits levels (settings.Levels), rebuilds it with
// `decoding` and writes it into `destination` (which keeps its size).
// Block pixels outside `source` enter as 0; inputs of the coding network past X*Y*3 are 0;
// code entries with no neuron of the middle layer behind them are 0; a decoding network
// without layers rebuilds nothing, so every written channel is 0 and counts its full
// difference. With a block side below 1 the pass codes nothing and ValueCount stays 0
// (Ran is still true). A picture whose bytes do not match its size counts as empty.
CompressResult CompressPass(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source, Picture& destination,
                            const PassSettings& settings);

struct TrainResult {
    bool Ran = false;         // false when the coding network has fewer than 2 layers
    double PatternCount = 0;  // the coding network's PatternCount after the pass
    bool Stopped = false;     // a stop request ended the pass before all its blocks were learnt
};

// Called with (0, cycles) before the first cycle and (c + 1, cycles) after cycle c.
using TrainProgress = std::function<void(int done, int total)>;

// What the caller of a training pass can do while it runs, from any thread.
struct TrainControl {
    const std::atomic<bool>* Stop = nullptr;  // set: the pass ends before its next block
    std::atomic<std::int64_t>* BlocksDone =
        nullptr;  // blocks both networks have learnt in this pass, updated now and then (at least every few thousand
                  // blocks and at the end of each cycle)
};

// Trains both networks `cycles` times over every block of `source`. `startRequest` asks both
// networks to start learning afresh (new random weights): honoured by both Learn calls of the first block, then
// cleared. A negative cycle count throws std::invalid_argument (Czech message) before any learning and before the
// progress callback. Block pixels outside `source` repeat its last column and row. With no blocks (no picture, a block
// side below 1) nothing is learnt, `startRequest` keeps its value, and the progress callback and PatternCount follow as
// usual (a stop request ends them before the next cycle). A stop request (control.Stop) ends the pass at the next block boundary: both networks keep the blocks they
// have learnt, the same blocks for both, so that the networks and PatternCount are those of a pass that had only those
// blocks to learn; no further progress call follows, and Stopped is set when blocks were left unlearnt.
TrainResult TrainPass(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                      const PassSettings& settings, int cycles, bool& startRequest, const TrainProgress& progress,
                      const TrainControl& control = {});
