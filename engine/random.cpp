#include "engine/no_contraction.h"  // first: before any arithmetic, also of headers

#include "engine/random.h"

#include <atomic>
#include <chrono>
#include <random>

namespace {

std::uint64_t SplitMix64(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The reseeds are counted atomically, so that seeds taken on two threads in one clock tick
// still differ.
std::uint64_t ClockSeed() {
    static std::atomic<std::uint64_t> reseeds{0};
    const std::uint64_t count = reseeds.fetch_add(1, std::memory_order_relaxed) + 1;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return SplitMix64(static_cast<std::uint64_t>(nanoseconds) ^ SplitMix64(count));
}

std::mt19937_64& RandomSource() {
    static std::mt19937_64 source(ClockSeed());
    return source;
}

// Uniform integer in [0, n) for n > 0: draws below 2^64 mod n are rejected, so every
// remainder is equally likely.
std::uint64_t UniformBelow(std::uint64_t n) {
    const std::uint64_t threshold = (0 - n) % n;
    for (;;) {
        const std::uint64_t x = RandomSource()();
        if (x >= threshold) return x % n;
    }
}

}  // namespace

double RandomWeight() {
    const bool negative = UniformBelow(2) == 1;
    const double magnitude = static_cast<double>(1 + UniformBelow(999)) * 0.001;
    return negative ? -magnitude : magnitude;
}

void SeedRandom(std::uint64_t seed) { RandomSource().seed(seed); }

void SeedRandomFromClock() { RandomSource().seed(ClockSeed()); }
