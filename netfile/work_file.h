// The work file (".kavo"): everything needed to go on with a piece of work another day,
// in the program's own INI form. Both networks are kept exactly (every weight and bias
// and their last changes, as the shortest texts that read back to the same doubles), so
// that learning goes on with the same momentum and the same results as if the program
// had never been closed.
#pragma once

#include <string>

#include "codec/coding_choices.h"
#include "engine/learning_options.h"

class KAVO_NETWORK;

// The settings of the window that belong to the work, kept as the window shows them.
struct WorkSettings {
    std::string BlockX;         // text of the block width edit
    std::string BlockY;         // text of the block height edit
    int Bits = 4;               // quantization bits, 1..8
    std::string Shape;          // the shape text as typed
    std::string Cycles;         // text of the cycle count edit
    bool StartRequest = false;  // the next learning step starts afresh
    std::string PictureFile;    // the source picture's file; empty when none was loaded
    LearningOptions Learning;   // how the networks learn; a file without them learns as designed
    CodingChoices Coding;       // how the picture is coded; a file without them codes as designed

    bool operator==(const WorkSettings&) const = default;
};

// Writes the work to a new file beside `fileName` and renames it over `fileName`, so that
// the file holds the old or the new work, never a part. Throws std::runtime_error("Unable
// to write to <file>") and leaves an existing file as it was when it cannot be written
// (also when a text holds a line break).
void SaveWork(const std::string& fileName, const WorkSettings& settings, const KAVO_NETWORK& encoding,
              const KAVO_NETWORK& decoding);

// Reads a work file into the settings and the two networks, all or nothing: when the file
// cannot be read, is not a work file, is cut short or holds a value that is not exactly
// what a save writes, it throws std::runtime_error with a Czech message naming the file
// and the first fault, and the settings and both networks stay as they were. A network
// file's shape asks for no more weights than the file could hold, so a damaged file never
// makes the reader take more memory than a few times the file's size.
void LoadWork(const std::string& fileName, WorkSettings& settings, KAVO_NETWORK& encoding, KAVO_NETWORK& decoding);
