// The history of learning: a point after every compression pass, one run per build of the
// networks, and its CSV form.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

struct HistoryPoint {
    double Patterns = 0;      // patterns the coding network had learnt at the pass
    double ErrorPercent = 0;  // the pass's mean error, as LabelChybaNW shows it
    // The picture's measures, NaN until they are known: PSNR in dB (+infinity for a rebuilt
    // picture equal to the source), SSIM, bits per pixel of the size estimate.
    double Psnr = NAN;
    double Ssim = NAN;
    double BitsPerPixel = NAN;
};

// Where a point is: its run and its place in the run.
struct HistoryPlace {
    std::size_t Run = 0;
    std::size_t Index = 0;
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
    HistoryPlace Add(const HistoryPoint& point);
    // The measures of the point at `place`, once they are known.
    void SetMeasures(HistoryPlace place, double psnr, double ssim, double bitsPerPixel);

    const std::vector<HistoryRun>& Runs() const { return runs_; }
    bool Empty() const { return runs_.empty(); }

    // One line per point: "run,shape,patterns,error_percent,psnr_db,ssim,bpp" with a header,
    // numbers with "." and as many digits as read back the same value, "inf" for an
    // infinite PSNR, "nan" for measures not known, the shape quoted.
    std::string Csv() const;

private:
    std::vector<HistoryRun> runs_;
    bool runOpen_ = false;
};
