/*
 * Divides the code entries among up to eight separately coded streams and joins them into one byte
 * run: a count byte, an 8-byte length per group, then the streams in order. CodeWriter makes that
 * layout and SplitGroups takes it apart.
 */
#include "codec/code_groups.h"

#include <algorithm>

#include "codec/byte_io.h"

// One group per 65536 entries: 64 entries x 5000 blocks = 320000 gives 4. Small or empty pictures
// still get 1.
int GroupsFor(std::int64_t codeSize, std::int64_t blocks) {
    const std::int64_t entries = codeSize * blocks;
    return static_cast<int>(std::clamp<std::int64_t>(std::min(entries >> 16, codeSize), 1, 8));
}

// An empty result means the bytes don't fit the layout.
std::vector<std::span<const std::uint8_t>> SplitGroups(std::span<const std::uint8_t> codes, int codeSize) {
    std::vector<std::span<const std::uint8_t>> streams;
    if (codes.empty()) return streams;
    const std::size_t groups = codes[0];
    if (groups < 1 || groups > static_cast<std::size_t>(std::min(MaxCodeGroups, std::max(1, codeSize)))) return streams;
    ByteReader lengths(codes.subspan(1));
    std::size_t at = 1 + 8 * groups;
    if (codes.size() < at) return streams;
    for (std::size_t g = 0; g < groups; ++g) {
        std::uint64_t length = 0;
        lengths.Get(8, length);
        // Compared with what is left, since at + length could wrap around for a huge length.
        if (length > codes.size() - at) return {};
        streams.push_back(codes.subspan(at, static_cast<std::size_t>(length)));
        at += static_cast<std::size_t>(length);
    }
    // Leftover bytes are refused too.
    if (at != codes.size()) return {};
    return streams;
}

CodeWriter::CodeWriter(int codeSize, int symbols, std::int64_t across, std::int64_t blocks)
    : Count(GroupsFor(codeSize, blocks)) {
    const int bands = CodeModels::BandsFor(codeSize, symbols);
    for (int g = 0; g < Count; ++g)
        Groups.push_back(std::make_unique<Group>(GroupEntries(codeSize, Count, g), symbols, across, bands));
}

void CodeWriter::BeginBlock(bool rowStart) {
    for (const auto& group : Groups)
        group->Models.BeginBlock(rowStart);
}

// Each encoder is finished before its size is taken. Streams of 100 and 80 bytes give 1 + 16 + 180
// = 197.
std::vector<std::uint8_t> CodeWriter::Finish() {
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(Count)};
    ByteWriter writer(out);
    for (const auto& group : Groups) {
        group->Encoder.Finish();
        writer.Put(group->Bytes.size(), 8);
    }
    for (const auto& group : Groups)
        out.insert(out.end(), group->Bytes.begin(), group->Bytes.end());
    return out;
}
