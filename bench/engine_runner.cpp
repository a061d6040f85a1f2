/*
 * Drives the engine's two networks over a workload's blocks, either learning or only computing.
 * Both passes share one encoder and decoder, so learning carries over between passes and the
 * forward pass uses the weights left by the latest one. Each pass returns a value taken from the
 * decoder's output, which the caller sums so that the work stays observable.
 */
#include "bench/workloads.h"
#include "coder/pass_threads.h"
#include "engine/kavo_network.h"

#include <algorithm>

namespace {

// The engine as the training pass drives it: learning runs of both networks on one or two
// threads; the forward work as the compression pass of one thread does it.
class EngineRunner : public Runner {
public:
    EngineRunner(const Workload& workload, int threads)
        : Work(workload),
          Threads(threads),
          Block(workload.BlockSize),
          Code(workload.CodeSize),
          Output(workload.BlockSize) {
        Encoder.Build(ShapeText(workload.EncoderSizes));
        Decoder.Build(ShapeText(workload.DecoderSizes));
        // Index of the layer whose outputs form the code: 3 layers give 1, 5 layers give 2.
        Middle = Encoder.LayerCount / 2;
    }

    double LearnPass() override {
        bool start = false;
        const BlockFill fill = [this](std::int64_t b, KAVO_DATA& block) {
            const double* values = Work.Blocks.data() + b * Work.BlockSize;
            std::copy_n(values, Work.BlockSize, block.Values);
        };
        // The fifth argument is the distance between neighbouring code levels: 16 levels give
        // 1/15.
        LearnBlocks(Encoder, Decoder, Work.BlockCount, fill, 1.0 / (Work.Levels - 1), 1, start, nullptr, Threads);
        return Decoder.Layers[Decoder.LayerCount - 1].Neurons[0].Output;
    }

    double ForwardPass() override {
        double check = 0;
        for (int b = 0; b < Work.BlockCount; ++b) {
            LoadBlock(b);
            Encoder.Compute(Block, Output);
            // The code comes from the encoder's middle layer, not from Output, which the decoder's
            // Compute then reuses.
            for (int q = 0; q < Work.CodeSize; ++q)
                Code.Set(q, TruncatedCode(Encoder.Layers[Middle].Neurons[q].Output, Work.Levels));
            Decoder.Compute(Code, Output);
            check += Output.Get(0);
        }
        return check;
    }

private:
    void LoadBlock(int b) {
        const double* values =
            Work.Blocks.data() + static_cast<std::size_t>(b) * static_cast<std::size_t>(Work.BlockSize);
        for (int i = 0; i < Work.BlockSize; ++i)
            Block.Set(i, values[i]);
    }

    // Held by reference, so the workload must outlive the runner.
    const Workload& Work;
    const int Threads;
    KAVO_NETWORK Encoder;
    KAVO_NETWORK Decoder;
    KAVO_DATA Block;
    KAVO_DATA Code;
    KAVO_DATA Output;
    int Middle = 0;
};

}  // namespace

std::unique_ptr<Runner> MakeEngineRunner(const Workload& workload, int threads) {
    return std::make_unique<EngineRunner>(workload, threads);
}
