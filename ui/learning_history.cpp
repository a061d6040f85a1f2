/*
 * Stores learning points in runs and writes them out as CSV. Runs and points are only ever
 * appended, so the indexes returned by Add stay valid and SetMeasures can use them much later.
 */
#include "ui/learning_history.h"

#include "text/csv.h"
#include "text/numbers.h"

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
    // at() throws std::out_of_range for a place that does not exist, so a wrong place cannot write
    // outside the vectors.
    HistoryPoint& point = runs_.at(place.Run).Points.at(place.Index);
    point.Psnr = psnr;
    point.Ssim = ssim;
    point.BitsPerPixel = bitsPerPixel;
}

std::string LearningHistory::Csv() const {
    std::string csv = "run,shape,patterns,error_percent,psnr_db,ssim,bpp\n";
    for (std::size_t r = 0; r < runs_.size(); ++r)
        for (const HistoryPoint& p : runs_[r].Points)
            csv += std::to_string(r + 1) + ',' + QuotedCsvField(runs_[r].Shape) + ',' + ExactText(p.Patterns) + ',' +
                   ExactText(p.ErrorPercent) + ',' + ExactText(p.Psnr) + ',' + ExactText(p.Ssim) + ',' + ExactText(p.BitsPerPixel) +
                   '\n';
    return csv;
}
