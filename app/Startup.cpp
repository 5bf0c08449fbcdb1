/*
 * Starts the program in a fixed order. It parses the options, opens the trace and applies the
 * location overrides, then offers the command line to a running instance with the same identity
 * and stops if that instance takes it. Otherwise it loads the settings, device profile and
 * language, builds the window system (optionally driven by a script), runs the first-start dialogs
 * and runs the Shell's message loop. ApplyLocations must run before InstanceIdentity, because the
 * identity is built from the registry file and device root it may set. Exit codes are 0 (normal or
 * handed over), 1, 2 (bad options, trace or script) and 3 (script failure).
 */
#include "app/Startup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <memory>

#include "app/AppOptions.h"
#include "app/FirstStartDialogs.h"
#include "app/Shell.h"
#include "app/WebCommands.h"
#include "app/Trace.h"
#include "gps/GpsConnection.h"
#include "platform/core/Oem.h"
#include "platform/core/Paths.h"
#include "platform/core/Registry.h"
#include "platform/gui/InstanceHandover.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Script.h"
#include "platform/gui/WindowSystem.h"
#include "settings/DeviceProfile.h"
#include "settings/LanguageTable.h"
#include "settings/Settings.h"
#include "ui/ViewHost.h"

namespace trek {

namespace {

constexpr uint32_t kStringTitle = 1;
constexpr uint32_t kStringRecordingPaused = 40228;

void ApplyLocations(const AppOptions& o) {
    if (!o.root.empty()) platform::SetDeviceRoot(o.root);
    if (!o.registry.empty()) platform::SetRegistryFile(o.registry);
    if (o.oem) platform::SetOemInfo(*o.oem);
}

// An empty built-in string falls back to a fixed title; the same title is passed to every handOver
// call and to the Shell.
std::string Title() {
    std::string title = BuiltinString(kStringTitle);
    return title.empty() ? "Trekvane" : title;
}

// Only the presence of the machine-wide install value is tested; its content is never read.
bool HasInstallMark(const Settings& settings) {
    return settings.registry().value(platform::HKey::LocalMachine, kSettingsKey, "Install").has_value();
}

}  // namespace

std::string InstanceIdentity() {
    // One running program per settings file and device root: a second start
    // with another --registry or --root is a program of its own.
    auto absolute = [](const std::string& path) {
        std::error_code ec;
        // absolute and weakly_canonical share one error code; when either fails, the path comes
        // back empty and the path as given is used instead.
        std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
        return p.empty() ? path : p.string();
    };
    // The newline keeps the two parts apart, so registry "/a/b" with root "/c" gives "/a/b\n/c",
    // which differs from registry "/a" with root "/b/c".
    return absolute(platform::RegistryFile()) + "\n" + absolute(platform::DeviceRoot());
}

double LocalUtcOffsetHours() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff holds seconds east of UTC, including daylight saving in effect now: 7200 gives 2.0
    // and 19800 gives 5.5.
    return static_cast<double>(local.tm_gmtoff) / 3600.0;
}

int RunTrekvane(const std::vector<std::string>& args) {
    AppOptions options;
    std::string error;
    if (!ParseAppOptions(args, options, &error)) {
        std::fprintf(stderr, "trekvane: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(AppUsage().c_str(), stdout);
        return 0;
    }
    // The trace opens before any later step, so those steps can trace; a trace file that cannot be
    // written ends the start with 2.
    if (!options.trace.empty() && !OpenShellTrace(options.trace)) {
        std::fprintf(stderr, "trekvane: cannot write %s\n", options.trace.c_str());
        return 2;
    }
    ApplyLocations(options);

    // A running instance takes the command line and comes to the front.
    const std::string title = Title();
    // A file that is not there is said at once, to whoever started us.
    if (std::string file = options.commandLine; !file.empty()) {
        // The quotes are stripped only for the readability test; the unstripped command line is
        // what is handed over and later opened.
        if (file.size() >= 2 && file.front() == '"' && file.back() == '"') file = file.substr(1, file.size() - 2);
        if (::access(file.c_str(), R_OK) != 0) {
            const int code = errno;
            std::fprintf(stderr, "trekvane: cannot open %s: %s\n", file.c_str(), std::strerror(code));
            // A running instance is left alone; a first start shows the message in its window too.
            if (platform::InstanceHandover::handOver(title, "", platform::InstanceHandover::kOpenFile,
                                                     InstanceIdentity()))
                return 1;
        }
    }
    // This runs after ApplyLocations, so --registry and --root are part of the identity that is
    // compared.
    const std::string identity = InstanceIdentity();
    if (platform::InstanceHandover::handOver(title, options.commandLine, platform::InstanceHandover::kOpenFile,
                                             identity)) {
        ShellTrace("handed over to the running instance");
        return 0;
    }

    // The OEM string and the program folder, then the settings.
    const std::string oem = platform::OemInfo();
    const std::string programFolder = platform::ProgramFolder();
    Settings& settings = Settings::instance();
    ViewHost& host = ViewHost::createInstance(settings.flags);
    // A device profile error is printed but is not fatal; the LCD capability is taken from
    // whatever profile is current.
    LoadDeviceProfile(&error);
    if (!error.empty()) std::fprintf(stderr, "trekvane: device profile: %s\n", error.c_str());
    host.backlight().lcdCapability = DeviceProfile::current().lcdCapability;
    settings.registerTodayItem();
    settings.loadLanguage(settings.languageCode);
    ShellTrace("oem \"%s\", program folder %s, language \"%s\" (module \"%s\" in use)", oem.c_str(),
               programFolder.c_str(), settings.languageCode.c_str(), settings.language().code.c_str());

    platform::MessageLoop& loop = platform::MessageLoop::main();
    // The main loop is bound to this thread before the window system that runs on it is built.
    loop.bindToCurrentThread();
    platform::WindowSystem system(loop, platform::CreateBackend(options.display, title));
    // A display script that fails to load ends the start with 2 before any dialog or window
    // appears.
    if (!options.display.script.empty() && !system.loadScript(options.display.script, &error)) {
        std::fprintf(stderr, "trekvane: %s\n", error.c_str());
        return 2;
    }
    system.setScreenshotAtExit(options.display.screenshot);
    host.setDpi(system.dpi());

    // First start.
    const bool install = HasInstallMark(settings);
    if (install) RunLanguageDialog(system, settings);
    int exitCode = 0;
    {
        ShellOptions shellOptions;
        shellOptions.title = title;
        shellOptions.instanceIdentity = identity;
        shellOptions.programFolder = programFolder;
        shellOptions.gpsPortOverride = options.gps;
        shellOptions.sound = !system.headless();
        InstallWebServices();  // address-list imports geocode through the place search
        Shell shell(system, settings, host, GpsConnection::instance(), shellOptions);
        shell.setInitialised();
        // The local-time dialog runs on a first start, or when there are neither saved settings
        // nor a stored sync time; the zone's current offset is its default.
        if (install || (!settings.hasSavedSettings() && !settings.registry().value(platform::HKey::LocalMachine, kSettingsKey, "GPSSyncTime")))
            RunLocalTimeDialog(system, settings, LocalUtcOffsetHours());
        shell.setStarting(true);
        // The zone of this machine (the dialog's default) is read by the C library.
        tzset();

        // Without a main window the Shell is destroyed at once and the program exits 1, skipping
        // the script check below.
        if (!shell.createMainWindow()) return 1;
        shell.openCommandLine(options.commandLine);
        shell.bringToFront();
        exitCode = shell.run();
    }
    if (system.scriptFailed()) {
        std::fprintf(stderr, "trekvane: %s\n", system.script()->failure().c_str());
        // A script failure turns a clean exit into 3, but any non-zero code from the shell is
        // kept.
        if (exitCode == 0) exitCode = 3;
    }
    ViewHost::destroyInstance();
    ShellTrace("exit %d", exitCode);
    CloseShellTrace();
    return exitCode;
}

}  // namespace trek
