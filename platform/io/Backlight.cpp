/*
 * Maps the program's brightness levels onto a device's raw range and opens a backlight through one
 * of two back ends behind the Backlight interface. FolderBacklight reads and writes a folder's
 * brightness file directly; LogindBacklight reads the same file but sets the value over the system
 * bus through the login session. OpenSystemBacklight picks one device from the class folder,
 * checks max_brightness, and prefers direct writing before logind. Each opener returns nullptr,
 * with a message in error when given, if it cannot provide control.
 */
#include "platform/io/Backlight.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/Files.h"

#if TREK_HAVE_SDBUS
#include <systemd/sd-bus.h>
#include <systemd/sd-login.h>
#endif

namespace trek::platform {

int BacklightRawForLevel(int level, int maxRaw, int minimumPercent) {
    if (maxRaw <= 0) return 0;
    level = std::clamp(level, 0, 6);
    minimumPercent = std::clamp(minimumPercent, 0, 100);
    // 64-bit: some panels report max_brightness in the hundreds of thousands.
    int64_t floor = std::max<int64_t>(1, static_cast<int64_t>(maxRaw) * minimumPercent / 100);
    if (floor > maxRaw) floor = maxRaw;
    // Level 0 gives the floor and level 6 gives maxRaw: maxRaw 1000 at 5 percent gives floor 50,
    // so level 3 is 50 + 950 × 3 / 6 = 525; maxRaw 10 at 5 percent still gets floor 1.
    return static_cast<int>(floor + (maxRaw - floor) * level / 6);
}

namespace {

std::optional<int> ReadNumber(const std::string& path) {
    // A number and its newline fit easily in 64 bytes.
    auto text = ReadWholeFile(path, 64);
    if (!text) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    // strtol stops at the trailing newline; empty text, overflow, negatives and values past int's
    // range are refused.
    long v = std::strtol(text->c_str(), &end, 10);
    if (end == text->c_str() || errno != 0 || v < 0 || v > 0x7FFFFFFF) return std::nullopt;
    return static_cast<int>(v);
}

bool WriteNumber(const std::string& path, int value) {
    // sysfs attributes take one write of the whole value; no temp file here.
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string text = std::to_string(value) + "\n";
    ssize_t n = ::write(fd, text.data(), text.size());
    ::close(fd);
    // A short write counts as failure, as does an error from write.
    return n == static_cast<ssize_t>(text.size());
}

class FolderBacklight : public Backlight {
public:
    FolderBacklight(std::string dir, int maxRaw, std::string kind) : dir_(std::move(dir)), max_(maxRaw), kind_(std::move(kind)) {}
    int maxRaw() const override { return max_; }
    std::optional<int> raw() const override { return ReadNumber(dir_ + "/brightness"); }
    // Values are clamped to 0..max before writing, so callers may pass any int.
    bool setRaw(int value) override { return WriteNumber(dir_ + "/brightness", std::clamp(value, 0, max_)); }
    std::string describe() const override { return kind_ + " " + dir_; }

private:
    std::string dir_;
    int max_;
    std::string kind_;
};

#if TREK_HAVE_SDBUS
// The device is read from sysfs and written by logind for this session.
class LogindBacklight : public Backlight {
public:
    LogindBacklight(std::string dir, std::string name, int maxRaw) : dir_(std::move(dir)), name_(std::move(name)), max_(maxRaw) {}
    ~LogindBacklight() override { sd_bus_flush_close_unref(bus_); }

    // Must succeed before setRaw, which uses the bus connection it opens.
    bool open() { return sd_bus_open_system(&bus_) >= 0; }
    int maxRaw() const override { return max_; }
    std::optional<int> raw() const override { return ReadNumber(dir_ + "/brightness"); }
    bool setRaw(int value) override {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        // The session path auto addresses the caller's own session; the arguments are the
        // subsystem, the device's folder name and the clamped value.
        int r = sd_bus_call_method(bus_, "org.freedesktop.login1", "/org/freedesktop/login1/session/auto",
                                   "org.freedesktop.login1.Session", "SetBrightness", &error, nullptr, "ssu", "backlight",
                                   name_.c_str(), static_cast<uint32_t>(std::clamp(value, 0, max_)));
        sd_bus_error_free(&error);
        return r >= 0;
    }
    std::string describe() const override { return "logind " + name_; }

private:
    std::string dir_;
    std::string name_;
    int max_;
    sd_bus* bus_ = nullptr;
};

bool InLogindSession() {
    char* session = nullptr;
    // Pid 0 asks about the calling process; success means it belongs to a login session.
    bool ok = sd_pid_get_session(0, &session) >= 0;
    std::free(session);
    return ok;
}
#endif

// Firmware interfaces know the panel; platform drivers come next; raw
// registers last (the kernel's own advice for choosing among several).
int TypeRank(const std::string& dir) {
    auto type = ReadWholeFile(dir + "/type", 64);
    // Only the first line counts; a missing file ranks with raw registers.
    std::string t = type ? type->substr(0, type->find('\n')) : "";
    if (t == "firmware") return 0;
    if (t == "platform") return 1;
    return 2;
}

}  // namespace

std::unique_ptr<Backlight> OpenBacklightFolder(const std::string& dir, std::string* error) {
    auto max = ReadNumber(dir + "/max_brightness");
    if (!max || *max <= 0) {
        if (error) *error = dir + ": no max_brightness";
        return nullptr;
    }
    // Writability is checked at open, so a folder that would fail every write is refused here;
    // errno comes from access.
    if (::access((dir + "/brightness").c_str(), W_OK) != 0) {
        if (error) *error = dir + "/brightness: " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<FolderBacklight>(dir, *max, "folder");
}

std::unique_ptr<Backlight> OpenSystemBacklight(const std::string& sysRoot, std::string* error) {
    std::string classDir = sysRoot + "/class/backlight";
    std::vector<std::string> names;
    if (DIR* d = ::opendir(classDir.c_str())) {
        // Skips . and .. and any other hidden entry.
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') names.emplace_back(e->d_name);
        ::closedir(d);
    }
    if (names.empty()) {
        if (error) *error = "no backlight device in " + classDir;
        return nullptr;
    }
    std::sort(names.begin(), names.end());
    // Sorting by name and then stably by rank keeps devices of the same type in alphabetical
    // order, so the choice is the same on every run.
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return TypeRank(classDir + "/" + a) < TypeRank(classDir + "/" + b);
    });
    // Only the best device is tried; a failure below does not move on to the next one.
    const std::string dir = classDir + "/" + names.front();
    auto max = ReadNumber(dir + "/max_brightness");
    if (!max || *max <= 0) {
        if (error) *error = dir + ": no max_brightness";
        return nullptr;
    }
    if (::access((dir + "/brightness").c_str(), W_OK) == 0) return std::make_unique<FolderBacklight>(dir, *max, "sysfs");
#if TREK_HAVE_SDBUS
    if (InLogindSession()) {
        auto logind = std::make_unique<LogindBacklight>(dir, names.front(), *max);
        if (logind->open()) return logind;
    }
#endif
    if (error) *error = dir + "/brightness is not writable and logind cannot set it";
    return nullptr;
}

std::unique_ptr<Backlight> OpenDefaultBacklight(std::string* error) {
    // A non-empty TREKVANE_BACKLIGHT replaces the system search entirely, even when that folder
    // cannot be opened.
    if (const char* dir = std::getenv("TREKVANE_BACKLIGHT"); dir && *dir) return OpenBacklightFolder(dir, error);
    return OpenSystemBacklight("/sys", error);
}

}  // namespace trek::platform
