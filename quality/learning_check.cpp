/*
 * Judges a training result from two sides. One compares the rebuilt picture's mean squared error
 * with that of a single flat colour; the other runs the source's blocks through the network again
 * and counts how often each code level occurs at each position. CheckLearning gathers the figures
 * and sets two flags, and LearningFailureText turns the flags into a sentence.
 */
#include "quality/learning_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "coder/blocks.h"
#include "engine/kavo_network.h"
#include "quality/measures.h"

namespace {

// The mean squared error of the flat picture of the source's mean colour (each channel's
// mean rounded to a channel value).
double FlatMse(const Picture& source) {
    const std::size_t pixels = static_cast<std::size_t>(source.Width) * static_cast<std::size_t>(source.Height);
    if (pixels == 0) return 0;
    std::array<double, 3> sum{};
    for (std::size_t i = 0; i < pixels * 3; ++i)
        sum[i % 3] += source.Rgb[i];
    std::array<double, 3> flat{};
    // Red values 10 and 21 average 15.5 and become 16, a colour that an 8-bit picture can hold.
    for (int c = 0; c < 3; ++c)
        flat[c] = std::round(sum[c] / static_cast<double>(pixels));
    double squares = 0;
    for (std::size_t i = 0; i < pixels * 3; ++i) {
        const double d = source.Rgb[i] - flat[i % 3];
        squares += d * d;
    }
    // Divided by the number of channel values, as in MeanSquaredError, so the two errors compare
    // directly.
    return squares / static_cast<double>(pixels * 3);
}

// The smallest share, over the code positions, of the blocks on their position's most common
// level (1 for a picture without blocks).
double SteadiestShare(const KAVO_NETWORK& encoding, const Picture& source, const PassSettings& settings) {
    const int mid = MiddleLayer(encoding);
    const int codeSize = LayerSize(encoding, mid);
    const BlockGrid grid(source, settings.BlockX, settings.BlockY);
    if (mid == 0 || codeSize == 0 || grid.Count() == 0) return 1;
    const CodeQuantizer quantizer(settings.Levels, settings.Bits);
    const int levels = quantizer.MaxIndex() + 1;
    // One row of counters per code position: level i of position q sits at q * levels + i.
    std::vector<std::int64_t> counts(static_cast<std::size_t>(codeSize) * static_cast<std::size_t>(levels), 0);
    KAVO_FORWARD forward(encoding);
    KAVO_DATA block(LayerSize(encoding, 0));
    grid.ForEach([&](int bx, int by) {
        FillBlockToCode(encoding.HasClampedLayers(), source, bx, by, settings.BlockX, settings.BlockY, block);
        forward.Run(block);
        const double* outputs = forward.Outputs(mid);
        for (int q = 0; q < codeSize; ++q) {
            // The clamp keeps the index inside its position's row; beyond it the count would land
            // in another row or outside the table.
            const int index = std::clamp(quantizer.Index(outputs[q]), 0, levels - 1);
            ++counts[static_cast<std::size_t>(q) * static_cast<std::size_t>(levels) + static_cast<std::size_t>(index)];
        }
    });
    std::int64_t least = grid.Count();
    for (int q = 0; q < codeSize; ++q) {
        const auto first = counts.begin() + static_cast<std::ptrdiff_t>(q) * levels;
        // With 100 blocks and top counts of 99 and 60 at two positions, least ends at 60 and the
        // share is 0.6, so one varied position is enough to lower it.
        least = std::min(least, *std::max_element(first, first + levels));
    }
    return static_cast<double>(least) / static_cast<double>(grid.Count());
}

}  // namespace

std::string LearningFailureText(const LearningCheck& check) {
    // Tested first, so this message wins when both flags are set.
    if (check.WorseThanFlat)
        return "Učení selhalo: obnovený obrázek je od zdroje dál než plochý obrázek jeho průměrné barvy.";
    if (check.CodesBarelyVary) return "Učení selhalo: kódy bloků se skoro neliší, síť dává všem blokům týž kód.";
    return {};
}

LearningCheck CheckLearning(const KAVO_NETWORK& encoding, const Picture& source, const Picture& rebuilt,
                            const PassSettings& settings) {
    LearningCheck check;
    if (!source.IsValid() || source.Width < 1 || source.Height < 1) return check;
    check.Mse = MeanSquaredError(source, rebuilt);
    check.FlatMse = FlatMse(source);
    check.SteadiestShare = SteadiestShare(encoding, source, settings);
    // The 40 dB limit expressed as an error: 65025 * 10^-4 = 6.5025. This form needs no division
    // by a FlatMse of 0.
    const bool somethingToCode = check.FlatMse > 255.0 * 255.0 * std::pow(10.0, -FlatPictureDecibels / 10);
    check.CodesBarelyVary = somethingToCode && check.SteadiestShare >= SteadyCodeShare;
    check.WorseThanFlat = check.Mse > check.FlatMse;
    return check;
}
