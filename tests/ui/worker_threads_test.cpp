// The window's worker threads: results reach the window's thread in the order each thread
// posted them, and an exception on a thread becomes one message at the end, after the
// results posted before it, with the other threads asked to stop.
#include <QTimer>
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ui/workers/worker_threads.h"

namespace {

struct Posted {
    int Thread = 0;
    int Value = 0;
};

TEST(WorkerThreads, ResultsComeInOrderAndAFailureEndsAllWithItsMessage) {
    const struct {
        const char* Name;
        int FailingThread;  // -1: none
        bool BadAlloc;
        const char* Error;
    } cases[] = {
        {"every thread ends normally", -1, false, ""},
        {"a thread throws a message", 1, false, "Chyba na pracovním vlákně."},
        {"a thread runs out of memory", 0, true, "Nedostatek paměti."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<Posted> received;
        const std::thread::id window = std::this_thread::get_id();
        TWorkerThreads<Posted> workers([&](Posted& posted) {
            EXPECT_EQ(std::this_thread::get_id(), window);
            received.push_back(posted);
        });
        int ends = 0;
        std::string error = "none";
        workers.OnEnd = [&](const std::string& message) {
            ++ends;
            error = message;
        };
        constexpr int Threads = 3;
        constexpr int Values = 50;
        const auto job = [&](int thread) {
            for (int value = 0; value < Values; ++value) {
                if (thread != c.FailingThread && workers.StopFlag()->load()) return;
                workers.Post({thread, value});
            }
            if (thread == c.FailingThread) {
                if (c.BadAlloc) throw std::bad_alloc();
                throw std::runtime_error(c.Error);
            }
            // The others run until they are asked to stop (or, with no failure, end here).
            while (c.FailingThread >= 0 && !workers.StopFlag()->load())
                std::this_thread::yield();
        };
        workers.Start(Threads, job);
        EXPECT_TRUE(workers.Running());
        EXPECT_EQ(workers.Wait(false), c.Error);
        EXPECT_FALSE(workers.Running());
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(error, c.Error);
        // Each thread's values in the order it posted them; the failing thread's all there.
        std::vector<int> next(Threads, 0);
        for (const Posted& posted : received) {
            ASSERT_GE(posted.Thread, 0);
            ASSERT_LT(posted.Thread, Threads);
            EXPECT_EQ(posted.Value, next[static_cast<std::size_t>(posted.Thread)]++);
        }
        if (c.FailingThread >= 0) {
            EXPECT_EQ(next[static_cast<std::size_t>(c.FailingThread)], Values);
        } else {
            for (int count : next) {
                EXPECT_EQ(count, Values);
            }
        }
    }
}

// Stop asks every job to end; the window's thread gets the end once, without an error.
TEST(WorkerThreads, StopEndsJobsThatWaitForIt) {
    TWorkerThreads<int> workers([](int&) {});
    int ends = 0;
    workers.OnEnd = [&](const std::string& message) {
        ++ends;
        EXPECT_EQ(message, "");
    };
    workers.Start(2, [&](int) {
        while (!workers.StopFlag()->load())
            std::this_thread::yield();
    });
    QTimer::singleShot(20, [&] { workers.Stop(); });
    EXPECT_EQ(workers.Wait(true), "");
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(workers.Running());
}

}  // namespace
