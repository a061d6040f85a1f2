// Measures the rebuilt picture of every compression pass on a thread of its own, so that
// the window keeps answering while a large picture is measured (its SSIM takes most of a
// second at 12 megapixels). One measurement runs at a time; a pass made meanwhile waits,
// and a newer one takes the waiting one's place (which then stays unmeasured). A
// measurement that fails (out of memory) gives the pass no figures; it shows no error.
#pragma once

#include <QObject>
#include <cstdint>
#include <optional>

#include "coder/picture.h"
#include "ui/picture_measures.h"
#include "ui/workers/worker_threads.h"

class TMeasuresWorker : public QObject {
    Q_OBJECT

public:
    explicit TMeasuresWorker(QObject* parent);

    // Measures copies of the pictures; Measured(pass, ...) follows on this object's thread.
    void Measure(std::uint64_t pass, const Picture& source, const Picture& rebuilt, double estimateBytes);

    // A measurement runs or waits.
    bool Busy() const { return workers_.Running() || pending_.has_value(); }

signals:
    void Measured(std::uint64_t pass, const std::optional<PictureMeasures>& measures);
    // A waiting measurement was replaced by a newer one and will not be made.
    void Skipped(std::uint64_t pass);

private:
    struct Job {
        std::uint64_t Pass = 0;
        Picture Source;
        Picture Rebuilt;
        double EstimateBytes = 0;
    };
    struct Result {
        std::uint64_t Pass = 0;
        std::optional<PictureMeasures> Measures;
        Job Done;  // its pictures' memory is used again for a later job
    };
    void Start(Job job);
    void Received(Result& result);
    void Ended(const std::string& error);

    std::optional<Job> pending_;
    // The pictures of a finished job, whose memory the next job copies into: a fresh copy of
    // a 12-megapixel picture spends far longer in page faults than in copying, and it is made
    // on the window's thread.
    std::optional<Job> spare_;
    std::uint64_t running_ = 0;  // the pass being measured
    bool received_ = false;      // its figures have been handed over
    TWorkerThreads<Result> workers_;  // last: its thread ends before the jobs' pictures go
};
