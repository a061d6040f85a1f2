// The training work of kavo_bench_passes: one training cycle over a picture, run by the
// engine alone, by the training pass on one or two threads, and by FANN doing the same
// steps, each from the same starting weights.
#pragma once

#include <memory>
#include <string>

#include "coder/passes.h"
#include "coder/picture.h"
#include "engine/kavo_network.h"

// A picture, its blocks and the two networks' shapes.
struct TrainWork {
    std::string Name;
    Picture Source;
    PassSettings Settings;
    std::string CodingShape;
    std::string DecodingShape;
};

// The networks every runner of a work starts each cycle from: the shapes with weights
// drawn from a fixed seed.
struct StartingNetworks {
    KAVO_NETWORK Encoding;
    KAVO_NETWORK Decoding;

    explicit StartingNetworks(const TrainWork& work);
};

// Learning steps of one cycle (two per block).
double StepsPerCycle(const TrainWork& work);

class TrainRunner {
public:
    virtual ~TrainRunner() = default;
    // Back to the starting weights (not timed).
    virtual void Reset(const StartingNetworks& start) = 0;
    // One training cycle over every block (timed).
    virtual void Cycle() = 0;
};

// The training pass as the window runs it (TrainPassOn on the picture), on `threads`.
std::unique_ptr<TrainRunner> MakePassRunner(const TrainWork& work, int threads);
// The engine alone: the pass's learning on one thread from blocks read beforehand.
std::unique_ptr<TrainRunner> MakeEngineOnlyRunner(const TrainWork& work);
#ifdef KAVO_BENCH_FANN
// FANN: the same blocks read the same way, in the same order, the same code rounding, both
// networks trained incrementally, from the starting weights.
std::unique_ptr<TrainRunner> MakeFannPassRunner(const TrainWork& work);
#endif
