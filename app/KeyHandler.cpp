#include "app/KeyHandler.h"

#include "settings/DeviceProfile.h"

namespace trek {

namespace {

constexpr uint32_t kOnRelease = 0x100;
constexpr uint32_t kOnLongRelease = 0x200;

constexpr uint32_t VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40;

// What a key means when the device profile does not say.
constexpr BuiltInKeyRow kBuiltInKeys[] = {
    {9, BuiltInKey::PassToPaneA, 0},        // Tab
    {13, BuiltInKey::ToggleFollow, 0},      // Return
    {'4', BuiltInKey::ToggleFollow, 0},
    {'L', BuiltInKey::ToggleFollow, 0},
    {27, BuiltInKey::PoiOrFullScreen, 0},   // Escape
    {'3', BuiltInKey::PoiOrFullScreen, 0},
    {'P', BuiltInKey::PoiOrFullScreen, 0},
    {0xC4, BuiltInKey::PoiOrFullScreen, 0},
    {33, BuiltInKey::ButtonAction, 2},      // Page up
    {'1', BuiltInKey::ButtonAction, 2},
    {118, BuiltInKey::ButtonAction, 2},     // F7
    {0xC2, BuiltInKey::ButtonAction, 2},
    {34, BuiltInKey::ButtonAction, 1},      // Page down
    {'7', BuiltInKey::ButtonAction, 1},
    {117, BuiltInKey::ButtonAction, 1},     // F6
    {0xC1, BuiltInKey::ButtonAction, 1},
    {VK_LEFT, BuiltInKey::ButtonAction, 4},
    {VK_RIGHT, BuiltInKey::ButtonAction, 3},
    {VK_UP, BuiltInKey::UpKey, 0},
    {VK_DOWN, BuiltInKey::DownKey, 0},
    {'0', BuiltInKey::QuickMap, 0},
    {'M', BuiltInKey::QuickMap, 0},
    {'2', BuiltInKey::FullScreen, 0},
    {'5', BuiltInKey::ScaleDown, 0},
    {'Q', BuiltInKey::ScaleDown, 0},
    {'6', BuiltInKey::ScaleUp, 0},
    {'W', BuiltInKey::ScaleUp, 0},
    {'8', BuiltInKey::PanStep, 0},
    {'9', BuiltInKey::GeoCachingMode, 0},
    {0xC3, BuiltInKey::FullScreen, 0},
    {0xC5, BuiltInKey::ButtonAction, 9},    // settings
};

// Left, up, right, down as each orientation turns them.
struct ArrowTurn {
    uint32_t orientation;
    uint32_t left, up, right, down;
} constexpr kArrowTurns[] = {
    {1, VK_UP, VK_RIGHT, VK_DOWN, VK_LEFT},   // 90°
    {2, VK_RIGHT, VK_DOWN, VK_LEFT, VK_UP},   // 180°
    {4, VK_DOWN, VK_LEFT, VK_UP, VK_RIGHT},   // 270°
};

}  // namespace

std::optional<int32_t> ButtonActionForKey(const DeviceProfile& profile, uint32_t vk, bool up, bool longPress) {
    vk &= 0xFF;
    if (!up) {
        if (KeyActsOnRelease(profile, vk)) return std::nullopt;
        return profile.actionForKey(vk);
    }
    return profile.actionForKey(vk + (longPress ? kOnLongRelease : kOnRelease));
}

bool KeyActsOnRelease(const DeviceProfile& profile, uint32_t vk) {
    vk &= 0xFF;
    for (size_t i = 0; i < profile.buttonCount; ++i) {
        uint32_t code = profile.buttons[i].keyCode;
        if ((code & 0xFF) == vk && (code & (kOnRelease | kOnLongRelease))) return true;
    }
    return false;
}

uint32_t RotateArrowKey(uint32_t vk, uint32_t orientation) {
    for (const ArrowTurn& t : kArrowTurns) {
        if (t.orientation != orientation) continue;
        switch (vk) {
            case VK_LEFT: return t.left;
            case VK_UP: return t.up;
            case VK_RIGHT: return t.right;
            case VK_DOWN: return t.down;
            default: return vk;
        }
    }
    return vk;
}

std::optional<BuiltInKeyRow> BuiltInKeyFor(uint32_t vk) {
    for (const BuiltInKeyRow& row : kBuiltInKeys)
        if (row.vk == vk) return row;
    return std::nullopt;
}

}  // namespace trek
