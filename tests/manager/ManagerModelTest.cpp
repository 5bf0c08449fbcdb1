// The manager lists' model: the folder tree, the stored folder states, the
// sort modes and the memory figures.
#include <gtest/gtest.h>

#include "ui/manager/ManagerSort.h"
#include "ui/manager/ManagerTree.h"
#include "ui/manager/MemoryFigure.h"

namespace trek::manager {
namespace {

// The folder path is "/" plus the text. The tick and open state are given, so tests can tell
// stored states from defaults.
ManagerNode Folder(std::string text, bool checked, bool expanded, std::vector<ManagerNode> children) {
    ManagerNode n;
    n.text = text;
    n.folder = "/" + text;
    n.isFolder = true;
    n.checked = checked;
    n.expanded = expanded;
    n.children = std::move(children);
    return n;
}

// A leaf's tick mirrors its entry's visibility, as in a built tree.
ManagerNode Leaf(std::string name, bool visible = true) {
    ManagerNode n;
    n.text = name;
    n.entry.name = name;
    n.entry.visible = visible;
    n.checked = visible;
    return n;
}

std::vector<std::string> Texts(const std::vector<ManagerNode>& level) {
    std::vector<std::string> out;
    for (const auto& n : level) out.push_back(n.text);
    return out;
}

// Each written folder is its text, ";" and two digits: ticked, then open. "(" follows a folder
// that has sub-folders, and ")" returns one level when a sibling or a higher folder follows.
// Closing brackets at the end are left out, and entries and empty folders are never written.
TEST(ManagerStateText, WritesFoldersInTreeOrder) {
    struct Case {
        const char* what;
        std::vector<ManagerNode> roots;
        const char* text;
    };
    const Case cases[] = {
        // The "(" after B goes again: B holds entries but no folders.
        {"collapsed unticked A, its folder B ticked and open",
         {Folder("A", false, false, {Folder("B", true, true, {Leaf("walk")})})},
         "A;00(B;11"},
        {"two top folders with entries only", {Folder("A", true, false, {Leaf("x")}), Folder("B", false, true, {Leaf("y")})}, "A;10B;01"},
        {"a closed level followed by a sibling and a second top folder",
         {Folder("A", true, true, {Folder("B", true, true, {Folder("C", true, true, {Leaf("c")})}), Folder("D", true, true, {Leaf("d")})}),
          Folder("E", false, false, {Leaf("e")})},
         "A;11(B;11(C;11)D;11)E;00"},
        {"entries before a sub-folder are not written", {Folder("A", true, true, {Leaf("a"), Folder("B", false, false, {Leaf("b")})})}, "A;11(B;00"},
        {"an empty folder is not written", {Folder("A", true, true, {}), Folder("B", true, true, {Leaf("b")})}, "B;11"},
        {"no folders", {}, ""},
    };
    for (const Case& c : cases) {
        ManagerTree tree;
        tree.roots() = c.roots;
        EXPECT_EQ(tree.stateText(), c.text) << c.what;
    }
}

// Stored folders are matched against the tree in order and by place. Applied counts the folders
// that changed, and text that cannot be parsed changes nothing at all.
TEST(ManagerStateText, ReadingRestoresFoldersThatMatchInOrder) {
    struct Case {
        const char* what;
        const char* stored;
        bool a[2], b[2], b2[2];  // checked, expanded of A, A/B and the second B below A
        int applied;
    };
    // The tree: A( B(entries) B(entries) ) — two folders of the same text, matched in order.
    const Case cases[] = {
        {"the edge case text", "A;00(B;11", {false, false}, {true, true}, {true, true}, 2},
        {"both B's, closed properly", "A;10(B;01B;10)", {true, false}, {false, true}, {true, false}, 3},
        {"a stored folder that is gone is skipped", "A;11(X;00B;00)", {true, true}, {false, false}, {true, true}, 2},
        {"a folder at another place does not match", "B;00(A;00", {true, true}, {true, true}, {true, true}, 0},
        {"an empty value changes nothing", "", {true, true}, {true, true}, {true, true}, 0},
        {"garbage changes nothing", "A;2x((", {true, true}, {true, true}, {true, true}, 0},
        {"a text cut inside a folder keeps what came before", "A;01(B;00B;1", {false, true}, {false, false}, {true, true}, 2},
    };
    for (const Case& c : cases) {
        ManagerTree tree;
        // Starts each case fresh with every folder ticked and open, so any false value comes from
        // the stored text.
        tree.roots() = {Folder("A", true, true, {Folder("B", true, true, {Leaf("b1")}), Folder("B", true, true, {Leaf("b2")})})};
        EXPECT_EQ(tree.applyStateText(c.stored), c.applied) << c.what;
        const ManagerNode& a = tree.roots()[0];
        EXPECT_EQ(a.checked, c.a[0]) << c.what;
        EXPECT_EQ(a.expanded, c.a[1]) << c.what;
        EXPECT_EQ(a.children[0].checked, c.b[0]) << c.what;
        EXPECT_EQ(a.children[0].expanded, c.b[1]) << c.what;
        EXPECT_EQ(a.children[1].checked, c.b2[0]) << c.what;
        EXPECT_EQ(a.children[1].expanded, c.b2[1]) << c.what;
        // Entries are never touched by the text.
        EXPECT_TRUE(a.children[0].children[0].entry.visible) << c.what;
    }
}

TEST(ManagerStateText, LongTreesAreCutAtAFolderAndStillRead) {
    ManagerTree tree;
    std::vector<ManagerNode> subs;
    // 80 long-named folders make a text longer than kStateTextMax. The even ones are ticked and
    // all are closed, so every folder ends in ";10" or ";00".
    for (int i = 0; i < 80; ++i) subs.push_back(Folder("folder number " + std::to_string(i) + " with a long name", i % 2 == 0, false, {Leaf("x")}));
    tree.roots() = {Folder("Top", true, true, subs)};
    const std::string text = tree.stateText();
    ASSERT_LE(text.size(), kStateTextMax);
    // The cut falls at a folder boundary no more than 60 characters short of the limit.
    ASSERT_GT(text.size(), kStateTextMax - 60);
    // It ends with a folder's two marks, not inside a name.
    EXPECT_TRUE(text.ends_with(";10") || text.ends_with(";00")) << text.substr(text.size() - 20);

    ManagerTree again;
    std::vector<ManagerNode> fresh;
    for (int i = 0; i < 80; ++i) fresh.push_back(Folder("folder number " + std::to_string(i) + " with a long name", true, true, {Leaf("x")}));
    // Uses the opposite states everywhere, so each restored value is visible.
    again.roots() = {Folder("Top", false, false, fresh)};
    const int applied = again.applyStateText(text);
    EXPECT_GT(applied, 30);
    EXPECT_LT(applied, 81);
    // Top is one of the applied folders, so the restored children are indices 0 to applied - 2.
    for (int i = 0; i + 1 < applied; ++i) EXPECT_EQ(again.roots()[0].children[size_t(i)].checked, i % 2 == 0) << i;
    // The ones after the cut keep their own state.
    EXPECT_TRUE(again.roots()[0].children.back().expanded);
}

TEST(ManagerTreeBuild, FoldersFollowTheSearchPathsAndTheStateSurvivesARebuild) {
    // The trailing slash of "/data/Tours/" is dropped in the root text. "/data/empty" holds no
    // entry and gets no root. An entry outside every search path gets a root for its own folder,
    // and one without a path goes under "Online".
    const std::vector<std::string> tops = {"/data/Maps", "/data/Tours/", "/data/empty"};
    const std::vector<ManagerEntry> entries = {
        {"alps", "/data/Maps/alps.jpg", "2020/01/02", false, -1},
        {"north", "/data/Maps/2021/north/north.jpg", "", true, -1},
        {"south", "/data/Maps/2021/south.jpg", "", false, -1},
        {"walk", "/data/Tours/walk.TUR", "01/02/2021", true, 0},
        {"stray", "/elsewhere/stray.tvm", "", false, -1},
        {"OpenStreetMap", "", "", true, -1},
    };
    ManagerTree tree = ManagerTree::build(ListKind::Maps, tops, entries);
    // The empty search path is not shown; the others keep their order, then the rest.
    ASSERT_EQ(Texts(tree.roots()), (std::vector<std::string>{"/data/Maps", "/data/Tours", "/elsewhere", "Online"}));
    const ManagerNode& maps = tree.roots()[0];
    // Sub-folders come before entries: the folder 2021 precedes the entry alps.
    ASSERT_EQ(Texts(maps.children), (std::vector<std::string>{"2021", "alps"}));
    EXPECT_EQ(maps.children[0].folder, "/data/Maps/2021");
    EXPECT_EQ(Texts(maps.children[0].children), (std::vector<std::string>{"north", "south"}));
    EXPECT_EQ(maps.children[0].children[0].folder, "/data/Maps/2021/north");
    // Folders are ticked when something below them is visible; the tops are open.
    EXPECT_TRUE(maps.checked);
    EXPECT_TRUE(maps.expanded);
    EXPECT_FALSE(tree.roots()[2].checked);
    EXPECT_EQ(tree.findFolder("/data/Maps/2021/north")->text, "north");
    EXPECT_EQ(tree.findEntry("walk")->entry.path, "/data/Tours/walk.TUR");

    // The user closes "2021" and unticks "/data/Maps"; a rebuild with a new map gets it back.
    tree.findFolder("/data/Maps/2021")->expanded = false;
    tree.roots()[0].checked = false;
    const std::string stored = tree.stateText();
    auto more = entries;
    more.push_back({"west", "/data/Maps/2022/west.jpg", "", true, -1});
    ManagerTree rebuilt = ManagerTree::build(ListKind::Maps, tops, more);
    // The stored text restores the user's changes in the rebuilt tree. 2022 has no stored state,
    // so it is ticked from the visible west.
    EXPECT_GT(rebuilt.applyStateText(stored), 0);
    EXPECT_FALSE(rebuilt.roots()[0].checked);
    EXPECT_FALSE(rebuilt.findFolder("/data/Maps/2021")->expanded);
    // The new folder keeps the state the catalogue gives it.
    EXPECT_TRUE(rebuilt.findFolder("/data/Maps/2022")->checked);
}

TEST(ManagerTreeBuild, FolderToggleReachesEveryEntryBelow) {
    ManagerTree tree = ManagerTree::build(ListKind::Tours, {"/t"},
                                          {{"a", "/t/a.TUR", "", true, 0}, {"b", "/t/x/b.TUR", "", false, 0}, {"c", "/t/x/y/c.TUR", "", true, 0}});
    std::vector<std::string> changed;
    ManagerNode& x = *tree.findFolder("/t/x");
    // The callback fires only for entries whose visibility changes, after the change. x is ticked
    // because c is visible, so the toggle turns everything below x off, including the nested
    // folder y, and leaves a above it alone.
    ManagerTree::setCheckedRecursive(x, !x.checked, [&](ManagerEntry& e) { changed.push_back(e.name + (e.visible ? "+" : "-")); });
    EXPECT_EQ(changed, (std::vector<std::string>{"c-"}));  // x was ticked (c visible): all off, b already was
    EXPECT_FALSE(tree.findFolder("/t/x/y")->checked);
    EXPECT_TRUE(tree.findEntry("a")->entry.visible);
}

TEST(ManagerSort, HeaderCycleAndOrders) {
    // Four taps on the tour header come back to the start.
    int mode = kSortNameUp;
    std::vector<std::string> headers;
    for (int tap = 0; tap < 4; ++tap) {
        mode = NextSortMode(mode);
        headers.push_back(SortHeaderText(ListKind::Tours, mode));
    }
    EXPECT_EQ(headers, (std::vector<std::string>{"Tour (Name v)", "Tour (Date ^)", "Tour (Date v)", "Tour (Name ^)"}));
    EXPECT_EQ(SortHeaderText(ListKind::Pois, kSortDateDown), "POI (Date v)");
    EXPECT_EQ(SortHeaderText(ListKind::Pois, kSortNameUp), "POI (Name ^)");
    // Modes past the last one wrap back to 0.
    EXPECT_EQ(NextSortMode(7), 0);

    // Dates come as day/month/year or year/month/day. An unreadable date sorts as the oldest:
    // first when dates go up, last when they go down. Names sort ignoring case, so Alpha comes
    // before beta.
    const std::vector<ManagerEntry> entries = {
        {"beta", "", "02/01/2021", false, 0},   // tour files: day/month/year
        {"Alpha", "", "2021/01/03", false, 0},  // descriptions: year/month/day
        {"gamma", "", "31/12/2020", false, 0},
        {"delta", "", "today", false, 0},       // unreadable header
    };
    struct Case {
        int mode;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {kSortNameUp, {"Alpha", "beta", "delta", "gamma"}},
        {kSortNameDown, {"gamma", "delta", "beta", "Alpha"}},
        {kSortDateUp, {"delta", "gamma", "beta", "Alpha"}},
        {kSortDateDown, {"Alpha", "beta", "gamma", "delta"}},
    };
    for (const Case& c : cases) {
        auto sorted = entries;
        SortEntries(sorted, c.mode);
        std::vector<std::string> names;
        for (const auto& e : sorted) names.push_back(e.name);
        EXPECT_EQ(names, c.order) << "mode " << c.mode;
    }

    // In the tree the entries of each folder are sorted; sub-folders stay in front.
    ManagerTree tree = ManagerTree::build(ListKind::Tours, {"/t"},
                                          {{"b", "/t/b.TUR", "", true, 0}, {"z", "/t/sub/z.TUR", "", true, 0}, {"a", "/t/a.TUR", "", true, 0}});
    // Entries within each folder follow the mode, while sub-folders stay at the front.
    SortTree(tree, kSortNameDown);
    EXPECT_EQ(Texts(tree.roots()[0].children), (std::vector<std::string>{"sub", "b", "a"}));

    // The third column: by length, tours not calculated last.
    auto byLength = entries;
    // The lengths pair with the entries by position, and -1 marks a tour not yet calculated.
    // Ascending gives gamma 50.5, beta 1200, delta 3000, and the uncalculated Alpha stays last in
    // both directions.
    SortByLength(byLength, {1200.0, -1.0, 50.5, 3000.0}, false);
    EXPECT_EQ(byLength[0].name, "gamma");
    EXPECT_EQ(byLength[1].name, "beta");
    EXPECT_EQ(byLength[2].name, "delta");
    EXPECT_EQ(byLength[3].name, "Alpha");
    byLength = entries;
    SortByLength(byLength, {1200.0, -1.0, 50.5, 3000.0}, true);
    EXPECT_EQ(byLength[0].name, "delta");
    EXPECT_EQ(byLength[3].name, "Alpha");
}

TEST(ManagerMemoryFigure, UnitsFollowTheSizes) {
    constexpr uint64_t MB = 1024ull * 1024;
    struct Case {
        std::optional<platform::StorageSpace> space;
        const char* text;
    };
    // The first figure is used space (total minus free): 512 - 100 = 412. Below 1024 MB a figure
    // stays in MB, and from there it is GB with hundredths cut. When both figures are in one unit,
    // the unit is written once. 32000 MB is 31.25 GB, and 1023.5 MB cuts to 1023. A missing or
    // zero total gives dashes.
    const Case cases[] = {
        {platform::StorageSpace{512 * MB, 100 * MB}, " (412/512MB)"},
        {platform::StorageSpace{2048 * MB, 1548 * MB}, " (500MB/2.00GB)"},
        {platform::StorageSpace{2048 * MB, 512 * MB}, " (1.50/2.00GB)"},
        {platform::StorageSpace{32000 * MB, 30977 * MB}, " (1023MB/31.25GB)"},
        // Hundredths are cut, not rounded (2999 MB are 2.9287 GB).
        {platform::StorageSpace{3000 * MB, 1 * MB}, " (2.92/2.92GB)"},
        {platform::StorageSpace{1024 * MB, 0}, " (1.00/1.00GB)"},
        {platform::StorageSpace{100 * MB, 100 * MB}, " (0/100MB)"},
        {platform::StorageSpace{1023 * MB + MB / 2, 0}, " (1023/1023MB)"},
        {std::nullopt, " (-/-MB)"},
        {platform::StorageSpace{0, 0}, " (-/-MB)"},
    };
    for (const Case& c : cases) {
        const std::string what = c.space ? std::to_string(c.space->totalBytes) + "/" + std::to_string(c.space->freeBytes) : "failure";
        EXPECT_EQ(MemoryFigureText(c.space), c.text) << what;
    }
    // Queries the folder's storage space, so a folder that does not exist gives the dashes.
    EXPECT_EQ(MemoryFigureOf("/no/such/folder/anywhere"), " (-/-MB)");
    EXPECT_NE(MemoryFigureOf("/tmp"), " (-/-MB)");
}

}  // namespace
}  // namespace trek::manager
