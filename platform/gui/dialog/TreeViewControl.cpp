/*
 * Holds the tree as a flat vector of nodes addressed by handle, with node 0 a hidden,
 * always-expanded root, and derives visible_, the rows the base list control draws and scrolls.
 * Every structural change calls rebuild, which walks expanded branches depth-first into visible_,
 * so row numbers shift while handles stay fixed; methods that keep the selection save its handle
 * first and look its row up again afterwards. Deleted nodes are only marked dead, so handles are
 * never reused. Taps on expanders and check boxes are handled here; other taps, drags and holds go
 * through RowListControl.
 */
#include "platform/gui/dialog/TreeViewControl.h"

#include <algorithm>

#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WindowSystem.h"

namespace trek::platform {

TreeViewControl::TreeViewControl(Dialog& dialog, Window& window, const ControlTemplate& t)
    : RowListControl(dialog, window, t) {
    nodes_.push_back(Node{});
    nodes_[0].expanded = true;
    // Depth -1 gives top-level items depth 0, so their expanders start at the plain inset.
    nodes_[0].depth = -1;
    for (const auto& text : t.items) insertItem(kRoot, text);
}

TreeViewControl::Item TreeViewControl::insertItem(Item parent, const std::string& text) {
    // The root is always a valid parent; an invalid one returns kRoot, which callers must read as
    // failure since no real item has handle 0.
    if (parent != kRoot && !valid(parent)) return kRoot;
    Node n;
    n.text = text;
    n.parent = parent;
    n.depth = nodes_[parent].depth + 1;
    nodes_.push_back(n);
    // Each new handle is the next index of nodes_.
    Item item = static_cast<Item>(nodes_.size()) - 1;
    nodes_[parent].children.push_back(item);
    rebuild();
    return item;
}

bool TreeViewControl::deleteItem(Item item) {
    if (!valid(item)) return false;
    Item current = selectedItem();
    // Marks the whole subtree dead with an explicit stack; the nodes stay in nodes_ so every other
    // handle keeps its index.
    std::vector<Item> stack{item};
    while (!stack.empty()) {
        Item i = stack.back();
        stack.pop_back();
        nodes_[i].alive = false;
        for (Item c : nodes_[i].children) stack.push_back(c);
    }
    // Only the subtree's top leaves its parent's list; its descendants become unreachable with it.
    auto& siblings = nodes_[nodes_[item].parent].children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
    rebuild();
    // Rows shift after rebuild, so the selection is found again by handle; deleting the selected
    // item or one of its ancestors clears it.
    selected_ = valid(current) ? rowOf(current) : -1;
    return true;
}

void TreeViewControl::setCheckBoxes(bool on) {
    checkBoxes_ = on;
    invalidate();
}

std::string TreeViewControl::itemText(Item item) const { return valid(item) ? nodes_[item].text : std::string(); }

bool TreeViewControl::setItemText(Item item, const std::string& text) {
    if (!valid(item)) return false;
    nodes_[item].text = text;
    invalidate();
    return true;
}

bool TreeViewControl::checked(Item item) const { return valid(item) && nodes_[item].checked; }

bool TreeViewControl::setChecked(Item item, bool checked) {
    if (!valid(item)) return false;
    nodes_[item].checked = checked;
    invalidate();
    return true;
}

bool TreeViewControl::expanded(Item item) const { return valid(item) && nodes_[item].expanded; }

bool TreeViewControl::expand(Item item, bool on) {
    if (!valid(item)) return false;
    Item current = selectedItem();
    nodes_[item].expanded = on;
    rebuild();
    // A selection inside a collapsed branch moves to the branch.
    if (current != kRoot) {
        int row = rowOf(current);
        selected_ = row >= 0 ? row : rowOf(item);
    }
    return true;
}

std::vector<TreeViewControl::Item> TreeViewControl::children(Item parent) const {
    if (parent != kRoot && !valid(parent)) return {};
    // Returns a copy of the children in insertion order.
    return nodes_[parent].children;
}

TreeViewControl::Item TreeViewControl::parentOf(Item item) const { return valid(item) ? nodes_[item].parent : kRoot; }

bool TreeViewControl::selectItem(Item item) {
    if (!valid(item)) return false;
    // Every ancestor is expanded so the item has a row before it is selected.
    for (Item p = nodes_[item].parent; p != kRoot; p = nodes_[p].parent) nodes_[p].expanded = true;
    rebuild();
    setCurSel(rowOf(item));
    return true;
}

int TreeViewControl::rowOf(Item item) const {
    auto it = std::find(visible_.begin(), visible_.end(), item);
    // Linear search of the visible rows; -1 for an item hidden in a collapsed branch or deleted.
    return it == visible_.end() ? -1 : static_cast<int>(it - visible_.begin());
}

void TreeViewControl::addVisible(Item item) {
    for (Item c : nodes_[item].children) {
        visible_.push_back(c);
        // Preorder: an item's row comes directly before the rows of its visible descendants.
        if (nodes_[c].expanded) addVisible(c);
    }
}

void TreeViewControl::rebuild() {
    visible_.clear();
    addVisible(kRoot);
    // Called after every change of the row list, since collapsing or deleting can shorten it below
    // the current scroll.
    clampScroll();
    invalidate();
}

// With inset 4 and treeIndent 16, an item at depth 2 has its expander at 4 + 2 × 16 = 36.
int TreeViewControl::indent(Item item) const { return look().inset + nodes_[item].depth * look().treeIndent; }

Rect TreeViewControl::expanderRect(Item item) const {
    int row = rowOf(item);
    if (row < 0) return {};
    Rect r = rowRect(row);
    int box = look().treeBox;
    return Rect::fromSize(indent(item), r.top + (r.height() - box) / 2, box, box);
}

Rect TreeViewControl::checkBoxRect(Item item) const {
    if (!checkBoxes_) return {};
    Rect e = expanderRect(item);
    if (e.empty()) return {};
    // A square the size of the expander, a small gap to its right.
    return Rect::fromSize(e.right + look().small, e.top, e.width(), e.height());
}

void TreeViewControl::paintRow(Canvas& c, int row, const Rect& r, bool selected) {
    Item item = visible_[row];
    const Node& n = nodes_[item];
    Rect e = expanderRect(item);
    uint32_t ink = selected ? look().white : look().text;
    // Only items with children get a box: the horizontal bar alone reads as minus, and a collapsed
    // item adds the vertical bar to make plus.
    if (!n.children.empty()) {
        Rect box = e.inflate(-look().textInset, -look().textInset);
        c.setPen(Pen{ink, 1});
        c.setBrush(Brush::hollow());
        c.rectangle(box);
        int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
        c.fillRect({box.left + look().small, cy, box.right - look().small, cy + look().line}, ink);
        if (!n.expanded) c.fillRect({cx, box.top + look().small, cx + look().line, box.bottom - look().small}, ink);
    }
    int textLeft = e.right + look().small;
    if (checkBoxes_) {
        Rect box = checkBoxRect(item).inflate(-look().tick, -look().tick);
        c.setPen(Pen{look().borderColour, 1});
        c.setBrush(Brush{look().white});
        c.rectangle(box);
        if (n.checked) {
            int u = box.width();
            c.setPen(Pen{look().text, std::max(2, u / 8)});
            // The tick's points are fractions of the box width: for u = 20 they sit at (4, 10),
            // (8, 15) and (16, 5) from the box corner, with a pen max(2, 20 / 8) = 2 wide.
            Point tick[] = {{box.left + u / 5, box.top + u / 2},
                            {box.left + u * 2 / 5, box.top + u * 3 / 4},
                            {box.left + u * 4 / 5, box.top + u / 4}};
            c.polyline(tick);
        }
        textLeft = checkBoxRect(item).right + look().inset;
    }
    c.drawText(n.text, Rect{textLeft, r.top, r.right - look().inset, r.bottom},
               DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

void TreeViewControl::toggleExpanded(Item item) {
    // A leaf has nothing to expand, so it neither changes nor notifies.
    if (nodes_[item].children.empty()) return;
    expand(item, !nodes_[item].expanded);
    NotifyHeader n;
    n.code = TVN_ITEMEXPANDED;
    n.item = item;
    // subItem carries the new state: 1 expanded, 0 collapsed.
    n.subItem = nodes_[item].expanded ? 1 : 0;
    notify(n);
}

void TreeViewControl::toggleChecked(Item item) {
    setChecked(item, !nodes_[item].checked);
    NotifyHeader n;
    n.code = TVN_CHECKCHANGED;
    n.item = item;
    n.subItem = nodes_[item].checked ? 1 : 0;
    notify(n);
}

void TreeViewControl::mouseUp(Point p) {
    // The hold timer is stopped on every release, before any other check.
    window_.killTimer(kHoldTimer);
    if (window_.system().capture() != &window_) return;
    // Expander and check box hits count only for a plain tap, not after a drag or a hold; the row
    // comes from the y coordinate plus the scroll offset.
    if (!dragging_ && !held_) {
        int row = (p.y + scroll_) / rowHeight();
        if (row >= 0 && row < count()) {
            Item item = visible_[row];
            if (expanderRect(item).contains(p)) {
                // Capture is released here because these taps return before
                // RowListControl::mouseUp.
                window_.system().releaseCapture();
                toggleExpanded(item);
                return;
            }
            if (checkBoxRect(item).contains(p)) {
                window_.system().releaseCapture();
                toggleChecked(item);
                return;
            }
        }
    }
    RowListControl::mouseUp(p);
}

void TreeViewControl::held(Point p) {
    int row = rowAt(p);
    if (row < 0) return;
    Item item = visible_[row];
    // The held row is selected first, with its TVN_SELCHANGED, so the NM_RCLICK receiver sees it
    // selected.
    if (item != selectedItem()) {
        setCurSel(row);
        selectionChanged();
    }
    Point screen = window_.toScreen(p);
    NotifyHeader n;
    n.code = NM_RCLICK;
    n.item = item;
    n.left = screen.x;
    n.top = screen.y;
    notify(n);
}

void TreeViewControl::keyDown(uint32_t vk) {
    Item item = selectedItem();
    if (item != kRoot) {
        // Right expands and Left collapses the selected item; any other key or state goes to the
        // base list's key handling.
        if (vk == VK_RIGHT && !nodes_[item].expanded) return toggleExpanded(item);
        if (vk == VK_LEFT && nodes_[item].expanded) return toggleExpanded(item);
        if (vk == VK_SPACE && checkBoxes_) return toggleChecked(item);
    }
    RowListControl::keyDown(vk);
}

void TreeViewControl::selectionChanged() {
    NotifyHeader n;
    n.code = TVN_SELCHANGED;
    n.item = selectedItem();
    notify(n);
}

}  // namespace trek::platform
