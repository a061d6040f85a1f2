// Reading the level of every code entry of a checked file from its coded stream, in block
// order, a run of blocks at a time: the range coder of files of versions 1 and 3, rANS of
// version 4 (docs/file-format.md).
#pragma once

#include <cstdint>
#include <memory>

#include "codec/file_layout.h"

// The codes are in groups (one in files before version 4) that can be read side by side, each
// by one thread at a time: entry q of a block is entry q / G of group q % G (code_groups.h).
class CodeReader {
public:
    virtual ~CodeReader() = default;

    virtual int Groups() const = 0;
    // The entries of a block that `group` holds.
    virtual int Entries(int group) const = 0;

    // The group's levels of blocks first .. end - 1, Entries(group) of them a block, into
    // `levels`; the group's blocks before `first` must have been read. Throws
    // CompressedFileError for codes that cannot come from the encoder.
    virtual void Read(int group, std::int64_t first, std::int64_t end, std::uint16_t* levels) = 0;

    // After the last block: throws CompressedFileError unless the stream ended exactly there.
    virtual void Finish() const = 0;
};

// The reader for the file's version.
std::unique_ptr<CodeReader> MakeCodeReader(const CheckedFile& file);
