#include "compare/search.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// How often the waiting thread looks at the clock and the cancel request, in milliseconds.
constexpr int PollMilliseconds = 20;

// A value's index: the modulo's bias is nothing against 2^64.
std::size_t Draw(std::mt19937_64& random, std::size_t count) { return static_cast<std::size_t>(random() % count); }

CoderSetup DrawCandidate(std::mt19937_64& random, const std::vector<SearchDimension>& space) {
    CoderSetup setup;
    for (const SearchDimension& dimension : space)
        dimension.Apply(setup, dimension.Values[Draw(random, dimension.Values.size())]);
    setup.Seed = random();
    return setup;
}

bool NearATarget(const CoderSetup& setup, const std::vector<double>& targets, const Picture& source) {
    const double expected = ExpectedBpp(setup, source.Width, source.Height);
    return std::any_of(targets.begin(), targets.end(),
                       [expected](double target) { return expected >= target / 2 && expected <= target * 8; });
}

// A bracket's candidates: drawn until enough come near a target rate; when the space has
// hardly any such settings, whatever was drawn.
std::vector<CoderSetup> DrawBracket(std::mt19937_64& random, const SearchSetup& setup,
                                    const std::vector<SearchDimension>& space, const Picture& source) {
    std::vector<CoderSetup> near, any;
    const int tries = setup.Candidates * 1000;
    for (int i = 0; i < tries && static_cast<int>(near.size()) < setup.Candidates; ++i) {
        CoderSetup candidate = DrawCandidate(random, space);
        if (NearATarget(candidate, setup.TargetBpp, source))
            near.push_back(candidate);
        else if (static_cast<int>(any.size()) < setup.Candidates)
            any.push_back(candidate);
    }
    return near.empty() ? any : near;
}

// The trials of one round, trained on up to `jobs` threads; a trial stopped by the deadline
// or the cancel request is left empty.
class RoundRunner {
public:
    RoundRunner(const Picture& source, const SearchControl& control, Clock::time_point deadline, int& trialsDone)
        : source_(source), control_(control), deadline_(deadline), trialsDone_(trialsDone) {}

    bool OutOfTime() const {
        return Clock::now() >= deadline_ || (control_.Cancel && control_.Cancel->load());
    }

    std::vector<std::optional<SearchTrial>> Run(const std::vector<SearchTrial>& planned, int jobs) {
        std::vector<std::optional<SearchTrial>> done(planned.size());
        std::atomic<std::size_t> next = 0;
        // The count of workers is fixed before any starts: a worker that ends at once (a
        // failure, an empty round) must not lower the bound of the loop that starts the others,
        // or `running` would never come down to 0.
        const int workerCount = std::min(jobs, static_cast<int>(planned.size()));
        std::atomic<int> running = workerCount;
        std::atomic<bool> stop = false;
        std::vector<std::thread> workers;
        for (int j = 0; j < workerCount; ++j) {
            workers.emplace_back([&] {
                try {
                    for (std::size_t i; !stop.load() && (i = next.fetch_add(1)) < planned.size();)
                        if (auto trial = Trial(planned[i], stop)) done[i] = std::move(trial);
                } catch (...) {
                    // The first failure ends the round and goes on to the caller.
                    const std::lock_guard<std::mutex> lock(lock_);
                    if (!failure_) failure_ = std::current_exception();
                    stop.store(true);
                }
                running.fetch_sub(1);
            });
        }
        while (running.load() > 0) {
            if (OutOfTime()) stop.store(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(PollMilliseconds));
        }
        for (std::thread& worker : workers)
            worker.join();
        if (failure_) std::rethrow_exception(failure_);
        return done;
    }

private:
    std::optional<SearchTrial> Trial(SearchTrial trial, const std::atomic<bool>& stop) {
        const auto start = Clock::now();
        KAVO_NETWORK encoding, decoding;
        TrainControl control;
        control.Stop = &stop;
        if (!Trains(trial.Setup))
            BuildCoder(trial.Setup, encoding, decoding);
        else if (TrainCoder(trial.Setup, source_, encoding, decoding, {}, control).Stopped)
            return std::nullopt;
        CoderMeasures measures =
            MeasureCoder(encoding, decoding, source_, PassSettingsOf(trial.Setup), trial.Setup.Coding);
        trial.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
        trial.Point.Bytes = static_cast<std::int64_t>(measures.File.size());
        trial.Point.Bpp = measures.FileBpp;
        trial.Point.Psnr = measures.Psnr;
        trial.Point.Ssim = measures.Ssim;
        trial.File = std::move(measures.File);
        const std::lock_guard<std::mutex> lock(lock_);
        ++trialsDone_;
        if (control_.TrialDone) control_.TrialDone(trial, trialsDone_);
        return trial;
    }

    const Picture& source_;
    const SearchControl& control_;
    Clock::time_point deadline_;
    int& trialsDone_;
    std::mutex lock_;
    std::exception_ptr failure_;
};

// How far a rate is from the nearest target, in doublings.
double TargetDistance(double bpp, const std::vector<double>& targets) {
    double nearest = std::numeric_limits<double>::infinity();
    for (const double target : targets)
        nearest = std::min(nearest, std::fabs(std::log2(bpp / target)));
    return nearest;
}

// The `keep` best of a round: by the rank of their front (the front first, then the front
// of the rest, …), within a rank nearest a target rate first.
std::vector<std::size_t> BestOf(const std::vector<SearchTrial>& trials, std::size_t keep,
                                const std::vector<double>& targets) {
    std::vector<int> rank(trials.size(), std::numeric_limits<int>::max());
    std::vector<std::size_t> left(trials.size());
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = i;
    for (int level = 0; !left.empty(); ++level) {
        std::vector<RdPoint> points;
        for (const std::size_t i : left)
            points.push_back({trials[i].Point.Bpp, trials[i].Point.Psnr});
        std::vector<std::size_t> front = FrontIndices(points);
        if (front.empty()) break;
        std::vector<bool> onFront(left.size());
        for (const std::size_t f : front)
            onFront[f] = true, rank[left[f]] = level;
        // Equal points are left for the next level, so they rank just below the one that stood for them.
        std::vector<std::size_t> rest;
        for (std::size_t k = 0; k < left.size(); ++k)
            if (!onFront[k]) rest.push_back(left[k]);
        left.swap(rest);
    }
    std::vector<std::size_t> order(trials.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (rank[a] != rank[b]) return rank[a] < rank[b];
        return TargetDistance(trials[a].Point.Bpp, targets) < TargetDistance(trials[b].Point.Bpp, targets);
    });
    order.resize(std::min(keep, order.size()));
    return order;
}

// The rounds of a bracket of the halving: from all candidates down to one.
int HalvingRounds(const SearchSetup& setup) {
    int rounds = 1;
    for (int count = setup.Candidates; count > 1; count = (count + setup.Growth - 1) / setup.Growth)
        ++rounds;
    return rounds;
}

int CyclesOfRound(const SearchSetup& setup, int round) {
    int cycles = setup.FirstCycles;
    for (int i = 0; i < round; ++i)
        cycles *= setup.Growth;
    return cycles;
}

}  // namespace

SearchResult RunSearch(const SearchSetup& setup, const Picture& source, const SearchControl& control) {
    if (setup.TargetBpp.empty()) throw std::invalid_argument("chybí cílové bity na bod.");
    for (const double target : setup.TargetBpp)
        if (!(target > 0) || !std::isfinite(target)) throw std::invalid_argument("cílové bity na bod musí být kladné.");
    if (!(setup.BudgetSeconds > 0)) throw std::invalid_argument("čas hledání musí být kladný.");
    if (setup.Jobs < 1 || setup.Candidates < 1 || setup.FirstCycles < 1 || setup.Growth < 2)
        throw std::invalid_argument("chybné nastavení hledání.");
    const std::vector<SearchDimension>& space = setup.Space ? *setup.Space : SearchSpace();

    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(setup.BudgetSeconds));
    std::mt19937_64 random(setup.Seed);
    int trialsDone = 0;
    RoundRunner runner(source, control, deadline, trialsDone);
    SearchResult result;
    for (int bracket = 0; !runner.OutOfTime(); ++bracket) {
        std::vector<SearchTrial> planned;
        for (const CoderSetup& candidate : DrawBracket(random, setup, space, source)) {
            SearchTrial trial;
            trial.Setup = candidate;
            trial.Bracket = bracket;
            planned.push_back(trial);
        }
        if (setup.Strategy == SearchStrategy::Random) {
            // Each candidate once, for cycles drawn from those the halving would give.
            for (SearchTrial& trial : planned) {
                const int round = static_cast<int>(Draw(random, static_cast<std::size_t>(HalvingRounds(setup))));
                trial.Setup.Cycles = Trains(trial.Setup) ? CyclesOfRound(setup, round) : 0;
            }
            for (auto& trial : runner.Run(planned, setup.Jobs))
                if (trial) result.Trials.push_back(std::move(*trial));
            continue;
        }
        int cycles = setup.FirstCycles;
        for (int round = 0; !planned.empty(); ++round) {
            for (SearchTrial& trial : planned) {
                trial.Setup.Cycles = Trains(trial.Setup) ? cycles : 0;
                trial.Round = round;
            }
            std::vector<SearchTrial> done;
            for (auto& trial : runner.Run(planned, setup.Jobs))
                if (trial) done.push_back(std::move(*trial));
            result.Trials.insert(result.Trials.end(), done.begin(), done.end());
            if (done.size() <= 1 || runner.OutOfTime()) break;
            planned.clear();
            // The best go on, but the linear baseline's trials among them, fitted once and for
            // all, have nothing to gain from more cycles: the time goes to the next bracket.
            const std::size_t keep = (done.size() + setup.Growth - 1) / setup.Growth;
            for (const std::size_t i : BestOf(done, keep, setup.TargetBpp))
                if (Trains(done[i].Setup)) planned.push_back(done[i]);
            cycles *= setup.Growth;
        }
    }
    std::vector<RdPoint> points;
    for (const SearchTrial& trial : result.Trials)
        points.push_back({trial.Point.Bpp, trial.Point.Psnr});
    result.Front = FrontIndices(points);
    result.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

int BestAtRate(const std::vector<SearchTrial>& trials, double bpp) {
    int best = -1;
    for (std::size_t i = 0; i < trials.size(); ++i) {
        if (trials[i].Point.Bpp > bpp) continue;
        if (best < 0 || trials[i].Point.Psnr > trials[static_cast<std::size_t>(best)].Point.Psnr)
            best = static_cast<int>(i);
    }
    return best;
}

std::vector<BaselineDelta> FrontDeltas(const SearchResult& result, const Picture& source) {
    std::vector<RdPoint> front;
    for (const std::size_t i : result.Front)
        front.push_back({result.Trials[i].Point.Bpp, result.Trials[i].Point.Psnr});
    std::vector<BaselineDelta> deltas;
    for (const ReferenceCodec codec : AllReferenceCodecs) {
        std::vector<RdPoint> reference;
        for (int quality = 5; quality <= 95; quality += 10) {
            const RatePoint point = MeasureReferenceAtQuality(codec, source, quality);
            reference.push_back({point.Bpp, point.Psnr});
        }
        deltas.push_back({codec, BdRate(reference, front), BdPsnr(reference, front)});
    }
    return deltas;
}
