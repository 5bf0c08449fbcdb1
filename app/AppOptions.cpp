/*
 * Turns the command-line words into AppOptions and builds the help text. The platform layer first
 * removes the display options it knows. One pass then handles help, "--", "--oem" and the
 * table-driven value options. Every other word joins commandLine. AppUsage splices the platform's
 * display-option lines between --gps and --trace. A failure returns false and, when an error
 * pointer is given, puts the reason in it.
 */
#include "app/AppOptions.h"

namespace trek {

namespace {

// A flag that takes the next word as its value: the flag itself, the AppOptions string it fills (a
// pointer to member, so one loop serves every such flag), and the phrase used in its "needs"
// error.
struct ValueOption {
    const char* name;
    std::string AppOptions::*field;
    const char* what;
};

constexpr ValueOption kValueOptions[] = {
    {"--root", &AppOptions::root, "a folder"},
    {"--registry", &AppOptions::registry, "a file"},
    {"--gps", &AppOptions::gps, "a port (e.g. /dev/ttyUSB0, gpsd, file:LOG@1)"},
    {"--trace", &AppOptions::trace, "a file"},
};

}  // namespace

bool ParseAppOptions(const std::vector<std::string>& argsIn, AppOptions& out, std::string* error) {
    // A copy, because TakeDisplayOptions removes the words it consumes; the caller's vector is
    // left as it was.
    std::vector<std::string> args = argsIn;
    if (!platform::TakeDisplayOptions(args, out.display, error)) return false;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // After "--" every word, even one beginning with '-', is treated as a file word.
    bool filesOnly = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!filesOnly && (a == "--help" || a == "-h")) {
            out.help = true;
            continue;
        }
        if (!filesOnly && a == "--") {
            filesOnly = true;
            continue;
        }
        if (!filesOnly && a == "--oem") {
            // Unlike the table flags, --oem accepts an empty next word; only a missing one is
            // refused.
            if (i + 1 >= args.size()) return fail("--oem needs a text");
            out.oem = args[++i];
            continue;
        }
        bool taken = false;
        for (const ValueOption& o : kValueOptions) {
            if (filesOnly || a != o.name) continue;
            // A missing or empty value is an error: "--root" as the last word gives "--root needs
            // a folder".
            if (i + 1 >= args.size() || args[i + 1].empty()) return fail(std::string(o.name) + " needs " + o.what);
            out.*o.field = args[++i];
            taken = true;
        }
        if (taken) continue;
        // A lone "-" is not an option and passes on as a file word.
        if (!filesOnly && a.size() > 1 && a[0] == '-') return fail("unknown option " + a + " (try --help)");
        // Words are joined by single spaces with none in front: "a" then "b c" gives "a b c".
        out.commandLine += (out.commandLine.empty() ? "" : " ") + a;
    }
    return true;
}

std::string AppUsage() {
    std::string text =
        "usage: trekvane [options] [FILE]\n"
        "Outdoor navigation and track recording. FILE is a tour (.TUR, .GPX, .KML, ...)\n"
        "or a map (.tvm, .CAL, ...) to open and show; when trekvane already runs with the\n"
        "same settings file and device root, FILE is handed to it, it comes to the front,\n"
        "and this one ends (status 1 when FILE cannot be read).\n"
        "Keys: Escape, \"2\" or 0xC3 leave full screen (so does the button in its corner);\n"
        "Return follows the position again; Escape closes popups and boxes.\n"
        "\n"
        "options:\n"
        "  --root DIR          device root: maps, tours and the backup file live below it\n"
        "                      (default $TREKVANE_ROOT, else $XDG_DATA_HOME/trekvane)\n"
        "  --registry FILE     settings file (default $TREKVANE_REGISTRY, else\n"
        "                      $XDG_CONFIG_HOME/trekvane/registry.reg)\n"
        "  --oem TEXT          device model name used to choose the device profile\n"
        "  --gps PORT          receiver for this run instead of the configured one:\n"
        "                      /dev/ttyUSB0, gpsd[:host[:port]], tcp:host:port, file:LOG[@SPEED]\n"
        "                      (SPEED 1 = real time, 0 = as fast as possible)\n";
    // The platform's display options are listed here, between --gps and --trace.
    text += platform::DisplayOptionsHelp();
    text +=
        "  --trace FILE        append a line per shell event (layouts, backlight, keys,\n"
        "                      handover, receiver) to FILE\n"
        "  --help              this text\n"
        "\n"
        "environment: TREKVANE_POWER_EVENTS=FILE reads power notifications from FILE or\n"
        "a FIFO instead of systemd-logind, one flags word a line (hex or decimal):\n"
        "  0x80000000  about to sleep: the receiver is closed\n"
        "  0x00200000  back from suspend: the receiver is closed and opened 10 s later\n"
        "  0x00020000, 0x00040000, 0x00080000, 0x00800000  a message: power off,\n"
        "              power critical, boot, reset\n"
        "  0x00010000, 0x00100000  on, idle: nothing\n";
    return text;
}

}  // namespace trek
