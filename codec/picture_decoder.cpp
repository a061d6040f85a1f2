#include "codec/picture_decoder.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "codec/code_models.h"
#include "codec/range_coder.h"
#include "coder/block_coding.h"

namespace {

// Blocks of a chunk: enough that handing the stream on costs little beside the chunk's
// work, few enough that the threads start soon and share the picture evenly.
constexpr std::int64_t ChunkBlocks = 2048;

// Pictures of fewer blocks are decoded on the calling thread alone when the threads are
// chosen automatically: starting threads would cost more than they save.
constexpr std::int64_t MinBlocksForThreads = 8192;

class PictureDecoding {
public:
    PictureDecoding(const CheckedFile& file, const StoredBlockDecoder& decoder)
        : Info(file.Info),
          Decoder(decoder),
          Quantizer(Info.Levels, Info.Bits),
          Codes(file.Codes),
          CodesSize(file.Codes.size()) {
        Target.Reset(Info.Width, Info.Height, 0);
        Grid = BlockGrid(Target, Info.BlockX, Info.BlockY);
        Models.emplace(Info.CodeSize, Quantizer.MaxIndex() + 1, Grid.Across());
        RowsPerChunk = std::max<std::int64_t>(1, ChunkBlocks / Grid.Across());
        Chunks = (Grid.Down() + RowsPerChunk - 1) / RowsPerChunk;
        for (int level = 0; level <= Quantizer.MaxIndex(); ++level)
            Values.push_back(Quantizer.ValueOfIndex(level));
    }

    std::int64_t ChunkCount() const { return Chunks; }
    std::int64_t BlockCount() const { return Grid.Count(); }

    // Decodes chunks until none is left or a thread has failed; a failure is kept for the
    // caller and ends the other threads' work at their next chunk.
    void Work() {
        try {
            StoredBatchDecoder rebuild = RebuildingBatch();
            std::vector<std::uint16_t> levels;
            for (;;) {
                std::int64_t chunk = 0;
                {
                    std::unique_lock<std::mutex> lock(Lock);
                    if (Error || NextChunk >= Chunks) return;
                    chunk = NextChunk++;
                    Turn.wait(lock, [&] { return Error || CodesTurn == chunk; });
                    if (Error) return;
                }
                ReadCodes(chunk, levels);
                {
                    std::lock_guard<std::mutex> lock(Lock);
                    ++CodesTurn;
                }
                Turn.notify_all();
                Rebuild(chunk, levels, rebuild);
            }
        } catch (...) {
            {
                std::lock_guard<std::mutex> lock(Lock);
                if (!Error) Error = std::current_exception();
            }
            Turn.notify_all();
        }
    }

    // The picture, or the first failure of any thread.
    Picture Result() {
        if (Error) std::rethrow_exception(Error);
        if (Codes.Consumed() != CodesSize) throw CompressedFileError("Kódy bloků v souboru jsou poškozené.");
        return std::move(Target);
    }

private:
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

    // The level of every entry of every block of the chunk, from the stream (its turn). The
    // two stages stay functions of their own, so that a profile tells them apart.
    __attribute__((noinline)) void ReadCodes(std::int64_t chunk, std::vector<std::uint16_t>& levels) {
        const std::int64_t first = FirstBlock(chunk);
        const std::int64_t end = FirstBlock(chunk + 1);
        const int codeSize = Info.CodeSize;
        levels.resize(static_cast<std::size_t>((end - first) * codeSize));
        std::uint16_t* level = levels.data();
        for (std::int64_t b = first; b < end; ++b) {
            Models->BeginBlock(b % Grid.Across() == 0);
            for (int q = 0; q < codeSize; ++q, ++level) {
                int decoded = 0;
                if (!Models->Model(q).Decode(Codes, decoded))
                    throw CompressedFileError("Kódy bloků v souboru jsou poškozené.");
                Models->Record(q, decoded);
                *level = static_cast<std::uint16_t>(decoded);
            }
        }
    }

    // The chunk's blocks through the decoder into their pixels.
    __attribute__((noinline)) void Rebuild(std::int64_t chunk, const std::vector<std::uint16_t>& levels,
                                           StoredBatchDecoder& rebuild) {
        const std::int64_t first = FirstBlock(chunk);
        const std::int64_t end = FirstBlock(chunk + 1);
        const int codeSize = Info.CodeSize;
        const int inputs = rebuild.CodeSize();
        for (std::int64_t batch = first; batch < end; batch += BlockBatch) {
            const int count = static_cast<int>(std::min<std::int64_t>(BlockBatch, end - batch));
            const std::uint16_t* level = levels.data() + (batch - first) * codeSize;
            for (int item = 0; item < count; ++item, level += codeSize)
                for (int q = 0; q < inputs; ++q)
                    rebuild.SetCode(item, q, Values[level[q]]);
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

    // The stream, read by one thread at a time: the one whose chunk is CodesTurn.
    RangeDecoder Codes;
    std::optional<CodeModels> Models;
    const std::size_t CodesSize;

    std::mutex Lock;
    std::condition_variable Turn;
    std::int64_t NextChunk = 0;
    std::int64_t CodesTurn = 0;
    std::exception_ptr Error;
};

}  // namespace

Picture DecodePicture(const CheckedFile& file, const StoredBlockDecoder& decoder, int threads) {
    PictureDecoding work(file, decoder);
    int count = threads;
    if (threads == DecodeThreadsAuto)
        count = work.BlockCount() < MinBlocksForThreads ? 1 : static_cast<int>(std::thread::hardware_concurrency());
    count = static_cast<int>(std::clamp<std::int64_t>(count, 1, std::max<std::int64_t>(1, work.ChunkCount())));
    std::vector<std::thread> helpers;
    try {
        for (int t = 1; t < count; ++t)
            helpers.emplace_back([&work] { work.Work(); });
    } catch (const std::system_error&) {
        // Fewer threads than asked: those running take every chunk between them.
    }
    work.Work();
    for (std::thread& helper : helpers)
        helper.join();
    return work.Result();
}
