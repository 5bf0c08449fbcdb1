#pragma once
// One entry of the own menus. Menus are trees of items: an item with a
// submenu lists its children on a page; an item without one acts when tapped.
#include <cstdint>
#include <string>
#include <vector>

namespace trek {

namespace platform {
class Bitmap;
}

// Bitmaps of the menus (the ids of res/menus/MenuArt.h).
enum MenuBitmap : int {
    BMP_ROW = 272,
    BMP_ROW_HIGHLIGHT = 273,
    BMP_BAR = 274,
    BMP_UP = 275,
    BMP_DOWN = 276,
    BMP_BACK = 277,
    BMP_SUBMENU = 278,
    BMP_CLOSE = 279,
    BMP_ROTATE = 280,
    BMP_CHECK_OFF = 281,
    BMP_CHECK_ON = 282,
    BMP_RADIO_OFF = 283,
    BMP_RADIO_ON = 284,
    BMP_APPLY = 285,
    BMP_CANCEL = 286,
    BMP_MENU = 287,
    BMP_PAGE = 288,
    BMP_CHECK_DISABLED = 289,
    BMP_DESTINATION = 290,
    BMP_TOUR_COLOUR_0 = 291,  // ..297, the seven tour colours
    BMP_PAUSE = 298,
    BMP_RECORD = 299,
    BMP_STOP = 300,
    BMP_IMPORT = 301,
    BMP_MAP = 302,
    BMP_FOLDER = 303,
    BMP_FILE = 304,
    BMP_INFO = 305,
    BMP_EXIT = 306,
};

struct MenuItem {
    // state bits
    static constexpr uint32_t kCheckMask = 0xFF;
    static constexpr uint32_t kDisabled = 0x100;
    static constexpr uint32_t kDefault = 0x200;
    // layout flags
    static constexpr uint32_t kPage = 1u << 1;       // a full-screen page
    static constexpr uint32_t kPaging = 1u << 4;     // its list is longer than the window
    static constexpr uint32_t kHalfLeft = 128;       // half row (width class 128)
    static constexpr uint32_t kHalfRight = 384;      // half row (width class 384)
    static constexpr uint32_t kWidthMask = 384;
    static constexpr uint32_t kIconOwnSize = 1u << 10;
    static constexpr uint32_t kNoIconGap = 1u << 11;

    std::string label;       // "=" and "^" are break marks; "fdlg..." describes a folder browser
    std::string secondText;  // drawn as a second line
    int icon = 0;            // MenuBitmap, or 0
    int altIcon = 0;         // drawn instead while the check state is 0
    const platform::Bitmap* image = nullptr;  // a picture of its own (POI symbols), drawn instead of icon
    MenuItem* parent = nullptr;
    std::vector<MenuItem*> children;
    bool submenu = false;        // a tap opens the children as a page
    MenuItem* remembered = nullptr;  // the child that was open last
    uint32_t state = kDefault;
    int group = 0;
    uint32_t flags = 0;
    int firstVisibleRow = 0;
    int rowCount = 0;
    int rowIndex = 0;
    bool rotation = false;
    std::string command;
    std::string stateName;
    // The confirmation of a page: shown as "OK" in the bar while the page is open.
    std::string applyCommand;
    // Filled by the state query at each draw: a value appended to the label,
    // or a text shown instead of the label.
    std::string value;
    std::string shown;
    // What the item stands for (a path, a symbol or entry name); dynamic lists only.
    std::string data;
    bool pooled = true;  // returned to the pool when its list is rebuilt

    bool disabled() const { return (state & kDisabled) != 0; }
    int check() const { return static_cast<int>(state & kCheckMask); }
    bool halfWidth() const { return (flags & kWidthMask) != 0; }
    bool isPage() const { return (flags & kPage) != 0; }
    bool isFolderBrowser() const { return label.rfind("fdlg", 0) == 0; }
};

}  // namespace trek
