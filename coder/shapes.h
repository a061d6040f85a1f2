// From the block size and the user's shape text to the coding and decoding shapes.
#pragma once

#include <string>
#include <string_view>

struct CoderShapes {
    std::string Net;          // the shape text with field 0 forced to X*Y*3
    bool NetChanged = false;  // field 0 had to be rewritten: the window writes Net back
    int FieldCount = 0;       // n: leading fields whose leading integer is above 0
    std::string Coding;       // E, the coding network's shape: the shape and its mirror
    std::string Decoding;     // D, the decoding network's shape: the shape reversed
    int CodeSize = 0;         // Decoding's leading integer: the code values per block
};

// The block's width and height are the leading integers of blockX and blockY; a side below 1
// makes X*Y*3 count 0. `net` is the user's shape text. NetChanged is true only when Net
// differs from `net`, so deriving again from Net gives the same shapes with NetChanged false.
CoderShapes DeriveShapes(std::string_view blockX, std::string_view blockY, std::string_view net);
