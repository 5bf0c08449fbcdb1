// The real program as a newcomer meets it: every screen state has a way back
// by key and by finger, files opened from the command line or handed over by
// a second start are shown, a second settings file is a program of its own,
// and a file that is not there is reported.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "TrekvaneRun.h"

namespace trek {
namespace {

using testing::ReadFile;
using testing::Trekvane;
using testing::WriteFile;

std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& word) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.find(word) != std::string::npos) out.push_back(l);
    return out;
}

// A dword value of the settings key in the registry text, as a signed number.
std::optional<int32_t> RegistryDword(const std::string& registry, const std::string& name) {
    const std::string key = "\"" + name + "\"=dword:";
    const size_t at = registry.find(key);
    if (at == std::string::npos) return std::nullopt;
    return static_cast<int32_t>(std::strtoul(registry.substr(at + key.size(), 8).c_str(), nullptr, 16));
}

double Degrees(int32_t geo) { return geo * 5.729577951308232e-7; }

constexpr const char* kWalkGpx =
    "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"test\"><trk><name>Walk</name><trkseg>"
    "<trkpt lat=\"48.1400\" lon=\"11.5800\"></trkpt><trkpt lat=\"48.1410\" lon=\"11.5820\"></trkpt>"
    "</trkseg></trk></gpx>";

// The corner button of full screen at the default 480 x 640, 96 dpi.
constexpr const char* kCornerTap = "tap 466 14";

TEST(FirstMinutes, FullScreenIsLeftByKeysAndByTheCornerButton) {
    Trekvane t;
    t.seed({});
    t.start({"command 40126",  // the menu bar's full-screen button
             "key ESCAPE",     // out
             "key 0x32",       // "2": in
             "key 0xC3",       // out
             "key 0x32",       // in
             kCornerTap,       // the corner button: out
             "wait 100",
             kCornerTap,       // without full screen the corner is map: nothing
             "wait 100"},
            {"--gps", "file:/dev/null@1"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    EXPECT_EQ(Matching(t.traceLines(), "full screen"),
              (std::vector<std::string>{"full screen on", "full screen off", "full screen on", "full screen off",
                                        "full screen on", "full screen corner", "full screen off"}));
}

TEST(FirstMinutes, EscapeClosesAPopupAndItsKeysStayInIt) {
    Trekvane t;
    t.seed({});
    t.start({"wait 300",
             "tap 130 627",  // "Tour"
             "key ESCAPE",   // closes the popup; full screen stays off
             "tap 130 627",
             "key P",        // its "&Pause" (disabled without a recording): nothing reaches the map
             "key ESCAPE",
             "tap 25 627",   // "View"
             "key DOWN", "key DOWN", "key RETURN",  // its second row: the profile view
             "wait 100"},
            {"--gps", "file:/dev/null@1"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    const auto lines = t.traceLines();
    EXPECT_TRUE(Matching(lines, "full screen").empty());
    EXPECT_TRUE(Matching(lines, "key ").empty()) << "a key of the popup reached the main window";
    EXPECT_EQ(Matching(lines, "layout 40004"), std::vector<std::string>{"layout 40004"});
}

// The commands a person looks for in the native popups are there, and reached
// with the keys at both screen sizes: a row's place in its popup and what it does.
TEST(FirstMinutes, ThePopupsReachTheManagerTheSettingsAndTheTourCommands) {
    struct Row {
        const char* popup;   // "Tools" or "Tour"
        int downs;           // rows down from the top (the separator is skipped)
        const char* effect;  // in a trace line
    } rows[] = {
        {"Tools", 1, "manager open"},
        {"Tools", 2, "menus open"},    // Options: the settings pages of the own menus
        {"Tour", 1, "recording /"},    // New Tour, its proposed name taken
    };
    for (const char* size : {"480x640", "240x320"}) {
        const bool small = std::string(size) == "240x320";
        const int y = small ? 310 : 627;
        for (const Row& row : rows) {
            Trekvane t;
            t.seed({});
            const int x = std::string(row.popup) == "Tools" ? (small ? 45 : 77) : (small ? 80 : 130);
            std::vector<std::string> script = {"wait 300", "tap " + std::to_string(x) + " " + std::to_string(y)};
            for (int i = 0; i < row.downs; ++i) script.push_back("key DOWN");
            script.push_back("answer ok");
            script.push_back("key RETURN");
            script.push_back("wait 200");
            t.start(script, {"--gps", "file:/dev/null@1", "--size", size});
            ASSERT_EQ(t.wait(), 0) << size << " " << row.effect << ": " << t.errors();
            EXPECT_FALSE(Matching(t.traceLines(), row.effect).empty())
                << size << " " << row.popup << " row " << row.downs << ": no \"" << row.effect << "\"";
        }
    }
}

TEST(FirstMinutes, AMapAndAGpxHandedOverAreShown) {
    Trekvane t;
    t.seed({});
    const std::string maps = t.dir() + "/maps";
    std::filesystem::create_directories(maps);
    for (const char* f : {"demo_map.CAL", "demo_map.png"})
        std::filesystem::copy_file(std::string(TREK_SOURCE_DIR) + "/samples/map/" + f, maps + "/" + f);
    const std::string gpx = t.dir() + "/root/Walk.gpx";
    WriteFile(gpx, kWalkGpx);
    t.start({"wait 6000"}, {"--gps", "file:/dev/null@1"});
    ASSERT_TRUE(t.waitForTrace("started"));

    EXPECT_EQ(t.runOnce({maps + "/demo_map.CAL"}), 0);
    ASSERT_TRUE(t.waitForTrace("map shown Trekvane demo hills")) << ReadFile(t.trace());
    EXPECT_EQ(t.runOnce({gpx}), 0);
    ASSERT_TRUE(t.waitForTrace("tour shown Walk")) << ReadFile(t.trace());
    ASSERT_EQ(t.wait(), 0) << t.errors();

    // The view stayed on the map, moved to the walk, and the walk is the selected tour.
    const std::string registry = ReadFile(t.registry());
    EXPECT_NE(registry.find("\"SelMap\"=\"Trekvane demo hills\""), std::string::npos) << registry;
    EXPECT_NE(registry.find("\"SelTour\"=\"Walk\""), std::string::npos) << registry;
    const auto lat = RegistryDword(registry, "latitude"), lon = RegistryDword(registry, "longitude");
    ASSERT_TRUE(lat && lon) << registry;
    EXPECT_NEAR(Degrees(*lat), 48.1405, 0.001);
    EXPECT_NEAR(Degrees(*lon), 11.5810, 0.001);
}

TEST(FirstMinutes, AnotherSettingsFileIsAProgramOfItsOwn) {
    Trekvane t;
    t.seed({});
    t.start({"wait 6000"}, {"--gps", "file:/dev/null@1"});
    ASSERT_TRUE(t.waitForTrace("started"));
    const std::string script = t.dir() + "/short.txt";
    WriteFile(script, "wait 300\nquit\n");
    WriteFile(t.dir() + "/other.reg", ReadFile(t.registry()));
    // Same runtime folder, another registry: it starts, runs its script and ends by itself.
    EXPECT_EQ(t.runOnce({"--registry", t.dir() + "/other.reg", "--script", script, "--gps", "file:/dev/null@1"}), 0);
    const std::string second = ReadFile(t.dir() + "/trace2.txt");
    EXPECT_NE(second.find("started"), std::string::npos) << second;
    EXPECT_EQ(second.find("handed over"), std::string::npos) << second;
    // The first one heard nothing and still runs; a start with its own settings still reaches it.
    EXPECT_EQ(ReadFile(t.trace()).find("handover"), std::string::npos);
    EXPECT_EQ(t.runOnce({}), 0);
    EXPECT_TRUE(t.waitForTrace("handover (no file)"));
    t.stop();
}

TEST(FirstMinutes, AFileThatIsNotThereIsSaid) {
    Trekvane t;
    t.seed({});
    const std::string missing = t.dir() + "/no such walk.gpx";
    t.start({"wait 200"}, {"--gps", "file:/dev/null@1", missing});
    ASSERT_EQ(t.wait(), 0);
    EXPECT_TRUE(t.waitForTrace("cannot open " + missing));
    EXPECT_NE(t.errors().find("cannot open " + missing), std::string::npos) << t.errors();
    EXPECT_NE(t.errors().find("message box \"Error\""), std::string::npos) << t.errors();

    // Handed to a running program, the second start says so and ends with a failure.
    t.start({"wait 5000"}, {"--gps", "file:/dev/null@1"});
    for (int i = 0; i < 1000 && t.count("started") < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(t.count("started"), 2);
    EXPECT_EQ(t.runOnce({missing}), 1);
    EXPECT_NE(ReadFile(t.dir() + "/stderr2.txt").find("cannot open"), std::string::npos);
    t.stop();
}

// The fixes of an NMEA log (GGA sentences) in degrees.
std::vector<std::pair<double, double>> LogFixes(const std::string& path) {
    std::vector<std::pair<double, double>> fixes;
    std::istringstream in(ReadFile(path));
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("$GPGGA,", 0) != 0) continue;
        std::vector<std::string> f;
        std::stringstream ss(l);
        for (std::string part; std::getline(ss, part, ',');) f.push_back(part);
        if (f.size() < 6 || f[2].size() < 4 || f[4].size() < 5) continue;
        const double lat = std::stod(f[2].substr(0, 2)) + std::stod(f[2].substr(2)) / 60;
        const double lon = std::stod(f[4].substr(0, 3)) + std::stod(f[4].substr(3)) / 60;
        fixes.emplace_back(lat, lon);
    }
    return fixes;
}

TEST(FirstMinutes, CentringBringsThePannedViewBackToThePosition) {
    const std::string log = std::string(TREK_SOURCE_DIR) + "/samples/walk.nmea";
    for (const char* command : {"command 40043", "command 40031"}) {
        Trekvane t;
        t.seed({"\"cfg4\"=dword:00865800"});  // following at start
        // Two drags take the view some 800 m away from the walk; then back at once.
        t.start({"wait 2000", "down 240 300", "move 200 300", "move 60 300", "up 60 300", "down 240 300",
                 "move 240 200", "move 240 60", "up 240 60", command},
                {"--gps", "file:" + log + "@10"});
        ASSERT_EQ(t.wait(), 0) << t.errors();
        EXPECT_TRUE(Matching(t.traceLines(), "no position").empty()) << command;
        const std::string registry = ReadFile(t.registry());
        const auto lat = RegistryDword(registry, "latitude"), lon = RegistryDword(registry, "longitude");
        ASSERT_TRUE(lat && lon) << registry;
        // The saved centre is a position of the walk (within a few metres), not the panned place.
        double nearest = 1e9;
        for (const auto& [fixLat, fixLon] : LogFixes(log)) {
            const double dy = (Degrees(*lat) - fixLat) * 111195, dx = (Degrees(*lon) - fixLon) * 111195 * 0.667;
            nearest = std::min(nearest, std::hypot(dx, dy));
        }
        EXPECT_LT(nearest, 10.0) << command;
    }
}

}  // namespace
}  // namespace trek
