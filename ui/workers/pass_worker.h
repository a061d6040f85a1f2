// The window's passes on a worker thread: the handler that starts one waits for it in a
// local event loop, so that the window stays alive meanwhile and everything after the pass
// happens in the same order as without the worker.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/workers/worker_threads.h"

class TPassWorker {
public:
    // `showProgress` shows (done, total) on the window's thread.
    explicit TPassWorker(std::function<void(int done, int total)> showProgress);

    // Runs `work` on a worker thread and returns when it has ended. What the work reports
    // (Report) reaches showProgress meanwhile, the last of it before the return; `look` (if
    // set) is called every few milliseconds meanwhile and once more at the end. With
    // `userInput` false the user's input waits until afterwards. Should the application
    // quit meanwhile, the work is asked to stop (StopFlag) and still waited for. A failure
    // of the work is thrown here, on the window's thread once the worker has ended, as
    // std::runtime_error with its message (see TWorkerThreadsBase).
    void Run(const std::function<void()>& work, bool userInput, const std::function<void()>& look = {});
    bool Running() const { return workers_.Running(); }

    // From the work's thread: the progress to show.
    void Report(int done, int total) { workers_.Post({done, total}); }
    // From any thread: asks the work to stop; the flag it reads (cleared by Run).
    void Stop() { workers_.Stop(); }
    const std::atomic<bool>* StopFlag() const { return workers_.StopFlag(); }

private:
    struct Progress {
        int Done = 0;
        int Total = 0;
    };
    TWorkerThreads<Progress> workers_;
};

// The status bar's text during a training pass: the cycle under way, blocks learnt per
// second and the time left, e.g. "Cyklus 3/10   52 340 bloků/s   zbývá 1:05".
// `blocksDone` counts the blocks of the whole pass so far, `blocksPerCycle` those of one cycle.
std::string PassStatusText(int cycles, std::int64_t blocksPerCycle, std::int64_t blocksDone, double seconds);
