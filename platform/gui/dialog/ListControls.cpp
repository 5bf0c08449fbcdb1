/*
 * Implements the row-based list controls and the combo box used by the dialogs. RowListControl
 * keeps the shared state: the selected row (-1 for none), the scroll offset in pixels and the
 * press position. It turns pointer input into taps, scroll drags and holds timed by kHoldTimer,
 * while subclasses supply the row count, row painting, an optional header and the selection-change
 * report. ListBoxControl keeps plain strings. ListViewControl keeps columns plus either stored
 * rows or a row count whose cells come from a provider or an LVN_GETDISPINFO notification.
 * ComboBoxControl paints a closed field and opens a separate drop window over the dialog that
 * holds capture until a tap closes it.
 */
#include "platform/gui/dialog/ListControls.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/dialog/Dialog.h"

namespace trek::platform {

// ---- rows --------------------------------------------------------------------

Rect RowListControl::rowRect(int row) const {
    // In client coordinates, with the header fixed at the top. Example: header 0, row height 40,
    // scroll 100 gives row 3 a top of 20.
    int top = headerHeight() + row * rowHeight() - scroll_;
    return {0, top, window_.clientRect().right, top + rowHeight()};
}

// The first row that is at least partly visible.
int RowListControl::topRow() const { return scroll_ / rowHeight(); }

int RowListControl::rowAt(Point p) const {
    if (p.y < headerHeight() || p.y >= window_.clientRect().bottom) return -1;
    // Example: header 0, row height 40, scroll 100 and y 70 give (70 + 100) / 40 = row 4, or -1
    // when that row does not exist.
    int row = (p.y - headerHeight() + scroll_) / rowHeight();
    return row >= 0 && row < count() ? row : -1;
}

void RowListControl::clampScroll() {
    int visible = window_.clientRect().height() - headerHeight();
    int total = count() * rowHeight();
    // Example: 10 rows of 40 in a 300-pixel view allow scroll 0 to 100; content shorter than the
    // view always scrolls to 0.
    scroll_ = std::clamp(scroll_, 0, std::max(0, total - visible));
}

void RowListControl::ensureVisible(int row) {
    if (row < 0) return;
    Rect r = rowRect(row);
    int visibleBottom = window_.clientRect().bottom;
    // Scrolls only as far as needed to bring the row's top or its bottom into view.
    if (r.top < headerHeight()) scroll_ -= headerHeight() - r.top;
    else if (r.bottom > visibleBottom) scroll_ += r.bottom - visibleBottom;
    clampScroll();
}

void RowListControl::setCurSel(int row) {
    // An out-of-range row clears the selection. Unlike tapRow, this sends no selection-change
    // report.
    selected_ = row >= 0 && row < count() ? row : -1;
    ensureVisible(selected_);
    invalidate();
}

void RowListControl::tapRow(int row) {
    if (row < 0 || row >= count() || !enabled()) return;
    // Reports only a real change, so tapping the selected row again stays silent.
    bool changed = row != selected_;
    setCurSel(row);
    if (changed) selectionChanged();
}

void RowListControl::paint(Canvas& c) {
    Rect all = window_.clientRect();
    drawFrame(c, all, look().white);
    paintHeader(c);
    // The clip keeps scrolled rows off the header and the frame.
    c.intersectClip(Rect{1, headerHeight(), all.right - 1, all.bottom - 1});
    int first = topRow();
    for (int row = first; row < count(); ++row) {
        Rect r = rowRect(row);
        // Rows are drawn from topRow down to the first one starting below the bottom edge.
        if (r.top >= all.bottom) break;
        bool selected = row == selected_;
        if (selected) c.fillRect(r, look().highlight);
        c.setTextColor(!enabled() ? look().grey : selected ? look().white : look().text);
        paintRow(c, row, r, selected);
        // A one-pixel line in the face colour separates the rows.
        c.fillRect({r.left, r.bottom - 1, r.right, r.bottom}, look().face);
    }
}

void RowListControl::mouseDown(Point p) {
    downAt_ = p;
    downScroll_ = scroll_;
    dragging_ = false;
    held_ = false;
    // Capture keeps the move and the lift coming here even when they fall outside the control.
    window_.system().setCapture(&window_);
    // A hold can only start on a row.
    if (rowAt(p) >= 0) window_.setTimer(kHoldTimer, kHoldMs);
}

void RowListControl::timer(uint32_t id) {
    if (id != kHoldTimer) return;
    window_.killTimer(kHoldTimer);
    // A drag already under way, or capture lost to someone else, cancels the hold.
    if (dragging_ || window_.system().capture() != &window_) return;
    // The menu that follows takes the finger: the lift belongs to it.
    held_ = true;
    // held_ makes mouseUp ignore the lift that follows, and capture is released so whatever held()
    // opens can take it.
    window_.system().releaseCapture();
    held(downAt_);
}

void RowListControl::mouseMove(Point p, bool down) {
    if (!down || window_.system().capture() != &window_) return;
    const int dx = std::abs(p.x - downAt_.x), dy = std::abs(p.y - downAt_.y);
    // Movement past the slop on either axis cancels the hold, but only vertical movement starts a
    // drag.
    if (dx >= look().dragSlop || dy >= look().dragSlop) window_.killTimer(kHoldTimer);  // not held
    if (!dragging_ && dy < look().dragSlop) return;
    dragging_ = true;
    // The list follows the finger. Example: pressed at y 200 with scroll 0 and moved to 150 gives
    // scroll 50.
    scroll_ = downScroll_ - (p.y - downAt_.y);
    clampScroll();
    invalidate();
}

void RowListControl::mouseUp(Point p) {
    window_.killTimer(kHoldTimer);
    if (window_.system().capture() != &window_) return;
    window_.system().releaseCapture();
    // A drag, a hold or a lift on the header is not a tap.
    if (dragging_ || held_ || p.y < headerHeight()) return;
    int row = (p.y - headerHeight() + scroll_) / rowHeight();
    if (p.y >= 0 && row < count()) tapRow(row);
}

void RowListControl::keyDown(uint32_t vk) {
    // A page is the number of whole rows visible, at least 1.
    int page = std::max(1, (window_.clientRect().height() - headerHeight()) / rowHeight());
    int row = selected_;
    switch (vk) {
        // With no selection (-1), up and down both go to row 0.
        case VK_UP: row = std::max(0, row - 1); break;
        case VK_DOWN: row = std::min(count() - 1, row + 1); break;
        case VK_PRIOR: row = std::max(0, row - page); break;
        case VK_NEXT: row = std::min(count() - 1, row + page); break;
        case VK_HOME: row = 0; break;
        case VK_END: row = count() - 1; break;
        default: return;
    }
    // tapRow reports only a change, so a key at either end of the list stays silent.
    if (count() > 0) tapRow(row);
}

void RowListControl::wheel(int delta) {
    // Example: one WHEEL_DELTA with rows 40 high scrolls up by 40.
    scroll_ -= delta * rowHeight() / WHEEL_DELTA;
    clampScroll();
    invalidate();
}

// ---- list box ----------------------------------------------------------------

ListBoxControl::ListBoxControl(Dialog& dialog, Window& window, const ControlTemplate& t)
    : RowListControl(dialog, window, t), items_(t.items) {}

// The selection is left unchanged, and the new row's index is returned.
int ListBoxControl::addString(const std::string& s) {
    items_.push_back(s);
    invalidate();
    return count() - 1;
}

void ListBoxControl::insertString(int index, const std::string& s) {
    // The index is clamped to 0..count(). The selection moves down with its item, while -1 stays
    // -1.
    index = std::clamp(index, 0, count());
    items_.insert(items_.begin() + index, s);
    if (selected_ >= index) ++selected_;
    invalidate();
}

bool ListBoxControl::deleteString(int index) {
    if (index < 0 || index >= count()) return false;
    items_.erase(items_.begin() + index);
    // Deleting the selected row clears the selection, and rows below it shift up by one.
    if (selected_ == index) selected_ = -1;
    else if (selected_ > index) --selected_;
    clampScroll();
    invalidate();
    return true;
}

// Clears everything and scrolls back to the top.
void ListBoxControl::reset() {
    items_.clear();
    selected_ = -1;
    scroll_ = 0;
    invalidate();
}

std::string ListBoxControl::itemText(int index) const {
    return index >= 0 && index < count() ? items_[index] : std::string();
}

// The text colour is already set by paint for the selected or disabled state.
void ListBoxControl::paintRow(Canvas& c, int row, const Rect& r, bool) {
    c.drawText(items_[row], r.inflate(-look().textInset, 0), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// ---- combo box ---------------------------------------------------------------

ComboBoxControl::ComboBoxControl(Dialog& dialog, Window& window, const ControlTemplate& t)
    : Control(dialog, window, t), items_(t.items) {
    // A combo box with items always starts with a selection, unlike a list box.
    if (!items_.empty()) selected_ = 0;
}

ComboBoxControl::~ComboBoxControl() {
    // Empties the procedure of a still-open drop window so dropProc is not called on a freed
    // control.
    if (dropWindow_ && window_.system().find(dropWindow_->id()) == dropWindow_) dropWindow_->setProc({});
}

int ComboBoxControl::addString(const std::string& s) {
    items_.push_back(s);
    // The first item added becomes the selection.
    if (selected_ < 0) selected_ = 0;
    invalidate();
    return count() - 1;
}

void ComboBoxControl::insertString(int index, const std::string& s) {
    index = std::clamp(index, 0, count());
    items_.insert(items_.begin() + index, s);
    if (selected_ >= index) ++selected_;
    if (selected_ < 0) selected_ = 0;
    invalidate();
}

// When the selected item is deleted, the selection stays at the same index or moves to the new
// last item. Example: 3 items with 2 selected, delete 2, selects 1.
bool ComboBoxControl::deleteString(int index) {
    if (index < 0 || index >= count()) return false;
    items_.erase(items_.begin() + index);
    if (selected_ == index) selected_ = items_.empty() ? -1 : std::min(index, count() - 1);
    else if (selected_ > index) --selected_;
    invalidate();
    return true;
}

void ComboBoxControl::reset() {
    items_.clear();
    selected_ = -1;
    invalidate();
}

std::string ComboBoxControl::itemText(int index) const {
    return index >= 0 && index < count() ? items_[index] : std::string();
}

// Sends no CBN_SELCHANGE; only choose reports changes.
void ComboBoxControl::setCurSel(int index) {
    selected_ = index >= 0 && index < count() ? index : -1;
    invalidate();
}

void ComboBoxControl::paint(Canvas& c) {
    Rect r = window_.clientRect();
    bool focused = window_.system().focus() == &window_;
    // A focused field gets the highlight colour and the focus border width.
    c.setPen(Pen{focused ? look().highlight : look().borderColour, focused ? look().focusBorder : look().border});
    c.setBrush(Brush{enabled() ? look().white : look().face});
    c.rectangle(r);
    // The arrow button is square where possible, capped at the field's height.
    int arrow = std::min(r.height(), look().comboArrow);
    Rect button{r.right - arrow, r.top, r.right, r.bottom};
    c.fillRect(button.inflate(-look().small, -look().small), look().face);
    int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
    const int a = look().arrow;
    Point tri[] = {{cx - a, cy - look().small}, {cx + a, cy - look().small}, {cx, cy + look().inset}};
    c.setPen(Pen{look().text, 1});
    c.setBrush(Brush{enabled() ? look().text : look().grey});
    c.polygon(tri);
    c.drawText(text(), Rect{r.left + look().textInset, r.top, button.left - look().small, r.bottom},
               DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// A tap on the field opens or closes the list.
void ComboBoxControl::mouseDown(Point) { showDropDown(!dropped()); }

void ComboBoxControl::keyDown(uint32_t vk) {
    // Return and escape close an open list; escape closes only the list, not its dialog.
    if ((vk == VK_RETURN || vk == VK_ESCAPE) && dropped()) return showDropDown(false);
    int index = selected_;
    // Arrow keys change the selection without opening the list; with no items the index stays -1,
    // so nothing is chosen.
    if (vk == VK_UP) index = std::max(0, index - 1);
    else if (vk == VK_DOWN) index = std::min(count() - 1, index + 1);
    else return;
    if (index != selected_ && index >= 0) choose(index);
}

void ComboBoxControl::choose(int index) {
    bool changed = index != selected_;
    setCurSel(index);
    // CBN_SELCHANGE goes out only when the index really changed.
    if (changed) notify(CBN_SELCHANGE);
}

// Screen coordinates, one pixel inside the frame; an empty rectangle while the list is closed.
Rect ComboBoxControl::dropRowRect(int index) const {
    if (!dropWindow_) return {};
    Rect d = dropWindow_->screenRect();
    int top = d.top + (index - dropTop_) * rowHeight() + 1;
    return {d.left, top, d.right, top + rowHeight()};
}

void ComboBoxControl::showDropDown(bool show) {
    WindowSystem& system = window_.system();
    if (!show) {
        if (!dropWindow_) return;
        Window* w = dropWindow_;
        dropWindow_ = nullptr;
        if (system.capture() == w) system.releaseCapture();
        system.destroy(w);
        return;
    }
    // Does nothing when the list is already open or there is nothing to list.
    if (dropWindow_ || items_.empty()) return;
    // The list drops below the field, or above it when there is no room; it lies over the dialog.
    Window& parent = dialog_.window();
    // In the dialog's coordinates, also when the field lies on a scrolling body.
    Rect inScreen = window_.screenRect(), dialogScreen = parent.screenRect();
    Rect field = inScreen.offset(-dialogScreen.left, -dialogScreen.top);
    Rect area = parent.clientRect();
    // Example: area 800 high, caption 60, rows 40 gives 740 / 40 - 1 = 17 rows, never fewer than 1
    // and never more than the item count.
    int rows = std::min<int>(count(), std::max(1, (area.height() - dialog_.captionHeight()) / rowHeight() - 1));
    // The extra 2 pixels are the frame.
    int height = rows * rowHeight() + 2;
    // The list goes below the field when it fits, else above it, but never above the area's top.
    int top = field.bottom + height <= area.bottom ? field.bottom : std::max(area.top, field.top - height);
    // Centres the selection. Example: selected 10, 6 rows, 20 items gives clamp(7, 0, 14) = 7;
    // with no selection the list starts at 0.
    dropTop_ = std::clamp(selected_ - rows / 2, 0, std::max(0, count() - rows));
    WindowDesc d;
    d.className = "ComboLBox";
    d.parent = &parent;
    d.rect = {field.left, top, field.right, top + height};
    d.background = look().white;
    dropWindow_ = system.create(d, [this](Window& w, const Message& m) { return dropProc(w, m); });
    // Capture brings taps outside the list here so they can close it.
    system.setCapture(dropWindow_);
}

int64_t ComboBoxControl::dropProc(Window& w, const Message& m) {
    Point p{XFromLParam(m.lParam), YFromLParam(m.lParam)};
    switch (m.message) {
        case WM_PAINT: {
            Canvas c = w.canvas();
            c.setFont(font());
            c.setBackgroundMode(BackgroundMode::Transparent);
            Rect all = w.clientRect();
            drawFrame(c, all, look().white);
            for (int i = dropTop_; i < count(); ++i) {
                Rect r{1, 1 + (i - dropTop_) * rowHeight(), all.right - 1, 1 + (i - dropTop_ + 1) * rowHeight()};
                if (r.top >= all.bottom - 1) break;
                if (i == selected_) c.fillRect(r, look().highlight);
                c.setTextColor(i == selected_ ? look().white : look().text);
                c.drawText(items_[i], r.inflate(-look().textInset, 0), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
            }
            return 0;
        }
        case WM_LBUTTONDOWN:
            // A tap outside closes the list and keeps the current selection.
            if (!w.clientRect().contains(p)) showDropDown(false);
            return 0;
        case WM_LBUTTONUP: {
            if (!w.clientRect().contains(p)) return 0;
            // Example: dropTop_ 7, rows 40 high, y 85 gives 7 + 84 / 40 = item 9. The list is
            // closed before choose, so it is gone when CBN_SELCHANGE goes out.
            int index = dropTop_ + (p.y - 1) / rowHeight();
            showDropDown(false);
            if (index >= 0 && index < count()) choose(index);
            return 0;
        }
        case WM_MOUSEWHEEL: {
            int rows = (w.clientRect().height() - 2) / rowHeight();
            // Scrolls by one row per WHEEL_DELTA, stopping once the last item is in view.
            dropTop_ = std::clamp(dropTop_ - WheelDelta(m.wParam) / WHEEL_DELTA, 0, std::max(0, count() - rows));
            w.invalidate();
            return 0;
        }
        default: return 0;
    }
}

// ---- list view ---------------------------------------------------------------

ListViewControl::ListViewControl(Dialog& dialog, Window& window, const ControlTemplate& t)
    : RowListControl(dialog, window, t) {
    for (const auto& item : t.items) {
        ListViewColumn c;
        // Each item is "title:width". "Name:120" gives title Name and width 120. Without a colon
        // the whole text is the title and the width keeps its default; a width that is not a
        // number becomes the minimum 8.
        size_t colon = item.rfind(':');
        c.title = item.substr(0, colon);
        if (colon != std::string::npos) c.width = std::max(8, std::atoi(item.c_str() + colon + 1));
        columns_.push_back(c);
    }
}

void ListViewControl::addColumn(const ListViewColumn& c) {
    columns_.push_back(c);
    invalidate();
}

int ListViewControl::addRow(const std::vector<std::string>& cells) {
    // Adding a stored row switches back from on-demand mode.
    onDemand_ = false;
    rows_.push_back(cells);
    invalidate();
    return static_cast<int>(rows_.size()) - 1;
}

bool ListViewControl::setCell(int row, int column, const std::string& text) {
    // Only stored rows can be edited; a cell past the row's end grows the row with empty cells.
    if (onDemand_ || row < 0 || row >= count() || column < 0) return false;
    auto& cells = rows_[row];
    if (static_cast<int>(cells.size()) <= column) cells.resize(column + 1);
    cells[column] = text;
    invalidate();
    return true;
}

bool ListViewControl::deleteRow(int row) {
    if (onDemand_ || row < 0 || row >= count()) return false;
    rows_.erase(rows_.begin() + row);
    if (selected_ == row) selected_ = -1;
    else if (selected_ > row) --selected_;
    clampScroll();
    invalidate();
    return true;
}

void ListViewControl::clear() {
    // Leaves the mode as it was: on-demand stays on-demand with zero rows.
    rows_.clear();
    virtualCount_ = 0;
    selected_ = -1;
    scroll_ = 0;
    invalidate();
}

void ListViewControl::setItemCount(int n) {
    // Stored rows are dropped and the count alone defines the rows; a negative count becomes 0.
    onDemand_ = true;
    rows_.clear();
    virtualCount_ = std::max(0, n);
    if (selected_ >= virtualCount_) selected_ = -1;
    clampScroll();
    invalidate();
}

void ListViewControl::setTextProvider(std::function<std::string(int, int)> provider) {
    provider_ = std::move(provider);
    invalidate();
}

// Sources in order: stored cells, the provider, then an LVN_GETDISPINFO notification whose context
// points at the string to fill. The text stays empty when nobody fills it.
std::string ListViewControl::cellText(int row, int column) {
    if (row < 0 || row >= count() || column < 0) return {};
    if (!onDemand_) return column < static_cast<int>(rows_[row].size()) ? rows_[row][column] : std::string();
    if (provider_) return provider_(row, column);
    std::string text;
    NotifyHeader n;
    n.code = LVN_GETDISPINFO;
    n.item = row;
    n.subItem = column;
    n.context = &text;
    notify(n);
    return text;
}

bool ListViewControl::setColumnTitle(int column, const std::string& title) {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return false;
    columns_[column].title = title;
    invalidate();
    return true;
}

Rect ListViewControl::headerRect(int column) const {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return {};
    int x = 0;
    for (int i = 0; i < column; ++i) x += columns_[i].width * s();
    // Example: widths 100 and 60 at scale 2 put column 1 at x 200 to 320.
    return {x, 0, x + columns_[column].width * s(), headerHeight()};
}

int ListViewControl::columnAt(int x) const {
    int left = 0;
    for (size_t i = 0; i < columns_.size(); ++i) {
        int right = left + columns_[i].width * s();
        // x past the last column gives -1.
        if (x >= left && x < right) return static_cast<int>(i);
        left = right;
    }
    // Without columns the one text fills the row.
    return columns_.empty() && x >= 0 ? 0 : -1;
}

void ListViewControl::tapHeader(int column) {
    // Header taps report the column only; the list does not sort itself.
    if (column < 0 || column >= static_cast<int>(columns_.size()) || !enabled()) return;
    NotifyHeader n;
    n.code = LVN_COLUMNCLICK;
    n.subItem = column;
    notify(n);
}

void ListViewControl::tapCell(int row, int column) {
    if (row < 0 || row >= count() || !enabled()) return;
    // The row is selected first, which may send LVN_ITEMCHANGED, and then NM_CLICK follows; the
    // column may be -1.
    tapRow(row);
    NotifyHeader n;
    n.code = NM_CLICK;
    n.item = row;
    n.subItem = column;
    notify(n);
}

void ListViewControl::mouseUp(Point p) {
    window_.killTimer(kHoldTimer);
    if (window_.system().capture() != &window_) return;
    window_.system().releaseCapture();
    if (dragging_ || held_) return;
    // A header tap needs both the press and the lift on the header.
    if (p.y >= 0 && p.y < headerHeight() && downAt_.y < headerHeight()) return tapHeader(columnAt(p.x));
    int row = rowAt(p);
    // A row tap needs the lift on the same row as the press.
    if (row >= 0 && row == rowAt(downAt_)) tapCell(row, columnAt(p.x));
}

void ListViewControl::held(Point p) {
    int row = rowAt(p);
    if (row < 0) return;
    tapRow(row);
    // NM_RCLICK carries screen coordinates so a receiver can place a menu at the finger.
    Point screen = window_.toScreen(p);
    NotifyHeader n;
    n.code = NM_RCLICK;
    n.item = row;
    n.subItem = columnAt(p.x);
    n.left = screen.x;
    n.top = screen.y;
    notify(n);
}

void ListViewControl::paintHeader(Canvas& c) {
    Rect all = window_.clientRect();
    Rect header{1, 1, all.right - 1, headerHeight()};
    c.fillRect(header, look().face);
    c.setTextColor(look().text);
    // Titles are drawn in the weight-700 font, and the normal font is restored at the end for the
    // rows.
    c.setFont(font(700));
    int x = 0;
    for (const auto& col : columns_) {
        int w = col.width * s();
        c.drawText(col.title, Rect{x + look().inset, header.top, x + w - look().small, header.bottom},
                   DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        x += w;
        // A short separator at each column's right edge, inset by the tick size from the header's
        // top and bottom.
        c.fillRect({x - 1, header.top + look().tick, x, header.bottom - look().tick}, look().borderColour);
    }
    c.setFont(font());
}

void ListViewControl::setCellPainter(CellPainter painter) {
    painter_ = std::move(painter);
    invalidate();
}

void ListViewControl::paintRow(Canvas& c, int row, const Rect& r, bool selected) {
    int x = 0;
    int columns = std::max<int>(1, static_cast<int>(columns_.size()));
    for (int col = 0; col < columns; ++col) {
        // Without columns a single cell spans the whole row.
        int w = col < static_cast<int>(columns_.size()) ? columns_[col].width * s() : r.width();
        // The painter draws the cell when it returns true; otherwise the default text is drawn.
        if (!painter_ || !painter_(c, row, col, Rect{x, r.top, x + w, r.bottom}, selected))
            c.drawText(cellText(row, col), Rect{x + look().inset, r.top, x + w - look().small, r.bottom},
                       DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        x += w;
    }
}

// Reports the newly selected row; tapRow calls this only when the row changed.
void ListViewControl::selectionChanged() {
    NotifyHeader n;
    n.code = LVN_ITEMCHANGED;
    n.item = selected_;
    notify(n);
}

}  // namespace trek::platform
