#include "tests/codec/codec_test_helpers.h"

#include <zlib.h>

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
