#include "codec/picture_decoder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/code_reader.h"
#include "coder/block_coding.h"

namespace {

// Blocks of a chunk: enough that handing the stream on costs little beside the chunk's
// work, few enough that the threads start soon and share the picture evenly.
constexpr std::int64_t ChunkBlocks = 2048;

// Pictures of fewer blocks are decoded on the calling thread alone when the threads are
// chosen automatically: starting threads would cost more than they save.
constexpr std::int64_t MinBlocksForThreads = 8192;

// The threads that keep the readers of the codes busy: a reader for each group the file has,
// and as many helpers as the rebuilding of what they read takes. Measured on the 512 x 512
// sample, reading takes about 30 units of work a code entry and rebuilding about 1.5 a value
// of the decoder and 10 a channel value of the block. More threads than that only wait, and
// their start costs.
int ThreadsToKeepTheReadersBusy(const CheckedFile& file, int groups) {
    const std::int64_t values = std::max<std::int64_t>(0, NetworkValues(file.Layers, MaxDecodingWork));
    const std::int64_t rebuild = values * 3 / 2 + 10 * std::int64_t{file.Info.BlockX} * file.Info.BlockY * 3;
    const std::int64_t read = 30 * std::max(1, file.Info.CodeSize);
    const std::int64_t helpers = (groups * rebuild + read - 1) / read;
    return static_cast<int>(std::min<std::int64_t>(groups + helpers, 1024));
}

// Each group of the codes is read in order by one thread, so that its models stay in that
// core's caches: the calling thread and, with several groups, as many more as there are
// threads for. The chunks read wait in a ring of slots until every group has read them, for
// any thread to rebuild. A reader rebuilds too whenever the slot for its next chunk is still
// taken, and after its last chunk.
class PictureDecoding {
public:
    PictureDecoding(const CheckedFile& file, const StoredBlockDecoder& decoder)
        : Info(file.Info),
          Decoder(decoder),
          Quantizer(Info.Levels, Info.Bits),
          Codes(MakeCodeReader(file)) {
        Target.Reset(Info.Width, Info.Height, 0);
        Grid = BlockGrid(Target, Info.BlockX, Info.BlockY);
        RowsPerChunk = std::max<std::int64_t>(1, ChunkBlocks / Grid.Across());
        Chunks = (Grid.Down() + RowsPerChunk - 1) / RowsPerChunk;
        for (int level = 0; level <= Quantizer.MaxIndex(); ++level)
            Values.push_back(Quantizer.ValueOfIndex(level));
    }

    std::int64_t ChunkCount() const { return Chunks; }
    std::int64_t BlockCount() const { return Grid.Count(); }
    int GroupCount() const { return Codes->Groups(); }

    // Ring slots for `threads` threads: enough that every helper finds a chunk to rebuild
    // while the readers read the next ones.
    void Prepare(int threads) {
        Slots.resize(static_cast<std::size_t>(std::min<std::int64_t>(2 * std::int64_t{threads}, Chunks)));
        for (auto& slot : Slots)
            slot.resize(static_cast<std::size_t>(Codes->Groups()));
        Rebuilt = std::make_unique<std::atomic<std::int64_t>[]>(Slots.size());
        for (std::size_t i = 0; i < Slots.size(); ++i)
            Rebuilt[i].store(static_cast<std::int64_t>(i) - static_cast<std::int64_t>(Slots.size()));
    }

    // Lets the threads begin, the first `readers` of them reading (the calling thread is 0).
    void Start(int readers) {
        ReadBy = std::make_unique<std::atomic<std::int64_t>[]>(static_cast<std::size_t>(readers));
        for (int r = 0; r < readers; ++r)
            ReadBy[r].store(0);
        {
            std::lock_guard<std::mutex> lock(Lock);
            Readers = readers;
            Started = true;
        }
        ReadSoFar.notify_all();
    }

    // Thread `t` (from 1): waits for Start, then reads or helps.
    void Work(int t) {
        {
            std::unique_lock<std::mutex> lock(Lock);
            ReadSoFar.wait(lock, [this] { return Started; });
        }
        if (t < Readers)
            Read(t);
        else
            Help();
    }

    // Reader `reader`: reads its groups (g % Readers == reader) of every chunk, rebuilding
    // whenever it may not read on, then rebuilds what is left.
    void Read(int reader) {
        Guarded([this, reader](StoredBatchDecoder& rebuild) {
            for (std::int64_t chunk = 0; chunk < Chunks; ++chunk) {
                // The slot is free once the chunk that last held it is rebuilt.
                while (Rebuilt[Slot(chunk)].load(std::memory_order_acquire) != chunk - Width()) {
                    if (Failed.load(std::memory_order_acquire)) return;
                    if (!RebuildOne(rebuild, false)) Pause();
                }
                const std::int64_t first = FirstBlock(chunk), end = FirstBlock(chunk + 1);
                for (int g = reader; g < Codes->Groups(); g += Readers) {
                    std::vector<std::uint16_t>& levels = Slots[Slot(chunk)][static_cast<std::size_t>(g)];
                    levels.resize(static_cast<std::size_t>((end - first) * Codes->Entries(g)));
                    ReadCodes(g, first, end, levels.data());
                }
                Announce(reader, chunk + 1);
            }
            while (RebuildOne(rebuild, true)) {
            }
        });
    }

    // A helper thread: rebuilds chunks until none is left or a thread has failed.
    void Help() {
        Guarded([this](StoredBatchDecoder& rebuild) {
            while (RebuildOne(rebuild, true)) {
            }
        });
    }

    // The picture, or the first failure of any thread.
    Picture Result() {
        if (Error) std::rethrow_exception(Error);
        Codes->Finish();
        return std::move(Target);
    }

private:
    // Runs `work` with the thread's own batch of the decoder; a failure is kept for the
    // caller and ends the other threads' work.
    template <typename Work>
    void Guarded(Work&& work) {
        try {
            StoredBatchDecoder rebuild = RebuildingBatch();
            work(rebuild);
        } catch (...) {
            {
                std::lock_guard<std::mutex> lock(Lock);
                if (!Error) Error = std::current_exception();
                Failed.store(true, std::memory_order_release);
            }
            ReadSoFar.notify_all();
        }
    }

    // Whether every group has read `chunk`.
    bool IsRead(std::int64_t chunk) const {
        for (int r = 0; r < Readers; ++r)
            if (ReadBy[r].load(std::memory_order_acquire) <= chunk) return false;
        return true;
    }

    // Takes the next chunk not yet taken and rebuilds it; with `wait`, waits for it to be
    // read. False when there is none to take (none read yet, without `wait`), or on failure.
    bool RebuildOne(StoredBatchDecoder& rebuild, bool wait) {
        std::int64_t chunk = NextRebuild.load(std::memory_order_relaxed);
        do {
            if (chunk >= Chunks || (!wait && !IsRead(chunk))) return false;
        } while (!NextRebuild.compare_exchange_weak(chunk, chunk + 1, std::memory_order_relaxed));
        if (!AwaitRead(chunk)) return false;
        Rebuild(chunk, rebuild);
        Rebuilt[Slot(chunk)].store(chunk, std::memory_order_release);
        return true;
    }

    // Chunks before `read` are read by `reader`.
    void Announce(int reader, std::int64_t read) {
        {
            std::lock_guard<std::mutex> lock(Lock);
            ReadBy[reader].store(read, std::memory_order_release);
        }
        ReadSoFar.notify_all();
    }

    // Waits until `chunk` is read; false when a thread has failed. The readers move on every
    // few hundred microseconds, and a thread put to sleep takes long to wake: so a waiting
    // thread looks again and again, and sleeps only when the wait grows long.
    bool AwaitRead(std::int64_t chunk) {
        const auto ready = [&] { return Failed.load(std::memory_order_acquire) || IsRead(chunk); };
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        for (int look = 0; !ready(); ++look) {
            if (look % 64 == 63 && std::chrono::steady_clock::now() > until) {
                std::unique_lock<std::mutex> lock(Lock);
                ReadSoFar.wait(lock, ready);
                break;
            }
            Pause();
        }
        return !Failed.load(std::memory_order_acquire);
    }

    static void Pause() {
#if defined(__SSE2__)
        for (int i = 0; i < 32; ++i)
            _mm_pause();
#else
        std::this_thread::yield();
#endif
    }

    std::size_t Slot(std::int64_t chunk) const { return static_cast<std::size_t>(chunk % Width()); }
    std::int64_t Width() const { return static_cast<std::int64_t>(Slots.size()); }

    // The thread's own batch of the decoder: a batch of blocks takes its layers' values many
    // times over, which a file's network of very wide layers may not get.
    StoredBatchDecoder RebuildingBatch() const {
        try {
            return StoredBatchDecoder(Decoder);
        } catch (const std::bad_alloc&) {
            throw CompressedFileError("Síť v souboru je příliš velká.");
        }
    }

    std::int64_t FirstBlock(std::int64_t chunk) const { return std::min(chunk * RowsPerChunk, Grid.Down()) * Grid.Across(); }

    // A group's levels of blocks first .. end - 1, from its stream. The two stages stay
    // functions of their own, so that a profile tells them apart.
    __attribute__((noinline)) void ReadCodes(int group, std::int64_t first, std::int64_t end, std::uint16_t* levels) {
        Codes->Read(group, first, end, levels);
    }

    // The chunk's blocks through the decoder into their pixels; entry q of a block is entry
    // q / G of group q % G.
    __attribute__((noinline)) void Rebuild(std::int64_t chunk, StoredBatchDecoder& rebuild) {
        const std::int64_t first = FirstBlock(chunk);
        const std::int64_t end = FirstBlock(chunk + 1);
        const std::vector<std::vector<std::uint16_t>>& slot = Slots[Slot(chunk)];
        const int groups = Codes->Groups();
        const int inputs = rebuild.CodeSize();
        for (std::int64_t batch = first; batch < end; batch += BlockBatch) {
            const int count = static_cast<int>(std::min<std::int64_t>(BlockBatch, end - batch));
            for (int q = 0; q < inputs; ++q) {
                const int g = q % groups, entries = Codes->Entries(g);
                const std::uint16_t* level = slot[static_cast<std::size_t>(g)].data() + (batch - first) * entries + q / groups;
                for (int item = 0; item < count; ++item, level += entries)
                    rebuild.SetCode(item, q, Values[*level]);
            }
            rebuild.Run();
            for (int item = 0; item < count; ++item) {
                int bx = 0, by = 0;
                BlockOrigin(Grid, batch + item, bx, by);
                WriteBlockValues(rebuild.Rebuilt(item), bx, by, Info.BlockX, Info.BlockY, Target,
                                 [](std::int64_t, double) {});
            }
        }
    }

    const CompressedInfo& Info;
    const StoredBlockDecoder& Decoder;
    const CodeQuantizer Quantizer;
    std::vector<double> Values;  // the value of each level
    Picture Target;
    BlockGrid Grid{Picture{}, 0, 0};
    std::int64_t RowsPerChunk = 1;
    std::int64_t Chunks = 0;

    // The codes; each group read by one reader alone.
    std::unique_ptr<CodeReader> Codes;
    int Readers = 1;
    bool Started = false;  // under Lock: Readers is set and the threads may begin
    // The levels of chunk c, group by group, are in slot c % Width() from its reading to its
    // rebuilding; Rebuilt[s] is the last chunk of slot s rebuilt (negative before the first).
    std::vector<std::vector<std::vector<std::uint16_t>>> Slots;
    std::unique_ptr<std::atomic<std::int64_t>[]> Rebuilt;

    std::unique_ptr<std::atomic<std::int64_t>[]> ReadBy;  // chunks each reader has read
    std::atomic<std::int64_t> NextRebuild{0};             // the next chunk to take for rebuilding
    std::atomic<bool> Failed{false};
    std::mutex Lock;  // guards Error, and the sleeping waits for a chunk
    std::condition_variable ReadSoFar;
    std::exception_ptr Error;
};

}  // namespace

Picture DecodePicture(const CheckedFile& file, const StoredBlockDecoder& decoder, int threads) {
    PictureDecoding work(file, decoder);
    int count = threads;
    if (threads == DecodeThreadsAuto)
        count = work.BlockCount() < MinBlocksForThreads
                    ? 1
                    : std::min(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())),
                               ThreadsToKeepTheReadersBusy(file, work.GroupCount()));
    count = static_cast<int>(std::clamp<std::int64_t>(count, 1, std::max<std::int64_t>(1, work.ChunkCount())));
    work.Prepare(count);
    std::vector<std::thread> helpers;
    try {
        for (int t = 1; t < count; ++t)
            helpers.emplace_back([&work, t] { work.Work(t); });
    } catch (const std::system_error&) {
        // Fewer threads than asked: the groups go to the readers there are, and those
        // running take every chunk between them.
    }
    work.Start(std::min(static_cast<int>(helpers.size()) + 1, work.GroupCount()));
    work.Read(0);
    for (std::thread& helper : helpers)
        helper.join();
    return work.Result();
}
