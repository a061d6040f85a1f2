// kavo_bench_search: how many trials the settings search makes in a minute on the 512 x 512
// benchmark picture, with its default strategy (27 candidates a bracket, 1 cycle first, three
// times as many each round), target rates 0.5, 1 and 2 bpp, the same seed, for a budget of
// 20 seconds: on one job and on every core, side by side in each repetition.
//
// Prints one figure per line as `NAME VALUE UNIT`, medians over the repetitions:
//   search.trials_per_minute.jobs1   trials a minute on one job
//   search.trials_per_minute.all     trials a minute with a job for every core
//   search.trials_per_minute.ratio   all / jobs1 (median of each repetition's ratio)
//   search.jobs.all                  the number of cores used
// Options: --reps N (default 5; 1 is enough for a look), --picture FILE.bmp.
#include "bench/bench_common.h"
#include "compare/search.h"

#include <algorithm>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    BenchOptions options;
    options.PicturePath = KAVO_BENCH_PICTURE;
    if (!ParseBenchOptions(argc, argv, "kavo_bench_search", false, options)) return 2;
    const BenchPicture loaded = LoadBenchPicture(options.PicturePath);
    Picture source;
    source.Width = loaded.Width;
    source.Height = loaded.Height;
    source.Rgb = loaded.Rgb;

    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    SearchSetup setup;
    setup.BudgetSeconds = 20;
    setup.Seed = 1;
    const auto perMinute = [&](int jobs) {
        setup.Jobs = jobs;
        const SearchResult result = RunSearch(setup, source);
        return static_cast<double>(result.Trials.size()) * 60 / result.Seconds;
    };
    std::vector<double> one, all;
    for (int rep = 0; rep < options.Repetitions; ++rep) {
        one.push_back(perMinute(1));
        all.push_back(perMinute(cores));
    }
    PrintFigure("search.trials_per_minute.jobs1", Median(one), "trials", 1);
    PrintFigure("search.trials_per_minute.all", Median(all), "trials", 1);
    PrintFigure("search.trials_per_minute.ratio", MedianRatio(all, one), "x", 2);
    PrintFigure("search.jobs.all", cores, "jobs");
    return 0;
}
