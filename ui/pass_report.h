// What the window's compression pass tells the parts of the window that show its measures.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "codec/coding_choices.h"
#include "coder/passes.h"

struct PassReport {
    CompressResult Result;
    PassSettings Settings;     // the block size, bits and levels the pass ran with
    double EstimateBytes = 0;  // the size estimate shown after the pass
    double PatternCount = 0;   // patterns the coding network has learnt so far
    CodingChoices Coding;      // how the pass coded: the picture is the one such a file decodes to
    // Where the choices code other levels than the coding network gives (the linear baseline,
    // the search): every block's code levels in block order; otherwise empty.
    std::shared_ptr<const std::vector<std::uint8_t>> CodedLevels;
};
