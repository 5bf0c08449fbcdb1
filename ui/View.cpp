/*
 * Holds what every view shares: its kind, its window, its rectangle and whether it is shown. It
 * also gives the default behaviour, which fills the rectangle and centres the view's name in it.
 * Subclasses override the parts they draw or react to.
 */
#include "ui/View.h"

#include <algorithm>

#include "platform/gui/Style.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowSystem.h"
#include "ui/ViewHost.h"

namespace trek {

namespace {
constexpr uint32_t kPaneGrey = 0xE0E0E0;
constexpr uint32_t kStripWhite = 0xFFFFFF;
constexpr uint32_t kNameColour = 0x404040;
}  // namespace

View::View(ViewKind kind, platform::Window* window) : kind_(kind), window_(window) {}

View::~View() = default;

Pane View::pane() const {
    // Only the two exceptions are named, so every other kind lives in pane A.
    if (kind_ == ViewKind::SmallInfo) return Pane::InfoStrip;
    if (kind_ == ViewKind::TrackingB) return Pane::B;
    return Pane::A;
}

void View::show() { shown_ = true; }

void View::hide() { shown_ = false; }

void View::setRect(const platform::Rect& rect) {
    // A move without a change of size keeps the current layout; only a new width or height calls
    // layout().
    bool resized = rect.width() != rect_.width() || rect.height() != rect_.height();
    rect_ = rect;
    if (resized) layout();
}

void View::activate(int how) {
    (void)how;
    invalidate();
}

void View::invalidate() {
    // A hidden view or a view without a window requests no repaint.
    if (shown_ && window_) window_->invalidate();
}

uint32_t View::backgroundColour() const { return pane() == Pane::InfoStrip ? kStripWhite : kPaneGrey; }

void View::paint(platform::Canvas& canvas) {
    canvas.fillRect(rect_, backgroundColour());
    // Without a window the font is chosen for a scale of 1.
    canvas.setFont(platform::Style::forScale(window_ ? window_->system().scale() : 1).views.name);
    canvas.setTextColor(kNameColour);
    canvas.setBackgroundMode(platform::BackgroundMode::Transparent);
    canvas.drawText(name(), rect_, platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE);
}

}  // namespace trek
