// What every writer of a compressed file checks before it writes.
#pragma once

#include <vector>

#include "codec/compressed_file.h"
#include "coder/passes.h"
#include "coder/picture.h"

class KAVO_NETWORK;

// Throws std::invalid_argument (Czech) when there is nothing a file can hold: no picture or
// one beyond MaxCompressedPixels, a block side below 1, a coding network without a middle layer.
void CheckCodable(const KAVO_NETWORK& encoding, const Picture& source, const PassSettings& settings);

// The header fields of a file of `source` coded by `settings` with codes of `codeSize` values
// (the coder's own fields at their defaults). Throws std::invalid_argument (Czech) when the codes
// or the decoding network of `layers` are too long for a file.
CompressedInfo CodableInfo(const Picture& source, const PassSettings& settings, int codeSize,
                           const std::vector<int>& layers);
