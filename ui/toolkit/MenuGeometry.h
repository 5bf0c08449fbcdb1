#pragma once
// Rows and columns of the own menus for one window size and display scale.
// Pure arithmetic: the toolkit lays out, draws and hit-tests from it.
#include <array>
#include <vector>

#include "platform/gui/Geometry.h"
#include "platform/gui/Style.h"

namespace trek {

class MenuGeometry {
public:
    MenuGeometry() = default;
    // width x height of the main window's client area.
    MenuGeometry(int width, int height, const platform::Style& style);

    int width() const { return width_; }
    int height() const { return height_; }
    int rowHeight() const { return rowHeight_; }
    int side() const { return side_; }

    // n: rows of the whole window (the last one is the bar).
    int rows() const { return static_cast<int>(rowTop_.size()); }
    // Rows of the page above the bar (n - 1): a header row and the item rows.
    int pageRows() const { return rows() > 0 ? rows() - 1 : 0; }
    // Rows that hold list items (the page without its header row).
    int itemRows() const { return pageRows() > 1 ? pageRows() - 1 : 0; }
    // Rows one "Up" or "Down" moves (n - 2 of the page: one row stays for context).
    int pageStep() const { return pageRows() > 2 ? pageRows() - 2 : 1; }

    int rowTop(int row) const { return rowTop_.at(static_cast<size_t>(row)); }
    platform::Rect rowRect(int row) const;
    platform::Rect barRect() const { return rowRect(rows() - 1); }

    // Column boundaries (x) of the three row layouts:
    // a: button | cell | cell | cell | button
    const std::array<int, 6>& layoutA() const { return a_; }
    // b: button | cell | middle button | cell up to the right edge
    const std::array<int, 5>& layoutB() const { return b_; }
    // c: button | cell | middle button | cell | button
    const std::array<int, 6>& layoutC() const { return c_; }

    // The bar's cells (layout a): 0 rotate button, 1 title, 2 apply, 3 cancel, 4 close button.
    platform::Rect barCell(int column) const;
    // The menu button while the menus are closed: the bar's close cell, bottom
    // right, away from the scale bar of the map.
    platform::Rect menuButton() const { return barCell(4); }

private:
    int width_ = 0;
    int height_ = 0;
    int rowHeight_ = 0;
    int side_ = 0;
    std::vector<int> rowTop_;
    std::array<int, 6> a_{};
    std::array<int, 5> b_{};
    std::array<int, 6> c_{};
};

}  // namespace trek
