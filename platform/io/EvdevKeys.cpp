/*
 * Reads key events from Linux input devices on a background thread and passes each as a virtual
 * key and a down flag to a callback. start opens every listed device and spawns the thread, which
 * polls them all, splits their bytes into input_event records and translates codes through
 * VirtualKeyForEvdev. stop, also run by the destructor, ends and joins the thread before closing
 * the descriptors. The sink is called on the reader thread, not the caller's.
 */
#include "platform/io/EvdevKeys.h"

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace trek::platform {

namespace {

struct KeyRow {
    uint16_t code;
    uint32_t vk;
};

// Keys a handheld's buttons report, with the virtual key each stands for.
// Buttons with no keyboard meaning take the hardware-key range 0xC1..0xC5.
constexpr KeyRow kKeys[] = {
    {KEY_ENTER, 13},       {KEY_KPENTER, 13},   {KEY_OK, 13},        {KEY_SELECT, 13},
    {KEY_ESC, 27},         {KEY_BACK, 27},      {KEY_TAB, 9},        {KEY_SPACE, 32},
    {KEY_PAGEUP, 33},      {KEY_PAGEDOWN, 34},  {KEY_LEFT, 37},      {KEY_UP, 38},
    {KEY_RIGHT, 39},       {KEY_DOWN, 40},      {KEY_ZOOMIN, 118},   {KEY_ZOOMOUT, 117},  // F7, F6
    {KEY_VOLUMEUP, 118},   {KEY_VOLUMEDOWN, 117},
    {KEY_PROG1, 0xC1},     {KEY_PROG2, 0xC2},   {KEY_PROG3, 0xC3},   {KEY_PROG4, 0xC4},
    {KEY_CAMERA, 0xC5},    {KEY_MENU, 0xC5},
};

constexpr uint16_t kDigits[] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};
constexpr uint16_t kLetters[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
                                 KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};

}  // namespace

uint32_t VirtualKeyForEvdev(uint16_t code) {
    for (const KeyRow& r : kKeys)
        if (r.code == code) return r.vk;
    // Digits and letters are looked up in arrays because their Linux key codes follow the keyboard
    // layout, not numeric or alphabetical order.
    for (uint32_t i = 0; i < 10; ++i)
        if (kDigits[i] == code) return '0' + i;
    for (uint32_t i = 0; i < 26; ++i)
        if (kLetters[i] == code) return 'A' + i;
    // F1..F10 are contiguous in Linux codes and map from virtual key 112, so KEY_F3 gives 114; 0
    // means no mapping, and run drops such keys.
    if (code >= KEY_F1 && code <= KEY_F10) return 112 + (code - KEY_F1);
    return 0;
}

EvdevKeys::EvdevKeys(std::vector<std::string> devices, std::function<void(uint32_t, bool)> sink)
    : devices_(std::move(devices)), sink_(std::move(sink)) {}

EvdevKeys::~EvdevKeys() { stop(); }

bool EvdevKeys::start(std::string* error) {
    for (const auto& path : devices_) {
        int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // Messages for every failing device are joined with "; ", and the remaining devices
            // are still opened.
            if (error) *error += (error->empty() ? "" : "; ") + path + ": " + std::strerror(errno);
            continue;
        }
        fds_.push_back(fd);
    }
    // Success needs at least one open device.
    if (fds_.empty()) return false;
    quit_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void EvdevKeys::stop() {
    quit_ = true;
    // The thread rechecks quit_ at least every 200 ms, the poll timeout, so the join waits about
    // that long at most; descriptors close only after the thread has stopped using them.
    if (thread_.joinable()) thread_.join();
    for (int fd : fds_) ::close(fd);
    fds_.clear();
}

void EvdevKeys::run() {
    std::vector<pollfd> polls;
    for (int fd : fds_) polls.push_back({fd, POLLIN, 0});
    // Each device's bytes are kept until a whole event is there.
    std::vector<std::string> pending(fds_.size());
    while (!quit_) {
        // A timeout or a poll error just loops back to the quit check.
        if (::poll(polls.data(), polls.size(), 200) <= 0) continue;
        for (size_t i = 0; i < polls.size(); ++i) {
            if (!(polls[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[64 * sizeof(input_event)];
            ssize_t n = ::read(polls[i].fd, buffer, sizeof buffer);
            // A non-blocking read may find nothing after poll reported ready; that is not an end
            // of file.
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) {
                polls[i].fd = -1;  // unplugged (or its writer left): poll passes it over
                continue;
            }
            pending[i].append(buffer, static_cast<size_t>(n));
            size_t used = 0;
            while (pending[i].size() - used >= sizeof(input_event)) {
                input_event e;
                std::memcpy(&e, pending[i].data() + used, sizeof e);
                used += sizeof e;
                if (e.type != EV_KEY) continue;
                uint32_t vk = VirtualKeyForEvdev(e.code);
                // value 1 press, 2 auto-repeat (another key down), 0 release
                if (vk && sink_) sink_(vk, e.value != 0);
            }
            // Bytes of an incomplete event stay at the front of pending for the next read.
            pending[i].erase(0, used);
        }
    }
}

}  // namespace trek::platform
