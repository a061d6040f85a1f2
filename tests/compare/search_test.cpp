// The settings search: the space's table, shape templates, and a short search whose trials,
// rounds, front and best settings are what they claim to be.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <stdexcept>
#include <tuple>

#include "compare/search.h"

namespace {

TEST(SearchSpace, TemplatesGiveTheShapeForTheBlock) {
    const struct {
        const char* Shape;
        int Inputs;
        const char* Net;
    } cases[] = {
        {"n/4", 12, "12-3"}, {"2n-n/8", 12, "12-24-2"}, {"n/12", 3, "3-1"}, {"n-n/16", 27, "27-27-2"}, {"n", 6, "6-6"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetFromTemplate(c.Shape, c.Inputs), c.Net) << c.Shape;
    for (const char* bad : {"x", "n/0", "n/", "3", "n*2", "0n", "n-", ""})
        EXPECT_THROW((void)NetFromTemplate(std::string("n-") + bad, 12), std::invalid_argument) << bad;
}

// Every value of every entry makes a setup the coder takes: each block with each shape has a
// code layer.
TEST(SearchSpace, EveryValueMakesASetupTheCoderTakes) {
    const std::vector<SearchDimension>& space = SearchSpace();
    std::set<std::string> names;
    for (const SearchDimension& dimension : space) {
        names.insert(dimension.Name);
        EXPECT_FALSE(dimension.Values.empty()) << dimension.Name;
    }
    EXPECT_EQ(names, (std::set<std::string>{"block-x", "block-y", "net", "bits", "levels", "learning", "linear",
                                            "init", "weights", "search", "coder"}));
    const auto& xs = space[0].Values;
    const auto& ys = space[1].Values;
    for (const std::string& x : xs)
        for (const std::string& y : ys)
            for (const std::string& net : space[2].Values) {
                CoderSetup setup;
                space[0].Apply(setup, x);
                space[1].Apply(setup, y);
                space[2].Apply(setup, net);
                space[3].Apply(setup, "3");
                const CoderShapes shapes = ShapesOf(setup);
                ASSERT_GE(shapes.FieldCount, 2) << x << "x" << y << " " << net;
            }
    CoderSetup training;
    space[4].Apply(training, "training");
    EXPECT_EQ(training.Levels, CodeLevels::Training);
    space[5].Apply(training, "recommended");
    EXPECT_EQ(training.Learning, RecommendedLearning());
    space[5].Apply(training, "designed");
    EXPECT_TRUE(training.Learning.IsDesigned());
}

// Every draw of the learning entries gives options the training takes, the recommended set
// stays itself, and the designed rule gains linear layers and their start from the baseline.
TEST(SearchSpace, LearningEntriesAlwaysGiveOptionsTheTrainingTakes) {
    std::vector<const SearchDimension*> learning;
    for (const SearchDimension& dimension : SearchSpace())
        if (dimension.Name == std::string("learning") || dimension.Name == std::string("linear") ||
            dimension.Name == std::string("init"))
            learning.push_back(&dimension);
    ASSERT_EQ(learning.size(), 3u);
    std::set<std::tuple<bool, LearningInit, bool>> seen;
    for (const std::string& rule : learning[0]->Values)
        for (const std::string& linear : learning[1]->Values)
            for (const std::string& init : learning[2]->Values) {
                CoderSetup setup;
                learning[0]->Apply(setup, rule);
                learning[1]->Apply(setup, linear);
                learning[2]->Apply(setup, init);
                EXPECT_EQ(LearningFault(setup.Learning), "") << rule << " " << linear << " " << init;
                if (rule == "recommended") {
                    EXPECT_EQ(setup.Learning, RecommendedLearning());
                } else {
                    EXPECT_EQ(setup.Learning.Linear, linear == "on");
                    EXPECT_EQ(setup.Learning.Init,
                              linear == "on" && init == "pca" ? LearningInit::Pca : LearningInit::Designed);
                }
                seen.insert({rule == "recommended", setup.Learning.Init, setup.Learning.Linear});
            }
    EXPECT_EQ(seen.size(), 4u);  // designed, designed and linear, linear from the baseline, recommended
}

// The coding choices' entries: each value is the choice `encode` takes, and the linear
// baseline's setting keeps only what it codes with (the code size, no learning).
TEST(SearchSpace, CodingEntriesSetTheChoicesAndTheBaselineKeepsOnlyItsCodeSize) {
    const auto entry = [](const std::string& name) {
        for (const SearchDimension& dimension : SearchSpace())
            if (dimension.Name == name) return dimension;
        ADD_FAILURE() << name;
        return SearchDimension{};
    };
    const SearchDimension weights = entry("weights");
    const SearchDimension search = entry("search");
    const SearchDimension coder = entry("coder");
    const struct {
        const char* Value;
        WeightPrecision Precision;
    } precisions[] = {{"f64", WeightPrecision::F64}, {"f32", WeightPrecision::F32}, {"f16", WeightPrecision::F16},
                      {"q8", WeightPrecision::Q8}};
    ASSERT_EQ(weights.Values.size(), std::size(precisions));
    for (const auto& p : precisions) {
        CoderSetup setup;
        weights.Apply(setup, p.Value);
        EXPECT_EQ(setup.Coding.Weights, p.Precision) << p.Value;
    }
    CoderSetup searched;
    search.Apply(searched, "10");
    EXPECT_TRUE(searched.Coding.Search);
    EXPECT_EQ(searched.Coding.Lambda, 10);
    search.Apply(searched, "0");
    EXPECT_TRUE(searched.Coding.Search);
    EXPECT_EQ(searched.Coding.Lambda, 0);
    search.Apply(searched, "off");
    EXPECT_FALSE(searched.Coding.Search);
    EXPECT_EQ(std::count(search.Values.begin(), search.Values.end(), "off"), 1);
    EXPECT_GE(search.Values.size(), 3u);  // off and at least two lambdas

    CoderSetup pca;
    pca.BlockX = 3, pca.BlockY = 2, pca.Net = "18-36-4";
    pca.Learning = RecommendedLearning();
    coder.Apply(pca, "pca");
    EXPECT_EQ(pca.Coding.Coder, CoderKind::Pca);
    EXPECT_EQ(pca.Net, "18-4");
    EXPECT_TRUE(pca.Learning.IsDesigned());
    EXPECT_FALSE(Trains(pca));
    CoderSetup network = pca;
    network.Net = "18-36-4";
    network.Learning = RecommendedLearning();
    coder.Apply(network, "network");
    EXPECT_EQ(network.Coding.Coder, CoderKind::Network);
    EXPECT_EQ(network.Net, "18-36-4");
    EXPECT_EQ(network.Learning, RecommendedLearning());
    EXPECT_TRUE(Trains(network));
}

Picture SmallPhoto();

// The expected rate is what the file comes to at most, and the entropy coding takes at most
// seven eighths of it away (codes that hardly vary after a single cycle), from networks whose
// weights outweigh the codes to codes that outweigh the weights.
TEST(SearchSpace, ExpectedRateIsNearTheFiles) {
    const Picture source = SmallPhoto();
    const struct {
        int BlockX, BlockY;
        const char* Net;
        int Bits;
        CodingChoices Coding;
    } cases[] = {
        {1, 1, "3-2", 4, {}},
        {2, 2, "12-3", 6, {}},
        {4, 4, "48-48-6", 3, {}},
        {2, 1, "6-12-1", 8, {}},
        {3, 3, "27-2", 2, {}},
        // The decoder at each precision (its share of the file shrinks), the baseline's
        // components, and searched codes.
        {4, 4, "48-48-6", 3, {WeightPrecision::F32, CoderKind::Network, false, 0}},
        {4, 4, "48-48-6", 3, {WeightPrecision::F16, CoderKind::Network, true, 10}},
        {2, 1, "6-12-1", 8, {WeightPrecision::Q8, CoderKind::Network, false, 0}},
        {3, 3, "27-4", 5, {WeightPrecision::F64, CoderKind::Pca, false, 0}},
        {2, 2, "12-3", 6, {WeightPrecision::Q8, CoderKind::Pca, true, 0}},
    };
    for (const auto& c : cases) {
        CoderSetup setup;
        setup.BlockX = c.BlockX, setup.BlockY = c.BlockY, setup.Net = c.Net, setup.Bits = c.Bits;
        setup.Coding = c.Coding;
        setup.Cycles = 1;
        setup.Seed = 3;
        KAVO_NETWORK encoding, decoding;
        TrainCoder(setup, source, encoding, decoding);
        const double file = MeasureCoder(encoding, decoding, source, PassSettingsOf(setup), setup.Coding).FileBpp;
        const double expected = ExpectedBpp(setup, source.Width, source.Height);
        EXPECT_GE(expected, file) << c.Net;
        EXPECT_LT(expected, file * 8) << c.Net;
    }
}

Picture SmallPhoto() {
    Picture picture;
    picture.Reset(40, 32);
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) {
            std::uint8_t* p = picture.PixelAt(x, y);
            p[0] = static_cast<std::uint8_t>(x * 6);
            p[1] = static_cast<std::uint8_t>(y * 7 + (x / 4 % 2) * 30);
            p[2] = static_cast<std::uint8_t>(128 + (x - y) * 2);
        }
    return picture;
}

// Small blocks and shapes, so that a search of a few seconds runs whole brackets.
const std::vector<SearchDimension>& SmallSpace() {
    static const std::vector<SearchDimension> space = [] {
        std::vector<SearchDimension> small = SearchSpace();
        small[0].Values = {"1", "2"};
        small[1].Values = {"1", "2"};
        small[2].Values = {"n/2", "n/4", "n-n/4"};
        return small;
    }();
    return space;
}

// A search of a few seconds over the small space, on two threads.
SearchSetup SmallSearch(SearchStrategy strategy, double seconds) {
    SearchSetup setup;
    setup.Strategy = strategy;
    setup.TargetBpp = {1, 3};
    setup.BudgetSeconds = seconds;
    setup.Jobs = 2;
    setup.Seed = 7;
    setup.Candidates = 9;
    setup.Space = &SmallSpace();
    return setup;
}

// A trial's setup trained (the baseline only built) and coded alone with its coding choices.
CoderMeasures AloneMeasures(const SearchTrial& trial, const Picture& source) {
    KAVO_NETWORK encoding, decoding;
    if (Trains(trial.Setup))
        TrainCoder(trial.Setup, source, encoding, decoding);
    else
        BuildCoder(trial.Setup, encoding, decoding);
    return MeasureCoder(encoding, decoding, source, PassSettingsOf(trial.Setup), trial.Setup.Coding);
}

TEST(Search, TrialsAreReproducibleRoundsKeepTheBestAndTheFrontHolds) {
    const Picture source = SmallPhoto();
    const SearchSetup setup = SmallSearch(SearchStrategy::Halving, 4);
    std::mutex lock;
    int calls = 0, lastCount = 0;
    SearchControl control;
    control.TrialDone = [&](const SearchTrial&, int done) {
        const std::lock_guard<std::mutex> guard(lock);
        ++calls;
        lastCount = done;
    };
    const SearchResult result = RunSearch(setup, source, control);
    ASSERT_FALSE(result.Trials.empty());
    EXPECT_EQ(calls, static_cast<int>(result.Trials.size()));
    EXPECT_EQ(lastCount, calls);

    // Each trial is its setup trained (the baseline only built) and coded alone with its
    // coding choices, whatever thread it ran on: the same file, byte for byte.
    for (std::size_t i = 0; i < result.Trials.size(); i += 3) {
        const SearchTrial& trial = result.Trials[i];
        const CoderMeasures measures = AloneMeasures(trial, source);
        EXPECT_EQ(trial.File, measures.File) << i;
        EXPECT_EQ(trial.Point.Bytes, static_cast<std::int64_t>(measures.File.size())) << i;
        EXPECT_EQ(trial.Point.Psnr, measures.Psnr) << i;
    }
    // The space's coding choices are tried: the baseline beside the networks, lower
    // precisions, searched codes (the first bracket alone draws nine candidates).
    const auto any = [&result](auto test) { return std::any_of(result.Trials.begin(), result.Trials.end(), test); };
    EXPECT_TRUE(any([](const SearchTrial& t) { return t.Setup.Coding.Coder == CoderKind::Pca; }));
    EXPECT_TRUE(any([](const SearchTrial& t) { return t.Setup.Coding.Coder == CoderKind::Network; }));
    EXPECT_TRUE(any([](const SearchTrial& t) { return t.Setup.Coding.Weights != WeightPrecision::F64; }));
    EXPECT_TRUE(any([](const SearchTrial& t) { return t.Setup.Coding.Search; }));
    // A later round trains some of the round before's settings, longer.
    const auto key = [](const SearchTrial& t) {
        return std::tuple(t.Bracket, t.Setup.Seed, t.Setup.BlockX, t.Setup.BlockY, t.Setup.Net, t.Setup.Bits);
    };
    bool anyLaterRound = false;
    for (const SearchTrial& trial : result.Trials) {
        // The baseline is fitted once: no cycles, never a later round.
        if (!Trains(trial.Setup)) {
            EXPECT_EQ(trial.Setup.Cycles, 0);
            EXPECT_EQ(trial.Round, 0);
            continue;
        }
        EXPECT_EQ(trial.Setup.Cycles, setup.FirstCycles * static_cast<int>(std::pow(setup.Growth, trial.Round)));
        if (trial.Round == 0) continue;
        anyLaterRound = true;
        int before = 0, now = 0;
        for (const SearchTrial& other : result.Trials) {
            before += other.Round == trial.Round - 1 && key(other) == key(trial);
            now += other.Round == trial.Round && other.Bracket == trial.Bracket;
        }
        EXPECT_EQ(before, 1);
        int previousCount = 0;
        for (const SearchTrial& other : result.Trials)
            previousCount += other.Round == trial.Round - 1 && other.Bracket == trial.Bracket;
        EXPECT_LE(now, (previousCount + setup.Growth - 1) / setup.Growth);
    }
    EXPECT_TRUE(anyLaterRound);

    std::vector<RdPoint> points;
    for (const SearchTrial& trial : result.Trials)
        points.push_back({trial.Point.Bpp, trial.Point.Psnr});
    EXPECT_EQ(result.Front, FrontIndices(points));
    for (const double target : {0.5, 1.0, 3.0}) {
        const int best = BestAtRate(result.Trials, target);
        for (const SearchTrial& trial : result.Trials)
            if (trial.Point.Bpp <= target) {
                ASSERT_GE(best, 0);
                EXPECT_LE(trial.Point.Psnr, result.Trials[static_cast<std::size_t>(best)].Point.Psnr);
            }
        if (best >= 0) {
            EXPECT_LE(result.Trials[static_cast<std::size_t>(best)].Point.Bpp, target);
        }
    }
    EXPECT_EQ(BestAtRate(result.Trials, 0), -1);

    const std::vector<BaselineDelta> deltas = FrontDeltas(result, source);
    ASSERT_EQ(deltas.size(), 4u);
    EXPECT_EQ(deltas[3].Codec, ReferenceCodec::Jxl);
}

// The plain random search to measure the halving against: every candidate trained once,
// for cycles drawn from the halving's rounds, each trial still its setup alone.
TEST(Search, RandomStrategyTrainsEachCandidateOnceForDrawnCycles) {
    const Picture source = SmallPhoto();
    const SearchResult result = RunSearch(SmallSearch(SearchStrategy::Random, 3), source);
    ASSERT_FALSE(result.Trials.empty());
    std::set<int> cycles;
    std::set<std::uint64_t> seeds;
    for (const SearchTrial& trial : result.Trials) {
        EXPECT_EQ(trial.Round, 0);
        EXPECT_TRUE(seeds.insert(trial.Setup.Seed).second);
        if (Trains(trial.Setup)) {
            cycles.insert(trial.Setup.Cycles);
        } else {
            EXPECT_EQ(trial.Setup.Cycles, 0);
        }
    }
    // 9 candidates halve in three rounds: 1, 3 and 9 cycles.
    for (const int c : cycles)
        EXPECT_TRUE(c == 1 || c == 3 || c == 9) << c;
    EXPECT_GE(cycles.size(), 2u);
    EXPECT_EQ(result.Trials.front().File, AloneMeasures(result.Trials.front(), source).File);
}

TEST(Search, CancelEndsItBadSetupsAreRefusedAndAFailedTrialEndsIt) {
    const Picture source = SmallPhoto();
    SearchSetup setup;
    setup.BudgetSeconds = 600;
    setup.Space = &SmallSpace();
    std::atomic<bool> cancel = true;
    SearchControl control;
    control.Cancel = &cancel;
    EXPECT_TRUE(RunSearch(setup, source, control).Trials.empty());

    const auto refused = [&](auto change) {
        SearchSetup bad = setup;
        change(bad);
        return [&source, bad] { (void)RunSearch(bad, source); };
    };
    EXPECT_THROW(refused([](SearchSetup& s) { s.TargetBpp.clear(); })(), std::invalid_argument);
    EXPECT_THROW(refused([](SearchSetup& s) { s.TargetBpp = {1, 0}; })(), std::invalid_argument);
    EXPECT_THROW(refused([](SearchSetup& s) { s.BudgetSeconds = 0; })(), std::invalid_argument);
    EXPECT_THROW(refused([](SearchSetup& s) { s.Jobs = 0; })(), std::invalid_argument);
    EXPECT_THROW(refused([](SearchSetup& s) { s.Growth = 1; })(), std::invalid_argument);

    // A trial that fails on a worker thread ends the search with its error.
    std::vector<SearchDimension> broken = SmallSpace();
    broken[3].Values = {"9"};
    SearchSetup failing = setup;
    failing.Space = &broken;
    failing.Jobs = 2;
    EXPECT_THROW(RunSearch(failing, source), std::invalid_argument);
}

}  // namespace
