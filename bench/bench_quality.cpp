// kavo_bench_quality: speed of the quality measures on a 12-megapixel picture (4000 x 3000,
// the 512 x 512 benchmark picture repeated) against a changed copy of it.
//
// Prints one figure per line as `NAME VALUE UNIT`, medians over several repetitions:
//   quality.psnr.12mp   seconds of one PSNR
//   quality.ssim.12mp   seconds of one SSIM (mean only)
//   quality.ssimmap.12mp  seconds of one SSIM with its per-pixel map
// Options: --reps N (default 5), --picture FILE.bmp.
#include "bench/bench_common.h"
#include "coder/picture.h"
#include "quality/measures.h"
#include "quality/ssim.h"

#include <cstdint>
#include <iostream>
#include <vector>

namespace {

// `tile` repeated to width x height.
Picture Tiled(const BenchPicture& tile, int width, int height) {
    Picture result;
    result.Reset(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                result.PixelAt(x, y)[c] = tile.Channel(x % tile.Width, y % tile.Height, c);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    BenchOptions options;
    options.PicturePath = KAVO_BENCH_PICTURE;
    if (!ParseBenchOptions(argc, argv, "kavo_bench_quality", false, options)) return 2;
    const Picture source = Tiled(LoadBenchPicture(options.PicturePath), 4000, 3000);
    Picture changed = source;
    for (std::size_t i = 0; i < changed.Rgb.size(); ++i)
        changed.Rgb[i] = static_cast<std::uint8_t>(changed.Rgb[i] ^ (i * 2654435761u >> 29));

    std::vector<double> psnr, ssim, map;
    double sink = 0;
    for (int r = 0; r < options.Repetitions; ++r) {
        psnr.push_back(Seconds([&] { sink += Psnr(source, changed); }));
        ssim.push_back(Seconds([&] { sink += Ssim(source, changed); }));
        map.push_back(Seconds([&] { sink += SsimWithMap(source, changed).Mean; }));
    }
    std::cerr << "check " << sink << "\n";
    PrintFigure("quality.psnr.12mp", Median(psnr), "s", 4);
    PrintFigure("quality.ssim.12mp", Median(ssim), "s", 4);
    PrintFigure("quality.ssimmap.12mp", Median(map), "s", 4);
    return 0;
}
