// The compression pass on one or two threads: the blocks are coded in chunks by both
// threads, each with its own scratch, and the error is summed on the calling thread in
// block order.
#include "coder/pass_threads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "coder/block_coding.h"
#include "coder/blocks.h"
#include "coder/second_thread.h"
#include "engine/kavo_network.h"

namespace {

// What one thread needs to code blocks: its own batches of both networks.
struct BlockCoder {
    BlockEncoder Encoder;
    BlockDecoder Decoder;

    BlockCoder(const KAVO_NETWORK& encoding, const KAVO_NETWORK& decoding, const CodeQuantizer& quantizer)
        : Encoder(encoding, quantizer), Decoder(decoding) {}
};

// A chunk of blocks coded by either thread, waiting to be summed in order.
struct CodedChunk {
    std::vector<double> Differences;
    std::atomic<std::int64_t> Done{-1};  // index of the chunk whose differences it holds
};

// Chunks coded but not summed yet: up to 256, of about 4096 differences each (8 MB at
// most, taken as they are used), so that one thread can run far ahead while the other waits
// for a core.
constexpr std::int64_t ChunkSlots = 256;

class ChunkedCompression {
public:
    ChunkedCompression(const Picture& source, Picture& target, const PassSettings& settings)
        : Source(source),
          Target(target),
          BlockX(settings.BlockX),
          BlockY(settings.BlockY),
          Grid(source, settings.BlockX, settings.BlockY) {
        // A block writes only the pixels it covers, so the picture bounds what a chunk holds
        // however large a block size the edits ask for.
        const std::int64_t values =
            std::max<std::int64_t>(1, std::min(BlockX, Grid.Width) * std::int64_t{std::min(BlockY, Grid.Height)}) * 3;
        ChunkBlocks = std::max<std::int64_t>(1, 4096 / values);
        Chunks = (Grid.Count() + ChunkBlocks - 1) / ChunkBlocks;
        ChunkValues = ChunkBlocks * values;
    }

    std::int64_t BlockCount() const { return Grid.Count(); }

    // The origin of block `index` in block order.
    std::pair<int, int> Origin(std::int64_t index) const {
        int bx = 0, by = 0;
        BlockOrigin(Grid, index, bx, by);
        return {bx, by};
    }

    // Takes the next chunk when its slot has been summed; false when none can be taken now.
    bool Take(std::int64_t& chunk) {
        chunk = Next.load(std::memory_order_acquire);
        while (chunk < Chunks && chunk < Summed.load(std::memory_order_acquire) + ChunkSlots)
            if (Next.compare_exchange_weak(chunk, chunk + 1, std::memory_order_acq_rel)) return true;
        return false;
    }

    bool AllTaken() const { return Next.load(std::memory_order_acquire) >= Chunks; }

    void Code(std::int64_t chunk, BlockCoder& coder) {
        CodedChunk& slot = Slots[chunk % ChunkSlots];
        slot.Differences.clear();
        slot.Differences.reserve(static_cast<std::size_t>(ChunkValues));
        const std::int64_t end = std::min(Grid.Count(), (chunk + 1) * ChunkBlocks);
        BlockDecoder& decoder = coder.Decoder;
        for (std::int64_t first = chunk * ChunkBlocks; first < end; first += BlockBatch) {
            const int count = static_cast<int>(std::min<std::int64_t>(BlockBatch, end - first));
            coder.Encoder.Code(Source, Grid, first, count);
            for (int item = 0; item < count; ++item)
                for (int q = 0; q < decoder.CodeSize(); ++q)
                    decoder.SetCode(item, q, coder.Encoder.Value(item, q));
            decoder.Run();
            for (int item = 0; item < count; ++item) {
                const auto [bx, by] = Origin(first + item);
                WriteBlockValues(decoder.Rebuilt(item), bx, by, BlockX, BlockY, Target,
                                 [&](std::int64_t k, double value) {
                                     slot.Differences.push_back(std::fabs(value - coder.Encoder.Source(item, k)));
                                 });
            }
        }
        slot.Done.store(chunk, std::memory_order_release);
    }

    // Adds the differences of every chunk that is done, in chunk order; true once all are in.
    bool SumReady(double& errorSum) {
        std::int64_t summed = Summed.load(std::memory_order_relaxed);
        while (summed < Chunks) {
            const CodedChunk& slot = Slots[summed % ChunkSlots];
            if (slot.Done.load(std::memory_order_acquire) != summed) break;
            for (double difference : slot.Differences)
                errorSum += difference;
            Summed.store(++summed, std::memory_order_release);
        }
        return summed == Chunks;
    }

private:
    const Picture& Source;
    Picture& Target;
    const int BlockX;
    const int BlockY;
    const BlockGrid Grid;
    std::int64_t ChunkBlocks = 1;
    std::int64_t Chunks = 0;
    std::int64_t ChunkValues = 0;
    std::unique_ptr<CodedChunk[]> Slots{new CodedChunk[ChunkSlots]};
    alignas(64) std::atomic<std::int64_t> Next{0};
    alignas(64) std::atomic<std::int64_t> Summed{0};
};

// Runs the networks themselves on block `index`, so that their neurons hold what a plain
// pass leaves: the Net and Output of its last block.
void ComputeBlockOnNetworks(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                            const PassSettings& settings, int mid, const CodeQuantizer& quantizer, int bx, int by) {
    KAVO_DATA block(LayerSize(encoding, 0));
    KAVO_DATA codingOutput;
    KAVO_DATA code(LayerSize(decoding, 0));
    KAVO_DATA decoded;
    FillBlockToCode(encoding.HasClampedLayers(), source, bx, by, settings.BlockX, settings.BlockY, block);
    encoding.Compute(block, codingOutput);
    FillCode(encoding.Layers[mid], code, [&quantizer](double output) { return quantizer.Value(output); });
    decoding.Compute(code, decoded);
}

}  // namespace

CompressResult CompressPassOn(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                              Picture& destination, const PassSettings& settings, int threads) {
    CompressResult result;
    const int mid = MiddleLayer(encoding);
    if (mid == 0) return result;
    result.Ran = true;
    // Without a usable block size there is nothing to code: the destination and the error
    // label keep what they show rather than claim an error of 0 for a picture not coded.
    if (settings.BlockX < 1 || settings.BlockY < 1) return result;

    // Where the pass writes: the destination, or nothing when its bytes do not match its size.
    Picture none;
    Picture& target = destination.IsValid() ? destination : none;
    const CodeQuantizer quantizer(settings.Levels, settings.Bits);
    ChunkedCompression work(source, target, settings);
    if (work.BlockCount() > 0) {
        BlockCoder own(encoding, decoding, quantizer);
        std::unique_ptr<BlockCoder> other;
        std::unique_ptr<Helper> helper;
        const bool two = threads == PassThreadsAuto
                             ? MachineThreads() >= 2 && work.BlockCount() >= MinBlocksForTwoThreads
                             : threads >= 2;
        if (two) {
            other = std::make_unique<BlockCoder>(encoding, decoding, quantizer);
            helper = std::make_unique<Helper>([&work, coder = other.get()](const Helper& self) {
                std::int64_t chunk = 0;
                while (!self.StopAsked()) {
                    if (work.Take(chunk))
                        work.Code(chunk, *coder);
                    else if (work.AllTaken())
                        return;
                    else
                        Pause();
                }
            });
        }
        std::int64_t chunk = 0;
        while (!work.SumReady(result.ErrorSum)) {
            if (work.Take(chunk))
                work.Code(chunk, own);
            else if (helper && helper->HasFailed())
                break;
            else
                Pause();
        }
        if (helper) helper->Finish();
        const auto [bx, by] = work.Origin(work.BlockCount() - 1);
        ComputeBlockOnNetworks(encoding, decoding, source, settings, mid, quantizer, bx, by);
    }

    result.ValueCount = std::int64_t{target.Width} * target.Height * 3;
    return result;
}

CompressResult CompressPass(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source, Picture& destination,
                            const PassSettings& settings) {
    return CompressPassOn(encoding, decoding, source, destination, settings, PassThreadsAuto);
}
