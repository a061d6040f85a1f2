#include "coder/pass_threads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "coder/blocks.h"
#include "engine/kavo_network.h"
#include "text/numbers.h"

namespace {

// ---- waiting and the second thread ----

void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Waits until ready() holds: a short spin, as the other thread usually answers within a
// block's work, then giving the core away between looks.
template <typename Ready>
void WaitUntil(Ready&& ready)
{
    for (int spins = 0; !ready(); ++spins) {
        if (spins < 200)
            Pause();
        else
            std::this_thread::yield();
    }
}

// The second thread of a pass: runs `work(helper)` once and keeps its exception for the
// caller. The work ends when StopAsked(); leaving the scope stops and joins the thread on
// every way out.
class Helper {
public:
    template <typename Work>
    explicit Helper(Work work)
        : Thread([this, work]() mutable {
              try {
                  work(static_cast<const Helper&>(*this));
              } catch (...) {
                  Error = std::current_exception();
                  Failed.store(true, std::memory_order_release);
              }
          })
    {
    }

    ~Helper()
    {
        if (Thread.joinable()) {
            Stop.store(true, std::memory_order_release);
            Thread.join();
        }
    }

    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    bool HasFailed() const { return Failed.load(std::memory_order_acquire); }
    bool StopAsked() const { return Stop.load(std::memory_order_acquire); }

    // Stops the work, waits for the thread and passes on its exception.
    void Finish()
    {
        Stop.store(true, std::memory_order_release);
        Thread.join();
        if (Error)
            std::rethrow_exception(Error);
    }

private:
    std::exception_ptr Error;
    std::atomic<bool> Failed{false};
    std::atomic<bool> Stop{false};
    std::thread Thread;  // last: it starts once everything above exists
};

// ---- training ----

// The training code of the middle layer as the coding network's last step left it:
// entries without a neuron behind them read 0.
void RoundedCodeOf(const KAVO_LEARNER& learner, int mid, int midCount, double step, KAVO_DATA& code)
{
    for (int q = 0; q < code.Count; ++q)
        code.Values[q] = q < midCount ? RoundedCode(learner.Output(mid, q), step) : 0.0;
}

void Report(const TrainProgress& progress, int done, int total)
{
    if (progress)
        progress(done, total);
}

void LearnAlone(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, std::int64_t count, const BlockFill& fill,
                double codeStep, int cycles, bool& startRequest, const TrainProgress& progress)
{
    const int mid = MiddleLayer(encoding);
    const int midCount = LayerSize(encoding, mid);
    // One vector serves as the coding input and both targets: all three hold the block.
    KAVO_DATA block(LayerSize(encoding, 0));
    KAVO_DATA code(LayerSize(decoding, 0));
    KAVO_LEARNER coder(encoding);
    KAVO_LEARNER decoder(decoding);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        for (std::int64_t b = 0; b < count; ++b) {
            // Each network's step in the plain order; the decoding network's forward
            // computation and the coding network's changes do not depend on each other,
            // so the processor overlaps them.
            fill(b, block);
            coder.Forward(block, startRequest ? 0 : 1);
            RoundedCodeOf(coder, mid, midCount, codeStep, code);
            decoder.Forward(code, startRequest ? 0 : 1);
            coder.Backward(block);
            decoder.Backward(block);
            startRequest = false;
        }
        coder.Finish();
        decoder.Finish();
        Report(progress, cycle + 1, cycles);
    }
}

// The pass with one network given as both the coding and the decoding network.
void LearnOneNetwork(KAVO_NETWORK& network, std::int64_t count, const BlockFill& fill, double codeStep, int cycles,
                     bool& startRequest, const TrainProgress& progress)
{
    const int mid = MiddleLayer(network);
    KAVO_DATA block(LayerSize(network, 0));
    KAVO_DATA code(LayerSize(network, 0));
    for (int cycle = 0; cycle < cycles; ++cycle) {
        for (std::int64_t b = 0; b < count; ++b) {
            fill(b, block);
            network.Learn(block, block, startRequest ? 0 : 1);
            FillCode(network.Layers[mid], code, [codeStep](double output) { return RoundedCode(output, codeStep); });
            network.Learn(code, block, startRequest ? 0 : 1);
            startRequest = false;
        }
        Report(progress, cycle + 1, cycles);
    }
}

// Codes on their way from the coding network to the decoding network. The ring is long (up
// to 16384 codes, 8 MB at most), so that the coding thread can run ahead by milliseconds of
// work while the other thread waits for a core that other programs hold.
constexpr std::uint64_t RingBytes = std::uint64_t{8} << 20;
constexpr std::uint64_t PublishEvery = 16;

std::uint64_t RingEntries(int codeSize)
{
    const std::uint64_t perCode = sizeof(double) * static_cast<std::uint64_t>(std::max(codeSize, 1));
    return std::clamp<std::uint64_t>(RingBytes / perCode, 64, 16384);
}

void LearnInPipeline(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, std::int64_t count, const BlockFill& fill,
                     double codeStep, int cycles, bool& startRequest, const TrainProgress& progress)
{
    const int mid = MiddleLayer(encoding);
    const int midCount = LayerSize(encoding, mid);
    // The restart of the first block, taken before the threads part: the coding network
    // draws its new weights first, then the decoding network, as in the plain order.
    if (startRequest) {
        encoding.RandomizeWeights();
        encoding.PatternCount = 0;
        decoding.RandomizeWeights();
        decoding.PatternCount = 0;
        startRequest = false;
    }
    const int codeSize = LayerSize(decoding, 0);
    const std::uint64_t RingSize = RingEntries(codeSize);
    std::vector<double> ring(RingSize * static_cast<std::uint64_t>(codeSize));
    alignas(64) std::atomic<std::uint64_t> produced{0};
    alignas(64) std::atomic<std::uint64_t> consumed{0};

    KAVO_LEARNER coder(encoding);
    KAVO_LEARNER decoder(decoding);
    // The second thread: the decoding network learns block after block, each from the code
    // the coding network gave for it and the block filled anew. Each side reads the other's
    // count only when the one it knows has run out, and publishes its own in batches, so
    // that the two counts do not travel between the cores with every block.
    Helper helper([&](const Helper& self) {
        KAVO_DATA block(LayerSize(encoding, 0));
        KAVO_DATA code(codeSize);
        std::uint64_t known = 0;
        for (std::uint64_t next = 0;; ++next) {
            if (next == known) {
                WaitUntil([&] {
                    known = produced.load(std::memory_order_acquire);
                    return known > next || self.StopAsked();
                });
                if (known <= next)
                    return;
            }
            fill(static_cast<std::int64_t>(next % static_cast<std::uint64_t>(count)), block);
            std::copy_n(ring.data() + next % RingSize * codeSize, codeSize, code.Values);
            decoder.Learn(code, block, 1);
            if ((next + 1) % PublishEvery == 0 || next + 1 == known)
                consumed.store(next + 1, std::memory_order_release);
        }
    });

    KAVO_DATA block(LayerSize(encoding, 0));
    KAVO_DATA code(codeSize);
    std::uint64_t made = 0;
    std::uint64_t known = 0;  // blocks the decoding network is known to have learnt
    const auto waitFor = [&](std::uint64_t learnt) {
        if (known >= learnt)
            return;
        WaitUntil([&] {
            known = consumed.load(std::memory_order_acquire);
            return known >= learnt || helper.HasFailed();
        });
    };
    for (int cycle = 0; cycle < cycles && !helper.HasFailed(); ++cycle) {
        for (std::int64_t b = 0; b < count; ++b) {
            fill(b, block);
            coder.Learn(block, block, 1);
            RoundedCodeOf(coder, mid, midCount, codeStep, code);
            if (made >= RingSize)
                waitFor(made - RingSize + 1);
            if (helper.HasFailed())
                break;
            std::copy_n(code.Values, codeSize, ring.data() + made % RingSize * codeSize);
            ++made;
            if (made % PublishEvery == 0)
                produced.store(made, std::memory_order_release);
        }
        // The cycle ends when the decoding network has learnt its last block as well.
        produced.store(made, std::memory_order_release);
        waitFor(made);
        if (helper.HasFailed())
            break;
        coder.Finish();
        decoder.Finish();
        Report(progress, cycle + 1, cycles);
    }
    helper.Finish();
}

// ---- compression ----

// Writes the rebuilt block into the pixels of `picture` it covers, as WriteBlock does, and
// appends |decoded - block| of every channel written to `differences`, in the order in which
// WriteBlock adds them to the error sum.
void WriteCodedBlock(const double* decoded, int decodedCount, const KAVO_DATA& block, int bx, int by,
                     int blockX, int blockY, Picture& picture, std::vector<double>& differences)
{
    const std::int64_t rows = std::min<std::int64_t>(blockY, std::int64_t{picture.Height} - by);
    const std::int64_t columns = std::min<std::int64_t>(blockX, std::int64_t{picture.Width} - bx);
    for (std::int64_t dy = 0; dy < rows; ++dy) {
        std::uint8_t* pixel = picture.PixelAt(bx, static_cast<int>(by + dy));
        for (std::int64_t dx = 0; dx < columns; ++dx, pixel += 3) {
            const std::int64_t k = 3 * (dy * blockX + dx);
            for (int i = 0; i < 3; ++i) {
                const std::int64_t at = k + i;
                const double value = at < decodedCount ? decoded[at] : 0.0;
                const double source = at < block.Count ? block.Values[at] : 0.0;
                pixel[i] = ChannelFromUnit(value);
                differences.push_back(std::fabs(value - source));
            }
        }
    }
}

// What one thread needs to code blocks: its own forward computations and vectors.
struct BlockCoder {
    KAVO_FORWARD Coding;
    KAVO_FORWARD Decoding;
    KAVO_DATA Block;
    KAVO_DATA Code;

    BlockCoder(const KAVO_NETWORK& encoding, const KAVO_NETWORK& decoding)
        : Coding(encoding), Decoding(decoding), Block(LayerSize(encoding, 0)), Code(LayerSize(decoding, 0))
    {
    }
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
    ChunkedCompression(const Picture& source, Picture& target, const PassSettings& settings, int mid,
                       const CodeQuantizer& quantizer)
        : Source(source), Target(target), BlockX(settings.BlockX), BlockY(settings.BlockY), Mid(mid),
          Quantizer(quantizer), Grid(source, settings.BlockX, settings.BlockY)
    {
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
    std::pair<int, int> Origin(std::int64_t index) const
    {
        const std::int64_t across = Grid.Across();
        return {static_cast<int>(index % across * BlockX), static_cast<int>(index / across * BlockY)};
    }

    // Takes the next chunk when its slot has been summed; false when none can be taken now.
    bool Take(std::int64_t& chunk)
    {
        chunk = Next.load(std::memory_order_acquire);
        while (chunk < Chunks && chunk < Summed.load(std::memory_order_acquire) + ChunkSlots)
            if (Next.compare_exchange_weak(chunk, chunk + 1, std::memory_order_acq_rel))
                return true;
        return false;
    }

    bool AllTaken() const { return Next.load(std::memory_order_acquire) >= Chunks; }

    void Code(std::int64_t chunk, BlockCoder& coder)
    {
        CodedChunk& slot = Slots[chunk % ChunkSlots];
        slot.Differences.clear();
        slot.Differences.reserve(static_cast<std::size_t>(ChunkValues));
        const std::int64_t end = std::min(Grid.Count(), (chunk + 1) * ChunkBlocks);
        for (std::int64_t b = chunk * ChunkBlocks; b < end; ++b) {
            const auto [bx, by] = Origin(b);
            FillBlockPadded(Source, bx, by, BlockX, BlockY, coder.Block);
            coder.Coding.Run(coder.Block);
            const double* middle = coder.Coding.Outputs(Mid);
            const int midCount = coder.Coding.Count(Mid);
            for (int q = 0; q < coder.Code.Count; ++q)
                coder.Code.Values[q] = q < midCount ? Quantizer.Value(middle[q]) : 0.0;
            coder.Decoding.Run(coder.Code);
            const int last = coder.Decoding.LayerCount() - 1;
            WriteCodedBlock(coder.Decoding.Outputs(last), coder.Decoding.Count(last), coder.Block, bx, by, BlockX,
                            BlockY, Target, slot.Differences);
        }
        slot.Done.store(chunk, std::memory_order_release);
    }

    // Adds the differences of every chunk that is done, in chunk order; true once all are in.
    bool SumReady(double& errorSum)
    {
        std::int64_t summed = Summed.load(std::memory_order_relaxed);
        while (summed < Chunks) {
            const CodedChunk& slot = Slots[summed % ChunkSlots];
            if (slot.Done.load(std::memory_order_acquire) != summed)
                break;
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
    const int Mid;
    const CodeQuantizer Quantizer;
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
                            const PassSettings& settings, int mid, const CodeQuantizer& quantizer, int bx, int by)
{
    KAVO_DATA block(LayerSize(encoding, 0));
    KAVO_DATA codingOutput;
    KAVO_DATA code(LayerSize(decoding, 0));
    KAVO_DATA decoded;
    FillBlockPadded(source, bx, by, settings.BlockX, settings.BlockY, block);
    encoding.Compute(block, codingOutput);
    FillCode(encoding.Layers[mid], code, [&quantizer](double output) { return quantizer.Value(output); });
    decoding.Compute(code, decoded);
}

// The weights of a network: the products of neighbouring layers' sizes.
std::int64_t Weights(const KAVO_NETWORK& network)
{
    std::int64_t weights = 0;
    for (int L = 1; L < network.LayerCount; ++L)
        weights += std::int64_t{network.Layers[L].NeuronCount} * network.Layers[L - 1].NeuronCount;
    return weights;
}

}  // namespace

int MachineThreads()
{
    return std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}

void LearnBlocks(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, std::int64_t count, const BlockFill& fill,
                 double codeStep, int cycles, bool& startRequest, const TrainProgress& progress, int threads)
{
    Report(progress, 0, cycles);
    if (count <= 0 || cycles <= 0) {
        for (int cycle = 0; cycle < cycles; ++cycle)
            Report(progress, cycle + 1, cycles);
        return;
    }
    if (&encoding == &decoding) {
        // One network as both: its steps follow one another as whole Learn calls.
        LearnOneNetwork(encoding, count, fill, codeStep, cycles, startRequest, progress);
        return;
    }
    const bool two = threads == PassThreadsAuto
                         ? MachineThreads() >= 2 && count * cycles >= MinStepsForTwoThreads &&
                               Weights(encoding) + Weights(decoding) >= MinWeightsForTwoThreads
                         : threads >= 2;
    if (two)
        LearnInPipeline(encoding, decoding, count, fill, codeStep, cycles, startRequest, progress);
    else
        LearnAlone(encoding, decoding, count, fill, codeStep, cycles, startRequest, progress);
}

TrainResult TrainPassOn(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                        const PassSettings& settings, int cycles, bool& startRequest, char decimalSeparator,
                        const TrainProgress& progress, int threads)
{
    TrainResult result;
    const int mid = MiddleLayer(encoding);
    if (mid == 0)
        return result;
    if (cycles < 0)
        throw std::invalid_argument("Počet cyklů nesmí být záporný.");
    result.Ran = true;

    const BlockGrid grid(source, settings.BlockX, settings.BlockY);
    const std::int64_t across = grid.Across();
    const BlockFill fill = [&](std::int64_t index, KAVO_DATA& block) {
        const int bx = static_cast<int>(index % across * settings.BlockX);
        const int by = static_cast<int>(index / across * settings.BlockY);
        FillBlockClamped(source, bx, by, settings.BlockX, settings.BlockY, block);
    };
    const double step = 1 / (QuantizationLevels(settings.Bits) - 1);
    LearnBlocks(encoding, decoding, grid.Count(), fill, step, cycles, startRequest, progress, threads);
    result.PatternText = FormatGeneral(encoding.PatternCount, decimalSeparator);
    return result;
}

CompressResult CompressPassOn(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                              Picture& destination, const PassSettings& settings, int threads)
{
    CompressResult result;
    const int mid = MiddleLayer(encoding);
    if (mid == 0)
        return result;
    result.Ran = true;
    // Without a usable block size there is nothing to code: the destination and the error
    // label keep what they show rather than claim an error of 0 for a picture not coded.
    if (settings.BlockX < 1 || settings.BlockY < 1)
        return result;

    // Where the pass writes: the destination, or nothing when its bytes do not match its size.
    Picture none;
    Picture& target = destination.IsValid() ? destination : none;
    const CodeQuantizer quantizer(settings.Levels, settings.Bits);
    ChunkedCompression work(source, target, settings, mid, quantizer);
    if (work.BlockCount() > 0) {
        BlockCoder own(encoding, decoding);
        std::unique_ptr<BlockCoder> other;
        std::unique_ptr<Helper> helper;
        const bool two = threads == PassThreadsAuto
                             ? MachineThreads() >= 2 && work.BlockCount() >= MinBlocksForTwoThreads
                             : threads >= 2;
        if (two) {
            other = std::make_unique<BlockCoder>(encoding, decoding);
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
        if (helper)
            helper->Finish();
        const auto [bx, by] = work.Origin(work.BlockCount() - 1);
        ComputeBlockOnNetworks(encoding, decoding, source, settings, mid, quantizer, bx, by);
    }

    const std::int64_t total = std::int64_t{target.Width} * target.Height * 3;
    if (total > 0)
        result.ErrorText = FormatFixed(result.ErrorSum / static_cast<double>(total) * 100) + " % chyba";
    return result;
}
