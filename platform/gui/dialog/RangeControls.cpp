/*
 * A progress bar and a scroll bar that keep their position inside their range on every set. The
 * scroll bar's arrows, thumb and track are all worked out again from the client rect on each call,
 * so a resize needs no bookkeeping. Presses, drags and releases are reported to the dialog window
 * as WM_VSCROLL or WM_HSCROLL with an SB_ code, a position and the control id. Arrow and page
 * presses do not move pos_ themselves; pos_ changes only when the receiver calls setPos.
 */
#include "platform/gui/dialog/RangeControls.h"

#include <algorithm>

#include "platform/gui/WindowSystem.h"
#include "platform/gui/dialog/Dialog.h"

namespace trek::platform {

void ProgressBarControl::setRange(int low, int high) {
    low_ = low;
    // High is kept at least low + 1 so paint never divides by zero; setRange(5, 5) gives 5..6.
    high_ = std::max(low + 1, high);
    pos_ = std::clamp(pos_, low_, high_);
    invalidate();
}

void ProgressBarControl::setPos(int pos) {
    pos_ = std::clamp(pos, low_, high_);
    invalidate();
}

void ProgressBarControl::paint(Canvas& c) {
    Rect r = window_.clientRect();
    drawFrame(c, r, look().white);
    Rect inner = r.inflate(-look().small, -look().small);
    // The product is taken in 64 bits to avoid overflow: a width of 200 with range 0..100 and pos
    // 25 fills 50 pixels.
    int filled = static_cast<int>(static_cast<int64_t>(inner.width()) * (pos_ - low_) / (high_ - low_));
    c.fillRect({inner.left, inner.top, inner.left + filled, inner.bottom}, look().highlight);
}

void ScrollBarControl::setRange(int low, int high) {
    low_ = low;
    high_ = std::max(low, high);
    // The largest position still leaves a whole page before high: range 0..99 with page 10 allows
    // at most 90.
    pos_ = std::clamp(pos_, low_, std::max(low_, high_ - page_ + 1));
    invalidate();
}

void ScrollBarControl::setPage(int page) {
    page_ = std::max(0, page);
    // A new page size changes the largest allowed position, so the current one is clamped again.
    setPos(pos_);
}

void ScrollBarControl::setPos(int pos) {
    pos_ = std::clamp(pos, low_, std::max(low_, high_ - std::max(page_, 1) + 1));
    invalidate();
}

int ScrollBarControl::arrowSize() const {
    Rect r = window_.clientRect();
    int thickness = vertical() ? r.width() : r.height();
    int length = vertical() ? r.height() : r.width();
    // Arrows are as long as the bar is thick but no more than a third of its length: 20 thick and
    // 45 long gives 15.
    return std::min(thickness, length / 3);
}

Rect ScrollBarControl::lineUpRect() const {
    Rect r = window_.clientRect();
    return vertical() ? Rect{0, 0, r.right, arrowSize()} : Rect{0, 0, arrowSize(), r.bottom};
}

Rect ScrollBarControl::lineDownRect() const {
    Rect r = window_.clientRect();
    return vertical() ? Rect{0, r.bottom - arrowSize(), r.right, r.bottom} : Rect{r.right - arrowSize(), 0, r.right, r.bottom};
}

Rect ScrollBarControl::thumbRect() const {
    Rect r = window_.clientRect();
    int track = (vertical() ? r.height() : r.width()) - 2 * arrowSize();
    int span = std::max(1, high_ - low_ + 1);
    // The thumb covers the page's share of the track, or a tenth of it with no page set, but never
    // less than thumbMin (unless the track is shorter) and never more than the track.
    int size = std::clamp(page_ > 0 ? track * page_ / span : track / 10, std::min(track, look().thumbMin), track);
    int range = std::max(1, span - std::max(page_, 1));
    // With a 100-pixel track, a 10-pixel thumb, range 0..99, page 10 and pos 45, the offset is
    // arrowSize + 90 * 45 / 90, that is arrowSize + 45.
    int offset = arrowSize() + static_cast<int>(static_cast<int64_t>(track - size) * (pos_ - low_) / range);
    return vertical() ? Rect{0, offset, r.right, offset + size} : Rect{offset, 0, offset + size, r.bottom};
}

// The inverse of thumbRect: pixel is where the thumb's leading edge would lie, and the result
// never exceeds the largest position setPos allows.
int ScrollBarControl::positionAt(int pixel) const {
    Rect r = window_.clientRect();
    Rect thumb = thumbRect();
    int size = vertical() ? thumb.height() : thumb.width();
    int track = (vertical() ? r.height() : r.width()) - 2 * arrowSize() - size;
    int span = std::max(1, high_ - low_ + 1 - std::max(page_, 1));
    // A thumb that fills the whole track leaves no travel, so the division is avoided.
    if (track <= 0) return low_;
    return std::clamp(low_ + static_cast<int>(static_cast<int64_t>(pixel - arrowSize()) * span / track), low_, low_ + span);
}

void ScrollBarControl::paint(Canvas& c) {
    Rect r = window_.clientRect();
    c.fillRect(r, look().face);
    c.setPen(Pen{look().borderColour, 1});
    c.setBrush(Brush{look().white});
    for (Rect a : {lineUpRect(), lineDownRect()}) {
        c.rectangle(a);
        int cx = (a.left + a.right) / 2, cy = (a.top + a.bottom) / 2, u = look().arrow;
        // The up (or left) arrow points towards the start of the bar.
        bool first = a == lineUpRect();
        c.setBrush(Brush{enabled() ? look().text : look().grey});
        if (vertical()) {
            Point tri[] = {{cx - u, first ? cy + u / 2 : cy - u / 2}, {cx + u, first ? cy + u / 2 : cy - u / 2},
                           {cx, first ? cy - u / 2 : cy + u / 2}};
            c.polygon(tri);
        } else {
            Point tri[] = {{first ? cx + u / 2 : cx - u / 2, cy - u}, {first ? cx + u / 2 : cx - u / 2, cy + u},
                           {first ? cx - u / 2 : cx + u / 2, cy}};
            c.polygon(tri);
        }
        c.setBrush(Brush{look().white});
    }
    c.setBrush(Brush{dragging_ ? look().highlight : look().borderColour});
    c.setPen(Pen{look().borderColour, 1});
    c.rectangle(thumbRect().inflate(vertical() ? -look().small : 0, vertical() ? 0 : -look().small));
}

void ScrollBarControl::report(uint32_t code, int position) {
    uint32_t message = vertical() ? WM_VSCROLL : WM_HSCROLL;
    dialog_.window().send(message, MakeWParam(code, static_cast<uint32_t>(position)), window_.id());
}

void ScrollBarControl::mouseDown(Point p) {
    // Capture keeps moves and the release coming to the bar even after the finger leaves it.
    window_.system().setCapture(&window_);
    Rect thumb = thumbRect();
    if (lineUpRect().contains(p)) return report(SB_LINEUP, pos_);
    if (lineDownRect().contains(p)) return report(SB_LINEDOWN, pos_);
    if (thumb.contains(p)) {
        dragging_ = true;
        // grab_ keeps the finger's offset inside the thumb so the thumb does not jump to the
        // finger.
        grab_ = along(p) - (vertical() ? thumb.top : thumb.left);
        trackPos_ = pos_;
        invalidate();
        return;
    }
    report(along(p) < (vertical() ? thumb.top : thumb.left) ? SB_PAGEUP : SB_PAGEDOWN, pos_);
}

void ScrollBarControl::mouseMove(Point p, bool down) {
    if (!dragging_ || !down) return;
    int position = positionAt(along(p) - grab_);
    // SB_THUMBTRACK goes out only when the mapped position actually changes.
    if (position == trackPos_) return;
    trackPos_ = position;
    report(SB_THUMBTRACK, position);
}

void ScrollBarControl::mouseUp(Point) {
    if (window_.system().capture() == &window_) window_.system().releaseCapture();
    if (dragging_) {
        dragging_ = false;
        report(SB_THUMBPOSITION, trackPos_);
        invalidate();
    }
    // SB_ENDSCROLL follows every release, including those after arrow and page presses.
    report(SB_ENDSCROLL, pos_);
}

}  // namespace trek::platform
