#include "ui/measures_worker.h"

#include <exception>
#include <utility>

TMeasuresWorker::TMeasuresWorker(QObject* parent) : QObject(parent) {}

TMeasuresWorker::~TMeasuresWorker() {
    if (thread_.joinable()) thread_.join();
}

void TMeasuresWorker::Measure(std::uint64_t pass, const Picture& source, const Picture& rebuilt,
                              double estimateBytes) {
    Job job{pass, source, rebuilt, estimateBytes};
    if (!running_) {
        Start(std::move(job));
        return;
    }
    if (pending_) emit Skipped(pending_->Pass);
    pending_ = std::move(job);
}

void TMeasuresWorker::Start(Job job) {
    if (thread_.joinable()) thread_.join();
    running_ = true;
    thread_ = std::thread([this, job = std::move(job)] {
        std::optional<PictureMeasures> measures;
        try {
            measures = MeasurePictures(job.Source, job.Rebuilt, job.EstimateBytes);
        } catch (const std::exception&) {
            // Out of memory for the measurement: the pass simply has no figures.
        }
        // Delivered through this object's event queue: dropped if it is gone by then.
        QMetaObject::invokeMethod(
            this, [this, pass = job.Pass, measures] { Finished(pass, measures); }, Qt::QueuedConnection);
    });
}

void TMeasuresWorker::Finished(std::uint64_t pass, std::optional<PictureMeasures> measures) {
    if (thread_.joinable()) thread_.join();
    running_ = false;
    emit Measured(pass, measures);
    if (pending_) {
        Job next = std::move(*pending_);
        pending_.reset();
        Start(std::move(next));
    }
}
