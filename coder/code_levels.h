// Which levels the compression pass quantizes the code to.
#pragma once

// With L = 2^bits levels:
// - Coding: trunc(o * L) / L, that is 0, 1/L, ..., (L-1)/L, cut downwards (and 1 for an
//   output of exactly 1). The compression pass's levels from the start, the default.
// - Training: o rounded to the nearest multiple of 1/(L-1), that is 0, 1/(L-1), ..., 1:
//   the values the training pass gives the decoding network, so the decoder is used on
//   codes it has learnt from.
enum class CodeLevels { Coding, Training };
