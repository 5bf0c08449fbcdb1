#pragma once
// Reopens the receiver on a thread of its own, one reopening at a time.
// Opening can block for seconds (a Bluetooth port), so it never runs on the
// UI thread; and suspend and resume may ask again and again, so the requests
// share one thread instead of starting one each:
//   - a request while one waits replaces its time (the latest one decides);
//   - a request while the task runs makes it run once more afterwards;
//   - the thread ends when nothing is left; the next request or stop() joins it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace trek {

class ReconnectWorker {
public:
    explicit ReconnectWorker(std::function<void()> task);
    ~ReconnectWorker();  // stop()
    ReconnectWorker(const ReconnectWorker&) = delete;
    ReconnectWorker& operator=(const ReconnectWorker&) = delete;

    // Runs the task once delayMs from now (on the worker thread).
    void schedule(uint32_t delayMs);
    // Ends a wait at once, waits for a running task and joins the thread;
    // nothing runs after it. schedule() after stop() is ignored.
    void stop();

    // Threads started and not yet joined: 0 or 1.
    int threads() const;

private:
    void run();

    std::function<void()> task_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    std::chrono::steady_clock::time_point due_;
    bool requested_ = false;  // a run is due at due_
    bool running_ = false;    // the thread is inside run()
    bool stopped_ = false;
};

}  // namespace trek
