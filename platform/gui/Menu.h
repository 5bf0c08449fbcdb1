#pragma once
// A popup menu: items with command ids, check and radio marks, enabled state
// and separators, changed by id as the platform's menu functions do.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/Geometry.h"

namespace trek::platform {

class WindowSystem;

struct MenuItem {
    int id = 0;            // 0 for a separator
    std::string text;      // "&" marks the access key
    bool separator = false;
    bool checked = false;
    bool radio = false;    // a checked radio item shows a dot instead of a tick
    bool enabled = true;
};

class Menu {
public:
    Menu() = default;
    explicit Menu(std::string title) : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    const std::vector<MenuItem>& items() const { return items_; }
    size_t size() const { return items_.size(); }

    void append(int id, const std::string& text);
    void appendSeparator();
    // Inserts before position (clamped to the end).
    void insert(size_t position, const MenuItem& item);
    bool remove(int id);  // DeleteMenu by command
    bool contains(int id) const { return find(id) != nullptr; }

    bool check(int id, bool checked);
    // Checks id as a radio item and clears the other items first..last.
    bool checkRadio(int first, int last, int id);
    bool enable(int id, bool enabled);
    bool setText(int id, const std::string& text);
    const MenuItem* find(int id) const;
    MenuItem* find(int id);
    // Whether the item at row can be chosen (not a separator, enabled).
    bool usable(int row) const;
    // The next usable row after from (-1: none yet) going step (+1/-1) round
    // the ends, as the arrow keys move through a popup; from when none is usable.
    int nextUsable(int from, int step) const;

private:
    std::string title_;
    std::vector<MenuItem> items_;
};

// Where a context menu of the given size opens for a finger at tap (screen
// pixels): away from the left and top edges (more than 120 and 80 pixels,
// times the display scale) its bottom-right corner stands 10 pixels left of
// and above the finger, so that the hand does not cover it; near those edges
// its top-left corner stands 10 pixels right of and below. A menu that would
// leave the screen is moved back onto it.
Point ContextMenuOrigin(Point tap, Size menu, Size screen, int scale);

// TrackPopupMenu with TPM_RETURNCMD: shows menu at tap until the user chooses
// an item (its id is returned) or taps outside, presses escape or a script
// answers cancel (0). Headless without a running script it returns 0 at once.
int TrackPopupMenu(WindowSystem& system, const Menu& menu, Point tap);

}  // namespace trek::platform
