// The rate-distortion sweep of the window's picture and networks on worker threads: one
// task per bit count, each on copies of the networks, so that the window goes on (and may
// go on learning) while it runs. Rows arrive on the window's thread. Every copy is made
// when the runner is made: building a network draws from the program's random source,
// which a training pass may be using by the time a sweep starts.
#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "compare/sweep.h"

class KAVO_NETWORK;

class TSweepRunner : public QObject {
    Q_OBJECT

public:
    // Takes copies of the networks (one pair for each task that runs at once), the picture
    // and the settings (block size and levels; the bits are the sweep's) as they are now.
    // `threads` tasks run at once (at least 1).
    TSweepRunner(const KAVO_NETWORK& encoding, const KAVO_NETWORK& decoding, Picture source,
                 const PassSettings& settings, int threads, QObject* parent = nullptr);
    // Cancels and waits for the rows under way.
    ~TSweepRunner() override;

    // Starts the sweep over firstBits..lastBits (1..8), forgetting the rows of an earlier
    // one. Not while one is running.
    void Start(int firstBits, int lastBits);
    // No further row starts; the rows under way finish and are kept.
    void Cancel();

    bool Running() const { return pending_ > 0; }
    // After the end: whether Cancel (or a failed row) left rows out.
    bool Cancelled() const { return cancelled_; }
    // The first failure's message (Czech), empty when every row was made.
    const QString& Error() const { return error_; }
    // The rows made so far, bits ascending.
    const std::vector<SweepRow>& Rows() const { return rows_; }
    int Total() const { return total_; }

signals:
    void RowAdded(int index);
    // Every task has ended: all rows made, cancelled or failed.
    void Finished();

private:
    struct Networks;
    void TaskDone(const std::vector<SweepRow>& rows, const QString& error);

    // A forward computation writes the neurons' outputs, so each running task codes on a
    // pair of its own, taken from the free ones and given back at its end.
    std::vector<std::unique_ptr<Networks>> networks_;
    std::vector<Networks*> free_;
    std::mutex freeLock_;
    Picture source_;
    PassSettings settings_;
    QThreadPool pool_;
    std::atomic<bool> cancel_{false};
    int pending_ = 0;  // tasks that have not reported yet
    int total_ = 0;
    bool cancelled_ = false;
    QString error_;
    std::vector<SweepRow> rows_;
};
