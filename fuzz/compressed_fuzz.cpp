// Compressed files of arbitrary content. Reading the header and decoding must either take
// the file or refuse it with CompressedFileError; nothing else may escape, and a taken file
// gives a picture of the size its header names. Each input is tried as it is and again with
// the CRC it would need, so that the checks behind the CRC are reached too. Decoding is
// skipped for headers that ask for more work than a fuzz run can wait for. Every file, of
// whatever decoder and precision, is decoded on one thread and on three, which must agree:
// the same picture, or the same refusal.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <zlib.h>

#include "codec/compressed_file.h"
#include "fuzz/fuzz_check.h"

namespace {

void Try(std::span<const std::uint8_t> bytes) {
    CompressedInfo info;
    try {
        info = ReadCompressedInfo(bytes);
    } catch (const CompressedFileError&) {
        return;
    }
    FUZZ_CHECK(info.Width >= 1 && info.Height >= 1 && info.Bits >= 1 && info.Bits <= 8);
    if (std::int64_t{info.Width} * info.Height > (1 << 20) || info.Blocks > (1 << 16) ||
        info.Blocks * (info.CodeSize + 1) > (1 << 20))
        return;
    Picture pictures[2];
    std::string refusals[2];
    const int threads[2] = {1, 3};
    for (int i = 0; i < 2; ++i) {
        try {
            pictures[i] = DecodeCompressed(bytes, threads[i]);
            FUZZ_CHECK(pictures[i].IsValid() && pictures[i].Width == info.Width && pictures[i].Height == info.Height);
        } catch (const CompressedFileError& error) {
            refusals[i] = error.what();
            FUZZ_CHECK(!refusals[i].empty());
        }
    }
    FUZZ_CHECK(refusals[0] == refusals[1]);
    FUZZ_CHECK(pictures[0].Rgb == pictures[1].Rgb);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    Try(bytes);
    if (size >= 4) {
        std::vector<std::uint8_t> fixed(data, data + size);
        const uLong crc = crc32_z(crc32_z(0, Z_NULL, 0), fixed.data(), size - 4);
        for (int i = 0; i < 4; ++i)
            fixed[size - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
        Try(fixed);
    }
    return 0;
}
