/*
 * Takes and gives back a logind sleep delay lock, held as the descriptor that logind's Inhibit
 * call returns. The lock lasts while that descriptor stays open, and fd_, guarded by mutex_, is
 * the only state.
 */
#include "platform/io/SleepInhibitor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#if TREK_HAVE_SDBUS
#include <systemd/sd-bus.h>
#endif

namespace trek::platform {

bool SleepInhibitor::acquire(std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A held lock is kept, and logind is not asked again.
    if (fd_ >= 0) return true;
#if TREK_HAVE_SDBUS
    sd_bus* bus = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error busError = SD_BUS_ERROR_NULL;
    int r = sd_bus_open_system(&bus);
    if (r >= 0)
        r = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                               "Inhibit", &busError, &reply, "ssss", "sleep", "Trekvane", why_.c_str(), "delay");
    int fd = -1;
    if (r >= 0) r = sd_bus_message_read(reply, "h", &fd);
    // The descriptor belongs to the message: keep a copy of our own.
    if (r >= 0) fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    // The bus error's message is preferred; otherwise the negative return code is turned into an
    // errno text.
    if (r < 0 && error) *error = busError.message ? busError.message : std::strerror(-r);
    sd_bus_error_free(&busError);
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    return fd_ >= 0;
#else
    if (error) *error = "built without sd-bus";
    return false;
#endif
}

void SleepInhibitor::release() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Closing the descriptor is what ends the lock.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool SleepInhibitor::held() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fd_ >= 0;
}

}  // namespace trek::platform
