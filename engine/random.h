// The program's random source: a 64-bit Mersenne twister with its own unbiased mapping to
// ranges, so that draws do not depend on the standard library's distributions. One source
// for the whole program; it is not meant to be drawn from on two threads at once.
#pragma once

#include <cstdint>

// +-0.001 .. +-0.999 in steps of 0.001: never 0, never +-1.
double RandomWeight();

// SeedRandomFromClock mixes the clock's nanoseconds with a count of reseeds, so that two
// networks built within one clock tick still get different weights.
void SeedRandom(std::uint64_t seed);
void SeedRandomFromClock();
