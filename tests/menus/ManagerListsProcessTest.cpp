// The manager lists of the own menus in the running program: an entry renamed,
// moved and deleted through its menu with the questions answered, and the
// folder states kept across a restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TrekvaneRun.h"
#include "tests/tours/TourTestSupport.h"
#include "tours/Tour.h"
#include "tours/TourRecorder.h"

namespace trek {
namespace {

using testing::ReadFile;
using testing::Trekvane;
namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A small real tour file.
void WriteTour(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    Tour tour(fs::path(path).stem().string(), path);
    TourRecorder rec(tour, {});
    ASSERT_TRUE(rec.start());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(rec.appendRecord(test::MakePoint(20100374 + i * 1000, 83980531), false, 0, false));
}

std::optional<bool> Visible(const std::string& path) {
    Tour tour("t", path);
    if (!tour.readHeader()) return std::nullopt;
    return tour.visible() != 0;
}

// The menus opened on the tour list (they are closed at the start).
std::vector<std::string> OpenTourList() { return {"item closemenu", "item rotatemenu", "item Menu"}; }

// The last folder-state text a run stored for the list.
std::string LastState(const std::string& trace, const std::string& value) {
    const std::string key = "manager state " + value + "=";
    size_t at = trace.rfind(key);
    if (at == std::string::npos) return "(none)";
    at += key.size();
    return trace.substr(at, trace.find('\n', at) - at);
}

TEST(ManagerListsProcess, RenameMoveAndDeleteATourThroughItsMenu) {
    Trekvane t;
    t.seed({});
    const std::string root = t.dir() + "/root";
    WriteTour(root + "/Tour/walk.TUR");
    WriteTour(root + "/Tour/ride.TUR");
    WriteTour(root + "/Tour/hike.TUR");
    fs::create_directories(root + "/Archive");
    std::vector<std::string> script = {"wait 300"};
    for (const auto& l : OpenTourList()) script.push_back(l);
    // walk -> Sunday, typed after a tap on the name row cleared the old name.
    for (const char* l : {"item walk", "item tour_rename", "item rename_name", "text \"Sunday\"", "item apply_rename"}) script.push_back(l);
    script.push_back("screenshot " + t.dir() + "/renamed.png");
    // Sunday into \Archive through the folder browser.
    for (const char* l : {"item Sunday", "item tour_move", "item Archive", "item apply_fdlg"}) script.push_back(l);
    // ride cannot take a name the list knows already: the error, and the page stays.
    for (const char* l : {"item ride", "item tour_rename", "item rename_name", "text \"Sunday\"", "item apply_rename", "key escape"})
        script.push_back(l);
    for (const auto& l : OpenTourList()) script.push_back(l);
    // ride: removed, and its file deleted.
    for (const char* l : {"answer yes", "answer yes", "item ride", "item tour_delete"}) script.push_back(l);
    // hike: removed from the list, its file kept.
    for (const char* l : {"answer yes", "answer no", "item hike", "item tour_delete"}) script.push_back(l);
    script.push_back("screenshot " + t.dir() + "/after.png");
    t.start(script, {"--gps", "file:/dev/null@1"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    const std::string trace = ReadFile(t.trace());
    const std::string errors = t.errors();

    EXPECT_TRUE(Contains(trace, "manager renamed walk to Sunday")) << trace;
    EXPECT_TRUE(Contains(trace, "manager moved Sunday to \\Archive")) << trace;
    EXPECT_FALSE(fs::exists(root + "/Tour/walk.TUR"));
    EXPECT_FALSE(fs::exists(root + "/Tour/Sunday.TUR"));
    EXPECT_EQ(Visible(root + "/Archive/Sunday.TUR"), std::optional<bool>(true)) << "the moved tour is intact";

    EXPECT_TRUE(Contains(errors, "Error while renaming ride!")) << errors;
    EXPECT_TRUE(Contains(errors, "Do you want to remove tour ride from the manager? -> Yes (scripted)")) << errors;
    EXPECT_TRUE(Contains(errors, "Do you also want to delete the tour file 'ride.TUR'? -> Yes (scripted)")) << errors;
    EXPECT_TRUE(Contains(errors, "Do you also want to delete the tour file 'hike.TUR'? -> No (scripted)")) << errors;
    EXPECT_TRUE(Contains(trace, "manager removed ride")) << trace;
    EXPECT_TRUE(Contains(trace, "manager removed hike")) << trace;
    EXPECT_FALSE(fs::exists(root + "/Tour/ride.TUR"));
    EXPECT_TRUE(fs::exists(root + "/Tour/hike.TUR"));
}

TEST(ManagerListsProcess, ExportAsksForTheFormatsAndACancelWritesNothing) {
    Trekvane t;
    t.seed({});
    const std::string root = t.dir() + "/root";
    WriteTour(root + "/Tour/walk.TUR");
    WriteTour(root + "/Tour/ride.TUR");
    std::vector<std::string> script = {"wait 300"};
    for (const auto& l : OpenTourList()) script.push_back(l);
    // ride: the options dialog cancelled.
    for (const char* l : {"answer cancel", "item ride", "item tour_export", "key escape"}) script.push_back(l);
    for (const auto& l : OpenTourList()) script.push_back(l);
    // walk: KML ticked beside GPX in the dialog (centred, 230 x 236 below its caption), then OK.
    for (const char* l : {"item walk", "item tour_export", "wait 200"}) script.push_back(l);
    const int left = (480 - 230) / 2, top = (640 - 236 - 26) / 2 + 26;
    script.push_back("tap " + std::to_string(left + 170) + " " + std::to_string(top + 44));
    script.push_back("tap " + std::to_string(left + 60) + " " + std::to_string(top + 204));
    t.start(script, {"--gps", "file:/dev/null@1"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    const std::string errors = t.errors();

    EXPECT_FALSE(fs::exists(root + "/Tour/ride.GPX")) << "cancelled";
    EXPECT_TRUE(fs::exists(root + "/Tour/walk.GPX"));
    EXPECT_TRUE(fs::exists(root + "/Tour/walk.KML"));
    EXPECT_FALSE(fs::exists(root + "/Tour/walk.LOC"));
    EXPECT_TRUE(Contains(errors, "points exported to " + root + "/Tour/walk.KML!")) << errors;
}

TEST(ManagerListsProcess, FolderStatesSurviveARestart) {
    Trekvane t;
    t.seed({});
    const std::string root = t.dir() + "/root";
    WriteTour(root + "/Tour/walk.TUR");
    WriteTour(root + "/Tour/Sub/ride.TUR");
    std::vector<std::string> script = {"wait 300"};
    for (const auto& l : OpenTourList()) script.push_back(l);
    // The sub-folder off: its tour is hidden, the folder stored unticked as the menus close.
    script.push_back("item Touren in '\\Tour\\Sub'");
    script.push_back("key escape");
    script.push_back("wait 100");
    t.start(script, {"--gps", "file:/dev/null@1"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    std::string trace = ReadFile(t.trace());
    EXPECT_EQ(LastState(trace, "TMan"), "\\;11(Tour;10(Sub;00") << trace;
    EXPECT_EQ(Visible(root + "/Tour/Sub/ride.TUR"), std::optional<bool>(false));
    EXPECT_EQ(Visible(root + "/Tour/walk.TUR"), std::optional<bool>(true));
    EXPECT_TRUE(Contains(ReadFile(t.registry()), "\"TMan\"")) << ReadFile(t.registry());

    // Shown again by another program: the folder's own state still comes from the stored text.
    {
        Tour ride("ride", root + "/Tour/Sub/ride.TUR");
        ASSERT_TRUE(ride.readHeader());
        ride.setVisible(1);
        ASSERT_TRUE(ride.writeHeader(false));
    }
    fs::remove(t.trace());
    t.start({"wait 300", "item closemenu", "item rotatemenu", "item Menu", "screenshot " + t.dir() + "/restart.png", "key escape",
             "wait 100"},
            {"--gps", "file:/dev/null@1"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    trace = ReadFile(t.trace());
    EXPECT_EQ(LastState(trace, "TMan"), "\\;11(Tour;10(Sub;00") << trace;
}

TEST(ManagerListsProcess, ARenamedAndMovedMapIsFoundAgainAfterARestart) {
    Trekvane t;
    t.seed({});
    const std::string root = t.dir() + "/root";
    fs::create_directories(root + "/Maps");
    fs::create_directories(root + "/Archive");
    for (const char* f : {"demo_map.CAL", "demo_map.png"})
        fs::copy_file(std::string(TREK_SOURCE_DIR) + "/samples/map/" + f, root + "/Maps/" + f);
    std::vector<std::string> script = {"wait 300", "item closemenu", "item Menu"};
    for (const char* l : {"item Trekvane demo hills", "item map_rename", "item rename_name", "text \"Hills\"", "item apply_rename",
                          "item Hills", "item map_move", "item Archive", "item apply_fdlg"})
        script.push_back(l);
    t.start(script, {"--gps", "file:/dev/null@1"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    // The image and its description moved and renamed together; the description names the new image.
    EXPECT_FALSE(fs::exists(root + "/Maps/demo_map.png"));
    EXPECT_FALSE(fs::exists(root + "/Maps/demo_map.CAL"));
    ASSERT_TRUE(fs::exists(root + "/Archive/Hills.png"));
    const std::string description = ReadFile(root + "/Archive/Hills.CAL");
    EXPECT_TRUE(Contains(description, "FILENAME:  Hills.png")) << description;
    EXPECT_TRUE(Contains(description, "NAME:      Hills")) << description;
    EXPECT_TRUE(Contains(description, "REFERENCE_POINT: (1000,1000)")) << description;

    // After a restart the scan finds it under its new name, and it can be shown.
    t.start({"wait 300", "item closemenu", "item Menu", "item Karten in '\\Archive'", "item Hills", "item map_select"},
            {"--gps", "file:/dev/null@1"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    EXPECT_TRUE(Contains(ReadFile(t.trace()), "map selected Hills")) << ReadFile(t.trace());
}

}  // namespace
}  // namespace trek
