// The parts of the dialog kit a property sheet of lists needs: the tab strip
// and its pages, list-view header taps, a finger held on a row, and context
// menus at the finger.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "GuiTestSupport.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Script.h"
#include "platform/gui/Style.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/dialog/ListControls.h"
#include "platform/gui/dialog/PropertySheet.h"
#include "platform/gui/dialog/TabControl.h"
#include "platform/gui/dialog/TreeViewControl.h"

namespace trek::platform {
namespace {

using testing::Headless;

Point Centre(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST(ContextMenuOrigin, OpensAwayFromTheFingerAndStaysOnTheScreen) {
    struct Case {
        Point tap;
        Size menu;
        Size screen;
        int scale;
        Point want;
        const char* why;
    };
    const Case cases[] = {
        {{200, 300}, {100, 150}, {240, 320}, 1, {90, 140}, "away from the edges: up and left of the finger"},
        {{121, 81}, {40, 30}, {240, 320}, 1, {71, 41}, "just past both limits"},
        {{120, 200}, {40, 30}, {240, 320}, 1, {130, 210}, "120 from the left is still near it"},
        {{150, 80}, {40, 30}, {240, 320}, 1, {160, 90}, "80 from the top is still near it"},
        {{5, 5}, {100, 150}, {240, 320}, 1, {15, 15}, "top-left corner"},
        {{10, 300}, {100, 150}, {240, 320}, 1, {20, 170}, "below would leave the screen: moved up"},
        {{230, 20}, {100, 150}, {240, 320}, 1, {140, 30}, "right of the finger would leave the screen"},
        {{200, 100}, {100, 150}, {240, 320}, 1, {90, 0}, "above would leave the screen: moved down"},
        {{241, 161}, {80, 60}, {480, 640}, 2, {141, 81}, "double scale: limits 240 and 160, offset 20"},
        {{240, 400}, {80, 60}, {480, 640}, 2, {260, 420}, "double scale: 240 from the left is near it"},
        {{100, 100}, {300, 400}, {240, 320}, 1, {0, 0}, "a menu larger than the screen starts at its corner"},
    };
    for (const Case& c : cases) {
        Point at = ContextMenuOrigin(c.tap, c.menu, c.screen, c.scale);
        EXPECT_EQ(at.x, c.want.x) << c.why << " (tap " << c.tap.x << "," << c.tap.y << ")";
        EXPECT_EQ(at.y, c.want.y) << c.why << " (tap " << c.tap.x << "," << c.tap.y << ")";
    }
}

// A sheet of three pages on a 240 x 320 screen, the strip at the bottom.
struct SheetFixture : ::testing::Test {
    void SetUp() override {
        using K = ControlKind;
        sheet = std::make_unique<PropertySheet>(
            std::vector<PropertyPage>{
                {"Map", {{K::TreeView, 102, {4, 4, 236, 120}}, {K::Static, 110, {4, 124, 236, 150}, "maps"}}},
                {"Tour",
                 {{K::ListView, 120, {4, 4, 236, 200}, "", 0, 0, {"Tour (Name ^):110", "Colour:50", "Date:70"}}}},
                {"Settings", {{K::Static, 130, {4, 4, 236, 40}, "settings"}}},
            },
            Rect{0, 262, 240, 294});
        dialog = Dialog::createModeless(h.system, sheet->dialogTemplate("Manager"), [this](Dialog& d, const Message& m) -> int64_t {
            if (m.message == WM_NOTIFY) {
                notifies.push_back(*FromLParam<NotifyHeader>(m.lParam));
                if (sheet->handleNotify(d, m)) return 1;
            }
            return 0;
        });
        ASSERT_NE(dialog, nullptr);
        sheet->showPage(*dialog, 0);
        h.pump();
    }
    void tap(Point p) {
        h.system.mouseDown(p);
        h.pump();
        h.system.mouseUp(p);
        h.pump();
    }
    // A finger resting on p until the hold timer has fired, then lifted.
    void hold(Point p) {
        h.system.mouseDown(p);
        h.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(RowListControl::kHoldMs + 150));
        h.pump();
        h.system.mouseUp(p);
        h.pump();
    }
    bool shown(int id) { return dialog->control(id)->window().isShown(); }
    std::vector<NotifyHeader> of(int32_t code) const {
        std::vector<NotifyHeader> out;
        for (const auto& n : notifies)
            if (n.code == code) out.push_back(n);
        return out;
    }

    Headless h{{240, 320}};
    std::unique_ptr<PropertySheet> sheet;
    Dialog* dialog = nullptr;
    std::vector<NotifyHeader> notifies;
};

TEST_F(SheetFixture, TabsSwitchPagesAndOnlyTheSelectedPageShows) {
    auto* tabs = dialog->get<TabControl>(PropertySheet::kTabId);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 3);
    EXPECT_TRUE(shown(102));
    EXPECT_TRUE(shown(110));
    EXPECT_FALSE(shown(120));
    EXPECT_FALSE(shown(130));

    const Rect strip = tabs->window().screenRect();
    tap(Centre(tabs->tabRect(2).offset(strip.left, strip.top)));
    EXPECT_EQ(sheet->page(), 2);
    EXPECT_EQ(tabs->curSel(), 2);
    EXPECT_FALSE(shown(102));
    EXPECT_FALSE(shown(120));
    EXPECT_TRUE(shown(130));
    ASSERT_EQ(of(TCN_SELCHANGE).size(), 1u);
    EXPECT_EQ(of(TCN_SELCHANGE)[0].item, 2);

    // A tap on the page already shown changes nothing.
    tap(Centre(tabs->tabRect(2).offset(strip.left, strip.top)));
    EXPECT_EQ(of(TCN_SELCHANGE).size(), 1u);
    // The tabs share the width: the last one ends at the right edge.
    EXPECT_EQ(tabs->tabRect(2).right, strip.width());
    EXPECT_EQ(sheet->pageOf(120), 1);
    EXPECT_EQ(sheet->pageOf(PropertySheet::kTabId), -1);
    EXPECT_FALSE(sheet->showPage(*dialog, 3));
}

TEST_F(SheetFixture, ListViewHeaderTapsNameTheirColumnAndRowTapsTheirCell) {
    sheet->showPage(*dialog, 1);
    auto* list = dialog->get<ListViewControl>(120);
    for (const char* name : {"b", "a", "c"}) list->addRow({name, "red", "2024"});
    h.pump();
    const Rect at = list->window().screenRect();
    for (int column : {0, 2, 1}) tap(Centre(list->headerRect(column).offset(at.left, at.top)));
    auto clicks = of(LVN_COLUMNCLICK);
    ASSERT_EQ(clicks.size(), 3u);
    EXPECT_EQ(clicks[0].subItem, 0);
    EXPECT_EQ(clicks[1].subItem, 2);
    EXPECT_EQ(clicks[2].subItem, 1);
    EXPECT_EQ(list->curSel(), -1);  // a header tap selects no row

    EXPECT_TRUE(list->setColumnTitle(0, "Tour (Name v)"));
    EXPECT_EQ(list->columns()[0].title, "Tour (Name v)");
    EXPECT_FALSE(list->setColumnTitle(3, "x"));

    // The colour cell of the second row: 110 + 25 pixels in.
    Rect row = list->rowRect(1);
    tap({at.left + 135, at.top + (row.top + row.bottom) / 2});
    auto cells = of(NM_CLICK);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].item, 1);
    EXPECT_EQ(cells[0].subItem, 1);
    EXPECT_EQ(list->curSel(), 1);

    // A drag scrolls or does nothing; it never taps a cell.
    h.system.mouseDown({at.left + 20, at.top + row.top + 4});
    h.system.mouseMove({at.left + 20, at.top + row.top + 60});
    h.system.mouseUp({at.left + 20, at.top + row.top + 60});
    h.pump();
    EXPECT_EQ(of(NM_CLICK).size(), 1u);
}

TEST_F(SheetFixture, AFingerHeldOnARowAsksForItsMenuAndTheLiftTapsNothing) {
    sheet->showPage(*dialog, 1);
    auto* list = dialog->get<ListViewControl>(120);
    for (const char* name : {"b", "a", "c"}) list->addRow({name, "red", "2024"});
    h.pump();
    const Rect at = list->window().screenRect();
    Rect row = list->rowRect(2);
    Point p{at.left + 30, at.top + (row.top + row.bottom) / 2};
    hold(p);
    auto menus = of(NM_RCLICK);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].item, 2);
    EXPECT_EQ(menus[0].subItem, 0);
    EXPECT_EQ(menus[0].left, p.x);  // screen point, for the menu
    EXPECT_EQ(menus[0].top, p.y);
    EXPECT_EQ(list->curSel(), 2);
    EXPECT_TRUE(of(NM_CLICK).empty());

    // A quick tap is no hold.
    tap(p);
    EXPECT_EQ(of(NM_RCLICK).size(), 1u);
    EXPECT_EQ(of(NM_CLICK).size(), 1u);

    // The tree view: the held item, selected.
    sheet->showPage(*dialog, 0);
    auto* tree = dialog->get<TreeViewControl>(102);
    auto folder = tree->insertItem(TreeViewControl::kRoot, "Tour");
    auto entry = tree->insertItem(folder, "walk");
    tree->expand(folder, true);
    h.pump();
    const Rect t = tree->window().screenRect();
    Rect er = tree->rowRect(tree->rowOf(entry));
    hold({t.left + 150, t.top + (er.top + er.bottom) / 2});
    menus = of(NM_RCLICK);
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[1].item, entry);
    EXPECT_EQ(tree->selectedItem(), entry);
}

// A window below the sheet repaints (the info strip, every tick): the sheet
// above it repaints over it, and so must every control of the sheet, also
// those far from the strip, and a box over the sheet, or the sheet's
// background wipes them out.
TEST_F(SheetFixture, AWindowBelowThatRepaintsLeavesTheSheetsControlsDrawn) {
    WindowDesc strip;
    strip.rect = {0, 0, 240, 20};
    strip.background = 0x00FF00;
    Window* below = h.system.create(strip, DefaultWindowProc);
    ASSERT_NE(below, nullptr);
    h.system.bringToTop(&dialog->window());
    sheet->showPage(*dialog, 1);
    h.pump();
    auto* list = dialog->get<ListViewControl>(120);
    const Rect header = list->headerRect(0).offset(list->window().screenRect().left, list->window().screenRect().top);
    const Point inHeader{header.left + 3, header.top + 3};
    const uint32_t face = Style::forScale(1).dialogs.face;
    ASSERT_EQ(testing::Rgb24(h.system.backBuffer(), inHeader.x, inHeader.y), face & 0xFFFFFF);
    // A box over the sheet, away from the strip: the sheet repaints whole, so the box repaints after it.
    DialogTemplate box;
    box.caption = "Rename";
    box.size = {120, 60};
    Dialog* question = Dialog::createModeless(h.system, box);
    ASSERT_NE(question, nullptr);
    h.pump();
    const Rect boxAt = question->window().screenRect();
    const Point inCaption{boxAt.left + 100, boxAt.top + 3};
    // The caption's COLORREF as the pixel holds it (red first).
    const uint32_t ref = Style::forScale(1).dialogs.highlight;
    const uint32_t caption = (ref & 0xFF) << 16 | (ref & 0xFF00) | (ref >> 16 & 0xFF);
    ASSERT_EQ(testing::Rgb24(h.system.backBuffer(), inCaption.x, inCaption.y), caption);
    ASSERT_FALSE(boxAt.intersects(below->screenRect()));

    below->invalidate();
    h.pump();
    EXPECT_EQ(testing::Rgb24(h.system.backBuffer(), inHeader.x, inHeader.y), face & 0xFFFFFF);
    EXPECT_EQ(testing::Rgb24(h.system.backBuffer(), inCaption.x, inCaption.y), caption);
    // The same when a part of the screen is uncovered (a closed popup over the strip).
    h.system.invalidateScreen({0, 0, 40, 10});
    h.pump();
    EXPECT_EQ(testing::Rgb24(h.system.backBuffer(), inHeader.x, inHeader.y), face & 0xFFFFFF);
    EXPECT_EQ(testing::Rgb24(h.system.backBuffer(), inCaption.x, inCaption.y), caption);
}

// A dialog opened over the sheet takes the keys, even when its procedure
// chooses no control: else the arrows and return went to the sheet's list.
TEST_F(SheetFixture, ADialogOverTheSheetTakesTheKeys) {
    sheet->showPage(*dialog, 1);
    auto* list = dialog->get<ListViewControl>(120);
    h.system.setFocus(&list->window());
    DialogTemplate t;
    t.caption = "Move";
    t.size = {200, 120};
    t.controls = {{ControlKind::ListBox, 5, {4, 4, 196, 80}, "", 0, 0, {"a", "b", "c"}}};
    Dialog* over = Dialog::createModeless(h.system, t);
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(h.system.focus(), &over->control(5)->window());
    h.system.key(VK_DOWN, true);
    h.pump();
    EXPECT_EQ(over->get<ListBoxControl>(5)->curSel(), 0);
    EXPECT_EQ(list->curSel(), -1);
}

// The popup of TrackPopupMenu, driven by a script as a finger would.
TEST(TrackPopupMenuTest, ReturnsTheTappedItemAndNothingForATapOutside) {
    Headless h{{320, 480}};
    Menu menu;
    menu.append(1, "Rename");
    menu.append(2, "Delete");
    menu.appendSeparator();
    menu.append(3, "On/Off");
    menu.enable(3, false);
    const Style::Bar& look = Style::forScale(1).bar;
    const int height = 3 * look.popupRow + look.separator;
    // Far from the edges the menu ends 10 pixels up-left of the finger.
    const Point finger{300, 400};
    const int top = finger.y - 10 - height, right = finger.x - 10;
    auto row = [&](int index) { return top + index * look.popupRow + look.popupRow / 2; };
    char text[300];
    // The lift of the finger that opened the menu comes first and chooses nothing;
    // the disabled row does nothing either; then "Delete".
    std::snprintf(text, sizeof text, "up %d %d\ntap %d %d\ntap %d %d\n", finger.x, finger.y, right - 30,
                  top + 2 * look.popupRow + look.separator + look.popupRow / 2, right - 30, row(1));
    std::string error;
    auto script = ScriptPlayer::parse(text, &error);
    ASSERT_TRUE(script) << error;
    h.system.setScript(std::move(*script));
    EXPECT_EQ(TrackPopupMenu(h.system, menu, finger), 2);
    EXPECT_TRUE(h.system.topLevelWindows().empty());

    script = ScriptPlayer::parse("tap 5 5\n", &error);
    h.system.setScript(std::move(*script));
    EXPECT_EQ(TrackPopupMenu(h.system, menu, finger), 0);
    EXPECT_TRUE(h.system.topLevelWindows().empty());

    // Headless with nobody to answer: dismissed at once.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(TrackPopupMenu(h.system, menu, finger), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("menu"), std::string::npos);
}

}  // namespace
}  // namespace trek::platform
