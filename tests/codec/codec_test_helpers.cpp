#include "tests/codec/codec_test_helpers.h"

#include <cmath>
#include <random>

#include <zlib.h>

std::vector<int> SkewedSymbols(int symbols, int length, double skew) {
    std::mt19937 random(static_cast<unsigned>(symbols * 7919 + length));
    std::vector<double> weights;
    for (int s = 0; s < symbols; ++s)
        weights.push_back(std::exp(-skew * s));
    std::discrete_distribution<int> draw(weights.begin(), weights.end());
    std::vector<int> drawn;
    for (int i = 0; i < length; ++i)
        drawn.push_back(draw(random));
    return drawn;
}

TrainedNetworks::TrainedNetworks(const char* coding, const char* decoding, const Picture& picture,
                                 const PassSettings& settings, int cycles, std::uint64_t seed) {
    Encoding.Build(coding);
    Decoding.Build(decoding);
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
    const std::size_t at = file.size() - 4;
    const uLong crc = crc32_z(crc32_z(0, Z_NULL, 0), file.data(), at);
    for (int i = 0; i < 4; ++i)
        file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
}
