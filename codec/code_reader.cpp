/*
 * Decodes the level of each code entry, with one range-coded stream for the older versions and one
 * rANS stream a group from RansVersion on. MakeCodeReader picks the reader. Either way a level is
 * decoded with the model its left and upper neighbours choose and is then recorded as a neighbour
 * for later blocks, so a group's blocks must be read from block 0 on, in order and without gaps.
 * Decoder and models keep their state from one Read to the next. Damage shows up as an exception
 * from Read, or from Finish when the stream does not end with the last block.
 */
#include "codec/code_reader.h"

#include "codec/code_groups.h"
#include "codec/code_models.h"
#include "codec/rans_coder.h"
#include "codec/range_coder.h"
#include "coder/blocks.h"

namespace {

[[noreturn]] void Damaged() { throw CompressedFileError("Kódy bloků v souboru jsou poškozené."); }

// The range coder of versions 1 and 3.
class RangeReader final : public CodeReader {
public:
    explicit RangeReader(const CheckedFile& file, std::int64_t across)
        : Codes(file.Codes),
          Size(file.Codes.size()),
          Contexts(file.Info.CodeSize, CodeQuantizer(file.Info.Levels, file.Info.Bits).MaxIndex() + 1, across),
          CodeSize(file.Info.CodeSize),
          Across(across) {}

    int Groups() const override { return 1; }
    int Entries(int) const override { return CodeSize; }
    // `first` does not seek: it only tells where rows begin, and decoding goes on from wherever
    // the last call stopped.
    void Read(int, std::int64_t first, std::int64_t end, std::uint16_t* levels) override {
        for (std::int64_t b = first; b < end; ++b) {
            Contexts.BeginBlock(b % Across == 0);
            for (int q = 0; q < CodeSize; ++q, ++levels) {
                int decoded = 0;
                // The model for entry q depends on the levels to the left and above, which Record
                // partly overwrites, so Model has to come before Record for the same entry.
                if (!Contexts.Model(q).Decode(Codes, decoded)) Damaged();
                Contexts.Record(q, decoded);
                *levels = static_cast<std::uint16_t>(decoded);
            }
        }
    }

    void Finish() const override {
        // Bytes left over mean damage as well, even if every level decoded.
        if (Codes.Consumed() != Size) Damaged();
    }

private:
    RangeDecoder Codes;
    const std::size_t Size;
    RangeCodeModels Contexts;
    const int CodeSize;
    const std::int64_t Across;
};

// One group of rANS of version 4 (code_groups.h). The loops keep the cursors and the models'
// shape in local variables, so that their numbers stay in registers where the vector stores
// into the models would have them read again from memory.
class GroupReader {
public:
    // The decoder is told the total number of symbols, blocks times entries, and the same
    // RansRunSymbols(entries) that CodeWriter's groups encode with; the two sides must agree on
    // it.
    GroupReader(std::span<const std::uint8_t> stream, int entries, int symbols, std::int64_t blocks,
                std::int64_t across, int bands)
        : Codes(stream, blocks * entries, RansRunSymbols(entries)),
          Contexts(entries, symbols, across, bands),
          CodeSize(entries),
          Across(across) {}

    void Read(std::int64_t first, std::int64_t end, std::uint16_t* levels) {
        // A code without entries has no levels to decode, so the stream is not even checked here;
        // Finish still checks it.
        if (CodeSize == 0) return;
        // Codes of 4 bits (16 or 17 levels) have models of one vector, and their levels are
        // their own bands unless the code is very long.
        if (!Cdf16(Contexts.Table().Symbols()) || !Contexts.BandsAreLevels())
            Loop<CdfKernel::Any>(first, end, levels);
        else if (HasAvx2())
            LoopAvx2(first, end, levels);
        else
            Loop<CdfKernel::Sse2x16>(first, end, levels);
        // Checked once a call rather than at every symbol, to keep the loops short. The levels are
        // already written by then, so the caller must discard them when this throws.
        if (!Codes.Intact()) Damaged();
    }

    void Finish() const {
        if (!Codes.Finished()) Damaged();
    }

    int Entries() const { return CodeSize; }

private:
    // Decodes with the search and update of the given kernel. Any kernel other than Any takes the
    // levels themselves as bands, which Read has made sure of before choosing it.
    template <CdfKernel Kernel>
    void Loop(std::int64_t first, std::int64_t end, std::uint16_t* levels) {
        // From here to the Restore calls the local copies are the true state and the members are
        // out of date.
        RansDecoder::Cursor at = Codes.Save();
        CodeContexts::Cursor place = Contexts.Save();
        const CdfShape shape = Contexts.Table().Shape();
        const int codeSize = CodeSize;
        // Counting the column along saves a division for each block. With Across 5 and first 7 it
        // starts at 2, blocks 7, 8 and 9 take columns 2, 3 and 4, and block 10 wraps to 0 and
        // starts a row.
        std::int64_t column = first % Across;
        // One loop over the entries, as in LoopAvx2.
        const std::int64_t entries = (end - first) * codeSize;
        int q = 0;
        for (std::int64_t i = 0; i < entries; ++i) {
            if (q == 0) {
                place.BeginBlock(column == 0);
                column = column + 1 == Across ? 0 : column + 1;
            }
            const std::size_t model = Kernel == CdfKernel::Any ? place.ModelOf(q) : place.ModelOfLevels(q);
            const int decoded = CdfModel(shape, model).template Decode<Kernel>(at);
            place.Record(q, decoded);
            levels[i] = static_cast<std::uint16_t>(decoded);
            // The decoder is advanced once a block, by the block's count of symbols, and not after
            // each entry.
            if (++q == codeSize) {
                q = 0;
                Codes.Advance(at, codeSize);
            }
        }
        // Without both Restore calls the next Read would decode this run's part of the stream
        // again, with the wrong neighbours.
        Contexts.Restore(place);
        Codes.Restore(at);
    }

#if defined(__x86_64__)
    static bool HasAvx2() { return __builtin_cpu_supports("avx2"); }

    // Loop<Avx2x16>, written out: a function of the AVX2 target may inline the AVX2 search
    // and update, a template of the common target may not.
    __attribute__((target("avx2"))) void LoopAvx2(std::int64_t first, std::int64_t end, std::uint16_t* levels) {
        RansDecoder::Cursor at = Codes.Save();
        CodeContexts::Cursor place = Contexts.Save();
        const CdfShape shape = Contexts.Table().Shape();
        const int codeSize = CodeSize;
        std::int64_t column = first % Across;
        // One loop over the entries (a block's first one begins it), which serves a group of
        // one entry a block as well as a long code.
        const std::int64_t entries = (end - first) * codeSize;
        int q = 0;
        for (std::int64_t i = 0; i < entries; ++i) {
            if (q == 0) {
                place.BeginBlock(column == 0);
                column = column + 1 == Across ? 0 : column + 1;
            }
            // Valid only where each level is a band of its own; Read sends other codes to
            // Loop<Any>.
            const std::size_t model = place.ModelOfLevels(q);
            std::uint16_t* cum = shape.Cumulative + model * static_cast<std::size_t>(shape.Row);
            std::uint8_t& seen = shape.Seen[model];
            // The level is the one whose interval holds the slot: with cum[3] = 100 and cum[4] =
            // 160, slots 100 to 159 give level 3, of width 60.
            const int decoded = cdf_detail::FindAvx2x16(cum, RansDecoder::Slot(at));
            // This must come before the update below, which changes cum: the decoder has to remove
            // the symbol with the same interval it was found in.
            RansDecoder::Decode(at, cum[decoded], static_cast<std::uint32_t>(cum[decoded + 1] - cum[decoded]));
            cdf_detail::UpdateAvx2x16(cum, shape.Symbols, shape.Weights[seen], decoded);
            // The count stops at 255. A byte that wrapped to 0 would make the model pick its
            // weights as if it were new, and no longer match the encoder's.
            seen = static_cast<std::uint8_t>(seen + (seen < 255 ? 1 : 0));
            place.Record(q, decoded);
            levels[i] = static_cast<std::uint16_t>(decoded);
            if (++q == codeSize) {
                q = 0;
                Codes.Advance(at, codeSize);
            }
        }
        Contexts.Restore(place);
        Codes.Restore(at);
    }
#else
    // Other processors have no AVX2, so Read never takes this path there; the function exists only
    // so that Read compiles unchanged.
    static bool HasAvx2() { return false; }
    void LoopAvx2(std::int64_t first, std::int64_t end, std::uint16_t* levels) {
        Loop<CdfKernel::Sse2x16>(first, end, levels);
    }
#endif

    RansDecoder Codes;
    CodeModels Contexts;
    const int CodeSize;
    const std::int64_t Across;
};

// rANS of version 4: its groups.
class RansReader final : public CodeReader {
public:
    // The bands are worked out for the whole code and handed to each group. A group left to choose
    // for its own few entries could settle on more bands, and its models would no longer be those
    // the stream was written with.
    RansReader(const CheckedFile& file, std::int64_t across) {
        const int codeSize = file.Info.CodeSize;
        const int symbols = CodeQuantizer(file.Info.Levels, file.Info.Bits).MaxIndex() + 1;
        const int bands = CodeModels::BandsFor(codeSize, symbols);
        const int count = static_cast<int>(file.Streams.size());
        // Ten entries in 4 groups are shared out as 3, 3, 2 and 2: group 0 takes entries 0, 4 and
        // 8, group 3 takes 3 and 7.
        for (int g = 0; g < count; ++g)
            Parts.push_back(std::make_unique<GroupReader>(file.Streams[static_cast<std::size_t>(g)],
                                                            GroupEntries(codeSize, count, g), symbols, file.Info.Blocks,
                                                            across, bands));
    }

    int Groups() const override { return static_cast<int>(Parts.size()); }
    int Entries(int group) const override { return Parts[static_cast<std::size_t>(group)]->Entries(); }
    // Each part has its own decoder, contexts and models, so calls for different groups do not
    // touch each other's state; two calls for one group must not overlap.
    void Read(int group, std::int64_t first, std::int64_t end, std::uint16_t* levels) override {
        Parts[static_cast<std::size_t>(group)]->Read(first, end, levels);
    }
    void Finish() const override {
        for (const auto& group : Parts)
            group->Finish();
    }

private:
    std::vector<std::unique_ptr<GroupReader>> Parts;
};

}  // namespace

std::unique_ptr<CodeReader> MakeCodeReader(const CheckedFile& file) {
    const CompressedInfo& info = file.Info;
    // Rounded up, so that a partly filled last block counts: a width of 513 in blocks of 2 gives
    // 257. The sum is taken in 64 bits, as a large width plus BlockX could overflow an int.
    const std::int64_t across = (std::int64_t{info.Width} + info.BlockX - 1) / info.BlockX;
    if (info.Version >= RansVersion) return std::make_unique<RansReader>(file, across);
    return std::make_unique<RangeReader>(file, across);
}
