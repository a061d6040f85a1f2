// Reading the level of every code entry of a checked file from its coded stream, in block
// order, a run of blocks at a time: the range coder of files of versions 1 and 3, rANS of
// version 4 (docs/file-format.md).
#pragma once

#include <cstdint>
#include <memory>

#include "codec/file_layout.h"

class CodeReader {
public:
    virtual ~CodeReader() = default;

    // The levels of blocks first .. end - 1, CodeSize of them a block, into `levels`; the
    // blocks before `first` must have been read. Throws CompressedFileError for codes that
    // cannot come from the encoder.
    virtual void Read(std::int64_t first, std::int64_t end, std::uint16_t* levels) = 0;

    // After the last block: throws CompressedFileError unless the stream ended exactly there.
    virtual void Finish() const = 0;
};

// The reader for the file's version.
std::unique_ptr<CodeReader> MakeCodeReader(const CheckedFile& file);
