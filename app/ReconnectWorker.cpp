#include "app/ReconnectWorker.h"

#include <utility>

namespace trek {

ReconnectWorker::ReconnectWorker(std::function<void()> task) : task_(std::move(task)) {}

ReconnectWorker::~ReconnectWorker() { stop(); }

void ReconnectWorker::schedule(uint32_t delayMs) {
    std::unique_lock lock(mutex_);
    if (stopped_) return;
    due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
    requested_ = true;
    if (running_) {
        wake_.notify_all();  // a waiting thread takes the new time
        return;
    }
    // The previous thread has left run() (or there was none): join it before
    // starting the next, so that there is never more than one.
    if (thread_.joinable()) thread_.join();
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void ReconnectWorker::stop() {
    std::thread finished;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        requested_ = false;
        finished = std::move(thread_);
    }
    wake_.notify_all();
    // Joined outside the lock: the thread takes it on its way out.
    if (finished.joinable()) finished.join();
}

int ReconnectWorker::threads() const {
    std::lock_guard lock(mutex_);
    return thread_.joinable() ? 1 : 0;
}

void ReconnectWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A new request while waiting may move the time either way.
        while (requested_ && !stopped_ && std::chrono::steady_clock::now() < due_) wake_.wait_until(lock, due_);
        if (!requested_ || stopped_) break;
        requested_ = false;
        lock.unlock();
        task_();
        lock.lock();
    }
    running_ = false;
}

}  // namespace trek
