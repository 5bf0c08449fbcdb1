/*
 * Maps a hardware key to an action. ButtonActionForKey reads the device profile's button table,
 * where a code's low byte plus 0x100 or 0x200 marks an entry that fires on release after a short
 * or a long press. ProfileHasKey says whether the table names the key in any form. BuiltinKeyFor
 * looks the key up in a fixed table instead. Each function compares only the low byte of the key
 * code.
 */
#include "app/KeyHandler.h"

#include "settings/DeviceProfile.h"

namespace trek {

namespace {
// Flag added to a key code for a table entry that fires on release after a short press.
constexpr uint32_t kOnRelease = 0x100;
// Flag for an entry that fires on release after a long press.
constexpr uint32_t kOnLongRelease = 0x200;
}  // namespace

std::optional<int32_t> ButtonActionForKey(const DeviceProfile& profile, uint32_t vk, bool up, bool longPress) {
    // Drops the high bits, so 0x175 is looked up as 0x75.
    vk &= 0xFF;
    if (!up) {
        for (size_t i = 0; i < profile.buttonCount; ++i) {
            uint32_t code = profile.buttons[i].keyCode;
            // A key with any release entry gives no action on key down, so that a short press and
            // a long press can still be told apart when the key comes up.
            if ((code & 0xFF) == vk && (code & (kOnRelease | kOnLongRelease))) return std::nullopt;
        }
        return profile.actionForKey(vk);
    }
    // On release the flag is added to the key code: a long press of 0x22 looks up 0x222, and a
    // short one looks up 0x122.
    return profile.actionForKey(vk + (longPress ? kOnLongRelease : kOnRelease));
}

bool ProfileHasKey(const DeviceProfile& profile, uint32_t vk) {
    vk &= 0xFF;
    for (size_t i = 0; i < profile.buttonCount; ++i)
        if ((profile.buttons[i].keyCode & 0xFF) == vk) return true;
    return false;
}

namespace {

struct KeyRow {
    uint32_t vk;
    BuiltinKey key;
};

// Several codes share one action. BuiltinKeyFor returns the first row that matches.
constexpr KeyRow kBuiltinKeys[] = {
    {0x09, BuiltinKey::PassTab},          // Tab
    {0x0D, BuiltinKey::ToggleFollow},     // Return
    {'4', BuiltinKey::ToggleFollow},
    {'L', BuiltinKey::ToggleFollow},
    {0x1B, BuiltinKey::PoiOrFullScreen},  // Escape
    {'3', BuiltinKey::PoiOrFullScreen},
    {'P', BuiltinKey::PoiOrFullScreen},
    {0xC4, BuiltinKey::PoiOrFullScreen},
    {0x21, BuiltinKey::Action2},          // Page up
    {'1', BuiltinKey::Action2},
    {0x76, BuiltinKey::Action2},          // F7
    {0xC2, BuiltinKey::Action2},
    {0x22, BuiltinKey::Action1},          // Page down
    {'7', BuiltinKey::Action1},
    {0x75, BuiltinKey::Action1},          // F6
    {0xC1, BuiltinKey::Action1},
    {0x25, BuiltinKey::Action4},          // Left
    {0x27, BuiltinKey::Action3},          // Right
    {0x26, BuiltinKey::UpArrow},
    {0x28, BuiltinKey::DownArrow},
    {'0', BuiltinKey::QuickMap},
    {'M', BuiltinKey::QuickMap},
    {'2', BuiltinKey::FullScreen},
    {0xC3, BuiltinKey::FullScreen},
    {'5', BuiltinKey::ScaleDown},
    {'Q', BuiltinKey::ScaleDown},
    {'6', BuiltinKey::ScaleUp},
    {'W', BuiltinKey::ScaleUp},
    {'8', BuiltinKey::PanStep},
    {'9', BuiltinKey::GeoCachingMode},
    {0xC5, BuiltinKey::Settings},
};

}  // namespace

// Scans the table in order and returns nullopt when no row matches.
std::optional<BuiltinKey> BuiltinKeyFor(uint32_t vk) {
    vk &= 0xFF;
    for (const KeyRow& row : kBuiltinKeys)
        if (row.vk == vk) return row.key;
    return std::nullopt;
}

}  // namespace trek
