// The backlight levels reach a device folder (without a device nothing
// changes and the stored choices survive); keys through profile and built-in map.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>

#include "TrekvaneRun.h"

namespace trek::testing {
namespace {

std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(DevicePowerProcess, LevelsAreWrittenToTheDeviceAndTheStartBrightnessComesBack) {
    Trekvane t;
    // Control on, automatic dimming off, dim level 5 and normal level 6.
    t.seed({"\"cfg8\"=dword:56001e20"});
    t.start({"command 40220",  // the Dim button: the dim level
             "key 65",         // a key wakes the screen to the normal level
             "wait 700",       // (a press right after waking does not dim)
             "command 40220", "wait 100"},
            {"--gps", "file:/dev/null@1"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    // 1 + 99 * level / 6 on a 0..100 device.
    EXPECT_EQ(Matching(t.traceLines(), "panel raw"),
              (std::vector<std::string>{"panel raw 83", "panel raw 100", "panel raw 83"}));
    EXPECT_EQ(FirstLine(ReadFile(t.backlight() + "/brightness")), "40");  // as found at start
}

TEST(DevicePowerProcess, WithoutADeviceLevelsDoNothingAndTheChoicesStayStored) {
    Trekvane t;
    // Control, automatic dimming and the touch lock all on.
    t.seed({"\"cfg8\"=dword:56001ee0"});
    t.start({"command 40220", "key 65", "wait 100"}, {"--gps", "file:/dev/null@1"},
            {"TREKVANE_BACKLIGHT=" + t.dir() + "/no-such-device"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    auto lines = t.traceLines();
    EXPECT_EQ(Matching(lines, "panel: ").size(), 1u);
    EXPECT_TRUE(Matching(lines, "panel raw").empty());
    EXPECT_TRUE(Matching(lines, "backlight 5").empty());
    EXPECT_NE(ReadFile(t.registry()).find("\"cfg8\"=dword:56001ee0"), std::string::npos) << ReadFile(t.registry());
    EXPECT_EQ(FirstLine(ReadFile(t.backlight() + "/brightness")), "40");
}

std::vector<std::string> Keys(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind("key ", 0) == 0 || l.rfind("button action", 0) == 0 || l.rfind("full screen", 0) == 0 ||
            l.rfind("follow gps", 0) == 0 || l.rfind("zoom", 0) == 0)
            out.push_back(l);
    return out;
}

TEST(KeysProcess, TheDastraProfileDecidesReturnAtItsRelease) {
    Trekvane t;
    t.seed({});
    t.start({"key 13 down", "wait 100", "key 13 up",   // short: action 17
             "key 13 down", "wait 900", "key 13 up",   // long: action 18
             "key 65", "wait 100"},                    // a key nobody names does nothing
            {"--gps", "file:/dev/null@1", "--oem", "N_HH_DASTRA"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    EXPECT_EQ(Keys(t.traceLines()), (std::vector<std::string>{"key 13 down", "key 13 up", "button action 17",
                                                               "follow gps on", "key 13 down", "key 13 up long",
                                                               "button action 18", "key 65 down", "key 65 up"}));
}

TEST(KeysProcess, BuiltInKeysAndArrowsOfATurnedDisplay) {
    Trekvane t;
    // cfg4 bits 24..26: the display stands at 90° (driver value 1).
    t.seed({"\"cfg4\"=dword:01000000"});
    t.start({"key 37",            // physical left at 90°: up; the view does not follow the GPS: pan, action 5
             "key 50",            // "2": full screen on
             "key 50",            // and off
             "key 81",            // "Q": one scale step down
             "wait 100"},
            {"--gps", "file:/dev/null@1", "--oem", "Windows PC"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    EXPECT_EQ(Keys(t.traceLines()),
              (std::vector<std::string>{"key 38 down", "button action 5", "key 38 up", "key 50 down",
                                        "full screen on", "key 50 up", "key 50 down", "full screen off", "key 50 up",
                                        "key 81 down", "zoom -1", "key 81 up"}));
}

// A handheld whose buttons are an input device: the profile names it, and
// its presses reach the key handler as keyboard keys do.
TEST(KeysProcess, ButtonsOfAnInputDeviceNamedInTheProfile) {
    Trekvane t;
    t.seed({});
    const std::string fifo = t.dir() + "/buttons";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    WriteFile(t.dir() + "/root/thisdev.xml",
              "<devices><device name=\"Test Device\"><keys dev=\"" + fifo + "\"/></device></devices>");
    t.start({"wait 8000"}, {"--gps", "file:/dev/null@1"});
    ASSERT_TRUE(t.waitForTrace("started"));
    int w = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(w, 0);
    input_event events[4] = {};
    const uint16_t codes[] = {KEY_PROG1, KEY_PROG1, KEY_6, KEY_6};  // 0xC1: action 1 (zoom in); "6": scale up
    for (int i = 0; i < 4; ++i) {
        events[i].type = EV_KEY;
        events[i].code = codes[i];
        events[i].value = i % 2 == 0 ? 1 : 0;
    }
    ASSERT_EQ(write(w, events, sizeof events), static_cast<ssize_t>(sizeof events));
    close(w);
    EXPECT_TRUE(t.waitForTrace("key 54 up"));
    t.stop();
    EXPECT_EQ(Keys(t.traceLines()), (std::vector<std::string>{"key 193 down", "button action 1", "zoom -1", "key 193 up",
                                                               "key 54 down", "zoom 1", "key 54 up"}));
}

// The Tour popup's commands on a replayed walk: a new tour (its proposed name
// taken), a POI from "Track: POI", then Close Tour; the popup states follow.
TEST(NativeCommandsProcess, NewTourPoiAndCloseTour) {
    Trekvane t;
    t.seed({});
    std::string log = std::string(TREK_SOURCE_DIR) + "/samples/walk.nmea";
    t.start({"command 40017",                  // nothing to close yet
             "answer ok", "command 2079",      // kilometre marks: the first point gets one
             "answer ok", "command 40061",     // new tour 1144, proposed name
             "wait 3000",
             "answer ok", "command 40141",     // Track: POI
             "wait 300",
             "answer ok", "command 40143",     // the POI's list: the one just set is there
             "answer ok", "command 2078",      // the timestamp list: go to the first
             "answer ok", "command 220",       // Time2Pos at the moment now
             "wait 300", "command 40017", "wait 200"},
            {"--gps", "file:" + log + "@10"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    auto lines = t.traceLines();
    std::string recording, closed;
    bool poi = false;
    for (const auto& l : lines) {
        if (l.rfind("recording /", 0) == 0) recording = l.substr(10);
        if (l.rfind("tour closed ", 0) == 0) closed = l.substr(12);
        poi |= l.rfind("poi ", 0) == 0 && l.find("added") != std::string::npos;
    }
    ASSERT_FALSE(recording.empty()) << t.errors();
    EXPECT_EQ(closed, recording);
    EXPECT_TRUE(poi);
    int timestamps = 0, time2pos = 0, chosen = 0;
    for (const auto& l : lines) {
        timestamps += l.rfind("timestamp ", 0) == 0;
        time2pos += l.rfind("time2pos ", 0) == 0;
        chosen += l.rfind("poi chosen ", 0) == 0;
    }
    EXPECT_EQ(timestamps, 1);
    EXPECT_EQ(time2pos, 1);
    EXPECT_EQ(chosen, 1);
    EXPECT_NE(recording.find("/root/Tour/T"), std::string::npos) << recording;
    struct stat st;
    ASSERT_EQ(stat(recording.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 200);
    // Closed: the next start does not continue it.
    EXPECT_EQ(ReadFile(t.registry()).find("\"CurTour\"=\"" + recording), std::string::npos);
}

// The rows of the native command table that need no tour: each id with what
// it visibly does (its trace line, or the message box it shows).
TEST(NativeCommandsProcess, EachCommandDoesWhatItsRowSays) {
    struct Row {
        std::vector<std::string> script;
        std::string effect;  // in the trace or on the message channel (stderr)
    } rows[] = {
        {{"command 40002"}, "message box \"Info\": Trekvane"},
        {{"command 40145"}, "catalogue loaded"},
        {{"command 219"}, "destination guidance on"},
        {{"command 40330", "command 1158"}, "split variant 1"},  // only in a split layout
        {{"command 2079"}, "kilometre marks on"},
        {{"command 40018"}, "manager open 0"},  // the native manager sheet
        {{"command 40054"}, "settings pages"},
        {{"command 40005"}, "layout 40005"},
        {{"command 40126"}, "full screen on"},
        {{"command 40031"}, "follow gps on"},
        {{"command 40161"}, "hidden"},
    };
    for (const Row& row : rows) {
        Trekvane t;
        t.seed({});
        std::vector<std::string> script = {"wait 200"};
        for (const auto& l : row.script) script.push_back(l);
        script.push_back("wait 100");
        t.start(script, {"--gps", "file:/dev/null@1"});
        ASSERT_EQ(t.wait(), 0) << row.script.back() << "\n" << t.errors();
        const std::string trace = ReadFile(t.trace()), said = t.errors();
        EXPECT_TRUE(trace.find(row.effect) != std::string::npos || said.find(row.effect) != std::string::npos)
            << row.script.back() << ": no \"" << row.effect << "\"\n" << trace << said;
    }
}

// Save OSM (2144) on the built-in OpenStreetMap source is refused with the
// reason; 2146 says whether a tile failed.
TEST(NativeCommandsProcess, OfflineRegionOfOpenStreetMapIsRefusedAndTheTileErrorTold) {
    Trekvane t;
    t.seed({});
    t.start({"answer ok", "command 2144", "wait 200", "command 2146", "wait 100"}, {"--gps", "file:/dev/null@1"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    const std::string said = t.errors();
    EXPECT_NE(said.find("message box \"Error Loading OpenStreetMap\": No tile failed to load."), std::string::npos)
        << said;
    EXPECT_NE(said.find("bulk"), std::string::npos) << said;
}

}  // namespace
}  // namespace trek::testing
