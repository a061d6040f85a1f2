#include "codec/code_reader.h"

#include <type_traits>

#include "codec/code_models.h"
#include "codec/rans_coder.h"
#include "codec/range_coder.h"
#include "coder/blocks.h"

namespace {

[[noreturn]] void Damaged() { throw CompressedFileError("Kódy bloků v souboru jsou poškozené."); }

// One loop for both coders: the models tell the decoder each entry's distribution.
template <typename Decoder, typename Models>
class StreamReader final : public CodeReader {
public:
    template <typename... Arguments>
    StreamReader(const CheckedFile& file, std::int64_t across, Arguments&&... arguments)
        : Codes(std::forward<Arguments>(arguments)...),
          Size(file.Codes.size()),
          Contexts(file.Info.CodeSize, CodeQuantizer(file.Info.Levels, file.Info.Bits).MaxIndex() + 1, across),
          CodeSize(file.Info.CodeSize),
          Across(across) {}

    void Read(std::int64_t first, std::int64_t end, std::uint16_t* levels) override {
        if constexpr (std::is_same_v<Decoder, RansDecoder>) {
            // Codes of up to 4 bits (17 levels) have models of one vector pair.
            if (Contexts.Table().Entries() == 16)
                ReadRans<16>(first, end, levels);
            else
                ReadRans<0>(first, end, levels);
            if (!Codes.Intact()) Damaged();
            return;
        }
        for (std::int64_t b = first; b < end; ++b) {
            Contexts.BeginBlock(b % Across == 0);
            for (int q = 0; q < CodeSize; ++q, ++levels) {
                int decoded = 0;
                if (!Contexts.Model(q).Decode(Codes, decoded)) Damaged();
                Contexts.Record(q, decoded);
                *levels = static_cast<std::uint16_t>(decoded);
            }
        }
    }

    template <int Entries>
    void ReadRans(std::int64_t first, std::int64_t end, std::uint16_t* levels) {
        // The cursors and the models' shape in local variables: their numbers stay in
        // registers, where the vector stores into the models would have them read again.
        RansDecoder::Cursor at = Codes.Save();
        CodeContexts::Cursor place = Contexts.Save();
        const CdfShape shape = Contexts.Table().Shape();
        for (std::int64_t b = first; b < end; ++b) {
            place.BeginBlock(b % Across == 0);
            for (int q = 0; q < CodeSize; ++q, ++levels) {
                const int decoded = CdfModel(shape, place.ModelOf(q)).template Decode<Entries>(at);
                place.Record(q, decoded);
                *levels = static_cast<std::uint16_t>(decoded);
            }
        }
        Contexts.Restore(place);
        Codes.Restore(at);
    }

    void Finish() const override {
        if (!Ended()) Damaged();
    }

private:
    bool Ended() const {
        if constexpr (requires { Codes.Finished(); })
            return Codes.Finished();
        else
            return Codes.Consumed() == Size;
    }

    Decoder Codes;
    const std::size_t Size;  // bytes of the codes, for the range coder's end check
    Models Contexts;
    const int CodeSize;
    const std::int64_t Across;
};

}  // namespace

std::unique_ptr<CodeReader> MakeCodeReader(const CheckedFile& file) {
    const CompressedInfo& info = file.Info;
    const std::int64_t across = (std::int64_t{info.Width} + info.BlockX - 1) / info.BlockX;
    if (info.Version >= RansVersion)
        return std::make_unique<StreamReader<RansDecoder, CodeModels>>(file, across, file.Codes,
                                                                       info.Blocks * info.CodeSize);
    return std::make_unique<StreamReader<RangeDecoder, RangeCodeModels>>(file, across, file.Codes);
}
