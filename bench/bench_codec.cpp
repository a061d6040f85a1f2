// kavo_bench_codec: speed of the compressed file on the 512 x 512 benchmark picture, coding
// only: networks 12-15-8-15-12 and 8-15-12 trained 2 cycles from a fixed seed beforehand,
// 2 x 2 blocks, 4 bits, coding levels.
//
// Prints one figure per line as `NAME VALUE UNIT`, medians over several repetitions:
//   codec.encode.512        seconds to make the file (coding network, range coding, CRC)
//   codec.decode.512        seconds to read it back into a picture (checks, decoding network)
//   codec.compress.512      seconds of the compression pass for the same picture, beside them
//   codec.file.512          bytes of the file
//   codec.decode.jpeg.512   seconds libjpeg takes to decode the JPEG of the quality whose
//                           file comes nearest the compressed file in size
//   codec.decode.jpeg.ratio codec.decode.512 / codec.decode.jpeg.512
//   codec.jpeg.quality.512  that JPEG's quality, and codec.jpeg.file.512 its bytes
//   codec.decode.12mp, codec.decode.jpeg.12mp, codec.decode.jpeg.ratio.12mp, codec.file.12mp
//                           the same for a 4000 x 3000 picture tiled from the 512 x 512 one
//                           (mirrored tile by tile, so that no seam shows), same networks
//   codec.decode.1thread.512, codec.decode.threads.ratio.512 (and .12mp)  decoding on one
//                           thread, and that time over the time on the threads chosen
//   codec.decode.2threads.512, codec.decode.jpeg.ratio.2threads  decoding on two threads (a
//                           machine of two cores), and that time over libjpeg's
//   codec.compress.CHOICE.ratio.512  the window's compression pass with a coding choice
//                           (CompressWithChoices) over the designed pass (codec.compress.512):
//                           CHOICE f16 (the decoder at half precision), pca (the linear
//                           baseline, its fit included) and search (the code search, lambda 0)
//   codec.decode.q8.512, codec.decode.pca.512  seconds to read the file made with the
//                           decoder's weights in 8 bits (--weights q8), and with the linear
//                           baseline (--coder pca), on the threads chosen
// Ratios are medians of each repetition's own ratio.
// Options: --reps N (default 5), --picture FILE.bmp.
#include "bench/bench_common.h"
#include "codec/choice_encoding.h"
#include "codec/compressed_file.h"
#include "compare/reference_codecs.h"
#include "coder/passes.h"
#include "coder/picture.h"
#include "engine/kavo_network.h"

#include <string>
#include <thread>
#include <vector>

namespace {

// A width x height picture of `tile` repeated, every other tile mirrored.
Picture Tiled(const Picture& tile, int width, int height) {
    Picture picture;
    picture.Reset(width, height);
    for (int y = 0; y < height; ++y) {
        const int ty = y % (2 * tile.Height) < tile.Height ? y % tile.Height : tile.Height - 1 - y % tile.Height;
        for (int x = 0; x < width; ++x) {
            const int tx = x % (2 * tile.Width) < tile.Width ? x % tile.Width : tile.Width - 1 - x % tile.Width;
            const std::uint8_t* from = tile.PixelAt(tx, ty);
            std::uint8_t* to = picture.PixelAt(x, y);
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    BenchOptions options;
    options.PicturePath = KAVO_BENCH_PICTURE;
    if (!ParseBenchOptions(argc, argv, "kavo_bench_codec", false, options)) return 2;
    const BenchPicture loaded = LoadBenchPicture(options.PicturePath);
    Picture source;
    source.Width = loaded.Width;
    source.Height = loaded.Height;
    source.Rgb = loaded.Rgb;

    PassSettings settings;
    settings.BlockX = 2;
    settings.BlockY = 2;
    settings.Bits = 4;
    KAVO_NETWORK encoding, decoding;
    encoding.Build("12-15-8-15-12");
    decoding.Build("8-15-12");
    SeedRandom(1);
    bool start = true;
    TrainPass(encoding, decoding, source, settings, 2, start, nullptr);

    std::vector<double> encode, decode, decodeOne, decodeTwo, compress, decodeJpeg, decodeQ8, decodePca;
    std::vector<std::uint8_t> file = EncodeCompressed(encoding, decoding, source, settings);
    CodingChoices q8, pca;
    q8.Weights = WeightPrecision::Q8;
    pca.Coder = CoderKind::Pca;
    const std::vector<std::uint8_t> q8File = EncodeWithChoices(encoding, decoding, source, settings, q8).File;
    const std::vector<std::uint8_t> pcaFile = EncodeWithChoices(encoding, decoding, source, settings, pca).File;
    const CodedPicture jpeg = CodeNearestSize(ReferenceCodec::Jpeg, source, static_cast<std::int64_t>(file.size()));
    Picture destination;
    destination.Reset(source.Width, source.Height);
    Picture fromJpeg;
    struct Choice {
        const char* Name;
        CodingChoices Coding;
        std::vector<double> Seconds;
    };
    Choice choices[] = {{"f16", {}, {}}, {"pca", {}, {}}, {"search", {}, {}}};
    choices[0].Coding.Weights = WeightPrecision::F16;
    choices[1].Coding.Coder = CoderKind::Pca;
    choices[2].Coding.Search = true;
    for (int r = 0; r < options.Repetitions; ++r) {
        encode.push_back(Seconds([&] { file = EncodeCompressed(encoding, decoding, source, settings); }));
        decode.push_back(Seconds([&] { destination = DecodeCompressed(file); }));
        decodeOne.push_back(Seconds([&] { destination = DecodeCompressed(file, 1); }));
        decodeTwo.push_back(Seconds([&] { destination = DecodeCompressed(file, 2); }));
        decodeJpeg.push_back(Seconds([&] { fromJpeg = DecodeJpegBytes(jpeg.Bytes); }));
        decodeQ8.push_back(Seconds([&] { destination = DecodeCompressed(q8File); }));
        decodePca.push_back(Seconds([&] { destination = DecodeCompressed(pcaFile); }));
        compress.push_back(Seconds([&] { CompressPass(encoding, decoding, source, destination, settings); }));
        for (auto& choice : choices)
            choice.Seconds.push_back(Seconds(
                [&] { CompressWithChoices(encoding, decoding, source, destination, settings, choice.Coding); }));
    }
    PrintFigure("codec.encode.512", Median(encode), "s", 4);
    PrintFigure("codec.decode.512", Median(decode), "s", 4);
    PrintFigure("codec.compress.512", Median(compress), "s", 4);
    PrintFigure("codec.file.512", static_cast<double>(file.size()), "bytes");
    for (const auto& choice : choices)
        PrintFigure(std::string("codec.compress.") + choice.Name + ".ratio.512", MedianRatio(choice.Seconds, compress),
                    "x", 2);
    PrintFigure("codec.decode.jpeg.512", Median(decodeJpeg), "s", 4);
    PrintFigure("codec.decode.jpeg.ratio", MedianRatio(decode, decodeJpeg), "x", 1);
    PrintFigure("codec.jpeg.quality.512", jpeg.Quality, "quality");
    PrintFigure("codec.jpeg.file.512", static_cast<double>(jpeg.Bytes.size()), "bytes");
    PrintFigure("codec.decode.1thread.512", Median(decodeOne), "s", 4);
    PrintFigure("codec.decode.threads.ratio.512", MedianRatio(decodeOne, decode), "x", 2);
    PrintFigure("codec.decode.2threads.512", Median(decodeTwo), "s", 4);
    PrintFigure("codec.decode.jpeg.ratio.2threads", MedianRatio(decodeTwo, decodeJpeg), "x", 1);
    PrintFigure("codec.decode.q8.512", Median(decodeQ8), "s", 4);
    PrintFigure("codec.decode.pca.512", Median(decodePca), "s", 4);

    const Picture large = Tiled(source, 4000, 3000);
    const std::vector<std::uint8_t> largeFile = EncodeCompressed(encoding, decoding, large, settings);
    const CodedPicture largeJpeg =
        CodeNearestSize(ReferenceCodec::Jpeg, large, static_cast<std::int64_t>(largeFile.size()));
    std::vector<double> decodeLarge, decodeLargeOne, decodeLargeJpeg;
    Picture largeDestination;
    for (int r = 0; r < options.Repetitions; ++r) {
        decodeLarge.push_back(Seconds([&] { largeDestination = DecodeCompressed(largeFile); }));
        decodeLargeOne.push_back(Seconds([&] { largeDestination = DecodeCompressed(largeFile, 1); }));
        decodeLargeJpeg.push_back(Seconds([&] { fromJpeg = DecodeJpegBytes(largeJpeg.Bytes); }));
    }
    PrintFigure("codec.decode.12mp", Median(decodeLarge), "s", 4);
    PrintFigure("codec.file.12mp", static_cast<double>(largeFile.size()), "bytes");
    PrintFigure("codec.decode.jpeg.12mp", Median(decodeLargeJpeg), "s", 4);
    PrintFigure("codec.decode.jpeg.ratio.12mp", MedianRatio(decodeLarge, decodeLargeJpeg), "x", 1);
    PrintFigure("codec.decode.1thread.12mp", Median(decodeLargeOne), "s", 4);
    PrintFigure("codec.decode.threads.ratio.12mp", MedianRatio(decodeLargeOne, decodeLarge), "x", 2);
    PrintFigure("codec.threads", std::thread::hardware_concurrency(), "threads");
    return 0;
}
