#include "ui/measures_worker.h"

#include <QTimer>
#include <exception>
#include <utility>

namespace {

// How often the window's thread looks for a finished measurement.
constexpr int PollMilliseconds = 10;

}  // namespace

TMeasuresWorker::TMeasuresWorker(QObject* parent) : QObject(parent), poll_(new QTimer(this)) {
    poll_->setInterval(PollMilliseconds);
    connect(poll_, &QTimer::timeout, this, &TMeasuresWorker::Collect);
}

TMeasuresWorker::~TMeasuresWorker() {
    if (thread_.joinable()) thread_.join();
}

void TMeasuresWorker::Measure(std::uint64_t pass, const Picture& source, const Picture& rebuilt, double estimateBytes) {
    if (running_ && pending_) emit Skipped(pending_->Pass);
    // Into the memory of a replaced or finished job where there is one: assigning a picture
    // of the same size copies its bytes without allocating.
    Job job = pending_ ? std::move(*pending_) : spare_ ? std::move(*spare_) : Job{};
    pending_.reset();
    spare_.reset();
    job.Pass = pass;
    job.Source = source;
    job.Rebuilt = rebuilt;
    job.EstimateBytes = estimateBytes;
    if (running_)
        pending_ = std::move(job);
    else
        Start(std::move(job));
}

void TMeasuresWorker::Start(Job job) {
    if (thread_.joinable()) thread_.join();
    running_ = true;
    thread_ = std::thread([this, job = std::move(job)]() mutable {
        std::optional<PictureMeasures> measures;
        try {
            measures = MeasurePictures(job.Source, job.Rebuilt, job.EstimateBytes);
        } catch (const std::exception&) {
            // Out of memory for the measurement: the pass simply has no figures.
        }
        const std::lock_guard lock(resultMutex_);
        result_ = Result{job.Pass, std::move(measures), std::move(job)};
    });
    poll_->start();
}

void TMeasuresWorker::Collect() {
    std::optional<Result> result;
    {
        const std::lock_guard lock(resultMutex_);
        result.swap(result_);
    }
    if (!result) return;
    poll_->stop();
    if (thread_.joinable()) thread_.join();
    running_ = false;
    spare_ = std::move(result->Done);
    emit Measured(result->Pass, result->Measures);
    if (pending_) {
        Job next = std::move(*pending_);
        pending_.reset();
        Start(std::move(next));
    }
}
