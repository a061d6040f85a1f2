/*
 * Measures picture pairs one at a time on a worker thread, with at most one further job waiting.
 * Measure either starts a job or parks it in pending_. The result comes back through Received,
 * which keeps its pictures for reuse, and Ended then starts the parked job.
 */
#include "ui/workers/measures_worker.h"

#include <memory>
#include <utility>

TMeasuresWorker::TMeasuresWorker(QObject* parent)
    : QObject(parent), workers_([this](Result& result) { Received(result); }) {
    workers_.OnEnd = [this](const std::string& error) { Ended(error); };
}

void TMeasuresWorker::Measure(std::uint64_t pass, const Picture& source, const Picture& rebuilt, double estimateBytes) {
    if (workers_.Running() && pending_) emit Skipped(pending_->Pass);
    // Into the memory of a replaced or finished job where there is one: assigning a picture
    // of the same size copies its bytes without allocating.
    Job job = pending_ ? std::move(*pending_) : spare_ ? std::move(*spare_) : Job{};
    // A moved-from optional still holds a value: without the reset Busy would stay true and Ended
    // would start an emptied job.
    pending_.reset();
    spare_.reset();
    job.Pass = pass;
    job.Source = source;
    job.Rebuilt = rebuilt;
    job.EstimateBytes = estimateBytes;
    if (workers_.Running())
        pending_ = std::move(job);
    else
        Start(std::move(job));
}

void TMeasuresWorker::Start(Job job) {
    running_ = job.Pass;
    received_ = false;
    auto shared = std::make_shared<Job>(std::move(job));
    workers_.Start(1, [this, shared](int) {
        std::optional<PictureMeasures> measures = MeasurePictures(shared->Source, shared->Rebuilt, shared->EstimateBytes);
        // Braces evaluate left to right, so Pass is read before the job is moved away.
        workers_.Post(Result{shared->Pass, std::move(measures), std::move(*shared)});
    });
}

void TMeasuresWorker::Received(Result& result) {
    received_ = true;
    spare_ = std::move(result.Done);
    emit Measured(result.Pass, result.Measures);
}

void TMeasuresWorker::Ended(const std::string& error) {
    // A failure after the figures arrived is not reported, so one job does not emit Measured
    // twice.
    if (!error.empty() && !received_) emit Measured(running_, std::nullopt);
    if (pending_) {
        Job next = std::move(*pending_);
        pending_.reset();
        Start(std::move(next));
    }
}
