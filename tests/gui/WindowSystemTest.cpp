/*
 * Drives the headless window system through its message loop. It checks posted messages, timers
 * and quit; window creation and destruction; where taps, captured pointer input, keys and text are
 * routed; parent-then-child painting into the back buffer; and screen resize, orientation and DPI
 * scale. It also checks the display command-line options, virtual-key names and SDL key mapping,
 * and accelerator translation. Each test builds its own Headless harness and creates windows whose
 * procedures are Recorders or painting lambdas. It feeds synthetic input, then pumps the queue so
 * dispatch runs before any message count or pixel is checked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "GuiTestSupport.h"
#include "platform/gui/Accelerators.h"
#include "platform/gui/DisplayOptions.h"
#include "platform/gui/VirtualKeys.h"

#include <SDL2/SDL_keycode.h>

namespace trek::platform {
namespace {

using testing::Headless;
using testing::Recorder;

// Picks the class name by whether a parent is given and installs the recorder's procedure, so the
// recorder sees the window's messages from WM_CREATE on. Returns whatever create returns, which is
// null when WM_CREATE refuses the window, as the creation test shows.
Window* MakeWindow(WindowSystem& ws, Recorder& r, Rect rect, Window* parent = nullptr,
                   std::optional<uint32_t> background = std::nullopt) {
    WindowDesc d;
    d.className = parent ? "ChildWindow" : "Main";
    d.parent = parent;
    d.rect = rect;
    d.background = background;
    return ws.create(d, r.proc());
}

TEST(WindowLoop, PostsFromOtherThreadsTimersAndQuit) {
    Headless h;
    // Turned off so that draining the fifty posted messages does not end the loop before the two
    // timer ticks arrive.
    h.system.setCloseWhenIdle(false);
    Recorder rec;
    Window* w = MakeWindow(h.system, rec, {0, 0, 100, 100});
    // The posts come from a second thread, and the thread is joined before the timer starts, so
    // all fifty are queued ahead of any WM_TIMER.
    std::thread worker([&] {
        // wParam carries the post's index 0..49, so the loop below can check that delivery keeps
        // posting order.
        for (int i = 0; i < 50; ++i) w->post(WM_USER + 256, i);
    });
    worker.join();
    w->setTimer(7, 5);
    Message m;
    int user = 0, timers = 0;
    // The loop ends on the second WM_TIMER, which shows that the timer repeats. All fifty user
    // messages must have come out by then, as checked after the loop.
    while (timers < 2 && h.system.getMessage(m)) {
        h.system.dispatch(m);
        if (m.message == WM_USER + 256) {
            // Each user message's wParam must equal the number of user messages seen before it,
            // e.g. the fourth carries 3.
            EXPECT_EQ(m.wParam, static_cast<uint64_t>(user++));
        }
        if (m.message == WM_TIMER) {
            EXPECT_EQ(m.wParam, 7u);
            EXPECT_EQ(m.window, w->id());
            ++timers;
        }
    }
    EXPECT_EQ(user, 50);
    // Stops timer 7 so that no further tick is queued ahead of the quit.
    w->killTimer(7);
    h.loop.quit(3);
    // getMessage returns false for the quit message but still fills m with it, and wParam carries
    // the code 3 given to quit.
    EXPECT_FALSE(h.system.getMessage(m));
    EXPECT_EQ(m.message, static_cast<uint32_t>(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
}

TEST(WindowLoop, CreateDestroyAndDefaultClose) {
    Headless h;
    Recorder parentRec, childRec;
    Window* parent = MakeWindow(h.system, parentRec, {0, 0, 100, 100});
    Window* child = MakeWindow(h.system, childRec, {10, 10, 50, 50}, parent);
    // WM_CREATE is the first message the parent's recorder holds, so it is sent during create
    // itself.
    EXPECT_EQ(parentRec.messages.front().message, static_cast<uint32_t>(WM_CREATE));
    WindowId childId = child->id();
    // The child still has a running timer when the close below destroys it.
    child->setTimer(1, 10);
    parent->post(WM_CLOSE);  // the default procedure destroys the window, children too
    h.pump();
    EXPECT_EQ(parentRec.count(WM_DESTROY), 1);
    EXPECT_EQ(childRec.count(WM_DESTROY), 1);
    // After destruction the saved id no longer resolves, which is why the id, not the dangling
    // pointer, is checked.
    EXPECT_EQ(h.system.find(childId), nullptr);
    // A window whose WM_CREATE answers -1 is not made.
    WindowDesc d;
    // An empty WindowDesc whose procedure answers -1 to WM_CREATE; create must then return null.
    EXPECT_EQ(h.system.create(d, [](Window&, const Message& m) -> int64_t { return m.message == WM_CREATE ? -1 : 0; }),
              nullptr);
}

TEST(WindowInput, TapsGoToTheWindowUnderThePointInClientCoordinates) {
    Headless h;
    Recorder mainRec, paneRec, topRec;
    Window* main = MakeWindow(h.system, mainRec, {0, 0, 200, 200});
    Window* pane = MakeWindow(h.system, paneRec, {20, 30, 120, 130}, main);
    Window* top = MakeWindow(h.system, topRec, {100, 100, 180, 180}, main);
    // Delivers the creation messages first, so the counts below see only input.
    h.pump();

    // (25,35) lies in the pane, whose origin is (20,30). Client coordinates are 25-20 = 5 and
    // 35-30 = 5.
    h.system.mouseDown({25, 35});
    h.pump();
    ASSERT_EQ(paneRec.count(WM_LBUTTONDOWN), 1);
    const Message* down = paneRec.last(WM_LBUTTONDOWN);
    EXPECT_EQ(XFromLParam(down->lParam), 5);
    EXPECT_EQ(YFromLParam(down->lParam), 5);
    // wParam carries the button-state flags, and MK_LBUTTON must be set while the left button is
    // down.
    EXPECT_EQ(down->wParam & MK_LBUTTON, static_cast<uint64_t>(MK_LBUTTON));

    // Where two children overlap, the upper one takes the tap; z-order can change.
    h.system.mouseDown({110, 110});
    h.pump();
    // (110,110) lies in both the pane (20..120) and top (100..180). Top was created later and sits
    // above, so it takes the tap.
    EXPECT_EQ(topRec.count(WM_LBUTTONDOWN), 1);
    // Raising the pane above top sends the same point to the pane, which is the pane's second tap.
    pane->bringToTop();
    h.system.mouseDown({110, 110});
    h.pump();
    EXPECT_EQ(paneRec.count(WM_LBUTTONDOWN), 2);

    // Hidden and disabled windows do not take input.
    pane->show(false);
    // With the pane hidden, the point reaches top again, its second tap.
    h.system.mouseDown({110, 110});
    h.pump();
    EXPECT_EQ(topRec.count(WM_LBUTTONDOWN), 2);
    top->setEnabled(false);
    h.system.mouseDown({110, 110});
    h.pump();
    // Top is disabled, so its count stays at 2.
    EXPECT_EQ(topRec.count(WM_LBUTTONDOWN), 2);
    // The tap on the disabled child is not handed down to the main window either.
    EXPECT_EQ(mainRec.count(WM_LBUTTONDOWN), 0);
    // (5,5) is outside both children, so only the main window can take it.
    h.system.mouseDown({5, 5});
    h.pump();
    EXPECT_EQ(mainRec.count(WM_LBUTTONDOWN), 1);
}

TEST(WindowInput, CaptureTakesMovesAndUpsAnywhere) {
    Headless h;
    Recorder mainRec, paneRec;
    Window* main = MakeWindow(h.system, mainRec, {0, 0, 200, 200});
    Window* pane = MakeWindow(h.system, paneRec, {50, 50, 100, 100}, main);
    // Once the pane holds the capture, pointer input goes to it even outside its rectangle.
    h.system.setCapture(pane);
    h.system.mouseMove({10, 20});
    h.system.mouseUp({10, 20});
    h.pump();
    EXPECT_EQ(mainRec.count(WM_MOUSEMOVE) + mainRec.count(WM_LBUTTONUP), 0);
    ASSERT_NE(paneRec.last(WM_LBUTTONUP), nullptr);
    // The up at display x 10 is 10-50 = -40 in the pane's client coordinates.
    EXPECT_EQ(XFromLParam(paneRec.last(WM_LBUTTONUP)->lParam), -40);  // outside: negative client coordinates
    Recorder other;
    Window* third = MakeWindow(h.system, other, {0, 0, 10, 10}, main);
    // Moving the capture to the third window notifies the pane at once: the count is checked
    // without a pump.
    h.system.setCapture(third);
    EXPECT_EQ(paneRec.count(WM_CAPTURECHANGED), 1);
    h.system.releaseCapture();
    // With no capture, (10,20) is routed by hit-testing again. It is below the third window's
    // 0..10 rows and outside the pane, so main takes it.
    h.system.mouseUp({10, 20});
    h.pump();
    EXPECT_EQ(mainRec.count(WM_LBUTTONUP), 1);
}

TEST(WindowInput, KeysAndTextGoToTheFocus) {
    Headless h;
    Recorder mainRec, editRec;
    Window* main = MakeWindow(h.system, mainRec, {0, 0, 200, 200});
    h.system.setMainWindow(main);
    Window* edit = MakeWindow(h.system, editRec, {0, 0, 50, 20}, main);
    // No window has focus yet, so the key goes to the main window set just above.
    h.system.key(VK_DOWN, true);
    h.pump();
    EXPECT_EQ(mainRec.count(WM_KEYDOWN), 1);  // no focus: the main window
    // WM_SETFOCUS is sent straight away, as the check before any pump shows.
    h.system.setFocus(edit);
    EXPECT_EQ(editRec.count(WM_SETFOCUS), 1);
    h.system.key(VK_DOWN, false);
    // Text yields one WM_CHAR per character, not per UTF-8 byte: two characters give two messages,
    // the last carrying U+20AC.
    h.system.text("ä€");
    h.pump();
    EXPECT_EQ(editRec.count(WM_KEYUP), 1);
    ASSERT_EQ(editRec.count(WM_CHAR), 2);
    EXPECT_EQ(editRec.last(WM_CHAR)->wParam, 0x20ACu);
    // Clearing the focus sends WM_KILLFOCUS to the edit window, and later keys fall back to the
    // main window.
    h.system.setFocus(nullptr);
    EXPECT_EQ(editRec.count(WM_KILLFOCUS), 1);
    // Return produces WM_CHAR 13 through translateMessage, as on the platform.
    h.system.key(VK_RETURN, true);
    h.pump();
    ASSERT_NE(mainRec.last(WM_CHAR), nullptr);
    // The character from Return reaches the main window because no window has focus now.
    EXPECT_EQ(mainRec.last(WM_CHAR)->wParam, static_cast<uint64_t>(VK_RETURN));
}

TEST(WindowPaint, InvalidWindowsPaintParentFirstAndChildrenOnTop) {
    // The harness screen is 100 x 100, matching the main window, so back-buffer pixels equal
    // window coordinates.
    Headless h({100, 100});
    std::vector<WindowId> order;
    // Builds a procedure that logs each WM_PAINT in order and floods its own canvas with one
    // colour, so pixels show which window drew last.
    auto painter = [&order](uint32_t color) {
        return [&order, color](Window& w, const Message& m) -> int64_t {
            if (m.message == WM_PAINT) {
                order.push_back(w.id());
                Canvas c = w.canvas();
                c.fillRect({-1000, -1000, 1000, 1000}, color);  // clipped to the window
            }
            return 0;
        };
    };
    WindowDesc md;
    md.rect = {0, 0, 100, 100};
    Window* main = h.system.create(md, painter(Rgb(255, 0, 0)));
    WindowDesc cd;
    cd.parent = main;
    cd.rect = {10, 10, 40, 40};
    Window* child = h.system.create(cd, painter(Rgb(0, 0, 255)));
    // Both windows start invalid; the parent must paint first and the child over it.
    h.pump();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], main->id());
    EXPECT_EQ(order[1], child->id());
    Bitmap& bb = h.system.backBuffer();
    // The mask drops the top byte. (5,5) lies outside the child (10..40), so it shows the parent's
    // red.
    EXPECT_EQ(bb.pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(bb.pixel(20, 20) & 0xFFFFFF, 0x0000FFu);

    // Repainting the parent repaints the child over it; a child alone repaints alone.
    order.clear();
    // The parent's fill covers the child's area, so the child has to repaint after it to stay on
    // top.
    main->invalidate();
    h.pump();
    EXPECT_EQ(order, (std::vector<WindowId>{main->id(), child->id()}));
    EXPECT_EQ(bb.pixel(20, 20) & 0xFFFFFF, 0x0000FFu);
    order.clear();
    child->invalidate();
    h.pump();
    EXPECT_EQ(order, (std::vector<WindowId>{child->id()}));

    // Hiding the child shows the parent again there.
    child->show(false);
    // Hiding the child must make the parent repaint the area the child had covered.
    h.pump();
    EXPECT_EQ(bb.pixel(20, 20) & 0xFFFFFF, 0xFF0000u);
    // A child is clipped to its parent.
    child->show(true);
    // The new rectangle runs past the parent's 100 x 100 edge.
    child->move({80, 80, 140, 140});
    h.pump();
    // (90,90) lies inside both the moved child and the parent, so it is blue.
    EXPECT_EQ(bb.pixel(90, 90) & 0xFFFFFF, 0x0000FFu);
}

TEST(WindowPaint, AClosedBoxOverTheParentRepaintsItsChildrenElsewhereToo) {
    // The parent erases itself whole; a child away from the box (the info
    // strip at the top, the box in the middle) must paint again after it.
    Headless h({100, 100});
    int childPaints = 0;
    WindowDesc md;
    md.rect = {0, 0, 100, 100};
    md.background = Rgb(255, 255, 255);
    // The main window has no procedure, so only its background erase draws it.
    Window* main = h.system.create(md);
    WindowDesc cd;
    cd.parent = main;
    cd.rect = {0, 0, 100, 20};
    // A child strip across the top 20 rows, well away from the box placed later.
    h.system.create(cd, [&childPaints](Window& w, const Message& m) -> int64_t {
        if (m.message == WM_PAINT) {
            ++childPaints;
            Canvas c = w.canvas();
            c.fillRect({0, 0, 100, 20}, Rgb(0, 0, 255));
        }
        return 0;
    });
    h.pump();
    WindowDesc bd;
    bd.rect = {30, 50, 70, 80};
    // The box has no parent, and topmost keeps it above the main window.
    bd.topmost = true;
    Window* box = h.system.create(bd);
    h.pump();
    // Cleared after the box is shown, so only paints caused by destroying it are counted.
    childPaints = 0;
    // Destroying the box makes the parent repaint. The parent erases itself whole, so the strip
    // must paint exactly once more.
    h.system.destroy(box);
    h.pump();
    EXPECT_EQ(childPaints, 1);
    EXPECT_EQ(h.system.backBuffer().pixel(50, 10) & 0xFFFFFF, 0x0000FFu);
}

TEST(WindowPaint, LayerErasesWithTheBackgroundBeforePainting) {
    Headless h({60, 60});
    WindowDesc d;
    d.rect = {0, 0, 60, 60};
    d.background = Rgb(0xE0, 0xE0, 0xE0);
    h.system.create(d);
    h.pump();
    // No procedure paints here, so the grey comes only from the erase with the background colour.
    EXPECT_EQ(h.system.backBuffer().pixel(30, 30) & 0xFFFFFF, 0xE0E0E0u);
}

TEST(WindowSystemScreen, ResizeSendsSettingChangeReset) {
    Headless h({200, 300});
    Recorder rec;
    Window* main = MakeWindow(h.system, rec, {0, 0, 200, 300});
    h.system.setMainWindow(main);
    // Width and height are swapped compared with the 200 x 300 start.
    h.system.resize({300, 200});
    h.pump();
    ASSERT_NE(rec.last(WM_SETTINGCHANGE), nullptr);
    // The main window is told through a reset setting change, and the new size is visible at once
    // through screenSize.
    EXPECT_EQ(rec.last(WM_SETTINGCHANGE)->wParam, SETTINGCHANGE_RESET);
    EXPECT_EQ(h.system.screenSize(), (Size{300, 200}));
}

// A 200 x 300 display turned each way: where the drawing's top-left pixel
// shows, where a tap on the display lands in the drawing, the drawing's size.
TEST(WindowSystemScreen, TurnedDisplaysTurnDrawingAndInput) {
    // shownTopLeft and landed in the cases were traced by hand. With tap (10,20) on the 200 x 300
    // display, orientation 1 lands at (299-20, 10) = (279,10), 2 at (199-10, 299-20) = (189,279),
    // and 4 at (20, 199-10) = (20,189).
    struct Case {
        uint32_t orientation;
        Size drawing;
        Point shownTopLeft;  // display pixel of drawing (0, 0)
        Point tap, landed;   // display tap -> drawing point
    } cases[] = {
        {0, {200, 300}, {0, 0}, {10, 20}, {10, 20}},
        {1, {300, 200}, {0, 299}, {10, 20}, {279, 10}},  // drawing's top at the display's left
        {2, {200, 300}, {199, 299}, {10, 20}, {189, 279}},
        {4, {300, 200}, {199, 0}, {10, 20}, {20, 189}},  // drawing's top at the display's right
    };
    // A fresh harness for each case, so one orientation never stacks on the previous one.
    for (const Case& c : cases) {
        Headless h({200, 300});
        Recorder rec;
        Window* main = MakeWindow(h.system, rec, {0, 0, 200, 300});
        h.system.setMainWindow(main);
        h.system.setOrientation(c.orientation);
        h.pump();
        EXPECT_EQ(h.system.orientation(), c.orientation);
        ASSERT_EQ(h.system.screenSize(), c.drawing) << "orientation " << c.orientation;
        // Orientation 0 leaves the drawing as it was, so only the turned cases must announce a
        // setting change.
        if (c.orientation != 0) {
            ASSERT_NE(rec.last(WM_SETTINGCHANGE), nullptr) << "orientation " << c.orientation;
        }
        // Main is resized to cover the turned drawing, so taps anywhere land in it and its client
        // coordinates equal drawing coordinates.
        main->move({0, 0, c.drawing.width, c.drawing.height});
        h.pump();  // painted: nothing repaints over the marker below
        // Opaque black with a single red marker at drawing pixel (0,0), written straight into the
        // back buffer.
        h.system.backBuffer().fill(0xFF000000u);
        h.system.backBuffer().row(0)[0] = 0xFFFF0000u;
        // The buffer was changed directly, not by painting, so it is marked dirty before the
        // screenshot.
        h.system.markDirty();
        std::string png = ::testing::TempDir() + "turned.png";
        // The screenshot is taken in display orientation, so it stays 200 x 300 whatever the turn.
        ASSERT_TRUE(h.system.screenshot(png));
        Bitmap shown;
        ASSERT_TRUE(shown.readPng(png)) << png;
        ASSERT_EQ(shown.width(), 200);
        ASSERT_EQ(shown.height(), 300);
        EXPECT_EQ(shown.pixel(c.shownTopLeft.x, c.shownTopLeft.y) & 0xFFFFFF, 0xFF0000u) << "orientation " << c.orientation;

        // Down and up together; the down's position is read back in main's client coordinates.
        h.system.mouseDown(c.tap);
        h.system.mouseUp(c.tap);
        h.pump();
        const Message* down = rec.last(WM_LBUTTONDOWN);
        ASSERT_NE(down, nullptr);
        EXPECT_EQ((Point{XFromLParam(down->lParam), YFromLParam(down->lParam)}), c.landed) << "orientation " << c.orientation;
    }
}

TEST(WindowSystemScreen, DisplayScaleRule) {
    struct Case {
        int dpi;
        int scale;
    } cases[] = {{96, 1}, {120, 1}, {121, 2}, {192, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(DisplayScale(c.dpi), c.scale) << c.dpi;
        // The harness built with that dpi must report the same scale as DisplayScale itself.
        Headless h({100, 100}, c.dpi);
        EXPECT_EQ(h.system.scale(), c.scale) << c.dpi;
    }
}

TEST(DisplayOptionsTest, TakesItsOptionsAndLeavesTheRest) {
    std::vector<std::string> args{"--size", "240x320", "file.tur", "--dpi", "192", "--headless", "--script", "s.txt",
                                  "--screenshot", "out.png", "--other"};
    DisplayOptions o;
    std::string error;
    // Recognised options and their values are removed from args. Positional and unknown arguments
    // stay in their order.
    ASSERT_TRUE(TakeDisplayOptions(args, o, &error)) << error;
    EXPECT_EQ(o.size, (Size{240, 320}));
    EXPECT_EQ(o.dpi, 192);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.screenshot, "out.png");
    EXPECT_EQ(args, (std::vector<std::string>{"file.tur", "--other"}));

    // A missing value, a size without a height, a size that is refused, a dpi that is not a number
    // or is zero, and a script option with no file name.
    for (auto bad : std::vector<std::vector<std::string>>{{"--size", "240"}, {"--size", "10x10"}, {"--size"},
                                                          {"--dpi", "abc"}, {"--dpi", "0"}, {"--script"}}) {
        DisplayOptions x;
        EXPECT_FALSE(TakeDisplayOptions(bad, x, &error)) << bad[0];
        // Each refusal must also fill in the error text.
        EXPECT_FALSE(error.empty());
    }
}

TEST(VirtualKeys, NamesAndSdlMapping) {
    struct Case {
        const char* name;
        uint32_t vk;
    } names[] = {{"RETURN", VK_RETURN}, {"return", VK_RETURN}, {"F5", VK_F1 + 4}, {"a", 'A'}, {"7", '7'},
                 {"UP", VK_UP},         {"0x26", VK_UP},       {"/", VK_OEM_2}, {"ESCAPE", VK_ESCAPE}};
    for (const auto& c : names) EXPECT_EQ(VirtualKeyFromName(c.name), c.vk) << c.name;
    // Unknown and empty names give a false result rather than a key.
    EXPECT_FALSE(VirtualKeyFromName("NOSUCHKEY"));
    EXPECT_FALSE(VirtualKeyFromName(""));
    EXPECT_EQ(VirtualKeyName(VK_RETURN), "RETURN");
    EXPECT_EQ(VirtualKeyName('Q'), "Q");

    struct Sdl {
        int32_t sdl;
        uint32_t vk;
    } sdl[] = {{SDLK_a, 'A'},          {SDLK_z, 'Z'},         {SDLK_0, '0'},          {SDLK_RETURN, VK_RETURN},
               {SDLK_F12, VK_F1 + 11}, {SDLK_SLASH, VK_OEM_2}, {SDLK_LCTRL, VK_CONTROL}, {SDLK_KP_5, VK_NUMPAD0 + 5},
               {SDLK_UP, VK_UP},       {SDLK_CAPSLOCK, 0}};
    for (const auto& c : sdl) EXPECT_EQ(VirtualKeyFromSdl(c.sdl), c.vk) << c.sdl;
}

TEST(Accelerators, KeyWithModifiersBecomesCommand) {
    Headless h;
    Recorder rec;
    Window* main = MakeWindow(h.system, rec, {0, 0, 100, 100});
    h.system.setMainWindow(main);
    // Each entry is flags, key and command id. The id comes back in the low word of WM_COMMAND's
    // wParam.
    AcceleratorTable table{{FVIRTKEY | FCONTROL, '1', 40003}, {FVIRTKEY | FCONTROL, 'Q', 40056},
                           {FVIRTKEY | FALT, VK_OEM_2, 40002}};
    int translated = 0;
    // Drains the queue without blocking and offers each message to TranslateAccelerator first. A
    // translated message is not dispatched.
    auto loopOnce = [&] {
        Message m;
        while (h.system.peekMessage(m)) {
            if (TranslateAccelerator(h.system, main, table, m)) {
                ++translated;
                continue;
            }
            h.system.dispatch(m);
        }
    };
    h.system.key('1', true);  // no Ctrl: an ordinary key
    h.system.key('1', false);
    loopOnce();
    EXPECT_EQ(translated, 0);
    // Without Ctrl the '1' is not translated, so its WM_KEYDOWN reaches the window.
    EXPECT_EQ(rec.count(WM_KEYDOWN), 1);

    h.system.key(VK_CONTROL, true);
    h.system.key('1', true);
    h.system.key('1', false);
    h.system.key(VK_CONTROL, false);
    loopOnce();
    // Only the '1' down with Ctrl held is translated. Ctrl itself and the key-ups are not.
    EXPECT_EQ(translated, 1);
    ASSERT_NE(rec.last(WM_COMMAND), nullptr);
    EXPECT_EQ(LoWord(rec.last(WM_COMMAND)->wParam), 40003u);
    // A high word of 1 marks the command as coming from an accelerator.
    EXPECT_EQ(HiWord(rec.last(WM_COMMAND)->wParam), 1u);

    h.system.key(VK_MENU, true);
    h.system.key(VK_OEM_2, true);  // Alt + "/" arrives as WM_SYSKEYDOWN
    h.system.key(VK_OEM_2, false);
    h.system.key(VK_MENU, false);
    loopOnce();
    // The Alt entry matches even though the key arrives as a system key.
    EXPECT_EQ(translated, 2);
    EXPECT_EQ(LoWord(rec.last(WM_COMMAND)->wParam), 40002u);
    // lookup needs the modifiers to match exactly; Shift added to Ctrl+Q gives 0, no command.
    EXPECT_EQ(table.lookup('Q', FCONTROL | FSHIFT), 0);  // extra modifiers do not match
}

}  // namespace
}  // namespace trek::platform
