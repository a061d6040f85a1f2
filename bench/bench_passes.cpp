// kavo_bench_passes: speed of the coder's training and compression passes on a 512 x 512
// picture, beside the bare learning steps they are made of.
//
// Prints one figure per line as `NAME VALUE UNIT`, medians over several repetitions:
//   pass.learn.default     learning steps per second of a loop that only calls Learn (blocks
//                          read beforehand, code rounded as in training)
//   pass.train.default     learning steps per second of the training pass (two per block)
//   pass.train.overhead    pass.learn / pass.train: what the pass costs beyond its Learn calls
//   pass.compress.default  seconds for one compression pass
// Workload "default": 2 x 2 blocks, 12-15-8-15-12 and 8-15-12, 4 bits.
// Options: --reps N (default 5), --picture FILE.bmp.
#include "bench/bench_common.h"
#include "coder/blocks.h"
#include "coder/passes.h"
#include "coder/picture.h"
#include "engine/kavo_network.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char* CodingShape = "12-15-8-15-12";
constexpr const char* DecodingShape = "8-15-12";

PassSettings DefaultSettings()
{
    PassSettings settings;
    settings.BlockX = 2;
    settings.BlockY = 2;
    settings.Bits = 4;
    return settings;
}

Picture CoderPicture(const BenchPicture& picture)
{
    Picture result;
    result.Width = picture.Width;
    result.Height = picture.Height;
    result.Rgb = picture.Rgb;
    return result;
}

// The bare learning steps of one training cycle: the block values are read beforehand, so
// what is timed is the two Learn calls per block and the code between them.
class BareLearning {
public:
    BareLearning(const Picture& picture, const PassSettings& settings)
    {
        Encoding.Build(CodingShape);
        Decoding.Build(DecodingShape);
        Block.Resize(LayerSize(Encoding, 0));
        Code.Resize(LayerSize(Decoding, 0));
        Step = 1 / (QuantizationLevels(settings.Bits) - 1);
        BlockGrid(picture, settings.BlockX, settings.BlockY).ForEach([&](int bx, int by) {
            FillBlockClamped(picture, bx, by, settings.BlockX, settings.BlockY, Block);
            Blocks.insert(Blocks.end(), Block.Values, Block.Values + Block.Count);
        });
    }

    std::size_t BlockCount() const { return Blocks.size() / static_cast<std::size_t>(Block.Count); }

    void Cycle()
    {
        const int middle = MiddleLayer(Encoding);
        for (std::size_t b = 0; b < BlockCount(); ++b) {
            std::copy_n(Blocks.data() + b * Block.Count, Block.Count, Block.Values);
            Encoding.Learn(Block, Block, 1);
            FillCode(Encoding.Layers[middle], Code, [this](double o) { return RoundedCode(o, Step); });
            Decoding.Learn(Code, Block, 1);
        }
    }

private:
    KAVO_NETWORK Encoding;
    KAVO_NETWORK Decoding;
    KAVO_DATA Block;
    KAVO_DATA Code;
    double Step = 0;
    std::vector<double> Blocks;
};

}  // namespace

int main(int argc, char** argv)
{
    BenchOptions options;
    options.PicturePath = KAVO_BENCH_PICTURE;
    if (!ParseBenchOptions(argc, argv, "kavo_bench_passes", false, options))
        return 2;
    const Picture picture = CoderPicture(LoadBenchPicture(options.PicturePath));
    const PassSettings settings = DefaultSettings();

    BareLearning bare(picture, settings);
    KAVO_NETWORK encoding;
    KAVO_NETWORK decoding;
    encoding.Build(CodingShape);
    decoding.Build(DecodingShape);
    Picture destination;
    destination.Reset(picture.Width, picture.Height);
    const double steps = 2.0 * static_cast<double>(bare.BlockCount());

    bool start = false;
    const auto train = [&] { TrainPass(encoding, decoding, picture, settings, 1, start, '.', nullptr); };
    const auto compress = [&] { CompressPass(encoding, decoding, picture, destination, settings); };

    // One of each to warm up, then the repetitions, bare steps and passes taking turns.
    bare.Cycle();
    train();
    compress();
    std::vector<double> bareRates;
    std::vector<double> passRates;
    std::vector<double> compressSeconds;
    for (int r = 0; r < options.Repetitions; ++r) {
        bareRates.push_back(steps / Seconds([&] { bare.Cycle(); }));
        passRates.push_back(steps / Seconds(train));
        compressSeconds.push_back(Seconds(compress));
    }
    const double bareRate = Median(bareRates);
    const double passRate = Median(passRates);
    PrintFigure("pass.learn.default", bareRate, "steps/s");
    PrintFigure("pass.train.default", passRate, "steps/s");
    PrintFigure("pass.train.overhead", bareRate / passRate, "x", 3);
    PrintFigure("pass.compress.default", Median(compressSeconds), "s", 4);
    return 0;
}
