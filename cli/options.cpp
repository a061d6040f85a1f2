/*
 * Turns the texts of command-line options into checked values. The small parsers return an empty
 * optional for text they do not take and leave the message to their caller. CheckCoderOptions
 * combines them into a CoderSetup, has CheckLearningOptions do the learning part, and throws
 * std::invalid_argument at the first fault it meets. Numbers go through std::from_chars, which
 * ignores the locale and skips no leading blanks, so a parser still has to make sure that the text
 * was used to its end.
 */
#include "cli/options.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace {

// A whole number that is the whole text.
template <typename Number>
std::optional<Number> WholeNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text such as "12x", and an overflowing number comes back as
    // an error. from_chars takes a minus sign for signed types only and a plus sign for none, so
    // "-3" is a number for int but refused for std::uint64_t.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::pair<int, int>> TwoNumbers(std::string_view text, std::string_view separators, int low, int high) {
    // Only the first separator splits: "2x3x4" leaves "3x4" as the second part, which is no whole
    // number. A separator at either end leaves an empty part, refused the same way. The bounds low
    // and high are inclusive and hold for both numbers.
    const std::size_t split = text.find_first_of(separators);
    if (split == std::string_view::npos) return std::nullopt;
    const auto first = WholeNumber<int>(text.substr(0, split));
    const auto second = WholeNumber<int>(text.substr(split + 1));
    if (!first || !second || *first < low || *first > high || *second < low || *second > high) return std::nullopt;
    return std::pair{*first, *second};
}

}  // namespace

std::optional<std::pair<int, int>> ParseBlock(std::string_view text) { return TwoNumbers(text, "xX", 1, 9); }

std::optional<std::pair<int, int>> ParseBitsRange(std::string_view text) {
    // A single count is tried first and becomes a range of one: "4" gives {4, 4}. "-3" is also
    // read here, as minus three, and refused by the bounds before its dash could be taken for a
    // separator.
    if (const auto single = WholeNumber<int>(text)) {
        if (*single < 1 || *single > 8) return std::nullopt;
        return std::pair{*single, *single};
    }
    const auto range = TwoNumbers(text, "-", 1, 8);
    if (!range || range->first > range->second) return std::nullopt;
    return range;
}

std::optional<std::vector<CodeLevels>> ParseLevels(std::string_view text, bool bothAllowed) {
    if (text == "coding") return std::vector{CodeLevels::Coding};
    if (text == "training") return std::vector{CodeLevels::Training};
    if (bothAllowed && text == "both") return std::vector{CodeLevels::Coding, CodeLevels::Training};
    return std::nullopt;
}

std::optional<std::vector<CoderKind>> ParseCoders(std::string_view text, bool bothAllowed) {
    if (const auto coder = ParseCoder(text)) return std::vector{*coder};
    if (bothAllowed && text == "both") return std::vector{CoderKind::Network, CoderKind::Pca};
    return std::nullopt;
}

std::optional<double> ParseLambda(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan", so the finite check is needed next to the error
    // check.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value < 0)
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> ParseSeed(std::string_view text) { return WholeNumber<std::uint64_t>(text); }

namespace {

// A decimal number above 0 that is the whole text ("1", "0.5", "2e-1"; no sign, no blanks).
std::optional<double> PositiveNumber(std::string_view text) {
    double value = 0;
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || !(value > 0))
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::vector<double>> ParseRates(std::string_view text) {
    std::vector<double> rates;
    for (;;) {
        const std::size_t comma = text.find(',');
        // With no comma left, substr(0, npos) takes the rest, and that last rate ends the loop. A
        // trailing comma, as in "1,", leaves an empty text for the next round, which
        // PositiveNumber refuses; one bad rate refuses the whole list.
        const auto rate = PositiveNumber(text.substr(0, comma));
        if (!rate) return std::nullopt;
        rates.push_back(*rate);
        if (comma == std::string_view::npos) return rates;
        text.remove_prefix(comma + 1);
    }
}

std::optional<double> ParseDuration(std::string_view text) {
    double unit = 1;
    if (!text.empty()) {
        // The suffix is cut off and the rest must be a number by itself: "10m" becomes 10 * 60 =
        // 600, while "m" leaves nothing and is refused. A text without a suffix counts as seconds.
        switch (text.back()) {
            case 's': unit = 1, text.remove_suffix(1); break;
            case 'm': unit = 60, text.remove_suffix(1); break;
            case 'h': unit = 3600, text.remove_suffix(1); break;
            default: break;
        }
    }
    const auto value = PositiveNumber(text);
    // The product is checked again, since a finite count times 3600 can still overflow to
    // infinity.
    if (!value || !std::isfinite(*value * unit)) return std::nullopt;
    return *value * unit;
}

namespace {

// Checks only the form of the number, so a negative one passes; CheckLearningOptions hands the
// filled options to LearningFault afterwards.
std::optional<double> WholeDecimal(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Reads the choice `option` from `text` into `value` with `parse`, or says which names it takes.
template <typename Choice, typename Parse>
void ReadChoice(const std::optional<std::string>& text, const char* option, const char* names, Parse parse,
                Choice& value) {
    if (!text) return;
    const auto parsed = parse(*text);
    if (!parsed)
        throw std::invalid_argument(std::string(option) + ": čekám " + names + ", ne „" + *text + "“.");
    value = *parsed;
}

void ReadNumber(const std::optional<std::string>& text, const char* option, double& value) {
    if (!text) return;
    const auto parsed = WholeDecimal(*text);
    if (!parsed) throw std::invalid_argument(std::string(option) + ": čekám číslo s tečkou, ne „" + *text + "“.");
    value = *parsed;
}

}  // namespace

LearningOptions CheckLearningOptions(const CoderOptionTexts& texts) {
    // The base comes first, since each option given below replaces one of its fields and an absent
    // one leaves the field alone.
    LearningOptions options = texts.Recommended ? RecommendedLearning() : LearningOptions{};
    ReadNumber(texts.Rate, "--rate", options.Rate);
    ReadNumber(texts.Momentum, "--momentum", options.Momentum);
    ReadChoice(texts.Init, "--init", "designed, fanin nebo pca", ParseInit, options.Init);
    ReadChoice(texts.Optimizer, "--optimizer", "designed nebo adam", ParseOptimizer, options.Optimizer);
    ReadChoice(texts.Schedule, "--schedule", "none nebo cosine", ParseSchedule, options.Schedule);
    ReadChoice(texts.Backprop, "--backprop", "designed nebo exact", ParseBackprop, options.Backprop);
    // Zero means neither switch was given and keeps the base's choice; 1 turns Linear on and -1
    // turns it off.
    if (texts.Linear != 0) options.Linear = texts.Linear > 0;
    if (texts.Batch) {
        const auto batch = WholeNumber<int>(*texts.Batch);
        if (!batch) throw std::invalid_argument("--batch: čekám celý počet bloků, ne „" + *texts.Batch + "“.");
        options.Batch = *batch;
    }
    if (const std::string fault = LearningFault(options); !fault.empty())
        throw std::invalid_argument("volby učení: " + fault);
    return options;
}

std::uint64_t ClockSeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Nanoseconds since the epoch; the low bits change from one run to the next.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

CoderSetup CheckCoderOptions(const CoderOptionTexts& texts) {
    CoderSetup setup;
    const auto block = ParseBlock(texts.Block);
    if (!block)
        throw std::invalid_argument("--block: čekám šířku a výšku bloku 1 až 9, např. 2x2, ne „" + texts.Block + "“.");
    setup.BlockX = block->first;
    setup.BlockY = block->second;
    if (texts.Bits < 1 || texts.Bits > 8) throw std::invalid_argument("--bits: počet bitů musí být od 1 do 8.");
    setup.Bits = texts.Bits;
    if (texts.Cycles < 0) throw std::invalid_argument("--cycles: počet cyklů nesmí být záporný.");
    setup.Cycles = texts.Cycles;
    setup.Net = texts.Net;
    if (ShapesOf(setup).FieldCount < 2)
        throw std::invalid_argument("--net: tvar sítě „" + texts.Net + "“ nemá vrstvu kódu (např. 12-15-8).");
    // The setup keeps the net as ShapesOf gives it back, not the text as typed.
    setup.Net = ShapesOf(setup).Net;
    // With bothAllowed false a successful parse holds exactly one entry, so front() is the whole
    // answer; the same goes for the coder below.
    const auto levels = ParseLevels(texts.Levels, false);
    if (!levels) throw std::invalid_argument("--levels: čekám coding nebo training, ne „" + texts.Levels + "“.");
    setup.Levels = levels->front();
    const auto coders = ParseCoders(texts.Coder, false);
    if (!coders) throw std::invalid_argument("--coder: čekám network nebo pca, ne „" + texts.Coder + "“.");
    setup.Coding.Coder = coders->front();
    const auto weights = ParsePrecision(texts.Weights);
    if (!weights) throw std::invalid_argument("--weights: čekám f64, f32, f16 nebo q8, ne „" + texts.Weights + "“.");
    setup.Coding.Weights = *weights;
    setup.Coding.Search = texts.Search;
    if (texts.Lambda) {
        if (!texts.Search) throw std::invalid_argument("--lambda: platí jen spolu s --search.");
        const auto lambda = ParseLambda(*texts.Lambda);
        if (!lambda)
            throw std::invalid_argument("--lambda: čekám nezáporné číslo s tečkou, např. 20, ne „" + *texts.Lambda + "“.");
        setup.Coding.Lambda = *lambda;
    }
    setup.Learning = CheckLearningOptions(texts);
    if (texts.Seed) {
        const auto seed = ParseSeed(*texts.Seed);
        if (!seed) throw std::invalid_argument("--seed: čekám celé nezáporné číslo, ne „" + *texts.Seed + "“.");
        setup.Seed = *seed;
    } else {
        // The drawn seed is kept in the setup, where a caller can read it to repeat the run.
        setup.Seed = ClockSeed();
    }
    return setup;
}
