// kavo_bench_passes: speed of the coder's training and compression passes on a 512 x 512
// picture, beside the engine alone and FANN doing the same training steps.
//
// Prints one figure per line as `NAME VALUE UNIT`, medians over several repetitions, all
// measured in the same run, taking turns; a ratio is the median of each repetition's own
// ratio, whose two runs lie a fraction of a second apart. Every training figure is one
// cycle from the same starting weights (drawn from a fixed seed, copied into FANN), reset
// before each cycle.
//   pass.train.W.engine1    learning steps per second (two per block) of the engine alone:
//                           the pass's learning on one thread from blocks read beforehand
//   pass.train.W.pass1/2    the same of the training pass as the window runs it (TrainPass on
//                           the picture: reading the blocks, the code rounding, both networks)
//                           on one thread and on two
//   pass.train.W.window     the pass with the threads it chooses itself (as the window runs it)
//   pass.train.W.fann       FANN doing the same steps on the same blocks in the same order
//   pass.train.W.ratio1/2   pass1 / fann and pass2 / fann
//   pass.train.W.of_engine  pass1 / engine1: what the pass keeps of the engine's speed
//   pass.train.W.threads    pass2 / pass1
//   pass.train.W.adam1      the training pass on one thread learning by Adam, one block a step
//   pass.train.adam.ratio   adam1 / pass1 of the default workload: steps per second of Adam over
//                           the designed step
//   pass.train.dark.slowdown  seconds of a cycle on the photograph with its middle half black
//                           against the photograph itself (workload default, one thread; 1 when
//                           a black area costs nothing extra), and .slowdown2 on two threads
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
// Workloads W: "default" (2 x 2 blocks, 12-15-8-15-12 and 8-15-12, 4 bits) and "large"
// (4 x 4 blocks, 48-24-8-24-48 and 8-24-48, 4 bits).
// Options: --reps N (default 5), --picture FILE.bmp.
#include "bench/bench_common.h"
#include "bench/train_runners.h"
#include "coder/blocks.h"
#include "coder/pass_threads.h"
#include "coder/passes.h"
#include "coder/picture.h"
#include "tests/coder/plain_compress.h"
#include "engine/kavo_network.h"
#include "tests/engine/reference_engine.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* CodingShape = "12-15-8-15-12";
constexpr const char* DecodingShape = "8-15-12";

PassSettings SettingsOf(int block) {
    PassSettings settings;
    settings.BlockX = block;
    settings.BlockY = block;
    settings.Bits = 4;
    return settings;
}

PassSettings DefaultSettings() { return SettingsOf(2); }

Picture CoderPicture(const BenchPicture& picture) {
    Picture result;
    result.Width = picture.Width;
    result.Height = picture.Height;
    result.Rgb = picture.Rgb;
    return result;
}

// The photograph with a black band across its middle half: a large area of inputs that are
// 0, reached after blocks that are not, so that the weight changes of those inputs have
// something to shrink.
Picture DarkPicture(const Picture& photograph) {
    Picture dark = photograph;
    const std::size_t row = std::size_t{3} * static_cast<std::size_t>(dark.Width);
    const auto band = dark.Rgb.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(dark.Height / 4));
    std::fill_n(band, row * static_cast<std::size_t>(dark.Height / 2), 0);
    return dark;
}

// The work learnt by Adam (one block a step, at a rate Adam takes) in place of the designed step.
TrainWork AdamWorkOf(TrainWork work) {
    work.Settings.Learning.Optimizer = LearningOptimizer::Adam;
    work.Settings.Learning.Rate = 0.005;
    return work;
}

// The runners of one training work and their figures.
struct TrainBench {
    TrainWork Work;
    TrainWork AdamWork;
    std::unique_ptr<StartingNetworks> Start;
    std::vector<std::string> Names;
    std::vector<std::unique_ptr<TrainRunner>> Runners;
    std::vector<std::vector<double>> Seconds;

    TrainBench(TrainWork work, bool all)
        : Work(std::move(work)), AdamWork(AdamWorkOf(Work)), Start(std::make_unique<StartingNetworks>(Work)) {
        Add("pass1", MakePassRunner(Work, 1));
        Add("pass2", MakePassRunner(Work, 2));
        if (!all) return;
        Add("adam1", MakePassRunner(AdamWork, 1));
        Add("window", MakePassRunner(Work, PassThreadsAuto));
        Add("engine1", MakeEngineOnlyRunner(Work));
#ifdef KAVO_BENCH_FANN
        Add("fann", MakeFannPassRunner(Work));
#endif
    }

    void Add(const char* name, std::unique_ptr<TrainRunner> runner) {
        Names.emplace_back(name);
        Runners.push_back(std::move(runner));
        Seconds.emplace_back();
    }

    // One cycle of every runner, each from the starting weights.
    void Measure() {
        for (std::size_t r = 0; r < Runners.size(); ++r) {
            Runners[r]->Reset(*Start);
            Seconds[r].push_back(::Seconds([&] { Runners[r]->Cycle(); }));
        }
    }

    // The seconds of the runner called `name`, one a repetition; empty when there is none.
    const std::vector<double>& SecondsOf(const std::string& name) const {
        static const std::vector<double> none;
        for (std::size_t r = 0; r < Runners.size(); ++r)
            if (Names[r] == name) return Seconds[r];
        return none;
    }

    double MedianSeconds(const std::string& name) const { return Median(SecondsOf(name)); }

    double Rate(const std::string& name) const { return StepsPerCycle(Work) / MedianSeconds(name); }

    // How many times as fast `faster` is as `slower`: the median of the repetitions' own
    // ratios, each from runs a fraction of a second apart.
    double SpeedRatio(const std::string& faster, const std::string& slower) const {
        return MedianRatio(SecondsOf(slower), SecondsOf(faster));
    }

    void Print() const {
        const std::string prefix = "pass.train." + Work.Name + ".";
        for (const std::string& name : Names)
            PrintFigure(prefix + name, Rate(name), "steps/s");
        if (MedianSeconds("fann") > 0) {
            PrintFigure(prefix + "ratio1", SpeedRatio("pass1", "fann"), "x", 2);
            PrintFigure(prefix + "ratio2", SpeedRatio("pass2", "fann"), "x", 2);
        }
        if (MedianSeconds("engine1") > 0) PrintFigure(prefix + "of_engine", SpeedRatio("pass1", "engine1"), "x", 3);
        PrintFigure(prefix + "threads", SpeedRatio("pass2", "pass1"), "x", 2);
        if (Work.Name == "default" && MedianSeconds("adam1") > 0)
            PrintFigure("pass.train.adam.ratio", SpeedRatio("adam1", "pass1"), "x", 3);
    }
};

void NetworkCompute(KAVO_NETWORK& network, const KAVO_DATA& input, KAVO_DATA& output) {
    network.Compute(input, output);
}

// Seconds of one training click on `picture` with the two shapes, as the window runs it.
double ClickSeconds(const Picture& picture, const char* codingShape, const char* decodingShape) {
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

int main(int argc, char** argv) {
    BenchOptions options;
    options.PicturePath = KAVO_BENCH_PICTURE;
    if (!ParseBenchOptions(argc, argv, "kavo_bench_passes", false, options)) return 2;
    const Picture picture = CoderPicture(LoadBenchPicture(options.PicturePath));
    const PassSettings settings = DefaultSettings();

    std::vector<std::unique_ptr<TrainBench>> training;
    training.push_back(
        std::make_unique<TrainBench>(TrainWork{"default", picture, SettingsOf(2), CodingShape, DecodingShape}, true));
    training.push_back(
        std::make_unique<TrainBench>(TrainWork{"large", picture, SettingsOf(4), "48-24-8-24-48", "8-24-48"}, true));
    training.push_back(std::make_unique<TrainBench>(
        TrainWork{"dark", DarkPicture(picture), SettingsOf(2), CodingShape, DecodingShape}, false));

    KAVO_NETWORK encoding;
    KAVO_NETWORK decoding;
    encoding.Build(CodingShape);
    decoding.Build(DecodingShape);
    Picture destination;
    destination.Reset(picture.Width, picture.Height);
    const auto compress = [&](int threads) {
        return [&, threads] { CompressPassOn(encoding, decoding, picture, destination, settings, threads); };
    };
    const auto plain = [&] { PlainCompress(encoding, decoding, picture, destination, settings, NetworkCompute); };
    const auto before = [&] { PlainCompress(encoding, decoding, picture, destination, settings, ReferenceCompute); };

    // One of each to warm up, then the repetitions, all taking turns.
    for (auto& bench : training)
        bench->Measure();
    compress(1)();
    compress(PassThreadsAuto)();
    plain();
    before();
    for (auto& bench : training)
        for (auto& seconds : bench->Seconds)
            seconds.clear();
    std::vector<double> compressSeconds[2];
    std::vector<double> plainSeconds;
    std::vector<double> beforeSeconds;
    std::vector<double> clicks[2];
    for (int r = 0; r < options.Repetitions; ++r) {
        for (auto& bench : training)
            bench->Measure();
        const int threads[] = {1, PassThreadsAuto};
        for (int t = 0; t < 2; ++t)
            compressSeconds[t].push_back(Seconds(compress(threads[t])));
        plainSeconds.push_back(Seconds(plain));
        beforeSeconds.push_back(Seconds(before));
        clicks[0].push_back(ClickSeconds(picture, "12-8-12", "8-12"));
        clicks[1].push_back(ClickSeconds(picture, "12-15-8-15-12", "8-15-12"));
    }
    for (const auto& bench : training)
        if (bench->Work.Name != "dark") bench->Print();
    const TrainBench& photo = *training[0];
    const TrainBench& dark = *training[2];
    PrintFigure("pass.train.dark.pass1", dark.Rate("pass1"), "steps/s");
    PrintFigure("pass.train.dark.slowdown", MedianRatio(dark.SecondsOf("pass1"), photo.SecondsOf("pass1")), "x", 3);
    PrintFigure("pass.train.dark.slowdown2", MedianRatio(dark.SecondsOf("pass2"), photo.SecondsOf("pass2")), "x", 3);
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
