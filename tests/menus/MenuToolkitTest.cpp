// The toolkit without a window: geometry, paging, half-width rows, the menu
// path, rotation, and a tap through the dispatcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/Canvas.h"
#include "ui/toolkit/MenuGeometry.h"
#include "ui/toolkit/UserControls.h"

namespace trek {
namespace {

TEST(MenuGeometry, RowsForTheScreens) {
    const struct {
        int width, height, scale;
        int rows;
        int lastTop;
    } cases[] = {
        {240, 294, 1, 7, 255},   // QVGA with menu bar: 7 rows, 6 above the bar
        {240, 272, 1, 7, 233},   // 272 counts as 273: still 7 rows
        {240, 271, 1, 6, 232},
        {480, 614, 2, 7, 536},   // VGA at scale 2
        {480, 640, 1, 16, 601},
        {480, 4000, 1, 40, 3961},  // never more than 40
    };
    for (const auto& c : cases) {
        MenuGeometry g(c.width, c.height, platform::Style::forScale(c.scale));
        EXPECT_EQ(g.rows(), c.rows) << c.width << "x" << c.height << " s" << c.scale;
        EXPECT_EQ(g.rowTop(g.rows() - 1), c.lastTop) << c.height;
        EXPECT_EQ(g.rowTop(0), 0);
        // The spare pixels spread evenly between the rows above the bar.
        for (int i = 1; i + 1 < g.rows(); ++i) EXPECT_EQ(g.rowTop(i), i * g.rowTop(1)) << c.height << " row " << i;
        // (272 is counted as 273: its last page row reaches one pixel into the bar.)
        EXPECT_LE(g.rowTop(g.rows() - 2) + g.rowHeight(), g.rowTop(g.rows() - 1) + (c.height == 272 ? 1 : 0))
            << "rows overlap the bar at " << c.height;
    }
    MenuGeometry qvga(240, 294, platform::Style::forScale(1));
    EXPECT_EQ(qvga.pageRows(), 6);
    EXPECT_EQ(qvga.layoutA(), (std::array<int, 6>{0, 48, 96, 144, 192, 240}));
    EXPECT_EQ(qvga.layoutB(), (std::array<int, 5>{0, 48, 120, 168, 240}));
    EXPECT_EQ(qvga.layoutC(), (std::array<int, 6>{0, 48, 96, 144, 192, 240}));
}

// Records what was tapped; items with a submenu open.
class Recorder : public MenuHandler {
public:
    bool execute(UserControls&, MenuItem& item) override {
        executed.push_back(item.command);
        return true;
    }
    void queryState(UserControls&, MenuItem&) override {}
    std::vector<std::string> executed;
};

struct Toolkit {
    Toolkit(int width = 240, int height = 294) : menus(UserControls::Environment{}) {
        menus.setHandler(&recorder);
        menus.layout(width, height, 1);
        root = menus.createItem("Root", "root_page");
        menus.addRoot(root);
    }
    std::vector<UserControls::Placed> placedOf(UserControls::Placed::Kind kind) {
        std::vector<UserControls::Placed> out;
        for (const auto& p : menus.placed())
            if (p.kind == kind) out.push_back(p);
        return out;
    }
    Recorder recorder;
    UserControls menus;
    MenuItem* root;
};

TEST(MenuToolkit, PagingAFourteenItemList) {
    Toolkit t;
    for (int i = 0; i < 14; ++i) t.menus.addItem(t.root, "Item " + std::to_string(i), "item" + std::to_string(i));
    t.menus.openPage(t.root);
    using K = UserControls::Placed::Kind;
    EXPECT_EQ(t.placedOf(K::Item).size(), 5u);  // a header row and 5 item rows above the bar
    EXPECT_EQ(t.placedOf(K::Up).size(), 0u);
    ASSERT_EQ(t.placedOf(K::Down).size(), 1u);
    EXPECT_NE(t.root->flags & MenuItem::kPaging, 0u);
    EXPECT_NE(t.root->children[13]->flags & MenuItem::kPaging, 0u);

    const auto down = t.placedOf(K::Down)[0].rect;
    t.menus.tap({(down.left + down.right) / 2, (down.top + down.bottom) / 2});
    EXPECT_EQ(t.root->firstVisibleRow, 4);  // n - 2 rows of the 6-row page
    EXPECT_EQ(t.placedOf(K::Item).front().item->command, "item4");
    EXPECT_EQ(t.placedOf(K::Up).size(), 1u);
    t.menus.pageDown();
    t.menus.pageDown();
    EXPECT_EQ(t.root->firstVisibleRow, 9);  // never beyond the last full page
    EXPECT_EQ(t.placedOf(K::Down).size(), 0u);
    EXPECT_EQ(t.placedOf(K::Item).back().item->command, "item13");
    t.menus.pageUp();
    t.menus.pageUp();
    t.menus.pageUp();
    EXPECT_EQ(t.root->firstVisibleRow, 0);
    EXPECT_TRUE(t.recorder.executed.empty()) << "paging executed a command";
}

TEST(MenuToolkit, TwoHalfWidthItemsShareARow) {
    Toolkit t;
    t.menus.addItem(t.root, "A", "a", {}, 0, 0, MenuItem::kHalfLeft);
    t.menus.addItem(t.root, "B", "b", {}, 0, 0, MenuItem::kHalfLeft);
    t.menus.addItem(t.root, "C", "c", {}, 0, 0, MenuItem::kHalfLeft);
    t.menus.addItem(t.root, "Full", "full");
    t.menus.openPage(t.root);
    auto items = t.placedOf(UserControls::Placed::Kind::Item);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].rect.top, items[1].rect.top);       // A and B on one row
    EXPECT_EQ(items[0].rect.right, items[1].rect.left);    // side by side
    EXPECT_GT(items[2].rect.top, items[0].rect.top);       // C starts a new row
    EXPECT_EQ(items[2].rect.right, items[0].rect.right);   // in the left half
    EXPECT_GT(items[3].rect.top, items[2].rect.top);       // a full item never joins C
    EXPECT_EQ(items[3].rect.width(), 240);
    EXPECT_EQ(t.root->rowCount, 3);
    // A tap on the right half reaches B.
    t.menus.tap({items[1].rect.left + 5, items[1].rect.top + 5});
    EXPECT_EQ(t.recorder.executed, std::vector<std::string>{"b"});
}

TEST(MenuToolkit, TheMenuPathHoldsFivePages) {
    Toolkit t;
    MenuItem* parent = t.root;
    std::vector<MenuItem*> chain;
    for (int depth = 0; depth < 6; ++depth) {
        parent = t.menus.addItem(parent, "Level " + std::to_string(depth), "level" + std::to_string(depth));
        parent->submenu = true;
        chain.push_back(parent);
    }
    t.menus.openPage(t.root);
    for (MenuItem* level : chain) {
        auto items = t.placedOf(UserControls::Placed::Kind::Item);
        ASSERT_EQ(items.size(), 1u);
        t.menus.tap({10, items[0].rect.top + 5});
        EXPECT_EQ(t.menus.currentPage(), level);
    }
    EXPECT_EQ(t.menus.path().size(), 5u);  // the sixth did not grow it
    // Back from the sixth lands on the fifth entry of the path.
    t.menus.back();
    EXPECT_EQ(t.menus.currentPage(), t.menus.path().back());
    while (t.menus.currentPage()) t.menus.back();
    EXPECT_EQ(t.menus.mode(), UserControls::Mode::Bar);
    EXPECT_TRUE(t.menus.path().empty());
}

TEST(MenuToolkit, RotationSkipsUnmarkedRootsAndPagesOpenFullSize) {
    Toolkit t;
    MenuItem* hidden = t.menus.createItem("Hidden", "hidden");
    t.menus.addRoot(hidden, false);
    MenuItem* page = t.menus.createItem("Page", "page", {}, 0, 0, MenuItem::kPage);
    t.menus.addItem(page, "X", "x");
    t.menus.addRoot(page);
    t.menus.open();
    EXPECT_EQ(t.menus.mode(), UserControls::Mode::Bar);
    t.menus.rotate();
    EXPECT_EQ(t.menus.currentRoot(), page);
    EXPECT_EQ(t.menus.mode(), UserControls::Mode::Page);
    t.menus.rotate();
    EXPECT_EQ(t.menus.currentRoot(), t.root);
    EXPECT_EQ(t.menus.mode(), UserControls::Mode::Bar);
    t.menus.close();
    EXPECT_EQ(t.menus.mode(), UserControls::Mode::Closed);
    EXPECT_TRUE(t.menus.keyTaken());
    // Closed, only the menu button answers.
    t.menus.tap({10, 10});
    EXPECT_FALSE(t.menus.isOpen());
    const auto button = t.menus.geometry().menuButton();
    t.menus.tap({button.left + 2, button.top + 2});
    EXPECT_TRUE(t.menus.isOpen());
}

TEST(MenuToolkit, DisabledItemsDoNothingAndListsGoBackToThePool) {
    Toolkit t;
    MenuItem* off = t.menus.addItem(t.root, "Off", "off");
    off->state |= MenuItem::kDisabled;
    MenuItem* list = t.menus.addItem(t.root, "List", "list");
    list->submenu = true;
    t.menus.openPage(t.root);
    auto items = t.placedOf(UserControls::Placed::Kind::Item);
    t.menus.tap({10, items[0].rect.top + 5});
    EXPECT_TRUE(t.recorder.executed.empty());
    // A list rebuilt many times reuses its items: the pool does not grow.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 100; ++i) t.menus.addItem(list, "Entry", "entry");
        EXPECT_EQ(list->children.size(), 100u);
        t.menus.clearChildren(list);
        EXPECT_EQ(t.menus.pooledFree(), 100u) << "round " << round;
    }
    EXPECT_TRUE(list->children.empty());
}

TEST(MenuToolkit, DrawsAPageWithoutAWindow) {
    Toolkit t;
    t.menus.addItem(t.root, "Sys=tem", "system");
    t.menus.openPage(t.root);
    platform::Bitmap bitmap(240, 294);
    platform::Canvas canvas(bitmap);
    t.menus.draw(canvas);
    // The row is drawn in the row colour, the header and bar in theirs.
    auto items = t.placedOf(UserControls::Placed::Kind::Item);
    const platform::Rect r = items[0].rect;
    EXPECT_NE(canvas.getPixel(r.right - 20, (r.top + r.bottom) / 2), 0xFFFFFFu);
    int dark = 0;  // some black text in the label's place
    for (int x = r.left + 4; x < r.left + 80; ++x)
        for (int y = r.top + 4; y < r.bottom - 4; ++y) dark += canvas.getPixel(x, y) == 0;
    EXPECT_GT(dark, 10);
}

}  // namespace
}  // namespace trek

#include "ui/menus/MenuCommands.h"

namespace trek {
namespace {

TEST(MenuCommands, FolderBrowserFilters) {
    const struct {
        const char* name;
        const char* filter;
        bool match;
    } cases[] = {
        {"Walk.gpx", "Tour files (*.tur;*.gpx;*.kml)", true},
        {"WALK.GPX", "Tour files (*.tur;*.gpx;*.kml)", true},   // without case
        {"Walk.gpx.bak", "Tour files (*.tur;*.gpx;*.kml)", false},
        {"notes.doc", "Tour files (*.tur;*.gpx;*.kml)", false},
        {"Alps.tvm", "Map files (*.tvm;*.cal)", true},
        {"Alps.tvm", "*.-", false},                           // folders only
        {"Alps.tvm", "*.tvm;*.cal", true},                    // patterns without a title
        {"Alps.tvm", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuCommands::matchesFilter(c.name, c.filter), c.match) << c.name << " with " << c.filter;
}

TEST(MenuCommands, TypedTourNamesBecomeSafeFileNames) {
    const struct {
        const char* typed;
        const char* path;
    } cases[] = {
        {"Abendrunde", "/t/Abendrunde.TUR"},
        {"Abendrunde.tur", "/t/Abendrunde.tur"},       // the extension is not doubled
        {"../../etc/passwd", "/t/____etc_passwd.TUR"},  // no way out of the folder
        {"a/b\\c:d", "/t/a_b_c_d.TUR"},
        {"  ..", "/t/_.TUR"},                          // never a hidden file or a parent folder
        {"   ", ""},                                   // nothing left: no name (the proposal is taken)
        {"Tag\x01" "1", "/t/Tag_1.TUR"},
    };
    for (const auto& c : cases) EXPECT_EQ(MenuCommands::tourPathFor("/t", c.typed), c.path) << c.typed;
    EXPECT_EQ(MenuCommands::proposedTourName(2024, 7, 3, 9, 5), "T2024-07-03_09-05.TUR");
}

}  // namespace
}  // namespace trek

namespace trek {
namespace {

TEST(MenuToolkit, ScriptItemsAreFoundByCommandOrByLabelWithoutBreakMarks) {
    Toolkit t;
    t.menus.addItem(t.root, "Sys=tem", "system_page");
    t.menus.addItem(t.root, "Touch^panel sperren", "disp_lock");
    // Closed: only the menu button, as "closemenu".
    std::string visible;
    EXPECT_FALSE(t.menus.locateItem("system_page", &visible));
    EXPECT_EQ(visible, "closemenu");
    auto button = t.menus.locateItem("closemenu", nullptr);
    ASSERT_TRUE(button);
    EXPECT_TRUE(t.menus.geometry().menuButton().contains(*button));

    t.menus.openPage(t.root);
    const struct {
        const char* name;
        int index;  // child, or -1: not visible
    } cases[] = {
        {"system_page", 0}, {"System", 0}, {"SYSTEM", 0}, {"Sys=tem", 0},
        {"Touchpanel sperren", -1}, {"Touch panel sperren", 1}, {"disp_lock", 1}, {"Systemx", -1},
    };
    for (const auto& c : cases) {
        std::string seen;
        auto at = t.menus.locateItem(c.name, &seen);
        if (c.index < 0) {
            EXPECT_FALSE(at) << c.name;
            EXPECT_NE(seen.find("system_page"), std::string::npos) << "the message lists what is there: " << seen;
            continue;
        }
        ASSERT_TRUE(at) << c.name;
        // The point is the centre of the item, and a tap there reaches it.
        t.recorder.executed.clear();
        t.menus.tap(*at);
        EXPECT_EQ(t.recorder.executed, std::vector<std::string>{t.root->children[c.index]->command}) << c.name;
        t.menus.openPage(t.root);
    }
}

}  // namespace
}  // namespace trek
