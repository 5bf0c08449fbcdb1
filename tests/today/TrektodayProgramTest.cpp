// The trektoday program as a person runs it: headless with a script and a
// screenshot, and with the SDL backend under Xvfb.
#include <gtest/gtest.h>

#include <filesystem>

#include "TodayTestSupport.h"

namespace trek::today {
namespace {

using platform::testing::ReadText;
using platform::testing::Spawn;
using platform::testing::TempDir;
using platform::testing::WaitForPath;
using namespace testing;

// The tests run the built trektoday binary as a separate process, found through the TREK_BIN_DIR
// build macro, rather than calling its code in-process.
std::string ProgramPath() { return std::string(TREK_BIN_DIR) + "/trektoday"; }

class TrektodayProgram : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Registry registry(dir_.file("registry.reg"));
        RegisterItem(registry, LibraryPath(), dir_.file("programs"));
        WriteStandIn(dir_.file("programs"), dir_.file("started"));
        // The root directory must exist before run() passes it through --root.
        std::filesystem::create_directories(dir_.file("root"));
    }

    // Runs trektoday with the script; returns its exit code.
    int run(const std::vector<std::string>& extra, const std::string& script, const std::vector<std::string>& env,
            const std::string& tag) {
        // The script, stdout and stderr files are all named after the tag, so several runs in one
        // test keep separate inputs and outputs.
        std::ofstream(dir_.file(tag + ".script")) << script;
        std::vector<std::string> args{ProgramPath(), "--registry", dir_.file("registry.reg"), "--root", dir_.file("root"),
                                      "--script", dir_.file(tag + ".script")};
        // Options passed in by the test come after the fixed --registry, --root and --script
        // options.
        args.insert(args.end(), extra.begin(), extra.end());
        // stdout and stderr go to files that the tests later search for messages; the value
        // returned by wait is the exit code.
        auto child = Spawn(args, env, dir_.file(tag + ".out"), dir_.file(tag + ".err"));
        return child.wait(20000);
    }

    TempDir dir_{"trek_today_program"};
};

TEST_F(TrektodayProgram, ShowsTheItemAndATapStartsTrekvaneWithTheSameDataLocations) {
    // Two widths give scale factors 1 and 2, and the height is width * 4 / 3: 240 gives 240x320,
    // and 480 gives 480x640.
    for (int width : {240, 480}) {
        const int s = width < 480 ? 1 : 2;
        const std::string tag = "w" + std::to_string(width);
        const std::string shot = dir_.file(tag + ".png");
        std::filesystem::remove(dir_.file("started"));
        const std::string size = std::to_string(width) + "x" + std::to_string(width * 4 / 3);
        // The tap lands at x 40 and y 10 * s: y 10 at scale 1, y 20 at scale 2, in the middle of
        // an item 20 * s pixels high.
        ASSERT_EQ(run({"--headless", "--size", size, "--screenshot", shot}, "wait 50\ntap 40 " + std::to_string(10 * s) + "\nwait 50\n",
                      {}, tag),
                  0)
            << ReadText(dir_.file(tag + ".err"));
        // The program reports each item with its name, its library path and its height: 20 pixels
        // at width 240, 40 at width 480.
        EXPECT_NE(ReadText(dir_.file(tag + ".out")).find("item \"Trekvane\": " + LibraryPath() + ", " +
                                                         std::to_string(20 * s) + " pixels high"),
                  std::string::npos)
            << ReadText(dir_.file(tag + ".out"));

        platform::Bitmap screen;
        std::string error;
        ASSERT_TRUE(screen.readPng(shot, &error)) << error;
        ASSERT_EQ(screen.width(), width);
        // The banner's own pixels are there, scaled; under it lies the watermark,
        // which the test does not know: any colour but the banner's key.
        std::string where;
        // The key colour maps to 0 and any other colour is returned unchanged, so a non-zero
        // result marks a pixel that is not the key.
        auto notKey = [&](int x, int y) {
            const uint32_t c = platform::PixelToColorRef(screen.pixel(x, y));
            return c == platform::Rgb(230, 199, 138) ? 0u : c;
        };
        // The banner art is compared at y 0 with scale s; `where` receives text that describes the
        // difference for the failure message.
        EXPECT_EQ(ItemDifferences(screen, 0, s, NormalArt(), notKey, &where), 0) << tag << ": " << where;

        ASSERT_TRUE(WaitForPath(dir_.file("started"), 5000)) << tag << ": the tap started nothing";
        const std::string seen = ReadText(dir_.file("started"));
        // The started program must have received the same registry file and root directory as
        // trektoday.
        EXPECT_NE(seen.find("registry:" + dir_.file("registry.reg")), std::string::npos) << seen;
        EXPECT_NE(seen.find("root:" + dir_.file("root")), std::string::npos) << seen;
    }
}

TEST_F(TrektodayProgram, SaysWhyNothingIsShown) {
    platform::Registry registry(dir_.file("registry.reg"));
    // With the items key deleted, nothing is left to show; the program still exits 0 and explains
    // why on stderr.
    registry.deleteKey(platform::HKey::LocalMachine, kTodayItemsKey);
    ASSERT_EQ(run({"--headless"}, "", {}, "empty"), 0);
    EXPECT_NE(ReadText(dir_.file("empty.err")).find("no start-screen item to show"), std::string::npos)
        << ReadText(dir_.file("empty.err"));

    // --registry without a following file name is a usage error with exit code 2.
    auto bad = Spawn({ProgramPath(), "--registry"}, {}, dir_.file("bad.out"), dir_.file("bad.err"));
    EXPECT_EQ(bad.wait(10000), 2);
    EXPECT_NE(ReadText(dir_.file("bad.err")).find("--registry needs a file"), std::string::npos);
    auto help = Spawn({ProgramPath(), "--help"}, {}, dir_.file("help.out"), dir_.file("help.err"));
    EXPECT_EQ(help.wait(10000), 0);
    // Every option the tests use must be named in the --help text.
    for (const char* option : {"--headless", "--script", "--screenshot", "--size", "--dpi", "--registry", "--root"})
        EXPECT_NE(ReadText(dir_.file("help.out")).find(option), std::string::npos) << option;
}

// One Xvfb for the suite, on the first free display number from :120.
class TrektodayXvfb : public TrektodayProgram {
protected:
    // Runs once for the suite. Display numbers 120 to 159 are tried in turn, and any number whose
    // socket or lock file exists is skipped. If Xvfb is missing or no server comes up, display_
    // stays empty, and SetUp then skips or fails each test.
    static void SetUpTestSuite() {
        if (!std::filesystem::exists("/usr/bin/Xvfb")) return;
        for (int n = 120; n < 160; ++n) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (std::filesystem::exists(socket) || std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            server_ = Spawn({"/usr/bin/Xvfb", ":" + std::to_string(n), "-screen", "0", "800x700x24", "-nolisten", "tcp"},
                            {}, "/dev/null", "/dev/null");
            // A positive pid means the process was spawned; the socket appearing means the server
            // is ready for clients.
            if (server_.pid > 0 && WaitForPath(socket, 5000)) {
                display_ = ":" + std::to_string(n);
                return;
            }
            // A server that did not come up is stopped before the next display number is tried.
            server_.stop();
        }
    }
    static void TearDownTestSuite() { server_.stop(); }
    // A missing Xvfb skips the test, while an installed Xvfb that failed to start is a failure;
    // the base SetUp runs only after these checks.
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb): SDL window test skipped";
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
        TrektodayProgram::SetUp();
    }
    // Static, so every test in the suite shares one display and one server process.
    static std::string display_;
    static platform::testing::Child server_;
};
std::string TrektodayXvfb::display_;
platform::testing::Child TrektodayXvfb::server_;

TEST_F(TrektodayXvfb, SdlWindowShowsWhatTheHeadlessRunShowsAndTapsReachTheItem) {
    // DISPLAY points SDL at the Xvfb server, SDL_VIDEODRIVER forces its x11 backend, and
    // XDG_RUNTIME_DIR is set to the temporary directory.
    std::vector<std::string> env{"DISPLAY=" + display_, "XDG_RUNTIME_DIR=" + dir_.path, "SDL_VIDEODRIVER=x11"};
    // Both runs use the same script: wait, tap, wait, then write a screenshot to the path appended
    // after it and quit.
    const std::string script = "wait 50\ntap 30 10\nwait 50\nscreenshot ";
    ASSERT_EQ(run({"--size", "240x320"}, script + dir_.file("sdl.png") + "\nquit\n", env, "sdl"), 0)
        << ReadText(dir_.file("sdl.err"));
    // Seeing "running headless" on stderr would mean the SDL backend fell back instead of opening
    // a window.
    EXPECT_EQ(ReadText(dir_.file("sdl.err")).find("running headless"), std::string::npos)
        << "the SDL backend did not open a window";
    ASSERT_TRUE(WaitForPath(dir_.file("started"), 5000)) << "the tap started nothing";
    ASSERT_EQ(run({"--headless", "--size", "240x320"}, script + dir_.file("headless.png") + "\nquit\n", env, "headless"), 0)
        << ReadText(dir_.file("headless.err"));
    platform::Bitmap a, b;
    std::string error;
    ASSERT_TRUE(a.readPng(dir_.file("sdl.png"), &error)) << error;
    ASSERT_TRUE(b.readPng(dir_.file("headless.png"), &error)) << error;
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) differing += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace trek::today
