#pragma once
// Hardware buttons that are not keyboard keys: on a bare handheld the buttons
// come from evdev devices (/dev/input/event*, gpio-keys and the like) named in
// the device profile. A thread reads their key events and hands each press
// and release on as a Windows virtual-key code, so that the key handler sees
// them as it sees keyboard keys.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace trek::platform {

// The virtual key of a Linux key code (linux/input-event-codes.h); 0 for none.
uint32_t VirtualKeyForEvdev(uint16_t code);

class EvdevKeys {
public:
    // sink runs on the reader thread: (virtual key, down).
    EvdevKeys(std::vector<std::string> devices, std::function<void(uint32_t vk, bool down)> sink);
    ~EvdevKeys();
    EvdevKeys(const EvdevKeys&) = delete;
    EvdevKeys& operator=(const EvdevKeys&) = delete;

    // Opens what it can; the devices that failed are named in `error`. True
    // when at least one is open (and the thread runs).
    bool start(std::string* error = nullptr);
    void stop();

private:
    void run();

    std::vector<std::string> devices_;
    std::function<void(uint32_t, bool)> sink_;
    std::vector<int> fds_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

}  // namespace trek::platform
