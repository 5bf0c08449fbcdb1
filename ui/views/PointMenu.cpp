/*
 * Runs a single pop-up menu in a topmost window. Its state lives in one static OpenMenu that open,
 * close and the window procedure all share. open measures the item texts, places the window on
 * screen, captures the mouse and takes focus, remembering who had focus before. Proc highlights
 * the row under a press, follows the finger while pressed and chooses the row on release; keys can
 * also move the highlight or choose. Choose takes the callback out and closes the menu before
 * calling it. close releases capture, gives focus back and destroys the window.
 */
#include "ui/views/PointMenu.h"

#include <algorithm>

#include "platform/gui/Canvas.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WindowSystem.h"

namespace trek {

using platform::Point;
using platform::Rect;

namespace {

constexpr uint32_t kLineColor = 0x808080;
constexpr uint32_t kTextColor = 0x000000;
constexpr uint32_t kGreyText = 0x808080;
constexpr uint32_t kHotColor = 0x8B4513;  // the row under the finger

// The one open menu (the UI thread's).
struct OpenMenu {
    platform::WindowSystem* system = nullptr;
    platform::Window* window = nullptr;
    platform::Menu menu;
    std::function<void(int)> chosen;
    int scale = 1;
    int hot = -1;
    bool pressed = false;  // a press began inside since the menu opened
    platform::Window* focusBefore = nullptr;
};
OpenMenu& Current() {
    static OpenMenu m;
    return m;
}

// Returns -1 outside the client area or below the last row; otherwise the row index is y divided
// by the scaled row height.
int RowAt(const OpenMenu& m, Point p) {
    if (!m.window || !m.window->clientRect().contains(p)) return -1;
    const int row = p.y / (PointMenu::kRowHeight * m.scale);
    return row < static_cast<int>(m.menu.size()) ? row : -1;
}

void Paint(OpenMenu& m, platform::Canvas& c) {
    const Rect all = m.window->clientRect();
    c.fillRect(all, 0xFFFFFF);
    c.frameRect(all, kLineColor, 1);
    c.setFont(platform::Font{"Arial", -13 * m.scale, 400});
    c.setBackgroundMode(platform::BackgroundMode::Transparent);
    const int h = PointMenu::kRowHeight * m.scale;
    for (size_t i = 0; i < m.menu.size(); ++i) {
        const platform::MenuItem& item = m.menu.items()[i];
        const Rect r{0, static_cast<int>(i) * h, all.right, static_cast<int>(i + 1) * h};
        if (item.separator) {
            c.fillRect({r.left + 4 * m.scale, r.top + h / 2, r.right - 4 * m.scale, r.top + h / 2 + 1}, kLineColor);
            continue;
        }
        // A disabled row is never highlighted, even when it is under the finger.
        const bool hot = static_cast<int>(i) == m.hot && item.enabled;
        if (hot) c.fillRect(r.inflate(-1, 0), kHotColor);
        c.setTextColor(!item.enabled ? kGreyText : hot ? 0xFFFFFF : kTextColor);
        c.drawText(item.text, Rect{r.left + 12 * m.scale, r.top, r.right - 8 * m.scale, r.bottom},
                   platform::DT_LEFT | platform::DT_VCENTER | platform::DT_SINGLELINE);
    }
}

void Choose(int row) {
    OpenMenu& m = Current();
    if (row < 0 || row >= static_cast<int>(m.menu.size())) return;
    const platform::MenuItem& item = m.menu.items()[row];
    if (item.separator || !item.enabled) return;
    const int id = item.id;
    // The callback is moved out and the menu closed before it runs, so the callback can open
    // another menu without its own callback being overwritten.
    auto chosen = std::move(m.chosen);
    PointMenu::close();
    if (chosen) chosen(id);
}

int64_t Proc(platform::Window& w, const platform::Message& m) {
    OpenMenu& menu = Current();
    switch (m.message) {
        case platform::WM_PAINT: {
            platform::Canvas c = w.canvas();
            if (menu.window == &w) Paint(menu, c);
            return 0;
        }
        case platform::WM_LBUTTONDOWN: {
            const Point p{platform::XFromLParam(m.lParam), platform::YFromLParam(m.lParam)};
            // With the mouse captured, presses outside the window arrive here too; they close the
            // menu and choose nothing.
            if (!w.clientRect().contains(p)) {
                PointMenu::close();  // a tap beside the menu only closes it
                return 0;
            }
            menu.pressed = true;
            menu.hot = RowAt(menu, p);
            w.invalidate();
            return 0;
        }
        case platform::WM_MOUSEMOVE: {
            // Movement only tracks the highlight while a press begun inside the menu is held.
            if (!menu.pressed) return 0;
            const int row = RowAt(menu, {platform::XFromLParam(m.lParam), platform::YFromLParam(m.lParam)});
            if (row != menu.hot) menu.hot = row, w.invalidate();
            return 0;
        }
        case platform::WM_LBUTTONUP: {
            if (!menu.pressed) return 0;  // the release of the press that opened the menu
            menu.pressed = false;
            Choose(RowAt(menu, {platform::XFromLParam(m.lParam), platform::YFromLParam(m.lParam)}));
            return 0;
        }
        case platform::WM_KEYDOWN:
            if (m.wParam == platform::VK_ESCAPE) PointMenu::close();
            else if (m.wParam == platform::VK_RETURN && menu.hot >= 0) Choose(menu.hot);
            else if (m.wParam == platform::VK_DOWN || m.wParam == platform::VK_UP) {
                const int n = static_cast<int>(menu.menu.size());
                for (int step = 0; step < n; ++step) {
                    // Down adds 1 and up adds n-1, which is -1 mod n, wrapping at the ends. With n
                    // = 4, down from row 3 gives 0 and up from 0 gives 3. The loop runs at most n
                    // steps and skips separators.
                    menu.hot = (menu.hot + (m.wParam == platform::VK_DOWN ? 1 : n - 1) + (menu.hot < 0)) % n;
                    if (!menu.menu.items()[menu.hot].separator) break;
                }
                w.invalidate();
            }
            return 0;
        case platform::WM_KEYUP:
        case platform::WM_CAPTURECHANGED: return 0;
        default: return platform::DefaultWindowProc(w, m);
    }
}

}  // namespace

Rect PointMenu::placement(Point at, int width, int rows, int scale, platform::Size screen) {
    const int height = rows * kRowHeight * scale;
    // Keeps the menu on screen. With a 320-wide screen, at.x = 300 and width 120, left becomes
    // 200. A menu larger than the screen is pinned at 0 and cut to the screen size.
    const int left = std::clamp(at.x, 0, std::max(0, screen.width - width));
    const int top = std::clamp(at.y, 0, std::max(0, screen.height - height));
    return Rect{left, top, left + std::min(width, screen.width), top + std::min(height, screen.height)};
}

void PointMenu::open(platform::WindowSystem& system, const platform::Menu& menu, Point at,
                     std::function<void(int id)> chosen) {
    // Any open menu is closed first; an empty menu then opens nothing.
    close();
    if (menu.size() == 0) return;
    OpenMenu& m = Current();
    m.system = &system;
    m.menu = menu;
    m.chosen = std::move(chosen);
    m.scale = std::max(1, system.scale());
    m.hot = -1;
    m.pressed = false;
    platform::Canvas measure(system.backBuffer());
    measure.setFont(platform::Font{"Arial", -13 * m.scale, 400});
    // The width is the widest item text plus 24·scale, which covers Paint's 12·scale left and
    // 8·scale right text insets. It is never less than kMinWidth·scale.
    int width = kMinWidth * m.scale;
    for (const auto& item : menu.items())
        if (!item.separator) width = std::max(width, measure.textExtent(item.text).width + 24 * m.scale);
    platform::WindowDesc d;
    d.className = "point_menu";
    d.rect = placement(at, width, static_cast<int>(menu.size()), m.scale, system.screenSize());
    d.background = 0xFFFFFF;
    d.topmost = true;
    m.window = system.create(d, Proc);
    // When creation fails, the window stays null, so isOpen reports false and close does nothing.
    if (!m.window) return;
    system.setCapture(m.window);
    m.focusBefore = system.setFocus(m.window);
}

void PointMenu::close() {
    OpenMenu& m = Current();
    if (!m.window || !m.system) return;
    platform::Window* w = m.window;
    // The window pointer is cleared before anything else, so a close re-entered during teardown
    // returns early and Proc no longer paints that window.
    m.window = nullptr;
    if (m.system->capture() == w) m.system->releaseCapture();
    if (m.system->focus() == w)
        m.system->setFocus(m.focusBefore && m.system->find(m.focusBefore->id()) == m.focusBefore ? m.focusBefore : nullptr);
    m.focusBefore = nullptr;
    m.system->destroy(w);
}

bool PointMenu::isOpen() { return Current().window != nullptr; }

}  // namespace trek
