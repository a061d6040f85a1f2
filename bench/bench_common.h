// Pieces every benchmark program of this folder shares: options, the picture, timing,
// medians and the `NAME VALUE UNIT` output lines.
#pragma once

#include "bench/picture.h"

#include <functional>
#include <string>
#include <vector>

struct BenchOptions {
    int Repetitions = 5;
    std::string PicturePath;
    std::string Workload;  // empty: all
};

// Reads --reps N, --picture FILE.bmp and, when `workloads` is set, --workload NAME.
// Prints the usage of `program` and returns false on anything else.
bool ParseBenchOptions(int argc, char** argv, const char* program, bool workloads, BenchOptions& options);

// The picture at path fitted to 512 x 512, or a generated one when the file cannot be read;
// which one it is goes to the error stream.
BenchPicture LoadBenchPicture(const std::string& path);

double Median(std::vector<double> values);

// The median of the ratios numerators[i] / denominators[i] of values measured side by side
// (0 when there are none): steadier than a ratio of two medians on a machine whose speed
// changes from one second to the next.
double MedianRatio(const std::vector<double>& numerators, const std::vector<double>& denominators);

// Seconds that one call of `work` takes.
double Seconds(const std::function<void()>& work);

// One figure line: NAME VALUE UNIT, the value in fixed notation.
void PrintFigure(const std::string& name, double value, const char* unit, int decimals = 0);
