#pragma once
// The machine side of power: the backlight device behind the view host's
// levels, and the sleep lock held while a tour is being recorded.
//
// Levels reach the hardware only on a change (the program never brightens a
// screen just by starting); the brightness found at start is put back at exit.
// The sleep lock is taken while recording and let go when the machine is about
// to sleep, once the UI thread has handled every position that came before;
// it is not taken again until the machine is awake.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/io/Backlight.h"
#include "platform/io/SleepInhibitor.h"

namespace trek {

class ViewHost;

class DevicePower {
public:
    DevicePower();
    ~DevicePower();

    // Connects the host's level changes to the device; without one the host's
    // LCD capability becomes -1. minimumPercent: the device profile's LCD minimum.
    void openBacklight(ViewHost& host, int minimumPercent, std::unique_ptr<platform::Backlight> device);
    void restoreBacklight();

    // UI thread, at every tick.
    void syncRecording(bool recording);
    // Power thread: the machine is about to sleep / is awake again.
    void goingToSleep() { asleep_ = true; }
    void awake() { asleep_ = false; }
    // UI thread, after goingToSleep(): every earlier position is written.
    void readyForSleep() { inhibitor_.release(); }
    bool sleepLockHeld() const { return inhibitor_.held(); }

private:
    std::unique_ptr<platform::Backlight> backlight_;
    std::optional<int> rawAtStart_;
    bool changed_ = false;
    platform::SleepInhibitor inhibitor_{"Writing the recorded tour before sleeping"};
    std::atomic<bool> asleep_{false};
    bool inhibitorFailed_ = false;
};

}  // namespace trek
