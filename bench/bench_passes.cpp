// kavo_bench_passes: speed of the coder's training and compression passes on a 512 x 512
// picture, beside the bare learning steps they are made of.
//
// Prints one figure per line as `NAME VALUE UNIT`, medians over several repetitions, all
// measured in the same run, taking turns:
//   pass.learn.default      learning steps per second of a loop that only calls Learn (blocks
//                           read beforehand, code rounded as in training)
//   pass.train.default1/2   learning steps per second of the training pass (two per block) on
//                           one thread, and as it runs on a machine with two cores
//   pass.train.pipeline     the same always with the second thread
//   pass.train.overhead     pass.learn / pass.train.default1: what the pass costs beyond Learn
//   pass.compress.before    seconds of the compression pass as it was before it had threads and
//                           vector code: block after block, each network computed neuron by
//                           neuron (the reference engine of the tests)
//   pass.compress.plain     the same with the networks' own Compute on every block
//   pass.compress.default1/2  seconds of the compression pass on one thread, and as it runs on
//                           a machine with two cores
//   pass.compress.speedup1/2  pass.compress.before / pass.compress.default1 and .default2
//   pass.compress.speedup2.plain  pass.compress.plain / pass.compress.default2
//   pass.train.click512.SHAPE  seconds of one training click: a training pass of 10 cycles
//                           after a build (restart request set), then a compression pass, on
//                           the threads the window uses; SHAPE 12-8 (the window's starting
//                           shape: 12-8-12 and 8-12) and 12-15-8 (12-15-8-15-12 and 8-15-12)
// Workload "default": 2 x 2 blocks, 12-15-8-15-12 and 8-15-12, 4 bits.
// Options: --reps N (default 5), --picture FILE.bmp.
#include "bench/bench_common.h"
#include "coder/blocks.h"
#include "coder/pass_threads.h"
#include "coder/passes.h"
#include "coder/picture.h"
#include "tests/coder/plain_compress.h"
#include "engine/kavo_network.h"
#include "tests/engine/reference_engine.h"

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

void NetworkCompute(KAVO_NETWORK& network, const KAVO_DATA& input, KAVO_DATA& output)
{
    network.Compute(input, output);
}

// Seconds of one training click on `picture` with the two shapes, as the window runs it.
double ClickSeconds(const Picture& picture, const char* codingShape, const char* decodingShape)
{
    KAVO_NETWORK encoding;
    KAVO_NETWORK decoding;
    encoding.Build(codingShape);
    decoding.Build(decodingShape);
    Picture destination;
    destination.Reset(picture.Width, picture.Height);
    bool start = true;
    return Seconds([&] {
        TrainPass(encoding, decoding, picture, DefaultSettings(), 10, start, [](int, int) {});
        CompressPass(encoding, decoding, picture, destination, DefaultSettings());
    });
}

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
    const auto train = [&](int threads) {
        return [&, threads] { TrainPassOn(encoding, decoding, picture, settings, 1, start, nullptr, threads); };
    };
    const auto compress = [&](int threads) {
        return [&, threads] { CompressPassOn(encoding, decoding, picture, destination, settings, threads); };
    };
    const auto plain = [&] { PlainCompress(encoding, decoding, picture, destination, settings, NetworkCompute); };
    const auto before = [&] { PlainCompress(encoding, decoding, picture, destination, settings, ReferenceCompute); };

    // One of each to warm up, then the repetitions, bare steps and passes taking turns.
    bare.Cycle();
    train(1)();
    train(2)();
    compress(1)();
    compress(PassThreadsAuto)();
    plain();
    before();
    std::vector<double> bareRates;
    std::vector<double> trainRates[3];
    std::vector<double> compressSeconds[2];
    std::vector<double> plainSeconds;
    std::vector<double> beforeSeconds;
    std::vector<double> clicks[2];
    for (int r = 0; r < options.Repetitions; ++r) {
        bareRates.push_back(steps / Seconds([&] { bare.Cycle(); }));
        const int threads[] = {1, PassThreadsAuto, 2};
        for (int t = 0; t < 3; ++t)
            trainRates[t].push_back(steps / Seconds(train(threads[t])));
        for (int t = 0; t < 2; ++t)
            compressSeconds[t].push_back(Seconds(compress(threads[t])));
        plainSeconds.push_back(Seconds(plain));
        beforeSeconds.push_back(Seconds(before));
        clicks[0].push_back(ClickSeconds(picture, "12-8-12", "8-12"));
        clicks[1].push_back(ClickSeconds(picture, "12-15-8-15-12", "8-15-12"));
    }
    const double bareRate = Median(bareRates);
    PrintFigure("pass.learn.default", bareRate, "steps/s");
    PrintFigure("pass.train.default1", Median(trainRates[0]), "steps/s");
    PrintFigure("pass.train.default2", Median(trainRates[1]), "steps/s");
    PrintFigure("pass.train.pipeline", Median(trainRates[2]), "steps/s");
    PrintFigure("pass.train.overhead", bareRate / Median(trainRates[0]), "x", 3);
    const double beforeMedian = Median(beforeSeconds);
    const double plainMedian = Median(plainSeconds);
    PrintFigure("pass.compress.before", beforeMedian, "s", 4);
    PrintFigure("pass.compress.plain", plainMedian, "s", 4);
    PrintFigure("pass.compress.default1", Median(compressSeconds[0]), "s", 4);
    PrintFigure("pass.compress.default2", Median(compressSeconds[1]), "s", 4);
    PrintFigure("pass.compress.speedup1", beforeMedian / Median(compressSeconds[0]), "x", 2);
    PrintFigure("pass.compress.speedup2", beforeMedian / Median(compressSeconds[1]), "x", 2);
    PrintFigure("pass.compress.speedup2.plain", plainMedian / Median(compressSeconds[1]), "x", 2);
    PrintFigure("pass.train.click512.12-8", Median(clicks[0]), "s", 3);
    PrintFigure("pass.train.click512.12-15-8", Median(clicks[1]), "s", 3);
    return 0;
}
