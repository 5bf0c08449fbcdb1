/*
 * Drives MenuBar on a Headless display with simulated taps and keys, recording every message its
 * owner window receives. The fixture builds a bar of two popups ("View", "Tour") and three
 * buttons. Its owner procedure measures owner-drawn items as 30 by 20, counts WM_DRAWITEM, and
 * paints item 9000 green through custom draw. The tests then check the strip's layout, the
 * WM_INITMENUPOPUP-then-WM_COMMAND order, how keys are routed while a popup is open, button press
 * and release, and scaling at 192 dpi and on a 240 by 320 screen.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "platform/gui/MenuBar.h"
#include "platform/gui/VirtualKeys.h"

namespace trek::platform {
namespace {

using testing::Headless;
using testing::Recorder;

// Integer midpoint, rounded down.
Point Centre(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

struct MenuBarFixture : ::testing::Test {
    // The screen is 480 by 640; MenuBarScaled passes 192 dpi for double scale.
    explicit MenuBarFixture(int dpi = 96) : h({480, 640}, dpi) {}
    void SetUp() override {
        WindowDesc d;
        // 614 = 640 - 26 leaves room for the bar's 26-pixel strip at 96 dpi.
        d.rect = {0, 0, 480, 614};
        owner = h.system.create(d, [this](Window& w, const Message& m) -> int64_t {
            rec.messages.push_back(m);
            // wParam carries the Menu about to open; onInit lets a test change it before it shows.
            if (m.message == WM_INITMENUPOPUP && onInit) onInit(reinterpret_cast<Menu*>(m.wParam));
            if (m.message == WM_MEASUREITEM) {
                auto* mi = FromLParam<MeasureItem>(m.lParam);
                // Given at scale 1; at 192 dpi the bar makes this 60 wide.
                mi->width = 30;
                mi->height = 20;
                return 1;
            }
            if (m.message == WM_DRAWITEM) ++drawItems;
            if (m.message == WM_NOTIFY) {
                auto* n = FromLParam<NotifyHeader>(m.lParam);
                // Asking for item notifications at prepaint is what makes per-item calls arrive.
                // For item 9000 the owner fills its rectangle green and returns CDRF_SKIPDEFAULT
                // so the bar draws nothing over it.
                if (n->code == NM_CUSTOMDRAW && n->drawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
                if (n->code == NM_CUSTOMDRAW && n->item == 9000) {
                    static_cast<Canvas*>(n->context)->fillRect({n->left, n->top, n->right, n->bottom}, Rgb(0, 255, 0));
                    return CDRF_SKIPDEFAULT;
                }
            }
            return DefaultWindowProc(w, m);
        });
        h.system.setMainWindow(owner);
        // Bar items by index: 0 "View", 1 "Tour", 2 button 40031, 3 owner-drawn 40220, 4 button
        // 9000.
        bar = std::make_unique<MenuBar>(h.system, owner);
        Menu* view = bar->popup(bar->addPopup("View"));
        view->append(40003, "Tracking");
        view->append(40004, "Profile");
        view->appendSeparator();
        view->append(40007, "Satellites");
        Menu* tour = bar->popup(bar->addPopup("Tour"));
        tour->append(40017, "Close Tour");
        tour->append(40278, "&Pause");
        tour->append(40204, "GPS Settings");
        Bitmap icon(16, 16, 0xFF000000u);
        bar->addButton(40031, icon);
        bar->addOwnerDrawButton(40220);
        bar->addButton(9000, Bitmap());
        // Lets the first measuring and painting run before any test looks at the layout.
        h.pump();
    }
    void tap(Point p) {
        h.system.mouseDown(p);
        // Pumping between down and up makes each event handled on its own, as a real finger would.
        h.pump();
        h.system.mouseUp(p);
        h.pump();
    }
    std::vector<int> commands() const {
        std::vector<int> ids;
        for (const auto& m : rec.messages)
            if (m.message == WM_COMMAND) ids.push_back(static_cast<int>(LoWord(m.wParam)));
        return ids;
    }

    Headless h;
    Window* owner = nullptr;
    std::unique_ptr<MenuBar> bar;
    Recorder rec;
    std::function<void(Menu*)> onInit;
    int drawItems = 0;
};

TEST_F(MenuBarFixture, StripAlongTheBottomAndOwnerDrawnButton) {
    Rect strip = bar->window()->screenRect();
    // 26 pixels high, flush with the bottom of the 640-pixel screen.
    EXPECT_EQ(strip, (Rect{0, 640 - 26, 480, 640}));
    EXPECT_EQ(bar->itemRect(3).width(), 30);  // measured by the owner
    EXPECT_GE(drawItems, 1);
}

TEST_F(MenuBarFixture, PopupAsksOwnerFirstThenCommandsOnChoice) {
    // Runs on every popup opening. It edits "Tour" only, while the radio call runs each time.
    onInit = [this](Menu* menu) {
        // The owner updates the popup just before it opens, as the shell does.
        if (menu == bar->popup(1)) {
            bar->enableItem(40017, false);
            bar->setItemText(40278, "Resume");
            bar->deleteItem(40204);
        }
        // From the tests below, 40004 ends up checked as a radio item and 40003 unchecked.
        bar->checkRadio(40003, 40007, 40004);
    };
    tap(Centre(bar->itemRect(1)));
    ASSERT_EQ(bar->openMenu(), bar->popup(1));
    const Message* init = rec.last(WM_INITMENUPOPUP);
    ASSERT_NE(init, nullptr);
    // lParam holds the popup's index on the bar, 1 for "Tour".
    EXPECT_EQ(init->lParam, 1);
    EXPECT_EQ(bar->item(40278)->text, "Resume");
    // A deleted item is no longer found and has an empty popup rectangle.
    EXPECT_FALSE(bar->item(40204));
    EXPECT_TRUE(bar->popupItemRect(40204).empty());

    // A disabled item neither sends a command nor closes the popup.
    tap(Centre(bar->popupItemRect(40017)));  // disabled: nothing happens, the popup stays
    EXPECT_TRUE(commands().empty());
    EXPECT_NE(bar->openMenu(), nullptr);
    tap(Centre(bar->popupItemRect(40278)));
    EXPECT_EQ(commands(), std::vector<int>{40278});
    EXPECT_EQ(bar->openMenu(), nullptr);

    tap(Centre(bar->itemRect(0)));
    EXPECT_TRUE(bar->item(40004)->checked);
    EXPECT_TRUE(bar->item(40004)->radio);
    EXPECT_FALSE(bar->item(40003)->checked);
    // (240, 100) lies on the owner window, away from both bar and popup.
    tap({240, 100});  // outside: closes without a command
    EXPECT_EQ(bar->openMenu(), nullptr);
    EXPECT_EQ(commands(), std::vector<int>{40278});
}

TEST_F(MenuBarFixture, KeysOfAnOpenPopupStayInIt) {
    auto press = [this](uint32_t vk) {
        h.system.key(vk, true);
        h.system.key(vk, false);
        h.pump();
    };
    auto keysAtOwner = [this] {
        int n = 0;
        // Counts WM_KEYDOWN at the owner, so any key that leaked past an open popup shows up here.
        for (const auto& m : rec.messages) n += m.message == WM_KEYDOWN;
        return n;
    };
    // Escape closes the popup; the window behind it never sees the key.
    tap(Centre(bar->itemRect(1)));
    ASSERT_NE(bar->openMenu(), nullptr);
    press(VK_ESCAPE);
    EXPECT_EQ(bar->openMenu(), nullptr);
    EXPECT_EQ(keysAtOwner(), 0);

    // The underlined letter chooses its item: "p" is "&Pause", not a key of the window.
    tap(Centre(bar->itemRect(1)));
    press('P');
    EXPECT_EQ(commands(), std::vector<int>{40278});
    EXPECT_EQ(bar->openMenu(), nullptr);
    EXPECT_EQ(keysAtOwner(), 0);

    // Arrows walk the rows past the separator and return chooses; left and right change popups.
    tap(Centre(bar->itemRect(0)));
    // View's rows are Tracking, Profile, a separator and Satellites. Three presses land on
    // Satellites (40007), since the separator is no stop.
    press(VK_DOWN);
    press(VK_DOWN);
    press(VK_DOWN);
    press(VK_RETURN);
    EXPECT_EQ(commands(), (std::vector<int>{40278, 40007}));
    tap(Centre(bar->itemRect(0)));
    // Right moves from the first popup to the second.
    press(VK_RIGHT);
    EXPECT_EQ(bar->openMenu(), bar->popup(1));
    press('X');  // no item has it: nothing happens
    EXPECT_EQ(bar->openMenu(), bar->popup(1));
    press(VK_ESCAPE);
    // Keys reach the window again once the popup is gone.
    press('P');
    // Only the second 'P', sent after Escape closed the popup, reached the owner.
    EXPECT_EQ(keysAtOwner(), 1);
    // "&&" is a literal ampersand, so the mnemonic is the letter after the lone '&'.
    EXPECT_EQ(MenuMnemonic("Save && &Quit"), 'Q');
}

TEST_F(MenuBarFixture, ButtonsNotifyOnPressAndCommandOnRelease) {
    Point p = Centre(bar->itemRect(2));
    h.system.mouseDown(p);
    h.pump();
    // Pressing a button notifies at once, but the command waits for the release.
    const Message* notify = rec.last(WM_NOTIFY);
    ASSERT_NE(notify, nullptr);
    EXPECT_TRUE(commands().empty());
    h.system.mouseUp(p);
    h.pump();
    EXPECT_EQ(commands(), std::vector<int>{40031});
    // Released outside the button: no command.
    h.system.mouseDown(Centre(bar->itemRect(3)));
    h.pump();
    h.system.mouseUp({100, 100});
    h.pump();
    EXPECT_EQ(commands(), std::vector<int>{40031});
}

TEST_F(MenuBarFixture, CustomDrawHookDrawsAnItemItself) {
    bar->setCustomDraw(true);
    bar->window()->invalidate();
    h.pump();
    Rect clock = bar->itemRect(4);
    // The mask drops the top byte; the green component sits in the middle whatever the channel
    // order.
    EXPECT_EQ(h.system.backBuffer().pixel(clock.left + 2, clock.top + 5) & 0xFFFFFF, 0x00FF00u);
}

struct MenuBarScaled : MenuBarFixture {
    // 192 dpi is twice the 96-dpi base, scale 2.
    MenuBarScaled() : MenuBarFixture(192) {}
};

TEST_F(MenuBarScaled, HeightFollowsTheDisplayScale) {
    // 52 = 2 × 26 for the strip and 60 = 2 × 30 for the owner's measured width.
    EXPECT_EQ(bar->window()->screenRect().height(), 52);
    EXPECT_EQ(bar->itemRect(3).width(), 60);
}

TEST(MenuBarSmallScreen, EveryRowOfATallPopupCanBeReached) {
    // 240 x 320 at 192 dpi: eight rows at double size would not fit above the bar.
    Headless h({240, 320}, 192);
    WindowDesc d;
    // 268 = 320 - 52, the screen above the double-height bar.
    d.rect = {0, 0, 240, 268};
    Window* owner = h.system.create(d);
    h.system.setMainWindow(owner);
    MenuBar bar(h.system, owner);
    Menu* view = bar.popup(bar.addPopup("View"));
    for (int id = 1; id <= 6; ++id) view->append(id, "Row " + std::to_string(id));
    view->appendSeparator();
    view->append(7, "Split vertical");
    view->append(8, "Split horizontal");
    h.pump();
    ASSERT_TRUE(bar.openPopup(0));
    const Rect top = bar.popupItemRect(1), bottom = bar.popupItemRect(8);
    EXPECT_GE(top.top, 0);
    // Rows must be squeezed so the last one still ends above the bar and keeps a nonzero height.
    EXPECT_LE(bottom.bottom, bar.window()->screenRect().top);
    EXPECT_GT(bottom.height(), 0);
    // A short popup keeps the display scale.
    Menu* tour = bar.popup(bar.addPopup("Tour"));
    tour->append(9, "&Pause");
    ASSERT_TRUE(bar.openPopup(1));
    // A single row fits, so it keeps its full double-scale height of 64.
    EXPECT_EQ(bar.popupItemRect(9).height(), 64);
}

// The program's bar (three German titles, four icons, a "Dimmen" button of 64
// pixels) on the narrow and the wide screen at both scales: every item lies
// on the screen and every title has room for its whole text.
TEST(MenuBarSmallScreen, TheWholeBarFitsNarrowAndWideScreensAtBothScales) {
    struct Case {
        Size screen;
        int dpi;
    } cases[] = {{{240, 320}, 96}, {{240, 320}, 192}, {{480, 640}, 96}, {{480, 640}, 192}};
    for (const Case& c : cases) {
        Headless h(c.screen, c.dpi);
        WindowDesc d;
        d.rect = {0, 0, c.screen.width, c.screen.height};
        Window* owner = h.system.create(d, [](Window& w, const Message& m) -> int64_t {
            if (m.message == WM_MEASUREITEM) {
                // The bar doubles this at 192 dpi.
                FromLParam<MeasureItem>(m.lParam)->width = 64;  // at scale 1
                return 1;
            }
            return DefaultWindowProc(w, m);
        });
        h.system.setMainWindow(owner);
        MenuBar bar(h.system, owner);
        const std::vector<std::string> titles = {"Ansicht", "Extras", "Tour"};
        for (const auto& t : titles) bar.popup(bar.addPopup(t))->append(1, "x");
        for (int i = 0; i < 4; ++i) bar.addButton(40031 + i, Bitmap(20, 20, 0xFF000000u));
        bar.addOwnerDrawButton(40220);
        // Laid out explicitly so the item rectangles are final before they are checked.
        bar.layout();
        h.pump();
        const std::string where = std::to_string(c.screen.width) + " px at " + std::to_string(c.dpi) + " dpi";
        Canvas measure(h.system.backBuffer());
        // Eight items: three titles, four icon buttons and the owner-drawn one.
        for (int i = 0; i < 8; ++i) {
            Rect r = bar.itemRect(i);
            EXPECT_GE(r.left, 0) << where << ", item " << i;
            EXPECT_LE(r.right, c.screen.width) << where << ", item " << i;
            EXPECT_GT(r.width(), 0) << where << ", item " << i;
        }
        // Titles are drawn in bold, at most as large as the display scale's type.
        measure.setFont(Font{"Arial", -11, 700});
        for (size_t i = 0; i < titles.size(); ++i)
            EXPECT_GE(bar.itemRect(static_cast<int>(i)).width(), measure.textExtent(titles[i]).width) << where << ", " << titles[i];
    }
}

TEST(MenuTest, ItemsByCommand) {
    Menu m;
    m.append(1, "One");
    m.appendSeparator();
    m.append(2, "Two");
    // insert at position 0 puts the new item first.
    m.insert(0, MenuItem{40269, "MVG live"});
    EXPECT_EQ(m.items().front().id, 40269);
    EXPECT_TRUE(m.check(2, true));
    EXPECT_TRUE(m.find(2)->checked);
    // An unknown id makes check return false.
    EXPECT_FALSE(m.check(99, true));
    EXPECT_TRUE(m.remove(1));
    EXPECT_FALSE(m.remove(1));
    // Four entries less the removed one; the separator counts as an entry.
    EXPECT_EQ(m.size(), 3u);  // the separator stays
}

}  // namespace
}  // namespace trek::platform
