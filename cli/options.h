// What the command line says, read into plain values; the texts CLI11 hands over are
// checked here, so that every refusal is a usage error with a clear reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/coder_run.h"

// "2x2" (also "2X2"): sides 1..9, as the window's one-digit edits allow.
std::optional<std::pair<int, int>> ParseBlock(std::string_view text);

// "4" or "1-8": bit counts 1..8, the first not above the last.
std::optional<std::pair<int, int>> ParseBitsRange(std::string_view text);

// "coding", "training" and, where both may be asked for, "both".
std::optional<std::vector<CodeLevels>> ParseLevels(std::string_view text, bool bothAllowed);

// "network", "pca" and, where both may be asked for, "both".
std::optional<std::vector<CoderKind>> ParseCoders(std::string_view text, bool bothAllowed);

// A finite decimal number of 0 or more, such as "0.5" or "20" (a point, whatever the locale).
std::optional<double> ParseLambda(std::string_view text);

// A whole decimal number without sign or blanks that fits in 64 bits.
std::optional<std::uint64_t> ParseSeed(std::string_view text);

// "0.5,1,2": target bits per pixel, each a number above 0 (a point, never a comma, for the
// fraction), at least one.
std::optional<std::vector<double>> ParseRates(std::string_view text);

// "10m", "90s", "1h", "45" (seconds): a time above 0, in seconds.
std::optional<double> ParseDuration(std::string_view text);

// The coder options as the command line gives them, before checking.
struct CoderOptionTexts {
    std::string Block = "2x2";
    std::string Net = "12-15-8";
    int Bits = 4;
    int Cycles = 50;
    std::optional<std::string> Seed;
    std::string Levels = "coding";
    std::string Coder = "network";
    std::string Weights = "f64";
    bool Search = false;
    std::optional<std::string> Lambda;
    // The learning choices: each one given overrides the designed value, or the
    // recommended one with --recommended.
    bool Recommended = false;
    std::optional<std::string> Rate;
    std::optional<std::string> Momentum;
    std::optional<std::string> Init;
    std::optional<std::string> Optimizer;
    std::optional<std::string> Batch;
    std::optional<std::string> Schedule;
    std::optional<std::string> Backprop;
    int Linear = 0;  // --linear above 0, --no-linear below
};

// The learning options of the texts; throws std::invalid_argument (Czech) for a value the
// options do not take.
LearningOptions CheckLearningOptions(const CoderOptionTexts& texts);

// The checked setup; a seed not given is taken from the clock. Throws std::invalid_argument
// with the reason (Czech) when an option is not one the coder takes.
CoderSetup CheckCoderOptions(const CoderOptionTexts& texts);

// A seed from the clock, for runs without --seed.
std::uint64_t ClockSeed();
