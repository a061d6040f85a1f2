/*
 * Provides two ways to time the engine's training cycle: the whole training pass on the source
 * picture, and the learning alone on blocks prepared beforehand. Both runners copy their networks
 * from a StartingNetworks in Reset and then change them with each Cycle. Neither constructor
 * builds the networks, so Reset must come before the first Cycle.
 */
#include "bench/train_runners.h"

#include <algorithm>
#include <vector>

#include "coder/blocks.h"
#include "coder/pass_threads.h"
#include "coder/network_copy.h"

StartingNetworks::StartingNetworks(const TrainWork& work) {
    Encoding.Build(work.CodingShape);
    Decoding.Build(work.DecodingShape);
    // Seeding right before the two draws, always encoding first, lets separately made instances of
    // the same shapes start from equal weights.
    SeedRandom(20261216);
    Encoding.RandomizeWeights();
    Decoding.RandomizeWeights();
}

double StepsPerCycle(const TrainWork& work) {
    // Two steps a block, one for each network.
    return 2.0 * static_cast<double>(BlockGrid(work.Source, work.Settings.BlockX, work.Settings.BlockY).Count());
}

namespace {

class PassRunner : public TrainRunner {
public:
    PassRunner(const TrainWork& work, int threads) : Work(work), Threads(threads) {}

    void Reset(const StartingNetworks& start) override {
        CopyNetwork(start.Encoding, Encoding);
        CopyNetwork(start.Decoding, Decoding);
    }

    void Cycle() override {
        bool startRequest = false;
        TrainPassOn(Encoding, Decoding, Work.Source, Work.Settings, 1, startRequest, nullptr, Threads);
    }

private:
    // The work is referenced, not copied, and must outlive the runner.
    const TrainWork& Work;
    const int Threads;
    KAVO_NETWORK Encoding;
    KAVO_NETWORK Decoding;
};

class EngineOnlyRunner : public TrainRunner {
public:
    // Cuts the picture into blocks once, so that Cycle's time does not include it.
    explicit EngineOnlyRunner(const TrainWork& work) : Work(work) {
        const PassSettings& settings = work.Settings;
        const BlockGrid grid(work.Source, settings.BlockX, settings.BlockY);
        // Three channels per pixel: a 2 x 2 block has 12 values.
        Values = settings.BlockX * settings.BlockY * 3;
        KAVO_DATA block(Values);
        grid.ForEach([&](int bx, int by) {
            FillBlockClamped(work.Source, bx, by, settings.BlockX, settings.BlockY, block);
            // Appended in the grid's visiting order, which puts block b at b * Values, where Cycle
            // looks for it.
            Blocks.insert(Blocks.end(), block.Values, block.Values + block.Count);
        });
        Count = grid.Count();
    }

    void Reset(const StartingNetworks& start) override {
        CopyNetwork(start.Encoding, Encoding);
        CopyNetwork(start.Decoding, Decoding);
    }

    void Cycle() override {
        bool startRequest = false;
        const BlockFill fill = [this](std::int64_t b, KAVO_DATA& block) {
            // The smaller of the two sizes keeps the copy within both the stored block and the one
            // being filled.
            std::copy_n(Blocks.data() + b * Values, std::min(Values, block.Count), block.Values);
        };
        // Distance between neighbouring code levels; 16 levels would give 1/15.
        const double step = 1 / (QuantizationLevels(Work.Settings.Bits) - 1);
        LearnBlocks(Encoding, Decoding, Count, fill, step, 1, startRequest, nullptr, 1);
    }

private:
    const TrainWork& Work;
    int Values = 0;
    std::int64_t Count = 0;
    std::vector<double> Blocks;
    KAVO_NETWORK Encoding;
    KAVO_NETWORK Decoding;
};

}  // namespace

std::unique_ptr<TrainRunner> MakePassRunner(const TrainWork& work, int threads) {
    return std::make_unique<PassRunner>(work, threads);
}

std::unique_ptr<TrainRunner> MakeEngineOnlyRunner(const TrainWork& work) {
    return std::make_unique<EngineOnlyRunner>(work);
}
