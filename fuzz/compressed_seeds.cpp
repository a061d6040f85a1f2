// Writes the seed files of fuzz_compressed in the version the program writes (the seeds of
// the earlier versions stay in the corpus as they were written): small compressed files of
// both code levels, several bit counts and block sizes, coded by networks trained briefly on
// a made-up picture with fixed seeds; and files with each precision of the decoder, the
// linear baseline and searched codes, two of them of enough blocks that the reader's
// threads share them.
//   fuzz_compressed_seeds FOLDER
#include <algorithm>
#include <cstdio>
#include <string>

#include "atomicfile/atomic_file.h"
#include "codec/choice_encoding.h"
#include "codec/compressed_file.h"
#include "coder/passes.h"
#include "engine/kavo_network.h"

namespace {

Picture Gradient(int width, int height) {
    Picture picture;
    picture.Reset(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = picture.PixelAt(x, y);
            pixel[0] = static_cast<std::uint8_t>(20 * x + 3);
            pixel[1] = static_cast<std::uint8_t>(30 * y + 7);
            pixel[2] = static_cast<std::uint8_t>((x * y * 37) % 256);
        }
    return picture;
}

void Seed(const std::string& path, const char* coding, const char* decoding, int width, int height, int blockX,
          int blockY, int bits, CodeLevels levels, const CodingChoices& choices = {}, bool flat = false) {
    Picture picture = Gradient(width, height);
    if (flat) std::fill(picture.Rgb.begin(), picture.Rgb.end(), std::uint8_t{90});
    KAVO_NETWORK encoding, decodingNetwork;
    encoding.Build(coding);
    decodingNetwork.Build(decoding);
    PassSettings settings;
    settings.BlockX = blockX;
    settings.BlockY = blockY;
    settings.Bits = bits;
    settings.Levels = levels;
    SeedRandom(11);
    bool start = true;
    TrainPass(encoding, decodingNetwork, picture, settings, 3, start, nullptr);
    SaveFileAtomically(path, EncodeWithChoices(encoding, decodingNetwork, picture, settings, choices).File);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_compressed_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    Seed(folder + "/v4-coding-2x2-4bits.kvb", "12-3-12", "3-12", 10, 10, 2, 2, 4, CodeLevels::Coding);
    Seed(folder + "/v4-training-3x2-8bits.kvb", "18-4-18", "4-18", 7, 5, 3, 2, 8, CodeLevels::Training);
    Seed(folder + "/v4-coding-1x1-1bit.kvb", "3-2-3", "2-3", 6, 4, 1, 1, 1, CodeLevels::Coding);
    Seed(folder + "/v4-empty-middle-2x1.kvb", "6-5-2-5-6", "2-0-6", 5, 3, 2, 1, 3, CodeLevels::Training);
    const auto choices = [](CoderKind coder, WeightPrecision weights, bool search) {
        CodingChoices made;
        made.Coder = coder;
        made.Weights = weights;
        made.Search = search;
        made.Lambda = search ? 10 : 0;
        return made;
    };
    Seed(folder + "/v4-f32-2x2-4bits.kvb", "12-3-12", "3-12", 10, 10, 2, 2, 4, CodeLevels::Coding,
         choices(CoderKind::Network, WeightPrecision::F32, false));
    Seed(folder + "/v4-f16-searched-3x2.kvb", "18-4-18", "4-18", 7, 5, 3, 2, 5, CodeLevels::Training,
         choices(CoderKind::Network, WeightPrecision::F16, true));
    Seed(folder + "/v4-q8-two-hidden-2x1.kvb", "6-5-3-5-6", "3-5-6", 5, 3, 2, 1, 3, CodeLevels::Coding,
         choices(CoderKind::Network, WeightPrecision::Q8, false));
    Seed(folder + "/v4-pca-f64-2x2.kvb", "12-3-12", "3-12", 9, 7, 2, 2, 4, CodeLevels::Coding,
         choices(CoderKind::Pca, WeightPrecision::F64, false));
    Seed(folder + "/v4-pca-q8-searched-3x3.kvb", "27-5-27", "5-27", 8, 8, 3, 3, 2, CodeLevels::Training,
         choices(CoderKind::Pca, WeightPrecision::Q8, true));
    // 72 x 40 blocks: two chunks of rows, so that the fuzzer's three threads both read codes.
    Seed(folder + "/v4-q8-two-chunks-1x1.kvb", "3-4-3", "4-3", 72, 40, 1, 1, 3, CodeLevels::Coding,
         choices(CoderKind::Network, WeightPrecision::Q8, false));
    Seed(folder + "/v4-pca-f16-two-chunks-1x1.kvb", "3-2-3", "2-3", 72, 40, 1, 1, 4, CodeLevels::Training,
         choices(CoderKind::Pca, WeightPrecision::F16, false));
    // A flat 256 x 256 picture in 1 x 1 blocks of 2 entries: 2^17 entries, so two groups of
    // codes that the fuzzer's threads read side by side, in a file of a few hundred bytes.
    Seed(folder + "/v4-two-groups-flat-1x1.kvb", "3-2-3", "2-3", 256, 256, 1, 1, 1, CodeLevels::Coding, {}, true);
    return 0;
}
