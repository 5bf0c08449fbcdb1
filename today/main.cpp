// trektoday: plays the start screen for the start-screen items in the registry
// (Trekvane's among them): loads each item's library, gives it a parent window,
// tells it when the screen is ready, asks it for its height, paints the
// background under it and lets taps reach it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Paths.h"
#include "platform/core/Registry.h"
#include "platform/gui/DisplayOptions.h"
#include "platform/gui/WindowSystem.h"
#include "today/TodayScreen.h"

namespace {

using namespace trek;

struct Options {
    platform::DisplayOptions display;
    std::string root;
    std::string registry;
    bool help = false;
};

// Options that name where the data lives: the same as trekvane's, and handed on
// to the programs the items start.
struct LocationOption {
    const char* name;
    std::string Options::*field;
    const char* environment;
    const char* what;
};
constexpr LocationOption kLocationOptions[] = {
    {"--root", &Options::root, "TREKVANE_ROOT", "a folder"},
    {"--registry", &Options::registry, "TREKVANE_REGISTRY", "a file"},
};

bool Parse(std::vector<std::string> args, Options& out, std::string* error) {
    if (!platform::TakeDisplayOptions(args, out.display, error)) return false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out.help = true;
            continue;
        }
        bool taken = false;
        for (const LocationOption& o : kLocationOptions) {
            if (a != o.name) continue;
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                *error = std::string(o.name) + " needs " + o.what;
                return false;
            }
            out.*o.field = args[++i];
            taken = true;
        }
        if (!taken) {
            *error = "unknown argument " + a + " (try --help)";
            return false;
        }
    }
    return true;
}

void Usage() {
    std::printf(
        "usage: trektoday [options]\n"
        "Plays the start screen: shows the start-screen items registered under\n"
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Today\\Items (trekvane registers its\n"
        "item each time it starts; an item registered while trektoday runs appears\n"
        "within a second). A tap on the Trekvane item starts trekvane.\n"
        "\n"
        "options:\n"
        "  --root DIR          device root (default $TREKVANE_ROOT, else $XDG_DATA_HOME/trekvane)\n"
        "  --registry FILE     settings file (default $TREKVANE_REGISTRY, else\n"
        "                      $XDG_CONFIG_HOME/trekvane/registry.reg)\n"
        "                      both are handed on to the programs the items start\n"
        "%s"
        "  --help              this text\n",
        platform::DisplayOptionsHelp());
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!Parse(std::vector<std::string>(argv + 1, argv + argc), options, &error)) {
        std::fprintf(stderr, "trektoday: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        Usage();
        return 0;
    }
    for (const LocationOption& o : kLocationOptions) {
        const std::string& value = options.*o.field;
        if (value.empty()) continue;
        // The environment carries the choice to trekvane when an item starts it,
        // whatever folder that one starts in.
        ::setenv(o.environment, std::filesystem::absolute(value).lexically_normal().c_str(), 1);
    }
    if (!options.root.empty()) platform::SetDeviceRoot(options.root);
    if (!options.registry.empty()) platform::SetRegistryFile(options.registry);

    platform::MessageLoop& loop = platform::MessageLoop::main();
    loop.bindToCurrentThread();
    // The window system first: item libraries read the screen size when they are loaded.
    platform::WindowSystem system(loop, platform::CreateBackend(options.display, "Today"));
    if (!options.display.script.empty() && !system.loadScript(options.display.script, &error)) {
        std::fprintf(stderr, "trektoday: %s\n", error.c_str());
        return 2;
    }
    system.setScreenshotAtExit(options.display.screenshot);

    platform::Registry registry(platform::RegistryFile());
    int exitCode = 0;
    {
        today::TodayScreen screen({&system, &registry});
        std::vector<std::string> problems;
        const int shown = screen.loadItems(&problems);
        for (const std::string& p : problems) std::fprintf(stderr, "trektoday: %s\n", p.c_str());
        if (shown == 0)
            std::fprintf(stderr,
                         "trektoday: no start-screen item to show from %s yet (trekvane registers its item "
                         "when it starts)\n",
                         registry.file().c_str());
        // As the start screen does: ask once before it is ready, then say it is ready and ask again.
        screen.refresh();
        screen.signalReady();
        screen.refresh();
        for (const auto& item : screen.items())
            std::printf("item %s: %s, %u pixels high\n", item->key.c_str(), item->dll.c_str(), item->record.cyp);
        std::fflush(stdout);
        screen.window()->setTimer(today::TodayScreen::kRefreshTimer, today::TodayScreen::kRefreshMs);
        exitCode = system.run();
    }
    return exitCode;
}
