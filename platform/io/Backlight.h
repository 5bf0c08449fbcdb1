#pragma once
// The display's backlight. The program thinks in levels 0..6 (6 brightest);
// the hardware has a raw range 0..max. Three ways to reach it, tried in order:
//   TREKVANE_BACKLIGHT=DIR    a device folder with "brightness" and
//                             "max_brightness" (tests, or a person without a
//                             backlight who wants to watch the levels change)
//   /sys/class/backlight/*    written directly when the file is writable
//   systemd-logind            the session's SetBrightness call, which an
//                             unprivileged program of the seat may use
// With none of them there is no backlight control (the caller then treats
// the capability as -1 and leaves the stored settings alone).
#include <memory>
#include <optional>
#include <string>

namespace trek::platform {

class Backlight {
public:
    virtual ~Backlight() = default;
    virtual int maxRaw() const = 0;
    // The raw value now, when it can be read.
    virtual std::optional<int> raw() const = 0;
    virtual bool setRaw(int value) = 0;
    // "sysfs intel_backlight", "logind acpi_video0", "folder /tmp/x" (traces).
    virtual std::string describe() const = 0;
};

// Level 0..6 onto the raw range. minimumPercent (the device profile's LCD
// minimum) keeps level 0 readable; level 0 is never 0 raw, which turns many
// panels off altogether.
int BacklightRawForLevel(int level, int maxRaw, int minimumPercent);

// A sysfs-style folder: nullptr when it has no readable max_brightness or
// its brightness cannot be written.
std::unique_ptr<Backlight> OpenBacklightFolder(const std::string& dir, std::string* error = nullptr);

// The best device of /sys/class/backlight (firmware before platform before
// raw, as the kernel documentation advises), written directly when writable,
// else through logind. sysRoot replaces "/sys" for tests.
std::unique_ptr<Backlight> OpenSystemBacklight(const std::string& sysRoot = "/sys", std::string* error = nullptr);

// TREKVANE_BACKLIGHT when set (only that folder), else the system's.
std::unique_ptr<Backlight> OpenDefaultBacklight(std::string* error = nullptr);

}  // namespace trek::platform
