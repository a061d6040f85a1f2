// Running a long pass on a worker thread while the window's thread keeps handling events.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Runs `work` on a worker thread and waits for it in a local event loop, so that the window
// repaints meanwhile; returns when the work is done. With `userInput` false, the user's
// input waits until afterwards (it is not lost). Handlers that run inside the loop count as
// outermost ones (they show their own errors). `tick` (if set) is called on the window's
// thread every few milliseconds meanwhile and once more when the work has ended, to show
// its progress. If the loop is ended from outside (the application quits), `interrupt` is
// called and the work still waited for. An exception of the work is thrown here, once,
// after the worker has ended.
void RunOnWorker(const std::function<void()>& work, bool userInput, const std::function<void()>& interrupt,
                 const std::function<void()>& tick = {});

// The status bar's text during a training pass: the cycle under way, blocks learnt per
// second and the time left, e.g. "Cyklus 3/10   52 340 bloků/s   zbývá 1:05".
// `blocksDone` counts the blocks of the whole pass so far, `blocksPerCycle` those of one cycle.
std::string PassStatusText(int cycles, std::int64_t blocksPerCycle, std::int64_t blocksDone, double seconds);
