/*
 * Drives the dialog layer inside a headless window system. A template with one control of each
 * kind is created, then tapped, dragged and typed into through the system's synthetic input, and
 * the message pump runs after each step before any state is checked. The fixture's dialog
 * procedure records every WM_COMMAND id and code, every notification header and every vertical
 * scroll code, and answers row-text requests itself. Tests can therefore check both the control
 * state and what the owner was told. Further tests cover small and high-density screens where the
 * body scrolls, and modal dialogs, scripts and message boxes that answer at once.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Script.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/dialog/ButtonControls.h"
#include "platform/gui/dialog/DateTimeControl.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/ListControls.h"
#include "platform/gui/dialog/RangeControls.h"
#include "platform/gui/dialog/TextControls.h"
#include "platform/gui/dialog/TreeViewControl.h"

namespace trek::platform {
namespace {

using testing::Headless;

// Integer halves, so an odd width rounds toward the left edge for positive coordinates.
Point Centre(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The 300 by 440 template fits the fixture's 480 by 640 screen but not a 240 by 320 one. Radios 12
// and 13 share the value 1 and radio 14 has 2, which is what the radio test relies on. Each list
// view item gives a column title with its width after the colon.
DialogTemplate Template() {
    using K = ControlKind;
    DialogTemplate t;
    t.caption = "Settings";
    t.size = {300, 440};
    t.controls = {
        {K::Edit, 10, {8, 8, 292, 40}, "start"},
        {K::CheckBox, 11, {8, 44, 150, 76}, "Record"},
        {K::Radio, 12, {8, 80, 100, 112}, "km", 0, 1},
        {K::Radio, 13, {100, 80, 200, 112}, "mi", 0, 1},
        {K::Radio, 14, {200, 80, 292, 112}, "other", 0, 2},
        {K::ComboBox, 15, {8, 116, 150, 148}, "", 0, 0, {"OSM", "Topo", "Sat"}},
        {K::ListBox, 16, {156, 116, 292, 212}, "", 0, 0, {"a", "b", "c", "d", "e", "f"}},
        {K::ListView, 17, {8, 216, 292, 300}, "", 0, 0, {"Name:150", "km:60"}},
        {K::TreeView, 18, {8, 304, 150, 400}},
        {K::DateField, 19, {156, 304, 292, 336}, "2024-01-31"},
        {K::TimeField, 20, {156, 340, 292, 372}, "23:59:30"},
        {K::ScrollBar, 21, {270, 376, 292, 436}, "", SBS_VERT},
        {K::ProgressBar, 22, {156, 376, 260, 390}},
        {K::Button, IDOK, {8, 404, 100, 436}, "OK", BS_DEFPUSHBUTTON},
        {K::Button, IDCANCEL, {104, 404, 200, 436}, "Cancel"},
    };
    return t;
}

struct DialogFixture : ::testing::Test {
    void SetUp() override {
        // The procedure only records and returns 0 for every message. For LVN_GETDISPINFO the
        // notification's context points at a std::string that receives the cell text; item 999
        // with sub-item 1 gives "row999.1".
        dialog = Dialog::createModeless(h.system, Template(), [this](Dialog&, const Message& m) -> int64_t {
            if (m.message == WM_COMMAND) commands.push_back({LoWord(m.wParam), HiWord(m.wParam)});
            if (m.message == WM_NOTIFY) {
                auto* n = FromLParam<NotifyHeader>(m.lParam);
                notifies.push_back(*n);
                if (n->code == LVN_GETDISPINFO) *static_cast<std::string*>(n->context) = "row" + std::to_string(n->item) + "." + std::to_string(n->subItem);
            }
            if (m.message == WM_VSCROLL) scrolls.push_back(LoWord(m.wParam));
            return 0;
        });
        ASSERT_NE(dialog, nullptr);
        // Pumping here handles the creation messages before any test input arrives.
        h.pump();
    }
    // Pumping after the press and again after the release delivers them as two separate events, as
    // a finger would.
    void tap(Point p) {
        h.system.mouseDown(p);
        h.pump();
        h.system.mouseUp(p);
        h.pump();
    }
    // Rectangles in screen coordinates, the space that mouse input uses.
    Rect screen(int id) { return dialog->control(id)->window().screenRect(); }
    bool commanded(uint32_t id, uint32_t code) const {
        for (auto& c : commands)
            if (c.first == id && c.second == code) return true;
        return false;
    }

    Headless h{{480, 640}};
    Dialog* dialog = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> commands;
    std::vector<NotifyHeader> notifies;
    std::vector<uint32_t> scrolls;
};

// The tap must give the edit focus before typed text can reach it, and VK_END moves the caret past
// "start".
TEST_F(DialogFixture, EditTakesRealTextInputIncludingNonAscii) {
    auto* edit = dialog->get<EditControl>(10);
    ASSERT_NE(edit, nullptr);
    tap(Centre(screen(10)));
    EXPECT_EQ(h.system.focus(), &edit->window());
    h.system.key(VK_END, true);
    h.system.text(" Grüße 日本");
    h.pump();
    EXPECT_EQ(dialog->itemText(10), "start Grüße 日本");
    EXPECT_TRUE(commanded(10, EN_CHANGE));
    // The last character is a multi-byte UTF-8 sequence, so deleting a single byte would leave a
    // broken string.
    h.system.key(VK_BACK, true);  // one character, not one byte
    h.pump();
    EXPECT_EQ(dialog->itemText(10), "start Grüße 日");
    h.system.key(VK_HOME, true);
    // Home then Delete removes the first character.
    h.system.key(VK_DELETE, true);
    h.pump();
    EXPECT_EQ(dialog->itemText(10), "tart Grüße 日");
    dialog->setItemText(10, "x");
    EXPECT_EQ(dialog->itemText(10), "x");
}

TEST_F(DialogFixture, CheckBoxAndRadioGroupsByTap) {
    tap(Centre(screen(11)));
    EXPECT_TRUE(dialog->isChecked(11));
    EXPECT_TRUE(commanded(11, BN_CLICKED));
    tap(Centre(screen(11)));
    EXPECT_FALSE(dialog->isChecked(11));

    // Radios 12 and 14 stay checked together because they belong to different groups; tapping 13
    // later clears only 12.
    tap(Centre(screen(12)));
    tap(Centre(screen(14)));
    EXPECT_TRUE(dialog->isChecked(12));  // another group
    EXPECT_TRUE(dialog->isChecked(14));
    tap(Centre(screen(13)));
    EXPECT_FALSE(dialog->isChecked(12));
    EXPECT_TRUE(dialog->isChecked(13));
    EXPECT_TRUE(dialog->isChecked(14));
    // Setting a radio from code also clears the others in its group.
    dialog->setChecked(12, true);
    EXPECT_FALSE(dialog->isChecked(13));
}

TEST_F(DialogFixture, ButtonClicksOnlyWhenReleasedInside) {
    Rect ok = screen(IDOK);
    h.system.mouseDown(Centre(ok));
    h.pump();
    // The press starts inside OK, but the pointer leaves and is released 40 pixels to the right of
    // the button, which must cancel the click.
    h.system.mouseMove({ok.right + 40, ok.top});
    h.system.mouseUp({ok.right + 40, ok.top});
    h.pump();
    EXPECT_FALSE(commanded(IDOK, BN_CLICKED));
    EXPECT_FALSE(dialog->ended());
    // The procedure does nothing for Cancel, yet the dialog still ends with IDCANCEL.
    tap(Centre(screen(IDCANCEL)));
    EXPECT_TRUE(commanded(IDCANCEL, BN_CLICKED));
    EXPECT_TRUE(dialog->ended());  // the default for Cancel: the dialog ends
    EXPECT_EQ(dialog->result(), IDCANCEL);
}

TEST_F(DialogFixture, ComboBoxDropsDownAndChoosesByTap) {
    auto* combo = dialog->get<ComboBoxControl>(15);
    EXPECT_EQ(combo->text(), "OSM");
    tap(Centre(screen(15)));
    ASSERT_TRUE(combo->dropped());
    // The row rectangle is tapped without an offset, so dropRowRect is already in screen
    // coordinates, unlike the list box rowRect below.
    tap(Centre(combo->dropRowRect(2)));
    EXPECT_FALSE(combo->dropped());
    EXPECT_EQ(combo->curSel(), 2);
    EXPECT_EQ(dialog->itemText(15), "Sat");
    EXPECT_TRUE(commanded(15, CBN_SELCHANGE));
    // A tap elsewhere closes the list without a choice.
    tap(Centre(screen(15)));
    ASSERT_TRUE(combo->dropped());
    tap({5, 5});
    EXPECT_FALSE(combo->dropped());
    // Closing the list without a choice keeps the earlier selection.
    EXPECT_EQ(combo->curSel(), 2);
}

TEST_F(DialogFixture, ListBoxSelectsByTapAndScrollsByDrag) {
    auto* list = dialog->get<ListBoxControl>(16);
    Rect r = screen(16);
    // rowRect is relative to the control, so it is shifted by the control's top-left corner to get
    // a screen point.
    Rect row1 = list->rowRect(1).offset(r.left, r.top);
    tap(Centre(row1));
    EXPECT_EQ(list->curSel(), 1);
    EXPECT_EQ(list->text(), "b");
    EXPECT_TRUE(commanded(16, LBN_SELCHANGE));
    // A drag scrolls and does not select.
    h.system.mouseDown({r.left + 20, r.bottom - 5});
    h.pump();
    h.system.mouseMove({r.left + 20, r.top + 5});
    h.system.mouseUp({r.left + 20, r.top + 5});
    h.pump();
    // The move covered nearly the whole list height, so the list scrolled, and the press that
    // began on a row did not change the selection.
    EXPECT_GT(list->topRow(), 0);
    EXPECT_EQ(list->curSel(), 1);
    // Arrow keys reach the list only while it holds focus.
    h.system.setFocus(&list->window());
    h.system.key(VK_DOWN, true);
    h.pump();
    EXPECT_EQ(list->curSel(), 2);
}

TEST_F(DialogFixture, ListViewRowsOnDemand) {
    auto* lv = dialog->get<ListViewControl>(17);
    ASSERT_EQ(lv->columns().size(), 2u);
    EXPECT_EQ(lv->columns()[1].width, 60);
    // A set item count makes the list view ask the owner for each needed cell through
    // LVN_GETDISPINFO, instead of using stored rows.
    lv->setItemCount(1000);
    h.pump();
    // Only the visible rows were asked for.
    int asked = 0;
    for (auto& n : notifies) asked += n.code == LVN_GETDISPINFO;
    EXPECT_GT(asked, 0);
    // Fewer than 20 requests for 1000 rows shows that off-screen rows were not fetched.
    EXPECT_LT(asked, 20);
    // Reading a cell that was never shown asks the owner for it at once.
    EXPECT_EQ(lv->cellText(999, 1), "row999.1");
    Rect r = screen(17);
    tap(Centre(lv->rowRect(0).offset(r.left, r.top)));
    EXPECT_EQ(lv->curSel(), 0);
    bool changed = false;
    for (auto& n : notifies) changed |= n.code == LVN_ITEMCHANGED && n.item == 0;
    EXPECT_TRUE(changed);
    // Adding a stored row leaves on-demand mode, so the count falls from 1000 to 1.
    lv->addRow({"Stored", "1.0"});  // back to stored rows
    EXPECT_EQ(lv->count(), 1);
    EXPECT_EQ(lv->cellText(0, 0), "Stored");
}

TEST_F(DialogFixture, TreeViewExpandsCollapsesAndChecksByTap) {
    auto* tree = dialog->get<TreeViewControl>(18);
    // Check boxes are turned on before any item is inserted.
    tree->setCheckBoxes(true);
    auto maps = tree->insertItem(TreeViewControl::kRoot, "Maps");
    auto alps = tree->insertItem(maps, "Alps");
    tree->insertItem(TreeViewControl::kRoot, "Tours");
    h.pump();
    // Only the two root items show while Maps is closed.
    EXPECT_EQ(tree->visibleItems().size(), 2u);  // collapsed
    Rect r = screen(18);
    tap(Centre(tree->expanderRect(maps).offset(r.left, r.top)));
    EXPECT_TRUE(tree->expanded(maps));
    EXPECT_EQ(tree->visibleItems().size(), 3u);
    EXPECT_EQ(notifies.back().code, TVN_ITEMEXPANDED);
    tap(Centre(tree->checkBoxRect(alps).offset(r.left, r.top)));
    EXPECT_TRUE(tree->checked(alps));
    EXPECT_EQ(notifies.back().code, TVN_CHECKCHANGED);
    EXPECT_EQ(notifies.back().item, alps);
    Rect alpsRow = tree->rowRect(tree->rowOf(alps)).offset(r.left, r.top);
    // A point 10 pixels inside the row's right edge lands on the label rather than on the expander
    // or the check box.
    tap({alpsRow.right - 10, Centre(alpsRow).y});  // on the label
    EXPECT_EQ(tree->selectedItem(), alps);
    tap(Centre(tree->expanderRect(maps).offset(r.left, r.top)));
    EXPECT_FALSE(tree->expanded(maps));
    EXPECT_EQ(tree->selectedItem(), maps);  // the selection moves out of the closed branch
    // After the delete, Tours is the only visible row.
    EXPECT_TRUE(tree->deleteItem(maps));
    EXPECT_EQ(tree->visibleItems().size(), 1u);
}

TEST_F(DialogFixture, DateAndTimeFieldsCountByTapAndKeepValidValues) {
    auto* date = dialog->get<DateTimeControl>(19);
    auto* time = dialog->get<DateTimeControl>(20);
    Rect d = screen(19), t = screen(20);
    // Part 1 of the date is the month. Taps land 3 pixels inside the part's top or bottom edge,
    // and that chooses the step direction.
    Rect month = date->partRect(1).offset(d.left, d.top);
    tap({Centre(month).x, month.top + 3});  // upper half: up
    EXPECT_EQ(dialog->itemText(19), "2024-02-29");  // 31 January + 1 month: clamped to the leap day
    EXPECT_EQ(notifies.back().code, DTN_DATETIMECHANGE);
    Rect seconds = time->partRect(2).offset(t.left, t.top);
    // 30 seconds plus 40 steps is 70, shown as 10 because seconds wrap without carrying into the
    // minute.
    for (int i = 0; i < 40; ++i) time->step(2, 1);
    EXPECT_EQ(dialog->itemText(20), "23:59:10");  // wraps within the minute
    tap({Centre(seconds).x, seconds.bottom - 3});  // lower half: down
    EXPECT_EQ(dialog->itemText(20), "23:59:09");
    // 2023 has no 29 February, so setValue refuses the date and returns false.
    EXPECT_FALSE(date->setValue(DateTime{2023, 2, 29}));
    dialog->setItemText(19, "2023-13-01");  // refused
    EXPECT_EQ(dialog->itemText(19), "2024-02-29");
}

TEST_F(DialogFixture, ScrollBarReportsAndMovesWhenTold) {
    auto* sb = dialog->get<ScrollBarControl>(21);
    sb->setRange(0, 100);
    sb->setPage(10);
    Rect r = screen(21);
    // A tap on the down arrow yields SB_LINEDOWN first and SB_ENDSCROLL last.
    tap(Centre(sb->lineDownRect().offset(r.left, r.top)));
    ASSERT_FALSE(scrolls.empty());
    EXPECT_EQ(scrolls.front(), static_cast<uint32_t>(SB_LINEDOWN));
    EXPECT_EQ(scrolls.back(), static_cast<uint32_t>(SB_ENDSCROLL));
    EXPECT_EQ(sb->pos(), 0);  // the owner moves it
    sb->setPos(500);
    // The position is clamped to max - page + 1, here 100 - 10 + 1 = 91, so the page stays within
    // the range.
    EXPECT_EQ(sb->pos(), 91);  // max - page + 1
    auto* progress = dialog->get<ProgressBarControl>(22);
    // The progress bar clamps too, so 150 becomes 100.
    progress->setPos(150);
    EXPECT_EQ(progress->pos(), 100);
}

TEST_F(DialogFixture, KeysReturnAndEscapeAndTab) {
    h.system.setFocus(&dialog->control(10)->window());
    Message m;
    // Messages go to isDialogMessage first, as a modal loop would send them, and only those it
    // does not take are dispatched. Tab moves focus from the edit to the next control in template
    // order.
    h.system.key(VK_TAB, true);
    while (h.system.peekMessage(m))
        if (!dialog->isDialogMessage(m)) h.system.dispatch(m);
    EXPECT_EQ(h.system.focus(), &dialog->control(11)->window());
    // The dialog takes Return and ends with the id of the BS_DEFPUSHBUTTON button.
    h.system.key(VK_RETURN, true);
    while (h.system.peekMessage(m))
        if (!dialog->isDialogMessage(m)) h.system.dispatch(m);
    EXPECT_TRUE(dialog->ended());
    EXPECT_EQ(dialog->result(), IDOK);  // the default button
}

// A dialog taller than the screen is not cut: its controls scroll under the
// caption when a finger drags between them.
TEST(DialogOnASmallScreen, ControlsScrollIntoView) {
    Headless h({240, 320});
    std::vector<uint32_t> clicked;
    Dialog* d = Dialog::createModeless(h.system, Template(), [&](Dialog&, const Message& m) -> int64_t {
        if (m.message == WM_COMMAND && HiWord(m.wParam) == BN_CLICKED) clicked.push_back(LoWord(m.wParam));
        return 0;
    });
    ASSERT_NE(d, nullptr);
    h.pump();
    // The window is clamped to the 320-pixel screen height.
    EXPECT_EQ(d->window().rect().height(), 320);
    // The scroll range is the template height minus the body left below the caption.
    EXPECT_EQ(d->maxScrollY(), 440 - (320 - d->captionHeight()));
    Rect ok = d->control(IDOK)->window().screenRect();
    EXPECT_GT(ok.top, 320);  // out of sight at first

    auto drag = [&](int fromY, int toY) {
        h.system.mouseDown({4, fromY});
        h.pump();
        h.system.mouseMove({4, (fromY + toY) / 2});
        h.system.mouseMove({4, toY});
        h.pump();
        h.system.mouseUp({4, toY});
        h.pump();
    };
    // The 240-pixel drag is larger than the scroll range, so scrolling must stop at maxScrollY().
    drag(300, 60);  // further than there is: stops at the end
    EXPECT_EQ(d->scrollY(), d->maxScrollY());
    ok = d->control(IDOK)->window().screenRect();
    EXPECT_LE(ok.bottom, 320);
    EXPECT_GE(ok.top, d->captionHeight());
    Point centre{(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2};
    // OK now lies between the caption and the screen bottom, so a plain press and release clicks
    // it. The list expects exactly one click, so the drag clicked nothing.
    h.system.mouseDown(centre);
    h.pump();
    h.system.mouseUp(centre);
    h.pump();
    EXPECT_EQ(clicked, (std::vector<uint32_t>{IDOK}));

    // A dialog that fits has no body and does not scroll.
    Headless big({480, 640});
    // No procedure is given here. The 440-high template fits on a 640-high screen.
    Dialog* fits = Dialog::createModeless(big.system, Template());
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(fits->maxScrollY(), 0);
}

TEST_F(DialogFixture, EscapeInAnOpenListClosesTheListNotTheDialog) {
    auto* combo = dialog->get<ComboBoxControl>(15);
    tap(Centre(screen(15)));
    ASSERT_TRUE(combo->dropped());
    h.system.setFocus(&combo->window());
    // Sends key down and key up, then routes the queue through isDialogMessage as the fixture
    // does.
    auto press = [&](uint32_t vk) {
        Message m;
        h.system.key(vk, true);
        h.system.key(vk, false);
        while (h.system.peekMessage(m))
            if (!dialog->isDialogMessage(m)) h.system.dispatch(m);
    };
    // The open list consumes the first Escape.
    press(VK_ESCAPE);
    EXPECT_FALSE(combo->dropped());
    EXPECT_FALSE(dialog->ended());
    // With the list closed, escape is the dialog's again.
    press(VK_ESCAPE);
    EXPECT_TRUE(dialog->ended());
    EXPECT_EQ(dialog->result(), IDCANCEL);
}

// Templates near the screen's height at 192 dpi keep every control on the screen.
TEST(DialogOnASmallScreen, TallTemplatesAtTheDoubleScaleShowTheirControls) {
    for (int height : {200, 232, 250, 300, 400}) {
        // Each height gets a new system at 192 dpi. OK sits 4 units above the template's bottom
        // edge.
        Headless h({480, 640}, 192);
        DialogTemplate t;
        t.caption = "Tall";
        t.size = {230, height};
        t.controls = {{ControlKind::Edit, 10, {8, 8, 222, 40}, "top"},
                      {ControlKind::Button, IDOK, {8, height - 40, 112, height - 4}, "OK", BS_DEFPUSHBUTTON}};
        Dialog* d = Dialog::createModeless(h.system, t);
        ASSERT_NE(d, nullptr);
        h.pump();
        for (int id : {10, int(IDOK)}) {
            Rect r = d->control(id)->window().screenRect();
            if (d->maxScrollY() > 0 && id == IDOK) continue;  // reached by scrolling (tested above)
            // Every checked control must start below the caption, end on the screen and have a
            // non-zero height.
            EXPECT_GE(r.top, d->window().screenRect().top + d->captionHeight()) << "height " << height << ", id " << id;
            EXPECT_LE(r.bottom, 640) << "height " << height << ", id " << id;
            EXPECT_GT(r.height(), 0) << "height " << height << ", id " << id;
        }
    }
}

TEST(ModalDialog, HeadlessTakesTheDefaultAtOnceOrTheScriptedAnswer) {
    Headless h;
    DialogTemplate t;
    t.caption = "Question";
    t.size = {200, 100};
    // Here Cancel, not OK, is the default push button.
    t.controls = {{ControlKind::Edit, 5, {8, 8, 192, 40}, "abc"},
                  {ControlKind::Button, IDOK, {8, 50, 90, 90}, "OK"},
                  {ControlKind::Button, IDCANCEL, {100, 50, 190, 90}, "Cancel", BS_DEFPUSHBUTTON}};
    std::vector<uint32_t> seen;
    std::string textAtOk;
    auto proc = [&](Dialog& d, const Message& m) -> int64_t {
        seen.push_back(m.message);
        if (m.message == WM_COMMAND && LoWord(m.wParam) == IDOK) textAtOk = d.itemText(5);
        return 0;
    };
    ::testing::internal::CaptureStderr();
    // With no pending answer, the headless run ends at once on the default button and writes the
    // caption to stderr.
    EXPECT_EQ(Dialog::runModal(h.system, t, proc, 42), IDCANCEL);  // the default push button
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Question"), std::string::npos);
    EXPECT_EQ(seen.front(), static_cast<uint32_t>(WM_INITDIALOG));

    // The pending answer ends the next run with IDOK. The procedure receives IDOK while the edit
    // still exists, so it can read the field's text.
    h.system.setPendingAnswer(IDOK);
    EXPECT_EQ(Dialog::runModal(h.system, t, proc), IDOK);
    EXPECT_EQ(textAtOk, "abc");  // the procedure saw IDOK and could read its fields
    // No top-level window remains after runModal returns.
    EXPECT_TRUE(h.system.topLevelWindows().empty());
}

TEST(ModalDialog, ScriptDrivesAnOpenDialog) {
    Headless h;  // 320 x 480
    DialogTemplate t;
    t.caption = "Name";
    t.size = {200, 100};
    t.controls = {{ControlKind::Edit, 5, {8, 8, 192, 40}, ""}, {ControlKind::Button, IDOK, {8, 50, 90, 90}, "OK"}};
    // The dialog is centred: 200 x (100 + 26 caption) at (60, 177); controls lie below the caption.
    const int left = 60, top = 177 + 26;
    char text[200];
    // The last tap comes right after the dialog ends: it belongs to the main window, not to the dialog.
    std::snprintf(text, sizeof text, "tap %d %d\ntext \"Zoë\"\ntap %d %d\ntap 5 5\n", left + 100, top + 24, left + 49,
                  top + 70);
    std::string error;
    auto commands = ScriptPlayer::parse(text, &error);
    ASSERT_TRUE(commands) << error;
    h.system.setScript(std::move(*commands));
    testing::Recorder mainRec;
    WindowDesc md;
    md.rect = {0, 0, 320, 480};
    // Once the dialog has ended, the main window receives input, and its recorder catches the last
    // tap.
    h.system.setMainWindow(h.system.create(md, mainRec.proc()));
    std::string name;
    int result = Dialog::runModal(h.system, t, [&](Dialog& d, const Message& m) -> int64_t {
        if (m.message == WM_COMMAND && LoWord(m.wParam) == IDOK) name = d.itemText(5);
        return 0;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(name, "Zoë");
    h.system.run();  // the rest of the script, then the headless run ends
    EXPECT_FALSE(h.system.scriptActive());
    ASSERT_EQ(mainRec.count(WM_LBUTTONDOWN), 1);
    // The tap at x 5 reached the main window.
    EXPECT_EQ(XFromLParam(mainRec.last(WM_LBUTTONDOWN)->lParam), 5);
}

TEST(MessageBoxTest, HeadlessAnswersAtOnceAndSaysSoOnStderr) {
    Headless h;
    struct Case {
        uint32_t type;
        int pending;
        int expected;
    } cases[] = {
        {MB_OK, 0, IDOK},
        {MB_OKCANCEL, 0, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, 0, IDCANCEL},
        {MB_YESNO, 0, IDYES},
        {MB_YESNO, IDNO, IDNO},
        {MB_YESNO, IDCANCEL, IDYES},  // an answer the box does not offer: the default
        {MB_OKCANCEL, IDCANCEL, IDCANCEL},
    };
    for (const auto& c : cases) {
        // A pending value of zero means no answer is set for that case.
        if (c.pending) h.system.setPendingAnswer(c.pending);
        ::testing::internal::CaptureStderr();
        // MB_DEFBUTTON2 makes the second button the default, and an answer that is not among the
        // box's buttons falls back to that default. Every case must print both the caption and the
        // text.
        EXPECT_EQ(ShowMessageBox(h.system, "Text", "Caption", c.type), c.expected) << c.type << " " << c.pending;
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Caption"), std::string::npos);
        EXPECT_NE(err.find("Text"), std::string::npos);
    }
}

}  // namespace
}  // namespace trek::platform
