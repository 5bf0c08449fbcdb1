/*
 * A small square child window of the main window that leaves full screen when tapped. It paints a
 * framed face with four inward-pointing corner brackets and shows a darker face while pressed. It
 * captures the mouse on press and calls the tap callback only if the release falls inside it.
 * update() must be called when the main window's size or the full-screen state changes, because it
 * places the window at the top-right of the client area and shows or hides it.
 */
#include "app/FullScreenCorner.h"

#include "platform/gui/Canvas.h"
#include "platform/gui/GuiMessages.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowSystem.h"

namespace trek {

using platform::Message;
using platform::Point;
using platform::Rect;

namespace {

constexpr uint32_t kFace = 0xFFFFFF;
constexpr uint32_t kPressedFace = 0xC0C0C0;
constexpr uint32_t kInk = 0x202020;

// Four corner brackets pointing inward: "make the picture smaller again".
void PaintIcon(platform::Canvas& c, const Rect& r, int s) {
    // All sizes grow with the display scale s. For example, with s=1 in a 28-pixel square, l=t=7
    // and rr=b=20, so the top-left bracket has its corner at (12,12) and arms reaching back to x=7
    // and y=7.
    const int in = 7 * s, arm = 5 * s;
    c.setPen(platform::Pen{kInk, 2 * s});
    const int l = r.left + in, t = r.top + in, rr = r.right - in - 1, b = r.bottom - in - 1;
    c.line(l + arm, t, l + arm, t + arm);
    c.line(l, t + arm, l + arm, t + arm);
    c.line(rr - arm, t, rr - arm, t + arm);
    c.line(rr, t + arm, rr - arm, t + arm);
    c.line(l + arm, b, l + arm, b - arm);
    c.line(l, b - arm, l + arm, b - arm);
    c.line(rr - arm, b, rr - arm, b - arm);
    c.line(rr, b - arm, rr - arm, b - arm);
}

}  // namespace

FullScreenCorner::FullScreenCorner(platform::WindowSystem& system, platform::Window* main, std::function<void()> onTap)
    : system_(system), main_(main), onTap_(std::move(onTap)) {
    platform::WindowDesc d;
    d.className = "FullScreenCorner";
    d.parent = main_;
    d.visible = false;
    d.background = kFace;
    // The procedure captures `this`, so the window must not outlive the object; the destructor
    // destroys it.
    window_ = system_.create(d, [this](platform::Window& w, const Message& m) -> int64_t {
        switch (m.message) {
            case platform::WM_PAINT: {
                platform::Canvas c = w.canvas();
                const Rect all = w.clientRect();
                c.fillRect(all, pressed_ ? kPressedFace : kFace);
                c.frameRect(all, kInk, system_.scale());
                PaintIcon(c, all, system_.scale());
                return 0;
            }
            case platform::WM_LBUTTONDOWN:
                pressed_ = true;
                // Capture keeps the button-up coming here even if the finger slides off, so
                // pressed_ is always cleared.
                system_.setCapture(&w);
                w.invalidate();
                return 0;
            case platform::WM_LBUTTONUP: {
                const bool inside =
                    w.clientRect().contains(Point{platform::XFromLParam(m.lParam), platform::YFromLParam(m.lParam)});
                pressed_ = false;
                if (system_.capture() == &w) system_.releaseCapture();
                w.invalidate();
                // A release outside the button only undoes the pressed look; it does not tap.
                if (inside && onTap_) onTap_();
                return 0;
            }
            default: return platform::DefaultWindowProc(w, m);
        }
    });
}

FullScreenCorner::~FullScreenCorner() {
    // The window is destroyed only if the system still knows it under its id, so a window already
    // gone with its parent is not destroyed twice.
    if (window_ && system_.find(window_->id()) == window_) system_.destroy(window_);
}

void FullScreenCorner::update(bool fullScreen) {
    if (!window_) return;
    // For example, at scale 2 the button is a 56-pixel square flush with the client area's right
    // and top edges.
    const int size = kSize * system_.scale();
    const Rect client = main_->clientRect();
    window_->move(Rect{client.right - size, client.top, client.right, client.top + size});
    window_->show(fullScreen);
    // Raised above the panes each time it is shown so they cannot cover it.
    if (fullScreen) window_->bringToTop();
}

Rect FullScreenCorner::screenRect() const { return window_ ? window_->screenRect() : Rect{}; }

}  // namespace trek
