// Work off the window's thread: the one way the window runs work on other threads (the
// passes, the measures of each pass, the quality curve).
//
// A job runs on one or more threads of its own. What it makes for the window it posts to an
// outbox under a lock of the program's own; one timer on the window's thread empties the
// outbox every few milliseconds and hands each result, in the order posted, to the
// receiver. Nothing crosses between the threads through Qt, whose libraries the thread
// sanitizer cannot see into: only the outbox, the stop flag and what a job reads and writes
// of its owner's (data the window leaves alone until the job's end has been handed over).
//
// Errors: an exception that ends a job is caught on its thread and becomes its message
// (ExceptionMessage: the exception's text, "Nedostatek paměti." for a failed allocation);
// the other threads are asked to stop. Once every thread has ended and the last results
// have been handed over, the end callback gets the first message (empty when every job
// ended normally) on the window's thread, and the owner decides how it reaches the error
// display. No exception leaves a worker thread or crosses the event loop.
#pragma once

#include <QTimer>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class QEventLoop;

class TWorkerThreadsBase {
public:
    TWorkerThreadsBase(const TWorkerThreadsBase&) = delete;
    TWorkerThreadsBase& operator=(const TWorkerThreadsBase&) = delete;

    // Starts `count` threads (at least 1), thread i running job(i). Not while Running().
    void Start(int count, std::function<void(int thread)> job);
    // From Start until the end has been handed over.
    bool Running() const { return !threads_.empty(); }
    // Asks the jobs to stop (from any thread): StopFlag() reads true until the next Start.
    void Stop() { stop_.store(true); }
    const std::atomic<bool>* StopFlag() const { return &stop_; }

    // Waits for the end in a local event loop, so that the window repaints meanwhile, and
    // returns the end's message. With `userInput` false the user's input waits until
    // afterwards (it is not lost). Handlers that run inside the loop count as outermost
    // ones (they show their own errors). Should the loop be ended from outside (the
    // application quits), the jobs are asked to stop and still waited for.
    std::string Wait(bool userInput);

    // Called on the window's thread at every look, before the results it hands over.
    std::function<void()> OnLook;
    // Called on the window's thread once the end has been handed over (see above).
    std::function<void(const std::string& error)> OnEnd;

protected:
    TWorkerThreadsBase();
    ~TWorkerThreadsBase();
    // Asks the jobs to stop and waits for them; what they posted is not handed over. The
    // derived class's destructor calls it first, while its outbox still exists.
    void StopAndJoin();

    // Guards the outbox of the derived class.
    std::mutex outboxLock_;

private:
    // Under outboxLock_: moves the posted results aside; then hands them to the receiver.
    virtual void TakeResults() = 0;
    virtual void HandOverResults() = 0;
    void Look();
    void Join();

    std::atomic<bool> stop_{false};
    int threadsLeft_ = 0;     // under outboxLock_
    std::string firstError_;  // under outboxLock_
    std::vector<std::thread> threads_;
    QTimer timer_;
    QEventLoop* waiting_ = nullptr;
    std::string endError_;
};

template <typename Result>
class TWorkerThreads : public TWorkerThreadsBase {
public:
    explicit TWorkerThreads(std::function<void(Result& result)> receive) : receive_(std::move(receive)) {}
    ~TWorkerThreads() { StopAndJoin(); }

    // From a job's thread: `result` reaches the receiver on the window's thread.
    void Post(Result result) {
        const std::lock_guard lock(outboxLock_);
        outbox_.push_back(std::move(result));
    }

private:
    void TakeResults() override { taken_.swap(outbox_); }
    void HandOverResults() override {
        std::vector<Result> results;
        results.swap(taken_);
        for (Result& result : results)
            receive_(result);
    }

    std::function<void(Result&)> receive_;
    std::vector<Result> outbox_;  // under outboxLock_
    std::vector<Result> taken_;
};
