#include "compare/search_space.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "codec/file_layout.h"
#include "codec/stored_values.h"

namespace {

int WholeOr(std::string_view text, int fallback) {
    if (text.empty()) return fallback;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1)
        throw std::invalid_argument("chybná šablona tvaru sítě.");
    return value;
}

int ParseNumber(const std::string& text) { return WholeOr(text, 0); }

double ParseLambda(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value >= 0))
        throw std::invalid_argument("chybná váha bitů hledání kódu.");
    return value;
}

}  // namespace

std::string NetFromTemplate(const std::string& shape, int inputs) {
    const auto bad = [&shape]() { return std::invalid_argument("chybná šablona tvaru sítě „" + shape + "“."); };
    std::string net = std::to_string(inputs);
    std::size_t begin = 0;
    for (;;) {
        const std::size_t dash = shape.find('-', begin);
        const std::string_view field = std::string_view(shape).substr(begin, dash - begin);
        const std::size_t n = field.find('n');
        if (n == std::string_view::npos) throw bad();
        const int times = WholeOr(field.substr(0, n), 1);
        const std::string_view divisor = field.substr(n + 1);
        int over = 1;
        if (!divisor.empty()) {
            if (divisor.front() != '/') throw bad();
            over = WholeOr(divisor.substr(1), 0);
            if (over < 1) throw bad();
        }
        const long value = std::lround(static_cast<double>(times) * inputs / over);
        net += '-';
        net += std::to_string(std::max(value, 1L));
        if (dash == std::string::npos) return net;
        begin = dash + 1;
    }
}

double ExpectedBpp(const CoderSetup& setup, int width, int height) {
    const std::string& shape = ShapesOf(setup).Decoding;  // the code layer first
    std::vector<int> sizes;
    for (std::size_t begin = 0;;) {
        const std::size_t dash = shape.find('-', begin);
        sizes.push_back(ParseNumber(shape.substr(begin, dash - begin)));
        if (dash == std::string::npos) break;
        begin = dash + 1;
    }
    // The linear baseline's decoder goes straight from the code to the block's values.
    if (setup.Coding.Coder == CoderKind::Pca) sizes = {sizes.front(), setup.BlockX * setup.BlockY * 3};
    const double decoderBits =
        8.0 * static_cast<double>(StoredValueBytes(sizes, setup.Coding.Weights, std::numeric_limits<std::int64_t>::max()));
    const double pixels = static_cast<double>(width) * height;
    const double blocks = std::ceil(width / static_cast<double>(setup.BlockX)) *
                          std::ceil(height / static_cast<double>(setup.BlockY));
    const double container =
        8.0 * static_cast<double>(ContainerBytes(sizes.size(), static_cast<std::int64_t>(blocks) * sizes.front(), sizes.front()));
    return (blocks * sizes.front() * setup.Bits + decoderBits + container) / pixels;
}

bool Trains(const CoderSetup& setup) { return setup.Coding.Coder == CoderKind::Network; }

const char* LearningName(const LearningOptions& options) {
    if (options.IsDesigned()) return "designed";
    if (options == RecommendedLearning()) return "recommended";
    return "custom";
}

const std::vector<SearchDimension>& SearchSpace() {
    static const std::vector<SearchDimension> space = {
        {"block-x", {"1", "2", "3", "4", "5", "6", "7", "8", "9"},
         [](CoderSetup& s, const std::string& v) { s.BlockX = ParseNumber(v); }},
        {"block-y", {"1", "2", "3", "4", "5", "6", "7", "8", "9"},
         [](CoderSetup& s, const std::string& v) { s.BlockY = ParseNumber(v); }},
        // The code layer alone, or behind a hidden layer as wide as the inputs or twice that.
        {"net",
         {"n/2", "n/3", "n/4", "n/6", "n/8", "n/12", "n-n/4", "n-n/8", "n-n/16", "2n-n/4", "2n-n/8", "2n-n/16"},
         [](CoderSetup& s, const std::string& v) { s.Net = NetFromTemplate(v, s.BlockX * s.BlockY * 3); }},
        {"bits", {"1", "2", "3", "4", "5", "6", "7", "8"},
         [](CoderSetup& s, const std::string& v) { s.Bits = ParseNumber(v); }},
        {"levels", {"coding", "training"},
         [](CoderSetup& s, const std::string& v) {
             s.Levels = v == "training" ? CodeLevels::Training : CodeLevels::Coding;
         }},
        // The designed rule, or the recommended set of learning choices.
        {"learning", {"designed", "recommended"},
         [](CoderSetup& s, const std::string& v) {
             s.Learning = v == "recommended" ? RecommendedLearning() : LearningOptions{};
         }},
        // Linear code and output layers beside the designed rule (the recommended set has them).
        {"linear", {"off", "on"},
         [](CoderSetup& s, const std::string& v) {
             if (s.Learning != RecommendedLearning()) s.Learning.Linear = v == "on";
         }},
        // Linear layers may start from the linear baseline's components (the recommended set does).
        {"init", {"designed", "pca"},
         [](CoderSetup& s, const std::string& v) {
             if (s.Learning.Linear && s.Learning != RecommendedLearning())
                 s.Learning.Init = v == "pca" ? LearningInit::Pca : LearningInit::Designed;
         }},
        // The decoder's precision in the file: f16 and q8 mostly make the file smaller for nothing.
        {"weights", {"f64", "f32", "f16", "q8"},
         [](CoderSetup& s, const std::string& v) { s.Coding.Weights = ParsePrecision(v).value_or(WeightPrecision::F64); }},
        // The code search, off or with a few weights of the bits against the squared error.
        {"search", {"off", "0", "10", "30"},
         [](CoderSetup& s, const std::string& v) {
             s.Coding.Search = v != "off";
             s.Coding.Lambda = s.Coding.Search ? ParseLambda(v) : 0;
         }},
        // The networks, or the linear baseline. The baseline learns nothing and takes only the
        // code size from the shape, so its setting says so: the code layer alone, the designed
        // learning (and no cycles, which the search gives it).
        {"coder", {"network", "pca"},
         [](CoderSetup& s, const std::string& v) {
             s.Coding.Coder = ParseCoder(v).value_or(CoderKind::Network);
             if (s.Coding.Coder != CoderKind::Pca) return;
             const CoderShapes shapes = ShapesOf(s);
             s.Net = std::to_string(s.BlockX * s.BlockY * 3) + "-" +
                     shapes.Decoding.substr(0, shapes.Decoding.find('-'));
             s.Learning = LearningOptions{};
         }},
    };
    return space;
}
