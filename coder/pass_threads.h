// The training and compression passes on one or two threads. Both give exactly the results
// of a plain single-threaded pass: the same weights, PatternCount and restart handling, the
// same picture and error sum, and the same Net and Output left in the neurons.
//
// Training: the coding network learns block i + 1 on the calling thread while a second
// thread has the decoding network learn block i from the code the coding network gave for
// it (the coding network never reads the decoding network). Compression: the blocks are
// coded in chunks by both threads, each with its own scratch, and the error is summed on
// the calling thread in block order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "coder/blocks.h"
#include "coder/passes.h"
#include "engine/learning_options.h"

class KAVO_DATA;
class KAVO_NETWORK;

// How many threads a pass uses: PassThreadsAuto lets the pass choose (below), 1 keeps it on
// the calling thread, 2 makes it use a second thread whatever the work.
constexpr int PassThreadsAuto = 0;

// 2 where the machine has two cores or more, else 1.
int MachineThreads();

// The automatic choice takes a second thread only where it pays:
// - compression: from MinBlocksForTwoThreads blocks on (less work does not repay starting
//   the thread);
// - training: from MinStepsForTwoThreads blocks x cycles on, whatever the shapes (even
//   networks of a few weights learn about 1.3 times as fast on two cores).
constexpr std::int64_t MinBlocksForTwoThreads = 1024;
constexpr std::int64_t MinStepsForTwoThreads = 4096;

// Writes block `index` (0 .. count - 1, in block order) into `block`, as the training fill.
// It may be called from both threads at once (each with its own vector).
using BlockFill = std::function<void(std::int64_t index, KAVO_DATA& block)>;

// The learning part of a training pass over `count` blocks: `cycles` times, every block
// teaches `encoding` to reproduce it and `decoding` to rebuild it from the code of
// `encoding`'s middle layer rounded to multiples of `codeStep`. `startRequest` is honoured
// by both networks on the first block and then cleared; `progress` (if set) is called on
// the calling thread with (0, cycles) first and (c + 1, cycles) after cycle c, when both
// networks have learnt the cycle's blocks. `threads` as above.
// An exception of the progress callback or of either network's learning ends the pass after
// the second thread has stopped, and goes to the caller. `control` as for TrainPass; returns
// true when a stop request left blocks unlearnt. Both networks learn by `learning`; with
// its designed values, by the designed rule itself. With linear layers (learning.Linear)
// the decoding network learns from the code on `codeLevels` (the compression pass's levels)
// instead of multiples of `codeStep`, and a start request starts both networks by
// a restart and ShapeNetworks (network_start.h) on those levels before the first block (as does one for
// LearningInit::Pca).
bool LearnBlocks(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, std::int64_t count, const BlockFill& fill,
                 double codeStep, int cycles, bool& startRequest, const TrainProgress& progress, int threads,
                 const TrainControl& control = {}, const LearningOptions& learning = {},
                 const std::optional<CodeQuantizer>& codeLevels = std::nullopt);

// TrainPass and CompressPass (passes.h) with the threads to use (PassThreadsAuto, 1 or 2);
// TrainPass and CompressPass themselves choose automatically.
TrainResult TrainPassOn(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                        const PassSettings& settings, int cycles, bool& startRequest, const TrainProgress& progress,
                        int threads, const TrainControl& control = {});
CompressResult CompressPassOn(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                              Picture& destination, const PassSettings& settings, int threads);
