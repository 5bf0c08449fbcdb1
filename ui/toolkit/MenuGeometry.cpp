#include "ui/toolkit/MenuGeometry.h"

#include <algorithm>

namespace trek {

MenuGeometry::MenuGeometry(int width, int height, const platform::Style& style)
    : width_(width), height_(height), rowHeight_(style.menus.rowHeight), side_(style.menus.sideColumn) {
    // A 272-pixel screen (a QVGA with the menu bar) is counted as 273 so that it still gets seven rows.
    const int h = height == 272 ? 273 : height;
    int n = rowHeight_ > 0 ? h / rowHeight_ : 0;
    n = std::clamp(n, 2, style.menus.maxRows);
    const int spare = std::max(0, height - n * rowHeight_);
    const int pitch = rowHeight_ + spare / (n - 1);
    rowTop_.resize(static_cast<size_t>(n));
    for (int i = 0; i < n - 1; ++i) rowTop_[static_cast<size_t>(i)] = i * pitch;
    rowTop_.back() = height - rowHeight_;  // the bar always sits on the bottom edge

    const int c = (width - 2 * side_) / 3;
    a_ = {0, side_, side_ + c, side_ + 2 * c, width - side_, width};
    const int hcell = (width - 2 * side_) / 2;
    b_ = {0, side_, side_ + hcell, 2 * side_ + hcell, width};
    const int t = (width - 3 * side_) / 2;
    c_ = {0, side_, side_ + t, 2 * side_ + t, width - side_, width};
}

platform::Rect MenuGeometry::rowRect(int row) const {
    const int top = rowTop(row);
    return {0, top, width_, top + rowHeight_};
}

platform::Rect MenuGeometry::barCell(int column) const {
    const platform::Rect bar = barRect();
    const size_t i = static_cast<size_t>(std::clamp(column, 0, 4));
    return {a_[i], bar.top, a_[i + 1], bar.bottom};
}

}  // namespace trek
