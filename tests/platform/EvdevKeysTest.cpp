/*
 * Checks the evdev key reader. A table test pins which virtual key number each Linux key code
 * becomes, with 0 for codes that have none. A FIFO test feeds raw input_event records through a
 * running EvdevKeys and compares the sequence of callbacks. The FIFO test calls start before
 * opening the write end. It collects callbacks under a mutex because they may arrive on another
 * thread, and it calls stop before comparing the result.
 */
#include "platform/io/EvdevKeys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace trek::platform {
namespace {

TEST(EvdevKeys, LinuxKeyCodesBecomeVirtualKeys) {
    struct Case {
        uint16_t code;
        uint32_t vk;
    } cases[] = {
        {KEY_ENTER, 13},  {KEY_UP, 38},      {KEY_LEFT, 37},    {KEY_PAGEDOWN, 34}, {KEY_ESC, 27},
        {KEY_0, '0'},     {KEY_9, '9'},      {KEY_A, 'A'},      {KEY_Q, 'Q'},       {KEY_Z, 'Z'},
        {KEY_F1, 112},    {KEY_F7, 118},     {KEY_ZOOMIN, 118}, {KEY_PROG1, 0xC1},  {KEY_CAMERA, 0xC5},
        {KEY_POWER, 0},   {BTN_LEFT, 0},     {KEY_F11, 0},
    };
    // Two codes can share a key: KEY_F7 and KEY_ZOOMIN both give 118. KEY_POWER, BTN_LEFT and
    // KEY_F11 have none and give 0.
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyForEvdev(c.code), c.vk) << "code " << c.code;
}

// A FIFO stands in for /dev/input/eventN: the reader takes whole input_event
// records whatever pieces they arrive in, and passes only key events on.
TEST(EvdevKeys, PressesAndReleasesArriveInOrder) {
    std::string fifo = ::testing::TempDir() + "evdev-keys-fifo";
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::mutex m;
    std::vector<std::pair<uint32_t, bool>> got;
    // The second path does not exist. Start still succeeds with the FIFO and only reports the
    // missing device through the error text.
    EvdevKeys keys({fifo, ::testing::TempDir() + "no-such-device"}, [&](uint32_t vk, bool down) {
        std::lock_guard<std::mutex> lock(m);
        got.push_back({vk, down});
    });
    std::string error;
    ASSERT_TRUE(keys.start(&error));
    EXPECT_NE(error.find("no-such-device"), std::string::npos) << error;

    // Opening a FIFO for writing returns only once some reader holds it open, which start has
    // already arranged here.
    int w = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(w, 0);
    auto event = [](uint16_t type, uint16_t code, int32_t value) {
        input_event e{};
        e.type = type;
        e.code = code;
        e.value = value;
        return e;
    };
    input_event events[] = {
        event(EV_KEY, KEY_PROG1, 1), event(EV_SYN, SYN_REPORT, 0), event(EV_KEY, KEY_PROG1, 0),
        event(EV_MSC, MSC_SCAN, 7),  event(EV_KEY, KEY_POWER, 1),   // no virtual key: dropped
        event(EV_KEY, KEY_ENTER, 1), event(EV_KEY, KEY_ENTER, 2),   // auto-repeat: down again
        event(EV_KEY, KEY_ENTER, 0),
    };
    const char* bytes = reinterpret_cast<const char*>(events);
    size_t total = sizeof events;
    // In awkward pieces: 5 bytes, then the rest.
    ASSERT_EQ(::write(w, bytes, 5), 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::write(w, bytes + 5, total - 5), static_cast<ssize_t>(total - 5));
    // The eight records give five calls. EV_SYN, EV_MSC and KEY_POWER are dropped, and the
    // auto-repeat value 2 counts as a second press of KEY_ENTER.
    std::vector<std::pair<uint32_t, bool>> expected = {{0xC1, true}, {0xC1, false}, {13, true}, {13, true}, {13, false}};
    // Polls for up to 200 × 10 ms, about two seconds, then compares whatever has arrived.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard<std::mutex> lock(m);
            if (got.size() >= expected.size()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(w);
    keys.stop();
    EXPECT_EQ(got, expected);
    ::unlink(fifo.c_str());
}

}  // namespace
}  // namespace trek::platform
