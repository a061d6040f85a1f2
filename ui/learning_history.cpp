#include "ui/learning_history.h"

#include <charconv>
#include <cmath>

namespace {

std::string Number(double value) {
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A CSV field in double quotes, quotes inside doubled.
std::string Quoted(const std::string& text) {
    std::string field = "\"";
    for (const char ch : text) {
        if (ch == '"') field += '"';
        field += ch;
    }
    return field + '"';
}

}  // namespace

void LearningHistory::StartRun(const std::string& shape) {
    runs_.push_back(HistoryRun{shape, {}});
    runOpen_ = true;
}

HistoryPlace LearningHistory::Add(const HistoryPoint& point) {
    if (!runOpen_) StartRun("");
    runs_.back().Points.push_back(point);
    return {runs_.size() - 1, runs_.back().Points.size() - 1};
}

void LearningHistory::SetMeasures(HistoryPlace place, double psnr, double ssim, double bitsPerPixel) {
    HistoryPoint& point = runs_.at(place.Run).Points.at(place.Index);
    point.Psnr = psnr;
    point.Ssim = ssim;
    point.BitsPerPixel = bitsPerPixel;
}

std::string LearningHistory::Csv() const {
    std::string csv = "run,shape,patterns,error_percent,psnr_db,ssim,bpp\n";
    for (std::size_t r = 0; r < runs_.size(); ++r)
        for (const HistoryPoint& p : runs_[r].Points)
            csv += std::to_string(r + 1) + ',' + Quoted(runs_[r].Shape) + ',' + Number(p.Patterns) + ',' +
                   Number(p.ErrorPercent) + ',' + Number(p.Psnr) + ',' + Number(p.Ssim) + ',' + Number(p.BitsPerPixel) +
                   '\n';
    return csv;
}
