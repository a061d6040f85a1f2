// The size of a picture's bytes and the estimate of its coded size.
#pragma once

#include <cstdint>

#include "coder/passes.h"

// Bytes of a picture of width x height: three per pixel; a side below 0 counts 0.
std::int64_t SourceBytes(int width, int height);

struct EstimateInput {
    int PictureWidth = 0;
    int PictureHeight = 0;
    int BlockX = 0;        // block width in pixels; below 1: no blocks
    int BlockY = 0;        // block height in pixels; below 1: no blocks
    int CodeSize = 0;      // code values per block (the decoding network's input layer)
    int Bits = 0;          // bits per code value
    int SynapseCount = 0;  // weights of the coding network as last built, four bytes each
};

// The coded size in bytes: CodeSize values of Bits bits for every whole block of the
// picture, and four bytes per weight. Counts are multiplied in 64 bits.
double EstimateBytes(const EstimateInput& input);

// The inputs for a picture of width x height pixels coded with the block size and bits of
// `settings`, codes of `codeSize` values and a coding network of `synapses` weights.
EstimateInput EstimateInputOf(int width, int height, const PassSettings& settings, int codeSize, int synapses);
