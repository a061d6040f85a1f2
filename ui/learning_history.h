// The history of learning: a point after every compression pass, one run per build of the
// networks, and its CSV form.
#pragma once

#include <string>
#include <vector>

struct HistoryPoint {
    double Patterns = 0;      // patterns the coding network had learnt at the pass
    double ErrorPercent = 0;  // the pass's mean error, as LabelChybaNW shows it
    double Psnr = 0;          // dB; +infinity for a rebuilt picture equal to the source
    double Ssim = 0;
    double BitsPerPixel = 0;
};

struct HistoryRun {
    std::string Shape;  // the coding network's shape, to tell the runs apart
    std::vector<HistoryPoint> Points;
};

class LearningHistory {
public:
    // A new build: the points that follow form a new run.
    void StartRun(const std::string& shape);
    // A pass; before the first build it starts a run of its own.
    void Add(const HistoryPoint& point);

    const std::vector<HistoryRun>& Runs() const { return runs_; }
    bool Empty() const { return runs_.empty(); }

    // One line per point: "run,shape,patterns,error_percent,psnr_db,ssim,bpp" with a header,
    // numbers with "." and as many digits as read back the same value, "inf" for an
    // infinite PSNR, the shape quoted.
    std::string Csv() const;

private:
    std::vector<HistoryRun> runs_;
    bool runOpen_ = false;
};
