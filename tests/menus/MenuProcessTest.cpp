// The own menus in the running program, driven by "item NAME" as a person
// taps: the new-tour flow, a POI from the symbol selector, and a walk that
// taps every enabled item of the tree once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TrekvaneRun.h"
#include "tours/Tour.h"
#include "tours/TourWalker.h"

namespace trek {
namespace {

using testing::ReadFile;
using testing::Trekvane;

std::string WalkLog() { return std::string("file:") + TREK_SOURCE_DIR + "/samples/walk.nmea@0"; }

// Opens the menus on the given root (0 Karten, 1 Tour, 2 POI, 3 Ansicht, 4 Tools, 5 System) and its page.
// (Escape closes open menus first; with the menus closed it would set a POI
// while recording, so a script that knows they are closed leaves it out.)
std::vector<std::string> OpenRoot(int root, bool mayBeOpen = true) {
    std::vector<std::string> s;
    if (mayBeOpen) s.push_back("key escape");
    s.push_back("item closemenu");
    for (int i = 0; i < root; ++i) s.push_back("item rotatemenu");
    s.push_back("item Menu");
    return s;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The symbols of the named POIs of a tour file.
class PoiSymbols : public TourWalker {
public:
    void onAttachedRecord(const AttachedRecord& record) override {
        if (auto poi = NamedPoiRecord::from(record)) symbols.push_back(poi->symbol);
    }
    std::vector<std::string> symbols;
};

// A POI folder with one symbol of the samples.
void AddSymbol(const Trekvane& t, const std::string& name) {
    testing::fs::create_directories(t.dir() + "/root/POI");
    testing::fs::copy_file(std::string(TREK_SOURCE_DIR) + "/samples/poi/" + name + ".bmp", t.dir() + "/root/POI/" + name + ".bmp");
}

TEST(MenuProcess, NewTourIsNamedRecordedListedAndGetsAPoi) {
    Trekvane t;
    t.seed({});
    AddSymbol(t, "Summit");
    std::vector<std::string> script = {"wait 300"};
    for (const auto& l : OpenRoot(1)) script.push_back(l);
    // Closed while the flow waits for the name, "Neue Tour" brings its page back.
    script.push_back("item Neue Tour");
    script.push_back("wait 200");
    for (const auto& l : OpenRoot(1)) script.push_back(l);
    // A tap on the name row clears what was typed.
    for (const char* l : {"item Neue Tour", "wait 200", "text \"Falsch\"", "item newtour_name", "text \"Abendrunde\"",
                          "item apply_newtour", "wait 500"})
        script.push_back(l);
    for (const auto& l : OpenRoot(1)) script.push_back(l);
    // The new tour is listed on the tour page at once.
    for (const char* l : {"item Abendrunde", "item header", "item POI setzen", "item Summit", "item apply_writepoi",
                          "wait 300"})
        script.push_back(l);
    for (const auto& l : OpenRoot(1, false)) script.push_back(l);  // the POI closed the menus
    for (const char* l : {"item Pause", "item Pause", "item Beende Tour", "wait 200"}) script.push_back(l);
    t.start(script, {"--gps", WalkLog()});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    const std::string trace = ReadFile(t.trace());
    const std::string tour = t.dir() + "/root/Tour/Abendrunde.TUR";
    EXPECT_TRUE(Contains(trace, "recording " + tour)) << trace;
    EXPECT_TRUE(Contains(trace, "poi Summit written")) << trace;
    EXPECT_TRUE(Contains(trace, "recording paused"));
    EXPECT_TRUE(Contains(trace, "recording resumed"));
    EXPECT_TRUE(Contains(trace, "tour closed " + tour));
    // The POI landed in the recorded tour with its symbol.
    Tour recorded("Abendrunde", tour);
    ASSERT_TRUE(recorded.readHeader());
    PoiSymbols walker;
    ASSERT_TRUE(walker.walk(&recorded));
    EXPECT_EQ(walker.symbols, std::vector<std::string>{"Summit"});
}

TEST(MenuProcess, AnUnknownItemFailsTheRun) {
    Trekvane t;
    t.seed({});
    t.start({"item closemenu", "item Gibtsnicht"}, {"--gps", "file:/dev/null@1"});
    EXPECT_EQ(t.wait(), 3);
    EXPECT_TRUE(Contains(t.errors(), "no visible item \"Gibtsnicht\"")) << t.errors();
}

// Every enabled item once: the screen changes, or the effect that leaves the
// screen as it was shows in the trace or as a message.
TEST(MenuProcess, EveryEnabledItemDoesSomething) {
    struct Tap {
        int root;
        std::vector<std::string> path;  // submenus to open first
        std::string item;
        std::string effect;             // "" = the screen changes; else a text of the trace or stderr
        std::vector<std::string> then;  // taps that finish a flow
    };
    const std::vector<Tap> taps = {
        {1, {}, "Neue Tour", "", {"wait 200", "text \"Runde\"", "item apply_newtour", "wait 300"}},
        {1, {"Runde"}, "Track-Farbe", "", {}},
        {1, {"Runde"}, "Auswählen", "tour selected Runde", {}},
        {1, {"Runde"}, "Auswählen", "tour deselected Runde", {}},  // the selected one again: cleared
        {1, {"Runde"}, "Beschreibung", "Runde has no description.", {}},
        {1, {"Runde"}, "Eigenschaften", "Length: ", {}},
        {1, {"Runde"}, "Exportieren", "exported ", {"answer ok"}},  // the formats dialog
        {1, {"Runde"}, "Als Ziel festlegen", "destination Runde", {}},
        {0, {}, "map_togglestate_allchildren", "manager folder off", {}},
        {0, {}, "map_togglestate_allchildren", "manager folder on", {}},
        {0, {"Trekvane demo hills"}, "Auswählen", "map selected Trekvane demo hills", {}},
        {0, {"Trekvane demo hills"}, "Eigenschaften", "Reference points: ", {}},
        {0, {"Trekvane demo hills"}, "Beschreibung", "NAME:", {}},
        {0, {"Trekvane demo hills"}, "Exportiere Referenzpunkte", "reference points ", {}},
        {3, {"Quick Select"}, "Trekvane demo hills", "", {}},
        {1, {}, "POI setzen", "", {}},
        {1, {"POI setzen"}, "Summit", "", {"item apply_writepoi"}},
        {1, {}, "Pause", "", {}},
        {1, {}, "Importiere Tour", "", {}},
        {1, {}, "tour_filter", "", {}},
        {1, {}, "tour_settings", "", {}},
        {2, {}, "Neuer POI", "", {}},
        {3, {}, "tools_dest", "", {}},
        {3, {}, "map_quick", "", {}},
        {3, {}, "profile_view", "", {}},
        {3, {}, "navigation_view", "", {}},
        {3, {}, "geocaching_view", "", {}},
        {3, {}, "satellites_view", "", {}},
        {3, {}, "nmea_view", "", {}},
        {3, {}, "tracking_view", "", {}},
        {3, {}, "settings_profile", "", {}},
        {3, {}, "settings_infobar", "", {}},
        {3, {}, "settings_general", "", {}},
        // Turned back round, so that the later pages keep their rows.
        {3, {}, "view_rotate", "display orientation 1", {"item view_rotate", "item view_rotate", "item view_rotate"}},
        {3, {}, "map_open", "", {}},
        {3, {}, "settings_mapview", "", {}},
        {4, {}, "tools_dest", "", {}},
        {4, {}, "osm_save", "bulk", {"answer ok"}},  // the built-in OpenStreetMap source: refused, saying why
        {5, {}, "Suchpfade", "", {}},
        {5, {"Suchpfade"}, "searchpath_scan", "menu command searchpath_scan", {}},
        {5, {"Suchpfade"}, "searchpath1", "", {}},
        {5, {}, "Einheiten", "", {}},
        {5, {}, "GPS Einstellungen", "", {}},
        {5, {}, "Display", "", {}},
        {5, {"Display"}, "disp_dimdown", "setting disp_dimdown", {}},
        {5, {"Display"}, "disp_brightup", "setting disp_brightup", {}},
        {5, {"Display"}, "disp_lock", "setting disp_lock", {}},
        {5, {}, "Sprache", "", {}},
        {5, {"Sprache"}, "Deutsch", "", {}},
        {5, {"Sprache"}, "Englisch", "", {}},
        {5, {}, "Info", "", {}},
        {1, {}, "Beende Tour", "", {}},
        {5, {}, "Beenden", "shutdown", {}},
    };
    Trekvane t;
    t.seed({});
    AddSymbol(t, "Summit");
    for (const char* f : {"demo_map.CAL", "demo_map.png"})
        testing::fs::copy_file(std::string(TREK_SOURCE_DIR) + "/samples/map/" + f, t.dir() + "/root/" + f);
    std::vector<std::string> script = {"wait 300"};
    for (size_t i = 0; i < taps.size(); ++i) {
        const Tap& tap = taps[i];
        for (const auto& l : OpenRoot(tap.root)) script.push_back(l);
        for (const auto& p : tap.path) script.push_back("item " + p);
        script.push_back("screenshot " + t.dir() + "/before" + std::to_string(i) + ".png");
        script.push_back("item " + tap.item);
        for (const auto& l : tap.then) script.push_back(l);
        script.push_back("wait 50");
        script.push_back("screenshot " + t.dir() + "/after" + std::to_string(i) + ".png");
    }
    t.start(script, {"--gps", WalkLog()});
    ASSERT_EQ(t.wait(120000), 0) << t.errors();
    const std::string trace = ReadFile(t.trace());
    const std::string errors = t.errors();
    for (size_t i = 0; i < taps.size(); ++i) {
        const Tap& tap = taps[i];
        if (tap.effect.empty()) {
            const std::string before = ReadFile(t.dir() + "/before" + std::to_string(i) + ".png");
            const std::string after = ReadFile(t.dir() + "/after" + std::to_string(i) + ".png");
            EXPECT_FALSE(before.empty()) << tap.item;
            EXPECT_NE(before, after) << "tapping \"" << tap.item << "\" changed nothing on the screen";
        } else {
            EXPECT_TRUE(Contains(trace, tap.effect) || Contains(errors, tap.effect))
                << "tapping \"" << tap.item << "\": no \"" << tap.effect << "\"";
        }
    }
}

}  // namespace
}  // namespace trek

namespace trek {
namespace {

using testing::ReadFile;
using testing::Trekvane;

TEST(MenuProcess, ImportThroughTheFolderBrowserListsTheTourAtOnce) {
    Trekvane t;
    t.seed({});
    testing::WriteFile(t.dir() + "/root/Walk.gpx",
                       "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"test\"><trk><name>Walk</name><trkseg>"
                       "<trkpt lat=\"48.15\" lon=\"11.59\"></trkpt><trkpt lat=\"48.151\" lon=\"11.591\"></trkpt>"
                       "</trkseg></trk></gpx>");
    testing::WriteFile(t.dir() + "/root/notes.doc", "not a tour");
    std::vector<std::string> script = {"wait 300"};
    for (const auto& l : OpenRoot(1)) script.push_back(l);
    script.push_back("item Importiere Tour");
    script.push_back("screenshot " + t.dir() + "/browser.png");
    for (const char* l : {"item Walk.gpx", "wait 1500"}) script.push_back(l);
    for (const auto& l : OpenRoot(1)) script.push_back(l);
    script.push_back("item Walk");  // listed without a rescan
    t.start(script, {"--gps", "file:/dev/null@1"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    const std::string trace = ReadFile(t.trace());
    EXPECT_TRUE(Contains(trace, "folder \\: 1 entries")) << trace;  // Walk.gpx; the other files do not match
    EXPECT_TRUE(Contains(trace, "import finished ok")) << trace;
    // (That "item Walk" found the entry on the tour page is the run's exit code 0.)
    EXPECT_TRUE(testing::fs::exists(t.dir() + "/root/Walk.TUR"));
}

TEST(MenuProcess, HardwareKeysDriveTheMenusAndReachNothingElse) {
    Trekvane t;
    t.seed({});
    std::vector<std::string> script = {"wait 300"};
    for (const auto& l : OpenRoot(5)) script.push_back(l);
    for (const char* l : {"key down", "key down", "key return", "key left", "key escape", "wait 100"}) script.push_back(l);
    t.start(script, {"--gps", "file:/dev/null@1"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    const std::string trace = ReadFile(t.trace());
    // Down twice: "Einheiten"; enter opens it; left goes back; escape closes.
    EXPECT_TRUE(Contains(trace, "menu page Einheiten")) << trace;
    EXPECT_GE(t.count("menu page System"), 2) << trace;
    EXPECT_TRUE(Contains(trace, "menus closed")) << trace;
    EXPECT_FALSE(Contains(trace, "button action")) << "a key the menus used reached the key handler:\n" << trace;
}

TEST(MenuProcess, ViewRotateWalksTheFourOrientations) {
    Trekvane t;
    t.seed({});
    std::vector<std::string> script = {"wait 300"};
    for (const auto& l : OpenRoot(3)) script.push_back(l);
    for (int i = 0; i < 4; ++i) script.push_back("item view_rotate");
    t.start(script, {"--gps", "file:/dev/null@1"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    std::vector<std::string> orientations;
    for (const auto& l : t.traceLines())
        if (l.rfind("display orientation", 0) == 0) orientations.push_back(l);
    EXPECT_EQ(orientations, (std::vector<std::string>{"display orientation 1", "display orientation 2",
                                                      "display orientation 4", "display orientation 0"}));
}

TEST(MenuProcess, TheDastraDeviceHasNoSearchPathsOrGpsSettingsOfItsOwn) {
    Trekvane t;
    t.seed({});
    std::vector<std::string> script = {"wait 300"};
    for (const auto& l : OpenRoot(5)) script.push_back(l);
    for (const char* l : {"item Suchpfade", "item GPS Einstellungen"}) script.push_back(l);
    t.start(script, {"--gps", "file:/dev/null@1", "--oem", "N_HH_DASTRA 2"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    const std::string trace = ReadFile(t.trace());
    EXPECT_TRUE(Contains(trace, "menu item disabled searchpath_page")) << trace;
    EXPECT_TRUE(Contains(trace, "menu item disabled settings_gps")) << trace;
    EXPECT_FALSE(Contains(trace, "menu page Suchpfade"));
}

}  // namespace
}  // namespace trek

namespace trek {
namespace {

TEST(MenuProcess, TheTapThatUnlocksTheScreenDoesNotOpenTheMenus) {
    Trekvane t;
    t.seed({"\"cfg8\"=dword:56001e60"});  // input lock on, dim 5 / normal 6
    // Dim, then the gesture: bottom left, then bottom right where the menu button is.
    t.start({"command 40220", "tap 10 600", "wait 200", "tap 470 600", "wait 200"}, {"--gps", "file:/dev/null@1"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    const std::string trace = testing::ReadFile(t.trace());
    EXPECT_TRUE(Contains(trace, "backlight 6 woken")) << trace;
    EXPECT_FALSE(Contains(trace, "menus open")) << trace;
}

}  // namespace
}  // namespace trek
