// The codes of a file of version 4 in groups: entry q of every block belongs to group q % G,
// as its entry q / G. Each group is a code of its own, with its own contexts, models and rANS
// stream, so the groups can be read side by side on several threads; the models are those
// of one code (each entry position has its own anyway), so the grouping costs only the
// streams' own bytes. The codes' bytes are: u8 G, G u64 lengths, the G streams.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "codec/code_models.h"
#include "codec/rans_coder.h"

// Most groups a file may have.
inline constexpr int MaxCodeGroups = 64;

// Entries group g takes of each block of `codeSize` entries in `groups` groups.
inline int GroupEntries(int codeSize, int groups, int g) { return (codeSize - g + groups - 1) / groups; }

// The groups a writer makes: one for every 2^16 code entries of the picture, at most 8 and
// at most one an entry (one at least).
int GroupsFor(std::int64_t codeSize, std::int64_t blocks);

// The streams of the codes' bytes, checked to fill them exactly with at most MaxCodeGroups
// and at most max(1, codeSize) groups; empty when they do not.
std::vector<std::span<const std::uint8_t>> SplitGroups(std::span<const std::uint8_t> codes, int codeSize);

// The encoder's side: every block's levels, entry by entry, into the groups.
class CodeWriter {
public:
    CodeWriter(int codeSize, int symbols, std::int64_t across, std::int64_t blocks);

    // Starts the next block in block order; `rowStart` for the first block of a row.
    void BeginBlock(bool rowStart);
    // The bits coding `level` as entry q of the current block would take now.
    double Bits(int q, int level) { return Of(q).Models.Model(q / Count).Bits(level); }
    // Codes `level` as entry q of the current block.
    void Put(int q, int level) {
        Group& group = Of(q);
        group.Models.Model(q / Count).Encode(group.Encoder, level);
        group.Models.Record(q / Count, level);
    }
    // The codes' bytes; nothing may be coded after it.
    std::vector<std::uint8_t> Finish();

private:
    struct Group {
        Group(int entries, int symbols, std::int64_t across, int bands)
            : Models(entries, symbols, across, bands), Encoder(Bytes, RansRunSymbols(entries)) {}
        CodeModels Models;
        std::vector<std::uint8_t> Bytes;
        RansEncoder Encoder;
    };
    Group& Of(int q) { return *Groups[static_cast<std::size_t>(q % Count)]; }

    int Count;
    std::vector<std::unique_ptr<Group>> Groups;
};
