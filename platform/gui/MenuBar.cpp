/*
 * Runs a strip of popup titles, icon buttons and owner-drawn buttons along the bottom of the
 * screen, with at most one popup window open above it. layout measures every item and shrinks the
 * cells until they fit the screen width, and stores each cell's rectangle in bar coordinates.
 * itemAt and the painters read those rectangles. barProc turns taps into openPopup/closePopup for
 * titles, or into a captured press that posts WM_COMMAND for buttons. While popupWindow_ exists,
 * open_ indexes the item whose menu it shows, and popupProc and popupKey move hot_ and call
 * choose, which closes the popup before posting the command.
 */
#include "platform/gui/MenuBar.h"

#include <algorithm>
#include <cctype>

#include "platform/gui/GuiMessages.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WindowSystem.h"

namespace trek::platform {
// bar_ is created before layout because layout moves and repaints it. barScale_ is still 0 here,
// so the background comes from the display scale.
MenuBar::MenuBar(WindowSystem& system, Window* owner) : system_(system), owner_(owner) {
    WindowDesc d;
    d.className = "menu_bar";
    d.background = look().background;
    d.controlId = kControlId;
    bar_ = system_.create(d, [this](Window& w, const Message& m) { return barProc(w, m); });
    layout();
}

// The popup is closed first so capture and focus go back before the bar goes away. The bar's proc
// is then cleared so nothing reaches this object while the window is destroyed. find confirms the
// bar still exists before it is touched.
MenuBar::~MenuBar() {
    closePopup();
    if (Window* w = system_.find(bar_ ? bar_->id() : 0)) {
        w->setProc({});
        system_.destroy(w);
    }
}

// Either 1, set by layout when the bar would not fit at the display scale, or the display scale.
int MenuBar::s() const { return barScale_ > 0 ? barScale_ : system_.scale(); }
const Style::Bar& MenuBar::look() const { return Style::forScale(s()).bar; }
// Popups too tall for the room above the bar are drawn at scale 1.
const Style::Bar& MenuBar::popupLook() const { return Style::forScale(ps()).bar; }
// Follows barScale_, so the height can change after each layout.
int MenuBar::height() const { return look().height; }
// Uses the popup's scale, not the bar's, because rows belong to the open popup.
int MenuBar::rowHeight() const { return popupLook().popupRow; }
// When openPopup has not set a scale yet, the popup shares the bar's scale.
int MenuBar::ps() const { return popupScale_ > 0 ? popupScale_ : s(); }

// Each add re-runs layout so the cell rectangles match items_. The returned index is the item's
// position, for popup() and itemRect().
int MenuBar::addPopup(const std::string& title) {
    Item item;
    item.kind = Kind::Popup;
    item.title = title;
    item.menu = std::make_unique<Menu>(title);
    items_.push_back(std::move(item));
    layout();
    return static_cast<int>(items_.size()) - 1;
}

// When transparentColor is given, paintItem draws the icon with that colour left out; otherwise
// the icon is stretched as is.
int MenuBar::addButton(int command, const Bitmap& icon, std::optional<uint32_t> transparentColor) {
    Item item;
    item.kind = Kind::Button;
    item.command = command;
    item.icon = icon;
    item.transparent = transparentColor;
    items_.push_back(std::move(item));
    layout();
    return static_cast<int>(items_.size()) - 1;
}

// Its width and drawing come from the owner through WM_MEASUREITEM and WM_DRAWITEM.
int MenuBar::addOwnerDrawButton(int command) {
    Item item;
    item.kind = Kind::OwnerDraw;
    item.command = command;
    items_.push_back(std::move(item));
    layout();
    return static_cast<int>(items_.size()) - 1;
}

// Every Button with this command gets the icon. No layout runs, so cell widths keep their old
// measurements until the next layout.
void MenuBar::setButtonIcon(int command, const Bitmap& icon) {
    for (auto& i : items_)
        if (i.kind == Kind::Button && i.command == command) i.icon = icon;
    bar_->invalidate();
}

// Returns null for an out-of-range index and for button items, whose menu is empty.
Menu* MenuBar::popup(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
    return items_[index].menu.get();
}

// Each popup's menu is asked, so an id that appears in several popups changes in all of them. The
// result is true if at least one matched. The open popup is repainted to show the change.
bool MenuBar::checkItem(int id, bool checked) {
    bool any = false;
    for (auto& i : items_)
        if (i.menu) any |= i.menu->check(id, checked);
    if (popupWindow_) popupWindow_->invalidate();
    return any;
}

// Same walk as checkItem, applying the radio range to every popup.
bool MenuBar::checkRadio(int first, int last, int id) {
    bool any = false;
    for (auto& i : items_)
        if (i.menu) any |= i.menu->checkRadio(first, last, id);
    if (popupWindow_) popupWindow_->invalidate();
    return any;
}

// Same walk as checkItem; a disabled row is greyed and cannot be chosen in popupProc or popupKey.
bool MenuBar::enableItem(int id, bool enabled) {
    bool any = false;
    for (auto& i : items_)
        if (i.menu) any |= i.menu->enable(id, enabled);
    if (popupWindow_) popupWindow_->invalidate();
    return any;
}

// Unlike the other setters, it runs layout instead of repainting the popup, and only while a popup
// is open.
bool MenuBar::setItemText(int id, const std::string& text) {
    bool any = false;
    for (auto& i : items_)
        if (i.menu) any |= i.menu->setText(id, text);
    if (popupWindow_) layout();
    return any;
}

// Removes the id from every popup and neither repaints nor lays out.
bool MenuBar::deleteItem(int id) {
    bool any = false;
    for (auto& i : items_)
        if (i.menu) any |= i.menu->remove(id);
    return any;
}

// Returns the first match in bar order, or null when no popup holds the id.
const MenuItem* MenuBar::item(int id) const {
    for (auto& i : items_)
        if (i.menu)
            if (const MenuItem* found = i.menu->find(id)) return found;
    return nullptr;
}

// The items side by side at their own widths. A bar wider than the screen is
// drawn at scale 1 first, then with its cells tightened to their contents,
// and at last every cell is narrowed alike, so that every item stays on the
// screen and can be tapped.
Font MenuBar::titleFont() const {
    // Compact titles are 5/6 of the bold height in integer steps, for example 18 becomes 15.
    Font f = look().bold;
    if (compact_) f.height = f.height * 5 / 6;
    return f;
}

// Each pass of widths returns one width per item in items_ order, so w[i] always pairs with
// items_[i].
void MenuBar::layout() {
    const Size screen = system_.screenSize();
    auto widths = [&](bool tight) {
        Canvas measure(system_.backBuffer());
        measure.setFont(titleFont());  // as the titles are drawn
        std::vector<int> out;
        for (auto& item : items_) {
            int w = 0;
            switch (item.kind) {
                case Kind::Popup: {
                    const int text = measure.textExtent(item.title).width;
                    // Loose: at least titleMinWidth, otherwise text plus titlePadding. Tight: text
                    // plus 4 scale units, for example 60 + 8 at scale 2.
                    w = tight ? text + 4 * s() : std::max(look().titleMinWidth, text + look().titlePadding);
                    break;
                }
                case Kind::Button:
                    // A tight button shrinks to its icon plus two pixels, times the scale, and
                    // never exceeds buttonWidth. For example, a 16-wide icon at scale 2 gives 36.
                    w = tight && !item.icon.empty() ? std::min(look().buttonWidth, (item.icon.width() + 2) * s())
                                                    : look().buttonWidth;
                    break;
                case Kind::OwnerDraw: {
                    // mi starts with preset sizes, so with no owner, or an owner that leaves it
                    // alone, the preset width is used. The width is at least 1 and is multiplied
                    // by the scale.
                    MeasureItem mi{kControlId, item.command, 30, 20};
                    if (owner_) owner_->send(WM_MEASUREITEM, kControlId, ToLParam(&mi));
                    w = std::max(1, mi.width) * s();
                    break;
                }
            }
            out.push_back(w);
        }
        return out;
    };
    auto total = [](const std::vector<int>& w) {
        int sum = 0;
        for (int v : w) sum += v;
        return sum;
    };
    // Both flags are reset before measuring because look() and titleFont() read them. Every layout
    // starts again from the display scale.
    barScale_ = 0;
    compact_ = false;
    std::vector<int> w = widths(false);
    // Falling back to scale 1 only helps when the display scale is above 1.
    if (total(w) > screen.width && system_.scale() > 1) {
        barScale_ = 1;
        w = widths(false);
    }
    // Tight cells are tried before the smaller type, so loose padding goes first.
    if (total(w) > screen.width) w = widths(true);
    if (total(w) > screen.width) {
        compact_ = true;  // the titles in a smaller type
        w = widths(true);
    }
    // Still too wide: icons and buttons give up to two fifths first, the
    // titles only what is left.
    if (int excess = total(w) - screen.width; excess > 0) {
        int others = 0;
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].kind != Kind::Popup) others += w[i];
        // Example: excess 50 with two 40-pixel buttons gives others 80 and take min(50, 32) = 32.
        // Each button loses 40*32/80 = 16 and ends at 24, and the remaining 18 is left for the
        // next step.
        const int take = std::min(excess, others * 2 / 5);
        for (size_t i = 0; i < items_.size() && others > 0; ++i)
            if (items_[i].kind != Kind::Popup) w[i] -= w[i] * take / others;
    }
    // Every cell is scaled by the same ratio. With a sum of 400 on a 320 screen, a 100 cell
    // becomes 80. Truncation can leave a few pixels unused at the right end, and sum > 0 guards
    // the division.
    if (const int sum = total(w); sum > screen.width && sum > 0)
        for (int& v : w) v = v * screen.width / sum;
    // Cells are laid end to end from x = 0 and are all as tall as the bar.
    int x = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        items_[i].rect = {x, 0, x + w[i], height()};
        x += w[i];
    }
    // The bar spans the full screen width and sits on the bottom edge.
    Rect r{0, screen.height - height(), screen.width, screen.height};
    system_.move(bar_, r);
    bar_->invalidate();
}

void MenuBar::show(bool visible) {
    // Hiding closes the popup first so no popup is left standing above a hidden bar.
    if (!visible) closePopup();
    bar_->show(visible);
}

// Converts the cell from bar coordinates to screen coordinates. Returns an empty rectangle for a
// bad index.
Rect MenuBar::itemRect(int index) const {
    if (index < 0 || index >= static_cast<int>(items_.size())) return {};
    Rect b = bar_->screenRect();
    return items_[index].rect.offset(b.left, b.top);
}

// Takes a point in bar client coordinates. Returns the first cell containing it, or -1.
int MenuBar::itemAt(Point p) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].rect.contains(p)) return static_cast<int>(i);
    return -1;
}

// ---- the strip -------------------------------------------------------------

int64_t MenuBar::barProc(Window& w, const Message& m) {
    switch (m.message) {
        case WM_PAINT: {
            Canvas c = w.canvas();
            paintBar(c);
            return 0;
        }
        // Tapping an open title closes it; tapping another title opens it. Buttons close any
        // popup, then take capture so the release reaches this proc even if the finger leaves the
        // bar. The owner hears MBN_BUTTONDOWN synchronously before any command.
        case WM_LBUTTONDOWN: {
            int index = itemAt({XFromLParam(m.lParam), YFromLParam(m.lParam)});
            if (index < 0) return 0;
            if (items_[index].kind == Kind::Popup) {
                if (open_ == index) closePopup();
                else openPopup(index);
                return 0;
            }
            closePopup();
            pressed_ = index;
            system_.setCapture(&w);
            w.invalidate();
            NotifyHeader n{w.id(), kControlId, MBN_BUTTONDOWN, items_[index].command};
            if (owner_) owner_->send(WM_NOTIFY, kControlId, ToLParam(&n));
            return 0;
        }
        case WM_LBUTTONUP: {
            if (pressed_ < 0) return 0;
            // The command is posted only when the finger is released over the same item it
            // pressed.
            int index = itemAt({XFromLParam(m.lParam), YFromLParam(m.lParam)});
            int command = items_[pressed_].command;
            bool inside = index == pressed_;
            // pressed_ is cleared before releaseCapture, so a capture-changed message arising from
            // it finds no press to undo.
            pressed_ = -1;
            system_.releaseCapture();
            w.invalidate();
            if (inside && owner_) owner_->post(WM_COMMAND, static_cast<uint64_t>(command), 0);
            return 0;
        }
        // Losing capture elsewhere cancels the press without a command.
        case WM_CAPTURECHANGED:
            if (pressed_ >= 0) {
                pressed_ = -1;
                w.invalidate();
            }
            return 0;
        default: return DefaultWindowProc(w, m);
    }
}

// Paints the background and a top line mark pixels thick, then each item unless custom draw says
// otherwise.
void MenuBar::paintBar(Canvas& c) {
    Rect all = bar_->clientRect();
    c.fillRect(all, look().background);
    c.fillRect({0, 0, all.right, look().mark}, look().line);
    // Without custom draw, stage stays CDRF_DODEFAULT and no per-item notices are sent. With it,
    // the owner's pre-paint answer decides whether they are sent.
    uint64_t stage = CDRF_DODEFAULT;
    NotifyHeader n{bar_->id(), kControlId, NM_CUSTOMDRAW};
    n.context = &c;
    if (customDraw_ && owner_) {
        n.drawStage = CDDS_PREPAINT;
        stage = static_cast<uint64_t>(owner_->send(WM_NOTIFY, kControlId, ToLParam(&n)));
    }
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        if (stage & CDRF_NOTIFYITEMDRAW) {
            // Each notice carries the item's command, its index in subItem and its bar rectangle.
            // An answer with CDRF_SKIPDEFAULT means the owner drew the item itself.
            n.drawStage = CDDS_ITEMPREPAINT;
            n.item = item.command;
            n.subItem = static_cast<int>(i);
            n.left = item.rect.left, n.top = item.rect.top, n.right = item.rect.right, n.bottom = item.rect.bottom;
            if (owner_->send(WM_NOTIFY, kControlId, ToLParam(&n)) & CDRF_SKIPDEFAULT) continue;
        }
        paintItem(c, item, static_cast<int>(i));
    }
}

void MenuBar::paintItem(Canvas& c, const Item& item, int index) {
    // A title also looks pressed while its popup is open.
    bool pressed = index == pressed_ || index == open_;
    Rect r = item.rect;
    // The highlight leaves the top 2·s rows uncovered. At s = 2, a cell 0..52 high becomes 2..50
    // after inflate and 4..52 after offset.
    if (pressed) c.fillRect(r.inflate(0, -s()).offset(0, s()), look().pressed);
    switch (item.kind) {
        case Kind::Popup:
            c.setFont(titleFont());
            c.setBackgroundMode(BackgroundMode::Transparent);
            // Title text is inverted to the background colour on the pressed fill.
            c.setTextColor(pressed ? look().background : look().text);
            c.drawText(item.title, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            break;
        case Kind::Button: {
            if (item.icon.empty()) break;
            // The icon is magnified by the scale and centred in the cell. For example, 16×16 at
            // scale 2 in a 52-wide cell is 32 wide, starting at left + 10.
            int w = item.icon.width() * s(), h = item.icon.height() * s();
            Rect dst = Rect::fromSize(r.left + (r.width() - w) / 2, r.top + (r.height() - h) / 2, w, h);
            Rect src{0, 0, item.icon.width(), item.icon.height()};
            if (item.transparent) c.transparentFrom(item.icon, src, dst, *item.transparent);
            else c.stretchFrom(item.icon, src, dst);
            break;
        }
        case Kind::OwnerDraw: {
            // The owner is told the button is pressed only while it is held, not because a popup
            // is open.
            DrawItem di{kControlId, item.command, &c, r.left, r.top, r.right, r.bottom, index == pressed_};
            if (owner_) owner_->send(WM_DRAWITEM, kControlId, ToLParam(&di));
            break;
        }
    }
}

// ---- popups ----------------------------------------------------------------

std::vector<Rect> MenuBar::popupRows() const {
    std::vector<Rect> rows;
    if (open_ < 0 || !popupWindow_) return rows;
    int y = 0, w = popupWindow_->rect().width();
    for (const auto& item : items_[open_].menu->items()) {
        int h = item.separator ? popupLook().separator : rowHeight();
        rows.push_back({0, y, w, y + h});
        y += h;
    }
    return rows;
}

// Any open popup is closed first, so only one exists. WM_INITMENUPOPUP is sent before anything is
// measured, so texts the owner changes are included in the width.
bool MenuBar::openPopup(int index) {
    closePopup();
    Menu* menu = popup(index);
    if (!menu) return false;
    // The owner sets checks, texts and enabled states now, as the platform lets it.
    if (owner_) owner_->send(WM_INITMENUPOPUP, reinterpret_cast<uint64_t>(menu), index);
    open_ = index;
    // A popup taller than the room above the bar is drawn at scale 1, so that
    // every row can be reached (at 192 dpi on a 320-pixel-high screen).
    // Finger-sized at the display's scale even when the bar itself had to shrink to fit its items.
    popupScale_ = system_.scale();
    if (popupScale_ > 1) {
        int natural = 0;
        // Example: ten plain rows at scale 2 count 640 pixels. That exceeds a bar top of 268, so
        // the popup is drawn at scale 1.
        for (const auto& item : menu->items()) natural += item.separator ? 9 * popupScale_ : 32 * popupScale_;
        if (natural > bar_->screenRect().top) popupScale_ = 1;
    }
    Canvas measure(system_.backBuffer());
    measure.setFont(popupLook().font);
    // The width is the widest row text plus popupExtra, and at least popupMinWidth. The height is
    // the sum of the row heights.
    int width = popupLook().popupMinWidth, height = 0;
    for (const auto& item : menu->items()) {
        if (!item.separator) width = std::max(width, measure.textExtent(item.text).width + popupLook().popupExtra);
        height += item.separator ? popupLook().separator : rowHeight();
    }
    Rect barRect = bar_->screenRect();
    Size screen = system_.screenSize();
    // The popup never exceeds the screen width or the room above the bar, and is at least 1 pixel
    // high.
    width = std::min(width, screen.width);
    height = std::max(std::min(height, barRect.top), 1);
    // The popup starts under its title but is clamped to stay on screen. With a 320 screen, a 200
    // width and a title at 250, it starts at 120.
    int left = std::clamp(itemRect(index).left, 0, std::max(0, screen.width - width));
    WindowDesc d;
    d.className = "menu_popup";
    d.rect = {left, barRect.top - height, left + width, barRect.top};
    d.background = 0xFFFFFF;
    d.topmost = true;
    // hot_ is cleared before the window exists so its first paint shows no highlighted row.
    hot_ = -1;
    popupWindow_ = system_.create(d, [this](Window& w, const Message& m) { return popupProc(w, m); });
    // The popup takes capture so a tap anywhere still reaches popupProc, which closes the popup on
    // an outside tap.
    system_.setCapture(popupWindow_);
    // Keys go to the open popup (escape, its underlined letters), not to the window behind it.
    focusBefore_ = system_.setFocus(popupWindow_);
    bar_->invalidate();
    return true;
}

// popupWindow_ and open_ are cleared before destroy, so a second call made while destroying
// returns at once.
void MenuBar::closePopup() {
    if (!popupWindow_) return;
    Window* w = popupWindow_;
    popupWindow_ = nullptr;
    open_ = -1;
    if (system_.capture() == w) system_.releaseCapture();
    // Focus goes back to the earlier window only if find still returns that same window. Otherwise
    // focus is cleared rather than handed to a destroyed window.
    if (system_.focus() == w) system_.setFocus(focusBefore_ && system_.find(focusBefore_->id()) == focusBefore_ ? focusBefore_ : nullptr);
    focusBefore_ = nullptr;
    system_.destroy(w);
    if (bar_) bar_->invalidate();
}

// Returns the screen rectangle of the first non-separator row with this id, or an empty rectangle.
Rect MenuBar::popupItemRect(int id) const {
    if (!popupWindow_) return {};
    auto rows = popupRows();
    const auto& items = items_[open_].menu->items();
    Rect p = popupWindow_->screenRect();
    for (size_t i = 0; i < items.size() && i < rows.size(); ++i)
        if (!items[i].separator && items[i].id == id) return rows[i].offset(p.left, p.top);
    return {};
}

// Takes a point in popup client coordinates, as popupRows does.
int MenuBar::popupRowAt(Point p) const {
    auto rows = popupRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].contains(p)) return static_cast<int>(i);
    return -1;
}

int64_t MenuBar::popupProc(Window& w, const Message& m) {
    switch (m.message) {
        case WM_PAINT: {
            Canvas c = w.canvas();
            paintPopup(c);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE: {
            Point p{XFromLParam(m.lParam), YFromLParam(m.lParam)};
            // Outside points arrive here because the popup holds capture.
            if (m.message == WM_LBUTTONDOWN && !w.clientRect().contains(p)) {
                // A tap outside closes the popup; on another popup title it opens that one.
                Point screen = w.toScreen(p);
                // The point is converted to screen coordinates before closePopup destroys w.
                closePopup();
                Point barPoint = bar_->fromScreen(screen);
                int index = bar_->clientRect().contains(barPoint) ? itemAt(barPoint) : -1;
                if (index >= 0 && items_[index].kind == Kind::Popup) openPopup(index);
                return 0;
            }
            // The hot row follows the finger only while it is held. A move with no button down
            // clears the highlight.
            int row = (m.wParam & MK_LBUTTON) ? popupRowAt(p) : -1;
            if (row != hot_) {
                hot_ = row;
                w.invalidate();
            }
            return 0;
        }
        case WM_LBUTTONUP: {
            int row = popupRowAt({XFromLParam(m.lParam), YFromLParam(m.lParam)});
            const auto& items = items_[open_].menu->items();
            // Releasing over a separator, a disabled row or nothing clears the highlight and
            // leaves the popup open.
            if (row < 0 || items[row].separator || !items[row].enabled) {
                hot_ = -1;
                w.invalidate();
                return 0;
            }
            // The id is read before closePopup resets open_. The command is posted, so it runs
            // after the popup is gone.
            int command = items[row].id;
            closePopup();
            if (owner_) owner_->post(WM_COMMAND, static_cast<uint64_t>(command), 0);
            return 0;
        }
        // Losing capture is ignored and the popup stays open.
        case WM_CAPTURECHANGED:
            return 0;
        case WM_KEYDOWN:
            popupKey(static_cast<uint32_t>(m.wParam));
            return 0;
        case WM_KEYUP:
            return 0;  // the key that chose an item ends here, not behind the popup
        default: return DefaultWindowProc(w, m);
    }
}

// Example: "A&&B&c" skips the "&&" pair, then returns 'C'. A trailing '&' is never examined
// because the loop stops one character early.
char MenuMnemonic(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;  // "&&" is a plain ampersand
            continue;
        }
        return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

// Return with no highlighted row passes -1 and does nothing. Separators and disabled rows are
// refused the same way.
void MenuBar::choose(int row) {
    const auto& items = items_[open_].menu->items();
    if (row < 0 || row >= static_cast<int>(items.size()) || items[row].separator || !items[row].enabled) return;
    int command = items[row].id;
    closePopup();
    if (owner_) owner_->post(WM_COMMAND, static_cast<uint64_t>(command), 0);
}

void MenuBar::popupKey(uint32_t vk) {
    if (open_ < 0 || !popupWindow_) return;
    const auto& items = items_[open_].menu->items();
    const int count = static_cast<int>(items.size());
    auto usable = [&](int i) { return i >= 0 && i < count && !items[i].separator && items[i].enabled; };
    switch (vk) {
        case VK_ESCAPE: closePopup(); return;
        case VK_RETURN: choose(hot_); return;
        case VK_UP:
        case VK_DOWN: {
            // nextUsable steps from hot_ in the key's direction. The move is kept only if it lands
            // on a usable row that differs from the current one.
            const int row = items_[open_].menu->nextUsable(hot_, vk == VK_DOWN ? 1 : -1);
            if (usable(row) && row != hot_) {
                hot_ = row;
                popupWindow_->invalidate();
            }
            return;
        }
        case VK_LEFT:
        case VK_RIGHT: {
            // The neighbouring popup of the bar, as on the desktop.
            const int step = vk == VK_RIGHT ? 1 : -1;
            const int n = static_cast<int>(items_.size());
            // Walks the bar as a ring, so with 4 items, open_ 0 and left, it tries 3 first.
            // Buttons are skipped, and if no other title exists the loop ends back at open_ with
            // nothing opened.
            for (int i = (open_ + step + n) % n; i != open_; i = (i + step + n) % n)
                if (items_[i].kind == Kind::Popup) {
                    openPopup(i);
                    return;
                }
            return;
        }
        default: break;
    }
    // The underlined letter chooses its item while the popup is open.
    const char letter = static_cast<char>(std::toupper(static_cast<int>(vk & 0xFF)));
    if (!std::isalnum(static_cast<unsigned char>(letter))) return;
    for (int i = 0; i < count; ++i)
        if (usable(i) && MenuMnemonic(items[i].text) == letter) return choose(i);
}

// The frame uses the bar's line colour, while fonts and row sizes come from the popup's scale.
void MenuBar::paintPopup(Canvas& c) {
    Rect all = popupWindow_->clientRect();
    c.fillRect(all, 0xFFFFFF);
    c.frameRect(all, look().line, 1);
    auto rows = popupRows();
    const auto& items = items_[open_].menu->items();
    c.setFont(popupLook().font);
    c.setBackgroundMode(BackgroundMode::Transparent);
    for (size_t i = 0; i < items.size() && i < rows.size(); ++i) {
        const MenuItem& item = items[i];
        Rect r = rows[i];
        if (item.separator) {
            // A separator is a 1-pixel line across the middle of its row, inset by lineInset on
            // both sides.
            c.fillRect({r.left + popupLook().lineInset, r.top + r.height() / 2, r.right - popupLook().lineInset, r.top + r.height() / 2 + 1}, popupLook().line);
            continue;
        }
        // A disabled row is never highlighted. Its text is grey, a hot row's text takes the
        // background colour to contrast with the pressed fill, and other rows use the text colour.
        bool hot = static_cast<int>(i) == hot_ && item.enabled;
        if (hot) c.fillRect(r.inflate(-1, 0), look().pressed);
        uint32_t color = !item.enabled ? look().greyText : hot ? look().background : look().text;
        if (item.checked) {
            const int u = popupLook().mark;  // the marks are drawn in units of the scale
            int cx = r.left + popupLook().checkX, cy = r.top + r.height() / 2;
            c.setPen(Pen{color, 2 * u});
            c.setBrush(Brush{color});
            if (item.radio) {
                // A radio mark is a filled circle 8 units across, centred at checkX. A check is a
                // three-point tick 11 units wide.
                c.ellipse(Rect{cx - 4 * u, cy - 4 * u, cx + 4 * u, cy + 4 * u});
            } else {
                Point tick[] = {{cx - 5 * u, cy}, {cx - u, cy + 4 * u}, {cx + 6 * u, cy - 5 * u}};
                c.polyline(tick);
            }
        }
        c.setTextColor(color);
        // The text sits between the popupTextLeft and popupTextRight margins and is cut with an
        // ellipsis when it does not fit.
        c.drawText(item.text, Rect{r.left + popupLook().popupTextLeft, r.top, r.right - popupLook().popupTextRight, r.bottom},
                   DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
}

}  // namespace trek::platform
