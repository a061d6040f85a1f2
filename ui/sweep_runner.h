// The rate-distortion sweep of the window's picture and networks on worker threads: the
// bit counts are shared out among the workers, each coding on copies of the networks of its
// own, so that the window goes on (and may go on learning) while it runs. Every copy is made
// when the runner is made: building a network draws from the program's random source, which
// a training pass may be using by the time a sweep starts.
//
// The workers hand their rows over under a lock of this program's own, and the window's
// thread looks for them now and then: nothing crosses the threads through Qt, whose
// libraries the thread sanitizer cannot see into.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "compare/sweep.h"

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

    bool Running() const { return !workers_.empty(); }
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
    // What the workers share, under `lock`.
    struct Shared {
        std::mutex Lock;
        std::vector<int> Bits;       // bit counts not taken yet, the next one last
        std::vector<SweepRow> Rows;  // made and not yet taken over by the window
        std::vector<std::string> Errors;
        int WorkersLeft = 0;
    };
    void Work(Networks& networks);
    void Collect();
    void Join();

    std::vector<std::unique_ptr<Networks>> networks_;
    Picture source_;
    PassSettings settings_;
    CodingChoices choices_;
    std::vector<CoderKind> coders_{CoderKind::Network};
    Shared shared_;
    std::atomic<bool> cancel_{false};
    std::vector<std::thread> workers_;
    QTimer poll_;
    int total_ = 0;
    bool cancelled_ = false;
    QString error_;
    std::vector<SweepRow> rows_;
};
