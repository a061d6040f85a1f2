// From the block size and the user's shape text to the coding and decoding shapes.
#pragma once

#include <string>
#include <string_view>

struct CoderShapes {
    std::string Net;          // the shape text with field 0 forced to X*Y*3
    bool NetChanged = false;  // field 0 had to be rewritten: the window writes Net back
    int FieldCount = 0;       // n: leading fields whose leading integer is above 0
    std::string Coding;       // E, shown in LabelNetIn: the shape and its mirror
    std::string Decoding;     // D, shown in LabelNetOut: the shape reversed
};

// X and Y are the leading integers of editX and editY; a side below 1 makes X*Y*3 count 0.
// NetChanged is true only when Net differs from editNet, so deriving again from Net gives
// the same shapes with NetChanged false.
CoderShapes DeriveShapes(std::string_view editX, std::string_view editY, std::string_view editNet);
