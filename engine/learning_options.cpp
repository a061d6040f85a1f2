/*
 * Converts the learning choices to names and back, checks a set of them and gives the rate of each
 * step. Each name table is indexed by its enum's value and serves both directions. ScheduledRate
 * checks only the step count, so options should pass LearningFault first.
 */
#include "engine/no_contraction.h"  // first: before any arithmetic, also of headers
#include "engine/learning_options.h"

#include <cmath>

namespace {

// The position of the match becomes the enum value. Matching is exact, and an unknown name gives
// nullopt.
template <typename Choice, std::size_t N>
std::optional<Choice> Find(std::string_view name, const std::string_view (&names)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<Choice>(i);
    return std::nullopt;
}

// The order must follow the enum: "pca" at index 2 is LearningInit::Pca. An enumerator without a
// name here would make NameOf read past the end.
constexpr std::string_view InitNames[] = {"designed", "fanin", "pca"};
constexpr std::string_view OptimizerNames[] = {"designed", "adam"};
constexpr std::string_view ScheduleNames[] = {"none", "cosine"};
constexpr std::string_view BackpropNames[] = {"designed", "exact"};

}  // namespace

bool LearningOptions::IsDesigned() const { return *this == LearningOptions{}; }

LearningOptions RecommendedLearning() {
    LearningOptions options;
    options.Rate = 0.005;
    options.Init = LearningInit::FanIn;
    options.Optimizer = LearningOptimizer::Adam;
    options.Batch = 8;
    options.Schedule = LearningSchedule::Cosine;
    options.Backprop = LearningBackprop::Exact;
    // The Pca start depends on this: LearningFault refuses it without linear layers.
    options.Linear = true;
    options.Init = LearningInit::Pca;
    return options;
}

std::string_view NameOf(LearningInit init) { return InitNames[static_cast<int>(init)]; }
std::string_view NameOf(LearningOptimizer optimizer) { return OptimizerNames[static_cast<int>(optimizer)]; }
std::string_view NameOf(LearningSchedule schedule) { return ScheduleNames[static_cast<int>(schedule)]; }
std::string_view NameOf(LearningBackprop backprop) { return BackpropNames[static_cast<int>(backprop)]; }

std::optional<LearningInit> ParseInit(std::string_view name) { return Find<LearningInit>(name, InitNames); }
std::optional<LearningOptimizer> ParseOptimizer(std::string_view name) {
    return Find<LearningOptimizer>(name, OptimizerNames);
}
std::optional<LearningSchedule> ParseSchedule(std::string_view name) {
    return Find<LearningSchedule>(name, ScheduleNames);
}
std::optional<LearningBackprop> ParseBackprop(std::string_view name) {
    return Find<LearningBackprop>(name, BackpropNames);
}

std::string LearningFault(const LearningOptions& options) {
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(options.Rate > 0 && options.Rate <= 10)) return "rychlost učení (rate) musí být větší než 0 a nejvýš 10.";
    if (!(options.Momentum >= 0 && options.Momentum < 1)) return "setrvačnost (momentum) musí být od 0 do méně než 1.";
    if (options.Batch < 1 || options.Batch > MaxLearningBatch)
        return "dávka (batch) musí mít 1 až " + std::to_string(MaxLearningBatch) + " bloků.";
    if (options.Init == LearningInit::Pca && !options.Linear)
        return "počáteční váhy z lineárního základu (init pca) potřebují lineární vrstvy (linear).";
    return {};
}

double ScheduledRate(const LearningOptions& options, std::int64_t step, std::int64_t steps) {
    if (options.Schedule == LearningSchedule::None || steps <= 0) return options.Rate;
    constexpr double Pi = 3.14159265358979323846;
    // With Rate 0.005 and 100 steps, step 0 gives 0.005, step 50 gives 0.0025 and step 99 about
    // 0.0000012, still just above 0.
    return options.Rate * 0.5 * (1 + std::cos(Pi * static_cast<double>(step) / static_cast<double>(steps)));
}
