#include "ui/workers/worker_threads.h"

#include <QEventLoop>
#include <algorithm>
#include <exception>

#include "ui/error_display.h"
#include "ui/handler_guard.h"

namespace {
// How often the window's thread looks at the outbox, in milliseconds: the longest a result
// (and the end of a pass the window waits for) waits to be handed over.
constexpr int LookInterval = 5;
}  // namespace

TWorkerThreadsBase::TWorkerThreadsBase() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(LookInterval);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
}

TWorkerThreadsBase::~TWorkerThreadsBase() { StopAndJoin(); }

void TWorkerThreadsBase::StopAndJoin() {
    Stop();
    Join();
}

void TWorkerThreadsBase::Start(int count, std::function<void(int thread)> job) {
    if (Running()) return;
    stop_.store(false);
    endError_.clear();
    count = std::max(count, 1);
    {
        const std::lock_guard lock(outboxLock_);
        threadsLeft_ = count;
        firstError_.clear();
    }
    for (int i = 0; i < count; ++i)
        threads_.emplace_back([this, job, i] {
            std::string error;
            try {
                job(i);
            } catch (...) {
                error = ExceptionMessage(std::current_exception());
                stop_.store(true);
            }
            const std::lock_guard lock(outboxLock_);
            if (!error.empty() && firstError_.empty()) firstError_ = std::move(error);
            --threadsLeft_;
        });
    timer_.start();
}

void TWorkerThreadsBase::Look() {
    bool ended = false;
    std::string error;
    {
        const std::lock_guard lock(outboxLock_);
        TakeResults();
        ended = threadsLeft_ == 0;
        if (ended) error.swap(firstError_);
    }
    if (OnLook) OnLook();
    HandOverResults();
    if (!ended || !Running()) return;
    Join();
    endError_ = error;
    if (waiting_ != nullptr) waiting_->quit();
    if (OnEnd) OnEnd(error);
}

void TWorkerThreadsBase::Join() {
    timer_.stop();
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
    threads_.clear();
}

std::string TWorkerThreadsBase::Wait(bool userInput) {
    if (!Running()) return endError_;
    QEventLoop loop;
    waiting_ = &loop;
    const int savedDepth = HandlerDepth();
    SetHandlerDepth(0);
    loop.exec(userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    SetHandlerDepth(savedDepth);
    waiting_ = nullptr;
    if (Running()) {
        // The loop was ended from outside: the jobs stop, and their end is handed over here.
        Stop();
        for (std::thread& thread : threads_)
            thread.join();
        Look();  // joins nothing more
    }
    return endError_;
}
