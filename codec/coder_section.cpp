/*
 * Writes and reads the three bytes that describe a file's decoder. Reading checks each byte before
 * using it, so a CoderSection that is returned holds only known values.
 */
#include "codec/coder_section.h"

#include "codec/compressed_file.h"

namespace {

// The section's bytes: u8 coder kind, u8 precision, u8 flags (bit 0: searched; bit 1: the
// network's output layer is linear).
constexpr std::uint8_t SearchedFlag = 1;
constexpr std::uint8_t LinearOutputFlag = 2;

// These numbers are part of the file format and must keep the order of `precisions` in
// ReadCoderSection: F16 is written as 2 and read back from index 2.
int PrecisionCode(WeightPrecision precision) {
    switch (precision) {
        case WeightPrecision::F64: return 0;
        case WeightPrecision::F32: return 1;
        case WeightPrecision::F16: return 2;
        case WeightPrecision::Q8: return 3;
    }
    return 0;
}

}  // namespace

void WriteCoderSection(std::vector<std::uint8_t>& out, const CoderSection& section) {
    ByteWriter writer(out);
    writer.Put(section.Coder == CoderKind::Pca ? 1 : 0, 1);
    writer.Put(static_cast<std::uint64_t>(PrecisionCode(section.Weights)), 1);
    writer.Put((section.Searched ? SearchedFlag : 0) | (section.LinearOutput ? LinearOutputFlag : 0), 1);
}

CoderSection ReadCoderSection(ByteReader& reader) {
    std::uint64_t coder = 0, precision = 0, flags = 0;
    if (!reader.Get(1, coder) || !reader.Get(1, precision) || !reader.Get(1, flags))
        throw CompressedFileError("Soubor je zkrácený.");
    if (coder > 1) throw CompressedFileError("Druh kodéru v souboru je neplatný.");
    if (precision > 3) throw CompressedFileError("Přesnost vah v souboru je neplatná.");
    // Unknown bits are refused rather than ignored, and a linear output is allowed only for a
    // network. Flags 3 pass with coder 0 but fail with coder 1; flags 4 fail with either.
    if ((flags & ~std::uint64_t{SearchedFlag | LinearOutputFlag}) != 0 ||
        ((flags & LinearOutputFlag) != 0 && coder != 0))
        throw CompressedFileError("Příznaky kodéru v souboru jsou neplatné.");
    CoderSection section;
    section.Coder = coder == 1 ? CoderKind::Pca : CoderKind::Network;
    constexpr WeightPrecision precisions[] = {WeightPrecision::F64, WeightPrecision::F32, WeightPrecision::F16,
                                              WeightPrecision::Q8};
    // The check for precision above 3 keeps this index inside the table.
    section.Weights = precisions[precision];
    section.Searched = (flags & SearchedFlag) != 0;
    section.LinearOutput = (flags & LinearOutputFlag) != 0;
    return section;
}
