// The search for a better code of a block with the decoder fixed: each entry's neighbouring
// levels are tried, and a change is kept while it lowers the block's cost, its squared error
// in channel values (0..255, the pixels inside the picture) plus lambda times the bits the
// file's models would spend on the code.
#pragma once

#include <vector>

#include "codec/block_decoder.h"
#include "codec/code_groups.h"
#include "coder/blocks.h"

class CodeSearch {
public:
    CodeSearch(StoredBlockDecoder& decoder, const Picture& source, const CodeQuantizer& quantizer, int blockX, int blockY,
               double lambda);

    // Improves `levels` (one per code entry) of the block at (bx, by). `codes` has begun the
    // block and none of its entries is coded yet.
    void Improve(int bx, int by, CodeWriter& codes, std::vector<int>& levels);

private:
    double Cost(int bx, int by, CodeWriter& codes, const std::vector<int>& levels);

    StoredBlockDecoder& Decoder;
    const Picture& Source;
    const CodeQuantizer Quantizer;
    const int BlockX;
    const int BlockY;
    const double Lambda;
    KAVO_DATA Code;
    KAVO_DATA Decoded;
};
