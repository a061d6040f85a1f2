/*
 * Turns command-line options, a picture and repeated timings into figure lines on standard output.
 * A benchmark parses its options first, loads the picture from the resulting path, collects
 * Seconds results per repetition and reduces them with Median or MedianRatio before printing.
 * Usage and picture notes go to the error stream, which keeps them out of the figures.
 */
#include "bench/bench_common.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <iostream>

#include "text/numbers.h"

bool ParseBenchOptions(int argc, char** argv, const char* program, bool workloads, BenchOptions& options) {
    const auto usage = [&] {
        std::cerr << "usage: " << program << " [--reps N]" << (workloads ? " [--workload NAME]" : "")
                  << " [--picture FILE.bmp]\n";
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last has no value, so it falls through to the usage branch.
        const bool hasValue = i + 1 < argc;
        if (arg == "--reps" && hasValue) {
            const char* text = argv[++i];
            const char* end = text + std::strlen(text);
            const auto result = std::from_chars(text, end, options.Repetitions);
            // The whole text must be a number: "5x" stops at the x and is refused, while 0 parses
            // and is then raised to 1.
            if (result.ec != std::errc() || result.ptr != end) return usage();
            options.Repetitions = std::clamp(options.Repetitions, 1, 1000);
        } else if (arg == "--picture" && hasValue) {
            options.PicturePath = argv[++i];
        } else if (workloads && arg == "--workload" && hasValue) {
            options.Workload = argv[++i];
        } else {
            return usage();
        }
    }
    return true;
}

BenchPicture LoadBenchPicture(const std::string& path) {
    BenchPicture source;
    if (ReadBmp24(path, source)) {
        std::cerr << "picture: " << path << " (" << source.Width << "x" << source.Height << ")\n";
    } else {
        std::cerr << "picture: " << path << " not readable, using a generated picture\n";
        source = GeneratedPicture(512, 512);
    }
    return Fit(source, 512, 512);
}

// Takes a copy, so sorting leaves the caller's repetition order intact for MedianRatio's pairing.
// An even count averages the middle two: 1, 2, 4, 9 gives 3.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double MedianRatio(const std::vector<double>& numerators, const std::vector<double>& denominators) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < numerators.size() && i < denominators.size(); ++i)
        ratios.push_back(numerators[i] / denominators[i]);
    return Median(ratios);
}

double Seconds(const std::function<void()>& work) {
    // The steady clock keeps system time changes out of the measurement.
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PrintFigure(const std::string& name, double value, const char* unit, int decimals) {
    std::cout << name << ' ' << FixedText(value, decimals) << ' ' << unit << '\n' << std::flush;
}
