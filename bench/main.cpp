// kavo_bench: speed of the network engine beside the FANN library.
//
// Prints one figure per line as `NAME VALUE UNIT`, medians over several repetitions, all
// libraries measured in the same run, taking turns:
//   learn.WORKLOAD.engine1             learning steps per second (two per picture block) of
//                                      the training pass's learning on one thread
//   learn.WORKLOAD.engine2             the same as the training pass runs it on a machine
//                                      with two cores (a second thread where it pays)
//   learn.WORKLOAD.pipeline            the same always with the second thread
//   learn.WORKLOAD.fann                the same for FANN's incremental training
//   learn.WORKLOAD.ratio1 / .ratio2    engine1 / FANN and engine2 / FANN
//   forward.WORKLOAD.engine / .fann    blocks per second through both networks' forward pass
//   forward.WORKLOAD.ratio
// Options: --reps N (default 5), --workload NAME (default all), --picture FILE.bmp.
// Notes on the picture used go to the error stream.
#include "bench/bench_common.h"
#include "bench/workloads.h"
#include "coder/pass_threads.h"
#include "engine/kavo_kernels.h"

#include <charconv>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Measured {
    std::vector<double> Learn;    // steps per second, one per repetition
    std::vector<double> Forward;  // blocks per second
};

struct Entry {
    std::string Name;
    std::unique_ptr<Runner> Work;
    bool Forward = true;  // the forward work does not depend on the threads of learning
    Measured Figures;
};

void Measure(Entry& entry, const Workload& workload, double& sink) {
    const double blocks = workload.BlockCount;
    entry.Figures.Learn.push_back(2 * blocks / Seconds([&] { sink += entry.Work->LearnPass(); }));
    if (entry.Forward) entry.Figures.Forward.push_back(blocks / Seconds([&] { sink += entry.Work->ForwardPass(); }));
}

void RunWorkload(const Workload& workload, int repetitions, double& sink) {
    std::vector<Entry> entries;
    entries.push_back({"engine1", MakeEngineRunner(workload, 1), true, {}});
    entries.push_back({"engine2", MakeEngineRunner(workload, PassThreadsAuto), false, {}});
    entries.push_back({"pipeline", MakeEngineRunner(workload, 2), false, {}});
#ifdef KAVO_BENCH_FANN
    entries.push_back({"fann", MakeFannRunner(workload), true, {}});
#endif
    // One pass each to warm up, then the repetitions, the libraries taking turns.
    for (Entry& entry : entries)
        sink += entry.Work->LearnPass() + entry.Work->ForwardPass();
    for (int r = 0; r < repetitions; ++r)
        for (Entry& entry : entries)
            Measure(entry, workload, sink);

    const std::string learn = "learn." + workload.Name + ".";
    const std::string forward = "forward." + workload.Name + ".";
    for (const Entry& entry : entries)
        PrintFigure(learn + entry.Name, Median(entry.Figures.Learn), "steps/s");
    if (entries.size() == 4) {
        const double fann = Median(entries[3].Figures.Learn);
        PrintFigure(learn + "ratio1", Median(entries[0].Figures.Learn) / fann, "x", 2);
        PrintFigure(learn + "ratio2", Median(entries[1].Figures.Learn) / fann, "x", 2);
    }
    PrintFigure(forward + "engine", Median(entries[0].Figures.Forward), "blocks/s");
    if (entries.size() == 4) {
        PrintFigure(forward + "fann", Median(entries[3].Figures.Forward), "blocks/s");
        PrintFigure(forward + "ratio", Median(entries[0].Figures.Forward) / Median(entries[3].Figures.Forward), "x", 2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    BenchOptions options;
    options.PicturePath = KAVO_BENCH_PICTURE;
    if (!ParseBenchOptions(argc, argv, "kavo_bench", true, options)) return 2;
    const BenchPicture picture = LoadBenchPicture(options.PicturePath);
    const KAVO_KERNELS kernels = ActiveKernels();
    std::cerr << "kernels: "
              << (kernels == KAVO_KERNELS::Avx512 ? "avx512"
                  : kernels == KAVO_KERNELS::Avx2 ? "avx2"
                                                  : "portable")
              << "\n";

    double sink = 0;
    bool any = false;
    for (const Workload& workload : StandardWorkloads(picture)) {
        if (!options.Workload.empty() && workload.Name != options.Workload) continue;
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
