// Waiting between the two threads of a pass, and the second thread itself.
#pragma once

#include <atomic>
#include <exception>
#include <thread>

// A hint to the processor that the thread is waiting in a loop.
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Waits until ready() holds: a short spin, as the other thread usually answers within a
// block's work, then giving the core away between looks.
template <typename Ready>
void WaitUntil(Ready&& ready) {
    for (int spins = 0; !ready(); ++spins) {
        if (spins < 200)
            Pause();
        else
            std::this_thread::yield();
    }
}

// The second thread of a pass: runs `work(helper)` once and keeps its exception for the
// caller. The work ends when StopAsked(); leaving the scope stops and joins the thread on
// every way out.
class Helper {
public:
    template <typename Work>
    explicit Helper(Work work)
        : Thread([this, work]() mutable {
              try {
                  work(static_cast<const Helper&>(*this));
              } catch (...) {
                  Error = std::current_exception();
                  Failed.store(true, std::memory_order_release);
              }
          }) {}

    ~Helper() {
        if (Thread.joinable()) {
            Stop.store(true, std::memory_order_release);
            Thread.join();
        }
    }

    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    bool HasFailed() const { return Failed.load(std::memory_order_acquire); }
    bool StopAsked() const { return Stop.load(std::memory_order_acquire); }

    // Stops the work, waits for the thread and passes on its exception.
    void Finish() {
        Stop.store(true, std::memory_order_release);
        Thread.join();
        if (Error) std::rethrow_exception(Error);
    }

private:
    std::exception_ptr Error;
    std::atomic<bool> Failed{false};
    std::atomic<bool> Stop{false};
    std::thread Thread;  // last: it starts once everything above exists
};
