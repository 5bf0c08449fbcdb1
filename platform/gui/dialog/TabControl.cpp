/*
 * Keeps the page titles and the selected index, lays the titles out as cells across the client
 * width, and turns taps, arrow keys and the selection into drawing and TCN_SELCHANGE
 * notifications. tabRect is the one layout routine: painting, tabAt and the page's edge all call
 * it, so every cell is measured again on each call. Touch and keys both reach tapTab, the only
 * path that notifies, while setCurSel and setItemText only repaint.
 */
#include "platform/gui/dialog/TabControl.h"

#include <algorithm>

#include "platform/gui/Canvas.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WindowSystem.h"

namespace trek::platform {

TabControl::TabControl(Dialog& dialog, Window& window, const ControlTemplate& t)
    : Control(dialog, window, t), titles_(t.items) {
    // With no titles the selection stays -1, which curSel, text and painting read as nothing
    // selected.
    if (!titles_.empty()) selected_ = 0;
}

void TabControl::setCurSel(int index) {
    // Any index outside 0..count()-1 clears the selection instead of being rejected.
    selected_ = index >= 0 && index < count() ? index : -1;
    invalidate();
}

std::string TabControl::itemText(int index) const {
    return index >= 0 && index < count() ? titles_[index] : std::string();
}

bool TabControl::setItemText(int index, const std::string& text) {
    if (index < 0 || index >= count()) return false;
    titles_[index] = text;
    invalidate();
    return true;
}

Rect TabControl::tabRect(int index) const {
    if (index < 0 || index >= count()) return {};
    Rect all = window_.clientRect();
    // Equal cells while every title fits one; else each title in bold (as the
    // selected one is drawn) with a margin and an equal share of the room
    // left; titles that do not fit even so share the width alike.
    Canvas measure(window_.system().backBuffer());
    measure.setFont(font(700));
    std::vector<int> widths;
    int sum = 0, widest = 0;
    for (const auto& t : titles_) {
        // Each natural width is the bold title plus four small margins and two border lines,
        // measured on a canvas over the back buffer so nothing is drawn.
        widths.push_back(measure.textExtent(t).width + 4 * look().small + 2 * look().line);
        sum += widths.back();
        widest = std::max(widest, widths.back());
    }
    if (sum > all.width() || widest <= all.width() / count()) {
        // With width 300 and three tabs, tab 1 spans 100..200; multiplying before dividing spreads
        // the rounding so the last cell ends exactly at the right edge.
        int left = all.width() * index / count();
        return {left, all.top, all.width() * (index + 1) / count(), all.bottom};
    }
    const int extra = all.width() - sum;
    int left = 0;
    // Each cell's share is the difference of two running quotients of the spare width, so the
    // shares add up to exactly extra: 10 spare pixels over three tabs give 3, 3 and 4.
    for (int i = 0; i < index; ++i) left += widths[i] + extra * (i + 1) / count() - extra * i / count();
    int right = left + widths[index] + extra * (index + 1) / count() - extra * index / count();
    return {left, all.top, right, all.bottom};
}

int TabControl::tabAt(Point p) const {
    for (int i = 0; i < count(); ++i)
        if (tabRect(i).contains(p)) return i;
    return -1;
}

void TabControl::tapTab(int index) {
    // Disabled controls, out-of-range indexes and a tap on the tab already selected change nothing
    // and send nothing.
    if (index < 0 || index >= count() || !enabled() || index == selected_) return;
    setCurSel(index);
    NotifyHeader n;
    n.code = TCN_SELCHANGE;
    n.item = index;
    notify(n);
}

void TabControl::paint(Canvas& c) {
    Rect all = window_.clientRect();
    c.fillRect(all, look().face);
    const int line = look().line;
    for (int i = 0; i < count(); ++i) {
        Rect r = tabRect(i);
        const bool selected = i == selected_;
        // The selected tab continues the page above it: no line between them.
        Rect cell{r.left, selected ? r.top : r.top + look().small, r.right, r.bottom - look().small};
        c.fillRect(cell, selected ? look().dialog : look().face);
        c.frameRect(cell, look().borderColour, line);
        if (selected) c.fillRect({cell.left + line, cell.top, cell.right - line, cell.top + line}, look().dialog);
        c.setFont(font(selected ? 700 : 400));
        c.setTextColor(!enabled() ? look().grey : look().text);
        c.drawText(titles_[i], cell.inflate(-look().small, 0),
                   DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    // The page's lower edge, broken by the selected tab.
    Rect sel = tabRect(selected_);
    // With no selection tabRect returns an empty rectangle and the line runs the whole width.
    c.fillRect({all.left, all.top, sel.empty() ? all.right : sel.left, all.top + line}, look().borderColour);
    if (!sel.empty()) c.fillRect({sel.right, all.top, all.right, all.top + line}, look().borderColour);
    if (window_.system().focus() == &window_ && !sel.empty())
        c.frameRect(sel.inflate(-2 * look().small, -2 * look().small), look().highlight, line);
}

void TabControl::mouseDown(Point p) {
    downTab_ = tabAt(p);
    // Capture makes the release reach mouseUp even when the finger has left the control.
    window_.system().setCapture(&window_);
}

void TabControl::mouseUp(Point p) {
    if (window_.system().capture() != &window_) return;
    window_.system().releaseCapture();
    int index = tabAt(p);
    // Only a release on the tab that was pressed counts, so sliding off a tab cancels the tap.
    if (index >= 0 && index == downTab_) tapTab(index);
    downTab_ = -1;
}

void TabControl::keyDown(uint32_t vk) {
    if (count() == 0) return;
    // Arrow keys wrap: with three tabs and tab 0 selected, Left gives (0 + 2) % 3 = 2.
    if (vk == VK_LEFT) tapTab((selected_ + count() - 1) % count());
    else if (vk == VK_RIGHT) tapTab((selected_ + 1) % count());
}

}  // namespace trek::platform
