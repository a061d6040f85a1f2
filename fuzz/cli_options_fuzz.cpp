// Command-line values of kavobitmap from arbitrary bytes: the texts of --block, --net, --bits
// (a count or a range; also read as search's --bpp), --levels, --seed (also read as search's
// --time) and the learning choices (--rate, --momentum, --init, --optimizer, --batch,
// --schedule, --backprop; an empty line leaves one out), separated by line breaks, and two
// numbers for --bits and --cycles. What is taken must be a setup the coder can run; the rest must be
// refused with a reason.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "fuzz/fuzz_check.h"

namespace {

std::vector<std::string> Lines(std::string_view text, std::size_t count) {
    std::vector<std::string> lines(count);
    std::size_t line = 0;
    for (const char c : text) {
        if (c == '\n' && line + 1 < count)
            ++line;
        else
            lines[line].push_back(c);
    }
    return lines;
}

void CheckParsers(const std::vector<std::string>& lines) {
    if (const auto block = ParseBlock(lines[0]))
        FUZZ_CHECK(block->first >= 1 && block->first <= 9 && block->second >= 1 && block->second <= 9);
    if (const auto bits = ParseBitsRange(lines[2]))
        FUZZ_CHECK(bits->first >= 1 && bits->first <= bits->second && bits->second <= 8);
    if (const auto levels = ParseLevels(lines[3], true)) FUZZ_CHECK(levels->size() == 1 || levels->size() == 2);
    if (const auto seed = ParseSeed(lines[4])) FUZZ_CHECK(ParseSeed(std::to_string(*seed)) == seed);
    if (const auto rates = ParseRates(lines[2])) {
        FUZZ_CHECK(!rates->empty());
        for (const double rate : *rates)
            FUZZ_CHECK(rate > 0 && std::isfinite(rate));
    }
    if (const auto time = ParseDuration(lines[4])) FUZZ_CHECK(*time > 0 && std::isfinite(*time));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    std::int32_t numbers[2];
    std::memcpy(numbers, data, sizeof numbers);
    const std::vector<std::string> lines =
        Lines(std::string_view(reinterpret_cast<const char*>(data) + 8, size - 8), 12);
    CheckParsers(lines);

    CoderOptionTexts texts;
    texts.Block = lines[0];
    texts.Net = lines[1];
    texts.Bits = numbers[0];
    texts.Cycles = numbers[1];
    texts.Levels = lines[3];
    texts.Seed = lines[4];
    texts.Recommended = size % 2 == 1;
    std::optional<std::string>* learning[] = {&texts.Rate,  &texts.Momentum, &texts.Init,    &texts.Optimizer,
                                              &texts.Batch, &texts.Schedule, &texts.Backprop};
    for (std::size_t i = 0; i < std::size(learning); ++i)
        if (!lines[5 + i].empty()) *learning[i] = lines[5 + i];
    try {
        const CoderSetup setup = CheckCoderOptions(texts);
        FUZZ_CHECK(setup.BlockX >= 1 && setup.BlockX <= 9 && setup.BlockY >= 1 && setup.BlockY <= 9);
        FUZZ_CHECK(setup.Bits >= 1 && setup.Bits <= 8 && setup.Cycles >= 0);
        const CoderShapes shapes = ShapesOf(setup);
        FUZZ_CHECK(shapes.FieldCount >= 2 && !shapes.NetChanged && shapes.Net == setup.Net);
        FUZZ_CHECK(LearningFault(setup.Learning).empty());
    } catch (const std::invalid_argument& error) {
        FUZZ_CHECK(std::string(error.what()).size() > 10);
    }
    return 0;
}
