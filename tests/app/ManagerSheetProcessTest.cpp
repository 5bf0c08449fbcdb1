// The native "Manager" sheet in the running program, driven by taps as a
// finger would: the sort header of the tour list, the length column, an
// entry renamed through its context menu on a real file, and the folder
// states written when the sheet closes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TrekvaneRun.h"
#include "app/ManagerSheet.h"
#include "platform/gui/Menu.h"
#include "tours/Tour.h"
#include "tours/TourRecorder.h"

namespace trek {
namespace {

using testing::ReadFile;
using testing::Trekvane;
namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A real tour file of `points` points 0.01° apart going east (about 700 m each at 50° N).
void WriteTour(const std::string& path, int points) {
    fs::create_directories(fs::path(path).parent_path());
    Tour tour(fs::path(path).stem().string(), path);
    TourRecorder::Options options;
    options.timeMarks = false;
    TourRecorder recorder(tour, options);
    ASSERT_TRUE(recorder.start());
    for (int i = 0; i < points; ++i)
        ASSERT_TRUE(recorder.appendPoint(20000000 + i * 17453, 87266463, 0, 0, false, 0, true));
    ASSERT_TRUE(recorder.flush());
}

// Where things are on the 480 x 640 screen at 96 dpi: the sheet fills it
// below its 26-pixel caption, laid out as LayOutManagerSheet says.
struct Screen {
    static constexpr int kCaption = 26;
    ManagerSheetLayout l = LayOutManagerSheet({480, 640 - kCaption});

    static std::string tap(int x, int y) { return "tap " + std::to_string(x) + " " + std::to_string(y); }
    std::string tab(int page) const {
        const int w = l.tabs.width() / 4;
        return tap(l.tabs.left + page * w + w / 2, kCaption + (l.tabs.top + l.tabs.bottom) / 2);
    }
    // A header title of the list view; x within the list.
    std::string header(int x) const { return tap(l.list.left + x, kCaption + l.list.top + 13); }
    int rowY(int row) const { return kCaption + l.list.top + 26 + row * 32 + 16; }
    // A finger held on a row until its menu opens, then lifted.
    std::vector<std::string> hold(int row) const {
        const std::string at = std::to_string(l.list.left + 40) + " " + std::to_string(rowY(row));
        return {"down " + at, "wait 700", "up " + at};
    }
    // An item of the context menu held at row: it opens 10 pixels right of
    // and below the finger (40 is near the left edge); rows 32, separator 9.
    std::string menuItem(int row, int index, bool pastSeparator) const {
        const int top = rowY(row) + 10;
        return tap(l.list.left + 40 + 10 + 60, top + index * 32 + (pastSeparator ? 9 : 0) + 16);
    }
    // The tree: a row's expander and check box (depth 0 for a search path).
    std::string treeExpander(int row, int depth) const {
        return tap(l.tree.left + 4 + depth * 20 + 12, kCaption + l.tree.top + row * 32 + 16);
    }
    std::string treeCheck(int row, int depth) const {
        return tap(l.tree.left + 4 + depth * 20 + 24 + 2 + 12, kCaption + l.tree.top + row * 32 + 16);
    }
    std::string ok() const { return tap((l.ok.left + l.ok.right) / 2, kCaption + (l.ok.top + l.ok.bottom) / 2); }
};

std::optional<bool> Visible(const std::string& path) {
    Tour tour("t", path);
    if (!tour.readHeader()) return std::nullopt;
    return tour.visible() != 0;
}

// Keeps a screenshot for a look: <build>/app-shots/manager-NAME.png.
void Keep(const std::string& shot, const std::string& name) {
    const std::string kept = std::string(TREK_BIN_DIR) + "/../app-shots";
    fs::create_directories(kept);
    std::error_code ec;
    fs::copy_file(shot, kept + "/manager-" + name + ".png", fs::copy_options::overwrite_existing, ec);
}

// The names each "manager list 1" trace line showed, with its header.
std::vector<std::string> TourLists(const std::string& trace) {
    std::vector<std::string> out;
    const std::string key = "manager list 1 ";
    for (size_t at = trace.find(key); at != std::string::npos; at = trace.find(key, at + 1))
        out.push_back(trace.substr(at + key.size(), trace.find('\n', at) - at - key.size()));
    return out;
}

// The entry menus of the three lists with the string table's texts, in order.
TEST(ManagerSheetMenus, EachListHasItsItemsInOrder) {
    struct Case {
        manager::ListKind kind;
        const char* want;
    };
    const Case cases[] = {
        {manager::ListKind::Maps, "Rename|Move|-|On/Off|Sort"},
        {manager::ListKind::Pois, "Rename|Delete|Move|-|On/Off|Export|Sort"},
        {manager::ListKind::Tours, "Rename|Delete|Move|-|On/Off|Export|Calculate distance|Sort"},
    };
    for (const Case& c : cases) {
        std::string got;
        const platform::Menu menu = ManagerContextMenu(c.kind);
        for (const auto& item : menu.items()) got += (got.empty() ? "" : "|") + (item.separator ? "-" : item.text);
        EXPECT_EQ(got, c.want) << "list " << static_cast<int>(c.kind);
    }
}

TEST(ManagerSheetProcess, FourTapsOnTheSortHeaderReturnToAscendingNamesAndTheLengthColumnSorts) {
    Trekvane t;
    t.seed({});
    const std::string root = t.dir() + "/root";
    // Names and lengths in different orders: the sorts cannot agree by chance.
    WriteTour(root + "/Tour/Bravo.TUR", 8);
    WriteTour(root + "/Tour/alpha.TUR", 2);
    WriteTour(root + "/Tour/Charlie.TUR", 5);
    Screen s;
    std::vector<std::string> script = {"wait 300", "command 40018", s.tab(1)};
    for (int i = 0; i < 4; ++i) script.push_back(s.header(20));
    script.push_back("screenshot " + t.dir() + "/sorted.png");
    // "Calculate distance" (the sixth item, after the separator) for every row, then the length header twice.
    for (int row = 0; row < 3; ++row) {
        for (const auto& l : s.hold(row)) script.push_back(l);
        script.push_back(s.menuItem(row, 5, true));
    }
    const int lengthX = s.l.list.width() - 4 - 80 - 76 + 20;  // the third column of the wide layout
    script.push_back(s.header(lengthX));
    script.push_back(s.header(lengthX));
    script.push_back("screenshot " + t.dir() + "/lengths.png");
    script.push_back(s.ok());
    t.start(script, {"--gps", "file:/dev/null@1"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    const std::string trace = ReadFile(t.trace());

    const std::vector<std::string> want = {
        "'Tour (Name ^)': alpha, Bravo, Charlie",  // opened
        "'Tour (Name v)': Charlie, Bravo, alpha",
        "'Tour (Date ^)': alpha, Bravo, Charlie",  // one day: by name within it
        "'Tour (Date v)': Charlie, Bravo, alpha",
        "'Tour (Name ^)': alpha, Bravo, Charlie",  // the fourth tap: back to the start
    };
    auto lists = TourLists(trace);
    ASSERT_GE(lists.size(), want.size()) << trace;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lists[i], want[i]) << "tap " << i << "\n" << trace;

    // 2, 8 and 5 points: 1, 7 and 4 steps of 0.01° of longitude at 50° N.
    EXPECT_TRUE(Contains(trace, "manager length alpha 0.7")) << trace;
    EXPECT_TRUE(Contains(trace, "manager length Bravo 5.0")) << trace;
    EXPECT_TRUE(Contains(trace, "manager length Charlie 2.8")) << trace;
    ASSERT_GE(lists.size(), 2u);
    EXPECT_EQ(lists[lists.size() - 2], "'Tour (Name ^)': alpha, Charlie, Bravo") << "shortest first\n" << trace;
    EXPECT_EQ(lists.back(), "'Tour (Name ^)': Bravo, Charlie, alpha") << "a second tap: longest first\n" << trace;

    // OK closes the sheet and stores the folder states of the three lists.
    EXPECT_TRUE(Contains(trace, "manager closed")) << trace;
    EXPECT_TRUE(Contains(trace, "manager state TMan=\\;11(Tour;1")) << trace;
    EXPECT_TRUE(Contains(ReadFile(t.registry()), "\"TMan\"=")) << ReadFile(t.registry());
    Keep(t.dir() + "/lengths.png", "lengths");
}

TEST(ManagerSheetProcess, RenameThroughTheContextMenuRenamesTheFileAndRefusesATakenName) {
    Trekvane t;
    t.seed({});
    const std::string root = t.dir() + "/root";
    WriteTour(root + "/Tour/walk.TUR", 3);
    WriteTour(root + "/Tour/ride.TUR", 3);
    Screen s;
    std::vector<std::string> script = {"wait 300", "command 40018", s.tab(1)};
    // ride (row 0): Rename, the old name rubbed out, "Sunday" typed.
    for (const auto& l : s.hold(0)) script.push_back(l);
    script.push_back(s.menuItem(0, 0, false));
    script.push_back("screenshot " + t.dir() + "/rename.png");
    for (int i = 0; i < 4; ++i) script.push_back("key BACK");
    script.push_back("text \"Sunday\"");
    script.push_back("key RETURN");
    script.push_back("screenshot " + t.dir() + "/renamed.png");
    // Sunday is now row 0 and walk row 1: walk cannot become Sunday as well.
    for (const auto& l : s.hold(1)) script.push_back(l);
    script.push_back(s.menuItem(1, 0, false));
    for (int i = 0; i < 4; ++i) script.push_back("key BACK");
    script.push_back("text \"Sunday\"");
    script.push_back("key RETURN");  // the refusal's box takes its OK by itself
    script.push_back(s.ok());
    t.start(script, {"--gps", "file:/dev/null@1"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    const std::string trace = ReadFile(t.trace());
    const std::string errors = t.errors();

    EXPECT_FALSE(fs::exists(root + "/Tour/ride.TUR"));
    ASSERT_TRUE(fs::exists(root + "/Tour/Sunday.TUR")) << trace;
    Tour renamed("Sunday", root + "/Tour/Sunday.TUR");
    EXPECT_TRUE(renamed.readHeader()) << "the renamed file is the tour, whole";
    EXPECT_TRUE(Contains(trace, "manager list 1 'Tour (Name ^)': Sunday, walk")) << trace;
    // The taken name: the error, and both files as they were.
    EXPECT_TRUE(Contains(errors, "Error while renaming walk!")) << errors;
    EXPECT_TRUE(fs::exists(root + "/Tour/walk.TUR"));
    EXPECT_EQ(fs::file_size(root + "/Tour/walk.TUR"), fs::file_size(root + "/Tour/Sunday.TUR"));
    Keep(t.dir() + "/rename.png", "rename");
}

TEST(ManagerSheetProcess, ExportWritesTheChosenFormatsAndTheTreeBoxesSwitchVisibility) {
    Trekvane t;
    t.seed({});
    const std::string root = t.dir() + "/root";
    WriteTour(root + "/Tour/walk.TUR", 4);
    WriteTour(root + "/Tour/ride.TUR", 3);
    ASSERT_EQ(Visible(root + "/Tour/walk.TUR"), std::optional<bool>(true));
    Screen s;
    std::vector<std::string> script = {"wait 300", "command 40018", s.tab(1)};
    // walk (row 1): Export, KML ticked beside GPX in the options dialog (centred, 230 x 236 below its caption).
    for (const auto& l : s.hold(1)) script.push_back(l);
    script.push_back(s.menuItem(1, 4, true));
    const int left = (480 - 230) / 2, top = (640 - 236 - 26) / 2 + 26;
    script.push_back(Screen::tap(left + 170, top + 44));
    script.push_back("screenshot " + t.dir() + "/export.png");
    script.push_back(Screen::tap(left + 60, top + 204));
    // The tree: "\" (row 0), "Tour" (row 1) opened, then ride (row 2) and walk (row 3).
    script.push_back(s.treeExpander(1, 1));
    script.push_back(s.treeCheck(3, 2));  // walk off
    script.push_back("screenshot " + t.dir() + "/tree.png");
    script.push_back(s.treeCheck(1, 1));  // the folder: everything below it the other way
    script.push_back(s.ok());
    t.start(script, {"--gps", "file:/dev/null@1"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    const std::string trace = ReadFile(t.trace());
    const std::string errors = t.errors();

    // GPX (on by default) and KML, beside the tour, each reported as written.
    EXPECT_TRUE(fs::exists(root + "/Tour/walk.GPX"));
    EXPECT_TRUE(fs::exists(root + "/Tour/walk.KML"));
    EXPECT_FALSE(fs::exists(root + "/Tour/walk.LOC"));
    EXPECT_TRUE(Contains(errors, "4 points exported to " + root + "/Tour/walk.GPX!")) << errors;
    EXPECT_TRUE(Contains(errors, "exported to " + root + "/Tour/walk.KML!")) << errors;
    EXPECT_TRUE(Contains(ReadFile(root + "/Tour/walk.KML"), "<kml")) << "a KML file, not a copy of the GPX";

    // walk was switched off, then the folder box (ticked while ride showed)
    // switched everything below it off.
    EXPECT_TRUE(Contains(trace, "manager visible walk 0")) << trace;
    EXPECT_TRUE(Contains(trace, "manager visible Tour 0")) << trace;
    EXPECT_EQ(Visible(root + "/Tour/walk.TUR"), std::optional<bool>(false));
    EXPECT_EQ(Visible(root + "/Tour/ride.TUR"), std::optional<bool>(false));
    Keep(t.dir() + "/export.png", "export");
    Keep(t.dir() + "/tree.png", "tree");
}

}  // namespace
}  // namespace trek
