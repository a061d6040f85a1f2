// kavo_bench: speed of the network engine beside the FANN library.
//
// Prints one figure per line as `NAME VALUE UNIT`, medians over several repetitions:
//   learn.WORKLOAD.engine / .fann   learning steps per second (two per picture block)
//   learn.WORKLOAD.ratio            engine / FANN
//   forward.WORKLOAD.engine / .fann blocks per second through both networks' forward pass
//   forward.WORKLOAD.ratio
// Options: --reps N (default 5), --workload NAME (default all), --picture FILE.bmp.
// Notes on the picture used go to the error stream.
#include "bench/bench_common.h"
#include "bench/workloads.h"

#include <charconv>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Measured {
    std::vector<double> Learn;   // steps per second, one per repetition
    std::vector<double> Forward; // blocks per second
};

void Measure(Runner& runner, const Workload& workload, Measured& measured, double& sink)
{
    const double blocks = workload.BlockCount;
    measured.Learn.push_back(2 * blocks / Seconds([&] { sink += runner.LearnPass(); }));
    measured.Forward.push_back(blocks / Seconds([&] { sink += runner.ForwardPass(); }));
}

void RunWorkload(const Workload& workload, int repetitions, double& sink)
{
    std::vector<std::pair<std::string, std::unique_ptr<Runner>>> runners;
    runners.emplace_back("engine", MakeEngineRunner(workload));
#ifdef KAVO_BENCH_FANN
    runners.emplace_back("fann", MakeFannRunner(workload));
#endif
    std::vector<Measured> measured(runners.size());
    // One pass each to warm up, then the repetitions, the libraries taking turns.
    for (auto& runner : runners)
        sink += runner.second->LearnPass() + runner.second->ForwardPass();
    for (int r = 0; r < repetitions; ++r)
        for (std::size_t i = 0; i < runners.size(); ++i)
            Measure(*runners[i].second, workload, measured[i], sink);

    for (const char* kind : {"learn", "forward"}) {
        const bool learn = std::strcmp(kind, "learn") == 0;
        std::vector<double> medians;
        for (std::size_t i = 0; i < runners.size(); ++i) {
            medians.push_back(Median(learn ? measured[i].Learn : measured[i].Forward));
            PrintFigure(std::string(kind) + "." + workload.Name + "." + runners[i].first, medians.back(),
                        learn ? "steps/s" : "blocks/s");
        }
        if (medians.size() == 2)
            PrintFigure(std::string(kind) + "." + workload.Name + ".ratio", medians[0] / medians[1], "x", 2);
    }
}

} // namespace

int main(int argc, char** argv)
{
    BenchOptions options;
    options.PicturePath = KAVO_BENCH_PICTURE;
    if (!ParseBenchOptions(argc, argv, "kavo_bench", true, options))
        return 2;
    const BenchPicture picture = LoadBenchPicture(options.PicturePath);

    double sink = 0;
    bool any = false;
    for (const Workload& workload : StandardWorkloads(picture)) {
        if (!options.Workload.empty() && workload.Name != options.Workload)
            continue;
        any = true;
        RunWorkload(workload, options.Repetitions, sink);
    }
    if (!any) {
        std::cerr << "no workload named " << options.Workload << "\n";
        return 2;
    }
    // The checksum keeps the work observable; it goes where it does not disturb the figures.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, sink, std::chars_format::fixed, 6);
    std::cerr << "checksum " << std::string(buffer, result.ptr) << "\n";
    return 0;
}
