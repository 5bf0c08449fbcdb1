#pragma once
// The start screen's custom-item interface, what the host (trektoday) and an
// item library agree on. The host reads the items below kTodayItemsKey, loads
// the shared object named by an item's "DLL" value, calls its
// InitializeCustomItem with the item record and a parent window, and asks the
// item window with WM_TODAYCUSTOM_QUERYREFRESHCACHE whether it changed; an item
// that answers TRUE has set its height in `cyp` and is laid out again. Items
// paint the host's background under them with TODAYM_DRAWWATERMARK.
#include <cstdint>

#include "platform/core/Messages.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Window.h"

namespace trek::today {

// Messages with their platform numbers.
inline constexpr uint32_t WM_TODAYCUSTOM_QUERYREFRESHCACHE = platform::WM_USER + 243;  // 0x4F3
inline constexpr uint32_t TODAYM_DRAWWATERMARK = platform::WM_USER + 101;               // 0x465

// The named event the host sets once it is ready to lay items out; it stays set.
inline constexpr const char* kShellReadyEvent = "SYSTEM/ShellAPIReady";
// HKEY_LOCAL_MACHINE: one subkey per item, with "DLL", "Type" and "Options".
inline constexpr const char* kTodayItemsKey = "\\Software\\Microsoft\\Today\\Items";
// "Type" of an item that a library draws.
inline constexpr uint32_t kCustomItemType = 4;

// The host's record of one item; the item library reads it and sets `cyp`.
struct TODAYLISTITEM {
    char name[32] = {};      // the item's key name, cut to 31 bytes
    uint32_t type = 0;       // kCustomItemType
    uint32_t order = 0;      // position from the top, in registry order
    uint32_t cyp = 0;        // height in pixels; 0 until the item says
    bool enabled = true;
    uint32_t options = 0;    // "Options"
    void* library = nullptr;             // the loaded shared object
    platform::Window* custom = nullptr;  // the item window
};

// What an item hands with TODAYM_DRAWWATERMARK: where to paint the background.
struct TODAYDRAWWATERMARKINFO {
    platform::Canvas* canvas = nullptr;  // the item window's canvas
    platform::Rect rc;                   // the item's client rectangle
    platform::Window* window = nullptr;  // the item window
};

// The two exports, looked up by these names.
inline constexpr const char* kInitializeCustomItemName = "InitializeCustomItem";
inline constexpr const char* kCustomItemOptionsDlgProcName = "CustomItemOptionsDlgProc";
extern "C" {
using InitializeCustomItemFn = platform::Window* (*)(TODAYLISTITEM* item, platform::Window* parent);
using CustomItemOptionsDlgProcFn = int (*)(platform::Window* dialog, uint32_t message, uint64_t wParam, int64_t lParam);
}

}  // namespace trek::today
