#include "ui/sweep_runner.h"

#include <algorithm>
#include <exception>

#include "coder/network_copy.h"
#include "engine/kavo_network.h"
#include "ui/error_display.h"

struct TSweepRunner::Networks {
    KAVO_NETWORK Encoding;
    KAVO_NETWORK Decoding;
};

TSweepRunner::TSweepRunner(const KAVO_NETWORK& encoding, const KAVO_NETWORK& decoding, Picture source,
                           const PassSettings& settings, int threads, QObject* parent)
    : QObject(parent), source_(std::move(source)), settings_(settings) {
    threads = std::max(threads, 1);
    for (int i = 0; i < threads; ++i) {
        networks_.push_back(std::make_unique<Networks>());
        CopyNetwork(encoding, networks_.back()->Encoding);
        CopyNetwork(decoding, networks_.back()->Decoding);
        free_.push_back(networks_.back().get());
    }
    pool_.setMaxThreadCount(threads);
}

TSweepRunner::~TSweepRunner() {
    cancel_.store(true);
    pool_.waitForDone();
}

void TSweepRunner::Start(int firstBits, int lastBits) {
    if (Running()) return;
    cancel_.store(false);
    rows_.clear();
    error_.clear();
    cancelled_ = false;
    total_ = std::max(lastBits - firstBits + 1, 0);
    pending_ = total_;
    if (total_ == 0) {
        emit Finished();
        return;
    }
    for (int bits = firstBits; bits <= lastBits; ++bits) {
        SweepSetup setup;
        setup.Coder.BlockX = settings_.BlockX;
        setup.Coder.BlockY = settings_.BlockY;
        setup.FirstBits = bits;
        setup.LastBits = bits;
        setup.Levels = {settings_.Levels};
        pool_.start([this, setup] {
            Networks* own = nullptr;
            {
                // No more tasks run at once than there are pairs.
                const std::lock_guard<std::mutex> lock(freeLock_);
                own = free_.back();
                free_.pop_back();
            }
            std::vector<SweepRow> rows;
            QString error;
            try {
                SweepControl control;
                control.Cancel = &cancel_;
                rows = RunSweep(setup, source_, own->Encoding, own->Decoding, control).Rows;
            } catch (...) {
                error = QString::fromStdString(ExceptionMessage(std::current_exception()));
            }
            {
                const std::lock_guard<std::mutex> lock(freeLock_);
                free_.push_back(own);
            }
            QMetaObject::invokeMethod(
                this, [this, rows, error] { TaskDone(rows, error); }, Qt::QueuedConnection);
        });
    }
}

void TSweepRunner::Cancel() {
    if (Running()) cancel_.store(true);
}

void TSweepRunner::TaskDone(const std::vector<SweepRow>& rows, const QString& error) {
    if (!error.isEmpty() && error_.isEmpty()) {
        error_ = error;
        cancel_.store(true);  // the other bit counts would fail alike
    }
    for (const SweepRow& row : rows) {
        const auto at = std::upper_bound(rows_.begin(), rows_.end(), row.Bits,
                                         [](int bits, const SweepRow& r) { return bits < r.Bits; });
        const auto index = static_cast<int>(at - rows_.begin());
        rows_.insert(at, row);
        emit RowAdded(index);
    }
    if (--pending_ > 0) return;
    cancelled_ = static_cast<int>(rows_.size()) < total_;
    emit Finished();
}
