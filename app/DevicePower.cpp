/*
 * Drives the backlight device and a sleep lock for the shell. openBacklight routes the view host's
 * level changes to the device and keeps the raw value found at start; the destructor writes that
 * value back when any level was set. syncRecording takes the lock while a tour is recorded, tries
 * once per recording, and lets it go when recording stops.
 */
#include "app/DevicePower.h"

#include "app/Trace.h"
#include "ui/ViewHost.h"

namespace trek {

DevicePower::DevicePower() = default;

DevicePower::~DevicePower() { restoreBacklight(); }

void DevicePower::openBacklight(ViewHost& host, int minimumPercent, std::unique_ptr<platform::Backlight> device) {
    backlight_ = std::move(device);
    if (!backlight_) {
        // Without a device the host reports capability -1 and has no sink, so level changes reach
        // nothing.
        host.backlight().lcdCapability = -1;
        host.setBacklightSink(nullptr);
        return;
    }
    rawAtStart_ = backlight_->raw();
    ShellTrace("panel device %s (max %d)", backlight_->describe().c_str(), backlight_->maxRaw());
    // The sink captures this, so the DevicePower must outlive the host's use of it.
    host.setBacklightSink([this, minimumPercent](int level) {
        int raw = platform::BacklightRawForLevel(level, backlight_->maxRaw(), minimumPercent);
        bool ok = backlight_->setRaw(raw);
        changed_ = true;
        ShellTrace("panel raw %d%s", raw, ok ? "" : " (refused)");
    });
}

void DevicePower::restoreBacklight() {
    // Restores only when a level was actually set and the starting value could be read.
    if (backlight_ && changed_ && rawAtStart_) backlight_->setRaw(*rawAtStart_);
    changed_ = false;
}

void DevicePower::syncRecording(bool recording) {
    if (!recording) {
        if (inhibitor_.held()) {
            inhibitor_.release();
            ShellTrace("sleep lock released");
        }
        // A failed try is forgotten when recording stops, so the next recording tries again.
        inhibitorFailed_ = false;
        return;
    }
    // One try per recording: without logind there is nothing to ask again.
    if (asleep_ || inhibitor_.held() || inhibitorFailed_) return;
    std::string why;
    if (inhibitor_.acquire(&why))
        ShellTrace("sleep lock held");
    else {
        inhibitorFailed_ = true;
        ShellTrace("sleep lock: %s", why.c_str());
    }
}

}  // namespace trek
