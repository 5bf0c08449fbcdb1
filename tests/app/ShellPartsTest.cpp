// Pieces of the shell that need no window: options, the proximity-sound
// table, hardware keys through the device profile, power notifications, the
// hours-to-UTC field; and the unlock gesture on a headless window.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "app/AppOptions.h"
#include "app/CatalogueBridge.h"
#include "app/FirstStartDialogs.h"
#include "app/NativeDialogs.h"
#include "app/InputGate.h"
#include "app/KeyHandler.h"
#include "app/PowerWatch.h"
#include "app/ProximitySounds.h"
#include "platform/gui/GuiMessages.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/headless/HeadlessBackend.h"
#include "settings/DeviceProfile.h"
#include "tours/exchange/TourImport.h"
#include "ui/ViewHost.h"

namespace trek {
namespace {

// A file handed to the program opens as a map, is imported as a tour, or is
// refused; the two tests read extensions alike and never both claim a file.
TEST(OpenedFiles, AMapOrATourImportByTheSameReadingOfTheName) {
    // Each row names a path and whether it should count as a map, as an importable tour, or as
    // neither; no row is meant to be both.
    struct Case {
        const char* path;
        bool map;
        bool import;
    } cases[] = {
        {"/data/alps.tvm", true, false},          {"\\Storage Card\\Maps\\ALPS.TVM", true, false},
        {"scan.Cal", true, false},                {"/m/topo.jgw", true, false},
        {"/m/topo.KAL", true, false},             {"/m/topo.map", true, false},
        {"/t/walk.GPX", false, true},             {"\\Tour\\walk.tur", false, true},
        {"/t/trip.kmz", false, true},             {"/t/list.OV2", false, true},
        {"/t/.gpx", false, false},                {"/t/.tvm", false, false},
        {"/maps.tvm/walk", false, false},         {"/t.gpx/notes", false, false},
        {"/t/walk.gpx.bak", false, false},        {"/m/scan.jpg", false, false},
        {"/t/walk", false, false},                {"/t/", false, false},
        {"", false, false},
    };
    // Both checks read the same path, and the rows cover several cases. Either slash style is
    // accepted and extension case is ignored. A name that is only an extension, like "/t/.gpx", is
    // refused. A dot in a folder name does not count, and a trailing ".bak" hides the real
    // extension.
    for (const Case& c : cases) {
        EXPECT_EQ(catalogue_bridge::IsMapFile(c.path), c.map) << c.path;
        EXPECT_EQ(FindImportFormat(c.path) != nullptr, c.import) << c.path;
    }
}

// Every option is given once, followed by a single positional argument, which must come back
// verbatim in commandLine with its space and upper case kept.
TEST(AppOptions, ParsesEveryOptionAndTheFile) {
    AppOptions o;
    std::string error;
    ASSERT_TRUE(ParseAppOptions({"--root", "/r", "--registry", "/x.reg", "--oem", "Dev", "--gps", "file:a.nmea@0",
                                 "--headless", "--size", "240x320", "--dpi", "192", "--script", "s.txt",
                                 "--screenshot", "o.png", "--trace", "t.txt", "My Tour.TUR"},
                                o, &error))
        << error;
    EXPECT_EQ(o.root, "/r");
    EXPECT_EQ(o.registry, "/x.reg");
    // The oem field is optional, so the test can tell "given as Dev" apart from "not given".
    EXPECT_EQ(o.oem, std::optional<std::string>("Dev"));
    EXPECT_EQ(o.gps, "file:a.nmea@0");
    EXPECT_TRUE(o.display.headless);
    // The text "240x320" is read as width, then height.
    EXPECT_EQ(o.display.size, (platform::Size{240, 320}));
    EXPECT_EQ(o.display.dpi, 192);
    EXPECT_EQ(o.display.script, "s.txt");
    EXPECT_EQ(o.display.screenshot, "o.png");
    EXPECT_EQ(o.trace, "t.txt");
    EXPECT_EQ(o.commandLine, "My Tour.TUR");
    EXPECT_FALSE(o.help);

    // A "--" ends option reading, so a later argument that starts with dashes is still taken as
    // the file.
    AppOptions dash;
    ASSERT_TRUE(ParseAppOptions({"--", "--odd-name.gpx"}, dash, &error));
    EXPECT_EQ(dash.commandLine, "--odd-name.gpx");
}

TEST(AppOptions, RefusesWhatItDoesNotKnow) {
    // Each row must fail for its own reason: an option without its value, an unknown option, a
    // size not in WxH form, a dpi of zero, or an empty registry path. Every failure must also fill
    // the error text.
    const std::vector<std::vector<std::string>> bad = {
        {"--gps"}, {"--root"}, {"--oem"}, {"--frobnicate"}, {"--size", "huge"}, {"--dpi", "0"}, {"--registry", ""},
    };
    for (const auto& args : bad) {
        AppOptions o;
        std::string error;
        EXPECT_FALSE(ParseAppOptions(args, o, &error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
    AppOptions o;
    // A null error pointer is passed here, and parsing --help must still succeed.
    ASSERT_TRUE(ParseAppOptions({"--help"}, o, nullptr));
    EXPECT_TRUE(o.help);
    // The help names every option it accepts.
    for (const char* name : {"--root", "--registry", "--oem", "--gps", "--headless", "--size", "--dpi", "--script",
                             "--screenshot", "--trace", "--help"})
        EXPECT_NE(AppUsage().find(name), std::string::npos) << name;
}

// Records timer and play calls of the sound table.
struct SoundLog {
    // Calls are kept as text in call order, so a whole sequence can be compared in one check.
    std::vector<std::string> events;
    // The three hooks are set timer (id, ms), kill timer (id) and play (row). They capture this,
    // so the log must outlive the ProximitySounds that holds them; log is declared first below for
    // that reason.
    ProximitySounds::Hooks hooks() {
        return {[this](uint32_t id, uint32_t ms) { events.push_back("set " + std::to_string(id) + " " + std::to_string(ms)); },
                [this](uint32_t id) { events.push_back("kill " + std::to_string(id)); },
                [this](int row) { events.push_back("play " + std::to_string(row)); }};
    }
};

// Each window plays at once on entry and arms its timer, and each timer tick plays again and sets
// the next gap. Leaving the window kills the timer. Timer ids are 200 plus the row. Every round
// spans 10 s: row 1 is 1000 + 9000, row 2 is 1000 + 1000 + 8000, row 0 is 10000.
TEST(ProximitySounds, EachWindowBeepsItsRoundsAndStopsWhenLeft) {
    SoundLog log;
    ProximitySounds sounds(log.hooks());
    sounds.update(150);  // no window
    EXPECT_TRUE(log.events.empty());
    sounds.update(50);  // 45..55 m: two beeps, 1000 ms then 9000 ms
    // Moving within the same window must not restart its round.
    sounds.update(52);  // still inside: nothing new
    sounds.onTimer(201);
    sounds.onTimer(201);
    sounds.update(30);  // left
    EXPECT_EQ(log.events, (std::vector<std::string>{"play 1", "set 201 1000", "play 1", "set 201 9000", "play 1",
                                                    "set 201 1000", "kill 201"}));
    EXPECT_FALSE(sounds.active(1));

    log.events.clear();
    sounds.update(10);  // 10..20 m, edges included: three beeps, then 8000 ms
    sounds.onTimer(202);
    sounds.onTimer(202);
    // A distance of -1 stops a window just as leaving it does.
    sounds.update(-1);  // guidance off
    EXPECT_EQ(log.events, (std::vector<std::string>{"play 2", "set 202 1000", "play 2", "set 202 1000", "play 2",
                                                    "set 202 8000", "kill 202"}));
    log.events.clear();
    sounds.update(100);  // 95..105 m: one beep every 10 s
    sounds.onTimer(200);
    EXPECT_EQ(log.events, (std::vector<std::string>{"play 0", "set 200 10000", "play 0", "set 200 10000"}));
    // Timer 203 belongs to no row, so the table reports it as not handled.
    EXPECT_FALSE(sounds.onTimer(203));
}

// The 700 ms of the gesture are a timer of the main window; here the test
// fires it (disarm, as the shell does on TIMER_UNLOCK), so no wall clock
// decides what is "in time".
TEST(InputGate, UnlockGestureWithinTheWindowAndAfterIt) {
    // A headless backend gives a 480x640 main window without a display. Both the window system and
    // the host are told which window is main.
    platform::MessageLoop loop;
    platform::WindowSystem system(loop, std::make_unique<platform::HeadlessBackend>(platform::Size{480, 640}, 96));
    platform::WindowDesc desc;
    desc.rect = {0, 0, 480, 640};
    platform::Window* main = system.create(desc);
    system.setMainWindow(main);
    // Backlight control and the display lock are on, with dim level 5 and normal level 6, so a
    // dimmed screen is locked.
    FlagWords flags;
    flags.set_backlightControl(1);
    flags.set_dispLock(1);
    flags.set_dimLevel(5);
    flags.set_normalLevel(6);
    ViewHost host(flags);
    host.setMainWindow(main);
    host.backlight().lcdCapability = 1;
    InputGate gate(host);
    // Each tap is a bare WM_LBUTTONDOWN on main with x and y packed into lParam. It goes straight
    // to gate.inspect, not through the message loop.
    auto tap = [&](int x, int y) {
        platform::Message m;
        m.window = main->id();
        m.message = platform::WM_LBUTTONDOWN;
        m.lParam = platform::MakeLParam(x, y);
        gate.inspect(m, main);
    };
    // This puts the screen at the configured dim level.
    auto dim = [&] { host.setBacklightLevel(static_cast<int>(flags.dimLevel())); };

    dim();
    tap(240, 300);  // the middle of a locked screen does nothing
    EXPECT_FALSE(gate.armed());
    EXPECT_TRUE(host.atDimLevel());
    tap(470, 600);  // bottom-right first does nothing either
    EXPECT_TRUE(host.atDimLevel());

    // Order matters: a left tap arms the gate, and only a right tap while armed wakes the screen
    // to normal.
    tap(10, 600);  // bottom-left arms, bottom-right in time wakes
    EXPECT_TRUE(gate.armed());
    tap(470, 600);
    EXPECT_FALSE(gate.armed());
    EXPECT_TRUE(host.atNormalLevel());

    dim();
    tap(10, 600);
    gate.disarm();  // the 700 ms timer fired
    tap(470, 600);  // too late
    EXPECT_TRUE(host.atDimLevel());
    // After the late right tap the gate stays disarmed and the screen stays dim.
    EXPECT_FALSE(gate.armed());
}

// Each button entry is {code, action}. The low byte of the code is the key. Per the rows below,
// 0x100 means "on short release", 0x200 means "on long release", and no high byte means "on key
// down". The arguments after the key are released, then long. For example, (0x0D, true, true)
// finds 0x20D and gives 18.
TEST(KeyHandler, ShortLongAndPlainCodes) {
    DeviceProfile p;
    p.buttons[0] = {0x10D, 17};  // Return released short
    p.buttons[1] = {0x20D, 18};  // Return released long
    p.buttons[2] = {0x4F, 18};   // "O" on key down
    p.buttonCount = 3;
    // Return pressed down finds nothing, because its only entries act on release.
    EXPECT_EQ(ButtonActionForKey(p, 0x0D, false, false), std::nullopt);  // has release entries
    EXPECT_EQ(ButtonActionForKey(p, 0x0D, true, false), std::optional<int32_t>(17));
    EXPECT_EQ(ButtonActionForKey(p, 0x0D, true, true), std::optional<int32_t>(18));
    EXPECT_EQ(ButtonActionForKey(p, 0x4F, false, false), std::optional<int32_t>(18));
    // Key 0x4F acts only on key down, so its release gives nothing.
    EXPECT_EQ(ButtonActionForKey(p, 0x4F, true, false), std::nullopt);
    EXPECT_EQ(ButtonActionForKey(p, 0x41, false, false), std::nullopt);
}

// Arrow codes are left 37, up 38, right 39, down 40. At orientation 1 each arrow becomes the next
// one in the order L, U, R, D. Orientation 2 shifts by two places and orientation 4 by three.
TEST(KeyHandler, ArrowsTurnWithTheDisplay) {
    constexpr uint32_t L = 37, U = 38, R = 39, D = 40;
    struct Case {
        uint32_t orientation;
        uint32_t in[4];
        uint32_t out[4];
    } cases[] = {
        {0, {L, U, R, D}, {L, U, R, D}},
        {1, {L, U, R, D}, {U, R, D, L}},  // 90°: the physical left arrow pans as up would
        {2, {L, U, R, D}, {R, D, L, U}},
        {4, {L, U, R, D}, {D, L, U, R}},
        {3, {L, U, R, D}, {L, U, R, D}},  // not an orientation the driver reports
    };
    for (const Case& c : cases)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(RotateArrowKey(c.in[i], c.orientation), c.out[i]) << "key " << c.in[i] << " at " << c.orientation;
    EXPECT_EQ(RotateArrowKey('A', 1), uint32_t('A'));  // only arrows turn
}

// Each lookup gives a row with a key and an action. The action is compared only for ButtonAction
// rows. Several codes share one key; for example, 13 and 'L' both toggle follow.
TEST(KeyHandler, BuiltInKeyMap) {
    struct Case {
        uint32_t vk;
        BuiltInKey key;
        int action;
    } cases[] = {
        {9, BuiltInKey::PassToPaneA, 0},      {13, BuiltInKey::ToggleFollow, 0},   {'L', BuiltInKey::ToggleFollow, 0},
        {27, BuiltInKey::PoiOrFullScreen, 0}, {0xC4, BuiltInKey::PoiOrFullScreen, 0},
        {33, BuiltInKey::ButtonAction, 2},    {118, BuiltInKey::ButtonAction, 2},  {0xC1, BuiltInKey::ButtonAction, 1},
        {37, BuiltInKey::ButtonAction, 4},    {39, BuiltInKey::ButtonAction, 3},   {38, BuiltInKey::UpKey, 0},
        {40, BuiltInKey::DownKey, 0},         {'M', BuiltInKey::QuickMap, 0},      {'2', BuiltInKey::FullScreen, 0},
        {0xC3, BuiltInKey::FullScreen, 0},    {'Q', BuiltInKey::ScaleDown, 0},     {'6', BuiltInKey::ScaleUp, 0},
        {'8', BuiltInKey::PanStep, 0},        {'9', BuiltInKey::GeoCachingMode, 0}, {0xC5, BuiltInKey::ButtonAction, 9},
    };
    for (const Case& c : cases) {
        auto row = BuiltInKeyFor(c.vk);
        ASSERT_TRUE(row) << "key " << c.vk;
        EXPECT_EQ(row->key, c.key) << "key " << c.vk;
        if (c.key == BuiltInKey::ButtonAction) {
            EXPECT_EQ(row->action, c.action) << "key " << c.vk;
        }
    }
    // Codes with no built-in meaning give an empty result.
    for (uint32_t vk : {uint32_t('A'), uint32_t('Z'), uint32_t('O'), 112u, 0xC6u}) EXPECT_FALSE(BuiltInKeyFor(vk)) << "key " << vk;
    // A key the profile decides at its release is the profile's alone.
    DeviceProfile p;
    p.buttons[0] = {0x10D, 17};
    p.buttonCount = 1;
    // The 0x10D entry makes Return a release key for this profile. Escape (0x1B) has no such
    // entry, so its built-in PoiOrFullScreen row still applies.
    EXPECT_TRUE(KeyActsOnRelease(p, 0x0D));
    EXPECT_FALSE(KeyActsOnRelease(p, 0x1B));
}

// The callback runs on the watcher's thread, so seen is guarded by mutex on both sides.
TEST(PowerWatch, DeliversFlagsWordsFromAFifoUntilStopped) {
    char dir[] = "/tmp/powerwatch-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string fifo = std::string(dir) + "/power";
    // A fresh temporary folder ensures mkfifo does not fail because the name already exists.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string error;
    auto source = OpenFilePowerSource(fifo, &error);
    ASSERT_TRUE(source) << error;
    std::mutex mutex;
    std::vector<uint32_t> seen;
    PowerWatch watch(std::move(source), [&](uint32_t f) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(f);
    });
    watch.start();
    // Opening a FIFO for writing blocks until a reader has it open, and closing it ends that
    // batch. The 300 ms pause lets the watcher read one batch before the next writer comes.
    for (const char* text : {"0x00200000\n0x00020000\n", "garbage\n8388608\n"}) {
        FILE* w = std::fopen(fifo.c_str(), "w");
        ASSERT_NE(w, nullptr);
        std::fputs(text, w);
        std::fclose(w);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // The test waits up to 50 × 50 ms = 2.5 s for three values, reading the count only under the
    // lock.
    for (int i = 0; i < 50; ++i) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (seen.size() >= 3) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    auto before = std::chrono::steady_clock::now();
    watch.stop();
    // The quit flag is seen within one poll.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(PowerWatch::kPollMs * 4));
    // The three readable lines (two hexadecimal, one decimal) must arrive in write order. The
    // "garbage" line adds nothing.
    EXPECT_EQ(seen, (std::vector<uint32_t>{POWER_SUSPEND, POWER_OFF, POWER_RESET}));
    // The FIFO is unlinked first, because rmdir removes only an empty folder.
    unlink(fifo.c_str());
    rmdir(dir);
}

// The value 14 is accepted but 14.5 is refused. Text with trailing junk, or that is not a number,
// is refused whole.
TEST(LocalTimeDialog, HoursToUtcField) {
    const struct {
        const char* text;
        bool ok;
        float hours;
    } rows[] = {{"-2", true, -2}, {"5.5", true, 5.5f}, {"0", true, 0}, {"14", true, 14}, {"14.5", false, 0},
                {"", false, 0}, {"two", false, 0}, {"1x", false, 0}, {"nan", false, 0}};
    for (const auto& r : rows) {
        // h starts at 99 so a parse that reports success without writing would be caught. The
        // value is compared only for accepted rows.
        float h = 99;
        EXPECT_EQ(ParseHoursToUtc(r.text, h), r.ok) << r.text;
        if (r.ok) {
            EXPECT_FLOAT_EQ(h, r.hours) << r.text;
        }
    }
}

// Only the last component after "/" or "\" is kept. Control characters are dropped, and spaces and
// dots are trimmed from both ends. ".TUR" is added unless the name already ends in ".tur" in any
// case. For example, "  .hidden. " becomes "hidden.TUR". Input that leaves nothing gives an empty
// name, and non-ASCII letters are kept.
TEST(NativeDialogs, TypedTourNamesBecomeSafeFileNames) {
    struct Case {
        const char* typed;
        const char* name;
    } cases[] = {
        {"Morning walk", "Morning walk.TUR"},
        {"walk.tur", "walk.tur"},
        {"../../etc/passwd", "passwd.TUR"},      // no way out of the tours folder
        {"C:\\Tours\\Alps", "Alps.TUR"},
        {"a\tb\nc", "abc.TUR"},                  // no control characters
        {"  .hidden. ", "hidden.TUR"},
        {"..", ""},
        {"", ""},
        {"Zürich Hbf", "Zürich Hbf.TUR"},
    };
    for (const Case& c : cases) EXPECT_EQ(TourFileNameFromInput(c.typed), c.name) << "typed \"" << c.typed << "\"";
}

// Latitude and longitude are read separately, as plain decimals, degrees and minutes, or with a
// hemisphere letter. A refusal names the part that failed, such as 91 for latitude or 181 for
// longitude.
TEST(NativeDialogs, TypedPositionsAreReadWholeOrRefusedByPart) {
    struct Case {
        const char* lat;
        const char* lon;
        bool ok;
        const char* errorPart;
    } cases[] = {
        {"48.1417", "11.5755", true, ""},
        {"48\xC2\xB0" "08.5'N", "11\xC2\xB0" "34.5'E", true, ""},
        {"33.9 S", "151.2 E", true, ""},
        {"91", "11", false, "latitude"},
        {"48", "181", false, "longitude"},
        {"north", "11", false, "latitude"},
        {"48", "", false, "longitude"},
    };
    for (const Case& c : cases) {
        PositionInput in = ReadPositionInput(c.lat, c.lon);
        EXPECT_EQ(in.point.has_value(), c.ok) << c.lat << " / " << c.lon;
        if (!c.ok) {
            EXPECT_NE(in.error.find(c.errorPart), std::string::npos) << in.error;
        }
    }
    // "S" must make the latitude negative, while "E" leaves the longitude positive.
    PositionInput south = ReadPositionInput("33.9 S", "151.2 E");
    ASSERT_TRUE(south.point);
    EXPECT_LT(south.point->lat, 0);
    EXPECT_GT(south.point->lon, 0);
}

}  // namespace
}  // namespace trek
