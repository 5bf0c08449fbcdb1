#pragma once
// A systemd-logind "sleep" delay lock. While it is held, logind announces a
// coming sleep (PrepareForSleep) and then waits (up to its InhibitDelayMaxSec)
// until the lock is released, so that the program can write its last point
// and close the receiver first. Without logind acquire() fails and nothing
// else changes. Thread-safe: the power thread releases what the UI thread took.
#include <mutex>
#include <string>

namespace trek::platform {

class SleepInhibitor {
public:
    explicit SleepInhibitor(std::string why) : why_(std::move(why)) {}
    ~SleepInhibitor() { release(); }
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

    // True when the lock is held (already or now).
    bool acquire(std::string* error = nullptr);
    void release();
    bool held() const;

private:
    mutable std::mutex mutex_;
    std::string why_;
    int fd_ = -1;
};

}  // namespace trek::platform
