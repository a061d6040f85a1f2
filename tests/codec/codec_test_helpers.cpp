/*
 * Makes repeatable inputs for the codec's tests: symbol streams with their entropy as a yardstick,
 * networks trained from a seed, and files whose checksum is made to match again after a test
 * changes bytes.
 */
#include "tests/codec/codec_test_helpers.h"

#include <cmath>
#include <random>

#include <zlib.h>

// Each symbol must lie in 0 to c.Symbols - 1, as it indexes the counts. For 0, 0, 1, 1 both counts
// are 2 and each adds 2 bits, so the result is 4.
double EntropyBits(const StreamCase& c, const std::vector<int>& symbols) {
    std::vector<double> counts(static_cast<std::size_t>(c.Symbols));
    for (int s : symbols)
        counts[static_cast<std::size_t>(s)] += 1;
    double bits = 0;
    // A symbol that never occurs is skipped, since 0 * log2(0) would turn the sum into NaN.
    for (double n : counts)
        if (n > 0) bits -= n * std::log2(n / static_cast<double>(symbols.size()));
    return bits;
}

std::vector<int> SkewedSymbols(const StreamCase& c) {
    // Skew is not in the seed, so cases differing only in it share the generator's sequence.
    std::mt19937 random(static_cast<unsigned>(c.Symbols * 7919 + c.Length));
    std::vector<double> weights;
    for (int s = 0; s < c.Symbols; ++s)
        weights.push_back(std::exp(-c.Skew * s));
    std::discrete_distribution<int> draw(weights.begin(), weights.end());
    std::vector<int> drawn;
    for (int i = 0; i < c.Length; ++i)
        drawn.push_back(draw(random));
    return drawn;
}

TrainedNetworks::TrainedNetworks(const char* coding, const char* decoding, const Picture& picture,
                                 const PassSettings& settings, int cycles, std::uint64_t seed) {
    Encoding.Build(coding);
    Decoding.Build(decoding);
    // Seeding after both builds gives training the same random state whatever ran before.
    SeedRandom(seed);
    bool start = true;
    TrainPass(Encoding, Decoding, picture, settings, cycles, start, nullptr);
}

Picture TrainedNetworks::Compressed(const Picture& source, const PassSettings& settings) {
    Picture destination;
    destination.Reset(source.Width, source.Height);
    CompressPass(Encoding, Decoding, source, destination, settings);
    return destination;
}

PassSettings CodecSettings(int blockX, int blockY, int bits, CodeLevels levels) {
    PassSettings settings;
    settings.BlockX = blockX;
    settings.BlockY = blockY;
    settings.Bits = bits;
    settings.Levels = levels;
    return settings;
}

void FixCrc(std::vector<std::uint8_t>& file) {
    // The sum covers all but the last four bytes, so the file must hold at least four.
    const std::size_t at = file.size() - 4;
    const uLong crc = crc32_z(crc32_z(0, Z_NULL, 0), file.data(), at);
    // Lowest byte first: 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
}
