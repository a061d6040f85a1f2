// What every writer of a compressed file checks before it writes.
#pragma once

#include "coder/passes.h"
#include "coder/picture.h"

class KAVO_NETWORK;

// Throws std::invalid_argument (Czech) when there is nothing a file can hold: no picture or
// one beyond MaxCompressedPixels, a block side below 1, a coding network without a middle layer.
void CheckCodable(const KAVO_NETWORK& encoding, const Picture& source, const PassSettings& settings);
