/*
 * Draws static text and implements a single-line edit that stores UTF-8 bytes in text_ with the
 * caret as a byte offset. Caret moves step by whole code points through previousBoundary and
 * nextBoundary, and insertions that would pass limit_ bytes are refused. Each edit goes through
 * changed, which repaints and sends EN_CHANGE, while caret moves only repaint. In password style
 * shown gives one asterisk per code point, and paint turns the caret into that count.
 */
#include "platform/gui/dialog/TextControls.h"

#include <cstdlib>

#include "platform/core/Text.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WindowSystem.h"

namespace trek::platform {

void StaticControl::paint(Canvas& c) {
    // SS_CENTER is tested first, so it wins when both alignment bits are set; neither bit gives
    // left alignment.
    uint32_t align = (style_ & SS_CENTER) ? DT_CENTER : (style_ & SS_RIGHT) ? DT_RIGHT : DT_LEFT;
    c.drawText(text_, window_.clientRect(), align | DT_VCENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
}

EditControl::EditControl(Dialog& dialog, Window& window, const ControlTemplate& t) : Control(dialog, window, t) {
    caret_ = text_.size();
}

void EditControl::setText(const std::string& text) {
    // limit_ counts bytes, not characters.
    text_ = text.substr(0, limit_);
    while (!text_.empty() && (static_cast<unsigned char>(text_.back()) & 0xC0) == 0x80 &&
           text_.size() == limit_)  // never leave half a character at the cut
        text_.pop_back();
    caret_ = text_.size();
    invalidate();
}

std::string EditControl::shown() const {
    if (!(style_ & ES_PASSWORD)) return text_;
    size_t count = 0;
    // Code points are counted, not bytes, so a two-byte character shows as one asterisk.
    for (size_t pos = 0; pos < text_.size(); NextCodePoint(text_, pos)) ++count;
    return std::string(count, '*');
}

size_t EditControl::previousBoundary(size_t pos) const {
    if (pos == 0) return 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 sequence; stepping back over them lands on the
    // previous character's lead byte.
    --pos;
    while (pos > 0 && (static_cast<unsigned char>(text_[pos]) & 0xC0) == 0x80) --pos;
    return pos;
}

size_t EditControl::nextBoundary(size_t pos) const {
    if (pos >= text_.size()) return text_.size();
    NextCodePoint(text_, pos);
    return pos;
}

void EditControl::changed() {
    invalidate();
    notify(EN_CHANGE);
}

void EditControl::paint(Canvas& c) {
    Rect r = window_.clientRect();
    bool focused = window_.system().focus() == &window_;
    c.setPen(Pen{focused ? look().highlight : look().borderColour, focused ? look().focusBorder : look().border});
    c.setBrush(Brush{enabled() ? look().white : look().face});
    c.rectangle(r);
    Rect inner = r.inflate(-look().editInset, -look().small);
    c.intersectClip(inner);
    std::string text = shown();
    size_t caretShown = (style_ & ES_PASSWORD) ? 0 : caret_;
    if (style_ & ES_PASSWORD)
        for (size_t pos = 0; pos < caret_; NextCodePoint(text_, pos)) ++caretShown;
    int caretX = c.textExtent(text.substr(0, caretShown)).width;
    // The scroll keeps the caret inside the inner box with two pixels spare: inner width 100 and
    // caret at 150 from scroll 0 give scroll 52, drawing the caret at 98.
    if (caretX - scroll_ > inner.width() - 2) scroll_ = caretX - inner.width() + 2;
    if (caretX < scroll_) scroll_ = caretX;
    int lh = c.lineHeight();
    int y = inner.top + (inner.height() - lh) / 2;
    c.textOut(inner.left - scroll_, y, text);
    if (focused) c.fillRect(Rect::fromSize(inner.left + caretX - scroll_, y, std::max(1, s()), lh), look().text);
}

void EditControl::mouseDown(Point p) {
    // The caret goes to the character boundary nearest to the tap.
    Canvas c = window_.canvas();
    c.setFont(font());
    int x = p.x - look().editInset + scroll_;
    size_t best = 0;
    int bestDistance = 1 << 30;
    for (size_t pos = 0;;) {
        int w = c.textExtent(text_.substr(0, pos)).width;
        // Strict less-than keeps the earlier boundary when two are equally near.
        if (std::abs(w - x) < bestDistance) bestDistance = std::abs(w - x), best = pos;
        if (pos >= text_.size()) break;
        pos = nextBoundary(pos);
    }
    caret_ = best;
    invalidate();
}

void EditControl::keyDown(uint32_t vk) {
    switch (vk) {
        case VK_LEFT: caret_ = previousBoundary(caret_); break;
        case VK_RIGHT: caret_ = nextBoundary(caret_); break;
        case VK_HOME: caret_ = 0; break;
        case VK_END: caret_ = text_.size(); break;
        case VK_BACK:
            if (caret_ == 0) return;
            {
                size_t from = previousBoundary(caret_);
                text_.erase(from, caret_ - from);
                caret_ = from;
            }
            changed();
            return;
        case VK_DELETE:
            if (caret_ >= text_.size()) return;
            text_.erase(caret_, nextBoundary(caret_) - caret_);
            changed();
            return;
        default: return;
    }
    // Only caret moves reach this repaint; the edits above return after changed, so EN_CHANGE is
    // sent only when the text changes.
    invalidate();
}

void EditControl::charInput(char32_t cp) {
    if (cp < 0x20 || cp == 0x7F) return;  // control characters come as keys
    if ((style_ & ES_NUMBER) && (cp < '0' || cp > '9')) return;
    std::string bytes;
    AppendUtf8(bytes, cp);
    // A character that would cross the byte limit is refused whole, never cut.
    if (text_.size() + bytes.size() > limit_) return;
    text_.insert(caret_, bytes);
    caret_ += bytes.size();
    changed();
}

}  // namespace trek::platform
