#include "compare/search_space.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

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
    double parameters = 0;
    for (std::size_t i = 1; i < sizes.size(); ++i)
        parameters += (sizes[i - 1] + 1.0) * sizes[i];
    const double pixels = static_cast<double>(width) * height;
    const double blocks = std::ceil(width / static_cast<double>(setup.BlockX)) *
                          std::ceil(height / static_cast<double>(setup.BlockY));
    return (blocks * sizes.front() * setup.Bits + parameters * 64) / pixels;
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
    };
    return space;
}
