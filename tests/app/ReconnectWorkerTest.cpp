// The receiver is reopened on one thread at a time, however often suspend
// and resume ask for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "app/ReconnectWorker.h"

namespace trek {
namespace {

using namespace std::chrono_literals;

struct Probe {
    std::atomic<int> runs{0}, inside{0}, mostInside{0};
    void task() {
        int now = ++inside;
        for (int seen = mostInside; now > seen && !mostInside.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(5ms);
        --inside;
        ++runs;
    }
};

bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) std::this_thread::sleep_for(5ms);
    return done();
}

TEST(ReconnectWorker, ManyRequestsShareOneThreadAndOneRunAtATime) {
    Probe probe;
    ReconnectWorker worker([&] { probe.task(); });
    std::vector<std::thread> askers;
    std::atomic<int> mostThreads{0};
    for (int a = 0; a < 4; ++a)
        askers.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                worker.schedule(i % 3);
                mostThreads = std::max(mostThreads.load(), worker.threads());
                if (i % 10 == 0) std::this_thread::sleep_for(1ms);
            }
        });
    for (auto& t : askers) t.join();
    ASSERT_TRUE(WaitFor([&] { return probe.inside == 0 && probe.runs > 0; }));
    EXPECT_LE(mostThreads.load(), 1);
    EXPECT_LE(worker.threads(), 1);
    EXPECT_EQ(probe.mostInside.load(), 1);
    // 400 requests, but runs only for those that came while none was due.
    EXPECT_LT(probe.runs.load(), 400);

    // After the last request has run the thread has ended; a new request joins
    // it and starts the next, and the task runs again.
    int before = probe.runs;
    worker.schedule(0);
    EXPECT_EQ(worker.threads(), 1);
    ASSERT_TRUE(WaitFor([&] { return probe.runs > before; }));
    worker.stop();
    EXPECT_EQ(worker.threads(), 0);
}

TEST(ReconnectWorker, TheLatestRequestDecidesTheTimeAndStopEndsAWait) {
    Probe probe;
    ReconnectWorker worker([&] { probe.task(); });
    worker.schedule(60000);
    worker.schedule(0);  // a later request brings it forward
    ASSERT_TRUE(WaitFor([&] { return probe.runs == 1; }));

    worker.schedule(0);
    worker.schedule(60000);  // and a later one puts it off
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(probe.runs.load(), 1);
    auto start = std::chrono::steady_clock::now();
    worker.stop();  // no waiting for the minute
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(probe.runs.load(), 1);
    EXPECT_EQ(worker.threads(), 0);
    worker.schedule(0);  // ignored after stop
    EXPECT_EQ(worker.threads(), 0);
}

}  // namespace
}  // namespace trek
