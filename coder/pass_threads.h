// The training and compression passes on one or two threads. Both give exactly the results
// of a plain single-threaded pass: the same weights, PatternCount and restart handling, the
// same picture, error sum and error text, and the same Net and Output left in the neurons.
//
// Training: the coding network learns block i + 1 on the calling thread while a second
// thread has the decoding network learn block i from the code the coding network gave for
// it (the coding network never reads the decoding network). Compression: the blocks are
// coded in chunks by both threads, each with its own scratch, and the error is summed on
// the calling thread in block order.
#pragma once

#include <cstdint>
#include <functional>

#include "coder/passes.h"

class KAVO_DATA;
class KAVO_NETWORK;

// Threads a pass uses when it is not told: 2 where the machine has two cores or more, else 1.
int PassThreads();

// Less work than this (learning steps, or blocks to code) stays on the calling thread:
// starting the second thread would cost more than it saves.
constexpr std::int64_t MinStepsForTwoThreads = 4096;
constexpr std::int64_t MinBlocksForTwoThreads = 1024;

// Writes block `index` (0 .. count - 1, in block order) into `block`, as the training fill.
// It may be called from both threads at once (each with its own vector).
using BlockFill = std::function<void(std::int64_t index, KAVO_DATA& block)>;

// The learning part of a training pass over `count` blocks: `cycles` times, every block
// teaches `encoding` to reproduce it and `decoding` to rebuild it from the code of
// `encoding`'s middle layer rounded to multiples of `codeStep`. `startRequest` is honoured
// by both networks on the first block and then cleared; `progress` (if set) is called on
// the calling thread with (0, cycles) first and (c + 1, cycles) after cycle c, when both
// networks have learnt the cycle's blocks. `threads` below 2 keeps everything on the
// calling thread; so does work below MinStepsForTwoThreads.
// An exception of the progress callback or of either network's learning ends the pass after
// the second thread has stopped, and goes to the caller.
void LearnBlocks(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, std::int64_t count, const BlockFill& fill,
                 double codeStep, int cycles, bool& startRequest, const TrainProgress& progress, int threads);

// TrainPass and CompressPass (passes.h) with the number of threads to use (1 or 2).
TrainResult TrainPassOn(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                        const PassSettings& settings, int cycles, bool& startRequest, char decimalSeparator,
                        const TrainProgress& progress, int threads);
CompressResult CompressPassOn(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                              Picture& destination, const PassSettings& settings, int threads);
