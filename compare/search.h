// The settings search: many settings of the coder tried on one picture within a time budget,
// the rate-distortion front of what was tried, and the best setting at each target rate.
//
// The strategy is successive halving on the training cycles, bracket after bracket. A
// bracket draws `Candidates` settings at random from the search space (compare/
// search_space.h), each with its own seed, keeping only those whose expected rate (the code
// before entropy coding and the decoding network's weights) lies near some target rate: from
// half of it (the file comes to no more) up to eight times it (the entropy coding may take
// seven eighths of the codes away), so that no time goes on settings that cannot come near
// one. All are trained for `FirstCycles` cycles and measured; the best third (by rank of
// rate-distortion front, then nearness to a target rate) is trained again from its seed for
// three times the cycles, and so on until one is left. Each round costs about as much as the
// first, so a bracket spends its time evenly between looking wide and training the promising
// settings long. The linear baseline (`--coder pca`) is fitted, not trained: its trials take
// no cycles and rank with the others, but one among the best third is not run again, which
// leaves its share of the next round's time to the brackets after. Brackets follow one
// another until the budget ends; the trials under way then are stopped and left out. Every
// trial trains from its seed, so `kavobitmap encode` with its settings gives the same file.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/search_space.h"
#include "compare/sweep.h"

// Halving is the search's own strategy; Random, the plain random search to measure it
// against: the same candidates, each trained once for cycles drawn from those the halving's
// rounds give (1, 3, 9 or 27 by default), on the same budget.
enum class SearchStrategy { Halving, Random };

struct SearchSetup {
    SearchStrategy Strategy = SearchStrategy::Halving;
    std::vector<double> TargetBpp = {0.5, 1, 2};
    double BudgetSeconds = 600;
    int Jobs = 1;            // trials trained at once, each on its own thread
    std::uint64_t Seed = 1;  // the order of candidates and their seeds
    int Candidates = 27;     // a bracket's first round
    int FirstCycles = 1;
    int Growth = 3;  // each round keeps 1/Growth of the candidates and trains Growth times longer
    const std::vector<SearchDimension>* Space = nullptr;  // SearchSpace() when null
};

struct SearchTrial {
    CoderSetup Setup;
    RatePoint Point;  // the file's bytes and bpp, PSNR, SSIM
    std::vector<std::uint8_t> File;  // the compressed file, as `kavobitmap encode` with the setup writes it
    double Seconds = 0;  // training and coding
    int Bracket = 0;
    int Round = 0;
};

struct SearchControl {
    std::function<void(const SearchTrial&, int trialsDone)> TrialDone;  // on the trial's own thread, one at a time
    const std::atomic<bool>* Cancel = nullptr;  // set: the search ends as when its time runs out
};

struct SearchResult {
    std::vector<SearchTrial> Trials;  // by bracket, round, then the order of drawing
    std::vector<std::size_t> Front;   // indices of Trials on the front of file bpp against PSNR
    double Seconds = 0;
};

// Runs the search. Throws std::invalid_argument (Czech) for no target rates, a rate not
// above 0, a budget not above 0, fewer than 1 job or candidate, or growth below 2; a trial
// that fails ends the search and its exception comes out of here.
SearchResult RunSearch(const SearchSetup& setup, const Picture& source, const SearchControl& control = {});

// The trial with the highest PSNR whose file has at most `bpp` bits per pixel; -1 when none.
int BestAtRate(const std::vector<SearchTrial>& trials, double bpp);

// The front's BD-rate and BD-PSNR against each codec's curve at qualities 5, 15, …, 95.
std::vector<BaselineDelta> FrontDeltas(const SearchResult& result, const Picture& source);

// Trials as CSV: a header line, then one line per index of `indices` (into `trials`), each
// beginning with `picture`; numbers with "." whatever the locale, an exact picture's PSNR
// as "inf", the shape always quoted, the code search as its lambda or "off".
std::string SearchTrialsCsv(const std::vector<SearchTrial>& trials, const std::vector<std::size_t>& indices,
                            std::string_view picture);
