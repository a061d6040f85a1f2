// The rate-distortion sweep of the window's picture and networks on worker threads: the
// bit counts are shared out among the workers, each coding on copies of the networks of its
// own, so that the window goes on (and may go on learning) while it runs. Every copy is made
// when the runner is made: building a network draws from the program's random source, which
// a training pass may be using by the time a sweep starts.
// The rows reach the window through the workers' outbox (TWorkerThreads).
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "compare/sweep.h"
#include "ui/workers/worker_threads.h"

class KAVO_NETWORK;

class TSweepRunner : public QObject {
    Q_OBJECT

public:
    // Takes copies of the networks (one pair for each worker), the picture and the settings
    // (block size and levels; the bits are the sweep's) as they are now. Up to `threads`
    // workers run at once (at least 1).
    TSweepRunner(const KAVO_NETWORK& encoding, const KAVO_NETWORK& decoding, Picture source,
                 const PassSettings& settings, int threads, QObject* parent = nullptr);
    // Cancels and waits for the rows under way.
    ~TSweepRunner() override;

    // How the rows code (the networks' choices) and which coders each bit count measures,
    // in this order; the networks alone at the default choices unless set. Not while running.
    void SetCoding(const CodingChoices& choices, std::vector<CoderKind> coders);
    const CodingChoices& Choices() const { return choices_; }

    // Starts the sweep over firstBits..lastBits (1..8), forgetting the rows of an earlier
    // one. Not while one is running.
    void Start(int firstBits, int lastBits);
    // No further row starts; the rows under way finish and are kept.
    void Cancel();

    bool Running() const { return workers_.Running(); }
    // After the end: whether Cancel (or a failed row) left rows out.
    bool Cancelled() const { return cancelled_; }
    // The first failure's message (Czech), empty when every row was made.
    const QString& Error() const { return error_; }
    // The rows taken over so far, bits ascending, each bit count's coders in their order.
    const std::vector<SweepRow>& Rows() const { return rows_; }
    int Total() const { return total_; }

signals:
    void RowAdded(int index);
    // Every worker has ended: all rows made, cancelled or failed.
    void Finished();

private:
    struct Networks;
    void Work(Networks& networks);
    void Received(SweepRow& row);
    void Ended(const std::string& error);

    std::vector<std::unique_ptr<Networks>> networks_;
    Picture source_;
    PassSettings settings_;
    CodingChoices choices_;
    std::vector<CoderKind> coders_{CoderKind::Network};
    std::atomic<int> nextBits_{0};  // the next bit count a worker takes
    int lastBits_ = 0;
    int total_ = 0;
    bool cancelled_ = false;
    QString error_;
    std::vector<SweepRow> rows_;
    TWorkerThreads<SweepRow> workers_;  // last: its threads end before what they read goes
};
