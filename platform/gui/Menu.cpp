/*
 * Keeps a menu's items in order, changes them by command id, and shows such a menu as a modal
 * popup for a tap. The id-based methods act on the first non-separator item with that id.
 * TrackPopupMenu builds a ContextPopup, whose run sizes a topmost window and places it with
 * ContextMenuOrigin. It then captures the pointer and focus and runs a modal loop until close
 * records the choice. The window procedure maps taps, drags and keys onto the rows laid out by
 * rows().
 */
#include "platform/gui/Menu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/gui/Canvas.h"
#include "platform/gui/GuiMessages.h"
#include "platform/gui/Style.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WindowSystem.h"

namespace trek::platform {

void Menu::append(int id, const std::string& text) { items_.push_back(MenuItem{id, text}); }

void Menu::appendSeparator() {
    MenuItem sep;
    sep.separator = true;
    items_.push_back(sep);
}

void Menu::insert(size_t position, const MenuItem& item) {
    // A position past the end appends, so insert(99, item) on a three-item menu adds a fourth
    // item.
    items_.insert(items_.begin() + std::min(position, items_.size()), item);
}

bool Menu::remove(int id) {
    // Only the first matching item is removed. Separators never match, even for id 0.
    auto it = std::find_if(items_.begin(), items_.end(), [id](const MenuItem& i) { return !i.separator && i.id == id; });
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
}

const MenuItem* Menu::find(int id) const {
    for (const auto& i : items_)
        if (!i.separator && i.id == id) return &i;
    return nullptr;
}

// Reuses the const search. Casting the result back is allowed because the object reached through
// this non-const call is not const.
MenuItem* Menu::find(int id) { return const_cast<MenuItem*>(static_cast<const Menu*>(this)->find(id)); }

bool Menu::check(int id, bool checked) {
    MenuItem* i = find(id);
    if (!i) return false;
    i->checked = checked;
    return true;
}

// Every item with an id in first..last becomes a radio item, and only id stays checked. With
// 10..12 and id 11, items 10 and 12 are cleared. The result is false when id is outside the range
// or absent, but the items in range are still cleared.
bool Menu::checkRadio(int first, int last, int id) {
    bool found = false;
    for (auto& i : items_) {
        if (i.separator || i.id < first || i.id > last) continue;
        i.checked = i.id == id;
        i.radio = true;
        found |= i.id == id;
    }
    return found;
}

bool Menu::enable(int id, bool enabled) {
    MenuItem* i = find(id);
    if (!i) return false;
    i->enabled = enabled;
    return true;
}

bool Menu::setText(int id, const std::string& text) {
    MenuItem* i = find(id);
    if (!i) return false;
    i->text = text;
    return true;
}

}  // namespace trek::platform

// ---- context menus ---------------------------------------------------------

namespace trek::platform {

bool Menu::usable(int row) const {
    // The bounds test lets callers pass -1 for no row.
    return row >= 0 && row < static_cast<int>(items_.size()) && !items_[row].separator && items_[row].enabled;
}

int Menu::nextUsable(int from, int step) const {
    const int count = static_cast<int>(items_.size());
    int row = from;
    for (int tries = 0; tries < count; ++tries) {
        // From -1 the walk starts at the first row going down or the last row going up. Otherwise
        // it wraps, so with four rows, from 3 at step +1 gives 0. Each row is tried at most once,
        // and an empty menu returns from at once.
        row = row < 0 ? (step > 0 ? 0 : count - 1) : (row + step + count) % count;
        if (usable(row)) return row;
    }
    return from;
}

Point ContextMenuOrigin(Point tap, Size menu, Size screen, int scale) {
    // Any scale above 1 doubles the distances.
    const int s = scale > 1 ? 2 : 1;
    Point at;
    // At scale 1, a tap at (300, 400) with a 150 by 100 menu gives (140, 290). A tap at (50, 50)
    // gives (60, 60).
    if (tap.x > 120 * s && tap.y > 80 * s) {
        at = {tap.x - 10 * s - menu.width, tap.y - 10 * s - menu.height};
    } else {
        at = {tap.x + 10 * s, tap.y + 10 * s};
    }
    // The max keeps the upper bound from falling below 0, as std::clamp needs. A menu wider or
    // taller than the screen is therefore pinned to 0.
    at.x = std::clamp(at.x, 0, std::max(0, screen.width - menu.width));
    at.y = std::clamp(at.y, 0, std::max(0, screen.height - menu.height));
    return at;
}

namespace {

// The popup of one TrackPopupMenu call: drawn like the menu bar's popups.
class ContextPopup {
public:
    ContextPopup(WindowSystem& system, const Menu& menu) : system_(system), menu_(menu) {}

    int run(Point tap) {
        // A menu taller than the screen at the display scale is drawn at scale 1.
        scale_ = system_.scale();
        const Size screen = system_.screenSize();
        if (scale_ > 1 && naturalHeight(scale_) > screen.height) scale_ = 1;
        Canvas measure(system_.backBuffer());
        measure.setFont(look().font);
        // The width is the widest item text plus the row's extra space, at least the popup
        // minimum, and is cut to the screen width.
        int width = look().popupMinWidth;
        for (const auto& item : menu_.items())
            if (!item.separator) width = std::max(width, measure.textExtent(item.text).width + look().popupExtra);
        Size size{std::min(width, screen.width), std::min(naturalHeight(scale_), screen.height)};
        Point at = ContextMenuOrigin(tap, size, screen, scale_);
        WindowDesc d;
        d.className = "menu_popup";
        d.rect = Rect::fromSize(at.x, at.y, size.width, size.height);
        d.background = 0xFFFFFF;
        d.topmost = true;
        // proc captures this, so the popup object must outlive its window. close destroys the
        // window before run returns.
        window_ = system_.create(d, [this](Window& w, const Message& m) { return proc(w, m); });
        if (!window_) return 0;
        // Capturing the pointer sends taps outside the window to proc as well, where they dismiss
        // the menu.
        system_.setCapture(window_);
        Window* focusBefore = system_.setFocus(window_);
        WindowSystem::Modal modal;
        modal.window = window_;
        // endWith and done tie the modal loop to close. An answer from the loop closes with 0, and
        // the loop ends once done_ is set.
        modal.endWith = [this](int) { close(0); };
        modal.done = [this] { return done_; };
        modal.defaultAnswer = IDCANCEL;
        modal.caption = "menu";
        system_.runModal(modal);
        // If a choice was already made, this close does nothing. Otherwise it destroys the window
        // when the modal loop ended some other way.
        close(0);
        // Focus goes back only when the earlier window still exists, since it may have been
        // destroyed while the menu was open.
        if (focusBefore && system_.find(focusBefore->id()) == focusBefore) system_.setFocus(focusBefore);
        return chosen_;
    }

private:
    const Style::Bar& look() const { return Style::forScale(scale_).bar; }

    int naturalHeight(int scale) const {
        const Style::Bar& b = Style::forScale(scale).bar;
        int h = 0;
        for (const auto& item : menu_.items()) h += item.separator ? b.separator : b.popupRow;
        // At least 1, so the window is never made with zero height.
        return std::max(h, 1);
    }

    std::vector<Rect> rows() const {
        std::vector<Rect> out;
        // Before the window exists, the rows have zero width.
        int y = 0, w = window_ ? window_->rect().width() : 0;
        for (const auto& item : menu_.items()) {
            int h = item.separator ? look().separator : look().popupRow;
            out.push_back({0, y, w, y + h});
            y += h;
        }
        return out;
    }

    // Returns -1 when the point lies in no row, for example below the last one.
    int rowAt(Point p) const {
        auto r = rows();
        for (size_t i = 0; i < r.size(); ++i)
            if (r[i].contains(p)) return static_cast<int>(i);
        return -1;
    }

    bool usable(int row) const { return menu_.usable(row); }

    void close(int chosen) {
        // done_ makes close act once, so later calls keep the first choice.
        if (done_) return;
        done_ = true;
        chosen_ = chosen;
        if (window_) {
            Window* w = window_;
            // window_ is cleared before destroy, so messages sent during destruction find no
            // window.
            window_ = nullptr;
            if (system_.capture() == w) system_.releaseCapture();
            if (system_.focus() == w) system_.setFocus(nullptr);
            system_.destroy(w);
        }
    }

    void choose(int row) {
        // A separator, a disabled row or -1 chooses nothing.
        if (usable(row)) close(menu_.items()[row].id);
    }

    int64_t proc(Window& w, const Message& m) {
        // Only the mouse cases use p.
        Point p{XFromLParam(m.lParam), YFromLParam(m.lParam)};
        switch (m.message) {
            case WM_PAINT: {
                Canvas c = w.canvas();
                paint(c, w.clientRect());
                return 0;
            }
            case WM_LBUTTONDOWN:
                // A tap outside dismisses the menu.
                if (!w.clientRect().contains(p)) {
                    close(0);
                    return 0;
                }
                pressedInside_ = true;
                hot_ = rowAt(p);
                w.invalidate();
                return 0;
            case WM_MOUSEMOVE:
                // The highlight follows the finger only while the press began inside and the
                // button is still down.
                if (pressedInside_ && (m.wParam & MK_LBUTTON) && rowAt(p) != hot_) {
                    hot_ = rowAt(p);
                    w.invalidate();
                }
                return 0;
            case WM_LBUTTONUP: {
                // The finger that opened the menu is lifted first: that lift chooses nothing.
                if (!pressedInside_) return 0;
                pressedInside_ = false;
                // Lifting outside, or on a separator or disabled row, chooses nothing and clears
                // the highlight.
                int row = w.clientRect().contains(p) ? rowAt(p) : -1;
                if (usable(row)) return choose(row), 0;
                hot_ = -1;
                w.invalidate();
                return 0;
            }
            case WM_KEYDOWN:
                key(static_cast<uint32_t>(m.wParam));
                return 0;
            case WM_KEYUP:
            // Losing the capture does not close the popup.
            case WM_CAPTURECHANGED:
                return 0;
            case WM_CLOSE:
                close(0);
                return 0;
            default: return DefaultWindowProc(w, m);
        }
    }

    void key(uint32_t vk) {
        const int count = static_cast<int>(menu_.items().size());
        switch (vk) {
            case VK_ESCAPE: close(0); return;
            // With no highlighted row, hot_ is -1 and nothing is chosen.
            case VK_RETURN: choose(hot_); return;
            case VK_UP:
            case VK_DOWN: {
                const int row = menu_.nextUsable(hot_, vk == VK_DOWN ? 1 : -1);
                // nextUsable returns hot_ itself when no row is usable, so -1 stays -1.
                if (usable(row)) {
                    hot_ = row;
                    if (window_) window_->invalidate();
                }
                return;
            }
            default: break;
        }
        // Any other key is taken as a letter. The first usable item whose character after its
        // first '&' matches, case folded, is chosen, so the O key picks "&Open".
        const char letter = static_cast<char>(std::toupper(static_cast<int>(vk & 0xFF)));
        if (!std::isalnum(static_cast<unsigned char>(letter))) return;
        for (int i = 0; i < count; ++i) {
            const std::string& text = menu_.items()[i].text;
            size_t amp = text.find('&');
            if (usable(i) && amp != std::string::npos && amp + 1 < text.size() &&
                std::toupper(static_cast<unsigned char>(text[amp + 1])) == letter)
                return choose(i);
        }
    }

    void paint(Canvas& c, const Rect& all) {
        c.fillRect(all, look().background);
        c.frameRect(all, look().line, 1);
        c.setFont(look().font);
        c.setBackgroundMode(BackgroundMode::Transparent);
        auto r = rows();
        const auto& items = menu_.items();
        for (size_t i = 0; i < items.size() && i < r.size(); ++i) {
            const MenuItem& item = items[i];
            if (item.separator) {
                // A separator is a one-pixel line across the middle of its row, inset by lineInset
                // on both sides.
                int y = r[i].top + r[i].height() / 2;
                c.fillRect({r[i].left + look().lineInset, y, r[i].right - look().lineInset, y + 1}, look().line);
                continue;
            }
            // A disabled row is never highlighted. A highlighted row draws its text in the
            // background colour over the pressed fill.
            bool hot = static_cast<int>(i) == hot_ && item.enabled;
            if (hot) c.fillRect(r[i].inflate(-1, 0), look().pressed);
            uint32_t colour = !item.enabled ? look().greyText : hot ? look().background : look().text;
            if (item.checked) {
                const int u = look().mark;
                int cx = r[i].left + look().checkX, cy = r[i].top + r[i].height() / 2;
                c.setPen(Pen{colour, 2 * u});
                c.setBrush(Brush{colour});
                // The tick is scaled by mark. With u = 1 and centre (cx, cy) it runs through
                // (cx-5, cy), (cx-1, cy+4) and (cx+6, cy-5).
                Point tick[] = {{cx - 5 * u, cy}, {cx - u, cy + 4 * u}, {cx + 6 * u, cy - 5 * u}};
                c.polyline(tick);
            }
            c.setTextColor(colour);
            c.drawText(item.text, Rect{r[i].left + look().popupTextLeft, r[i].top, r[i].right - look().popupTextRight, r[i].bottom},
                       DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        }
    }

    WindowSystem& system_;
    const Menu& menu_;
    Window* window_ = nullptr;
    int scale_ = 1;
    // -1 while no row is highlighted.
    int hot_ = -1;
    // Set only by a press inside the window, so the lift of the finger that opened the menu finds
    // it false.
    bool pressedInside_ = false;
    bool done_ = false;
    // 0 means nothing was chosen.
    int chosen_ = 0;
};

}  // namespace

int TrackPopupMenu(WindowSystem& system, const Menu& menu, Point tap) {
    // An empty menu returns 0 without making a window.
    if (menu.items().empty()) return 0;
    if (system.headless() && !system.scriptActive()) {
        std::fprintf(stderr, "menu: no answer, dismissed\n");
        return 0;
    }
    ContextPopup popup(system, menu);
    return popup.run(tap);
}

}  // namespace trek::platform
