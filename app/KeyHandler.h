#pragma once
// Hardware keys. First the device profile's button table: a plain code acts
// on key down, code + 0x100 on release after a short press, code + 0x200 on
// release after a long one (600 ms); a key that has release entries does
// nothing on key down. Keys the profile does not name fall to the built-in
// key map on key down. Arrow keys are turned with the display first, so that
// they keep their meaning on the screen.
#include <cstdint>
#include <optional>

namespace trek {

struct DeviceProfile;

// The action number for the key event, when the table has one.
std::optional<int32_t> ButtonActionForKey(const DeviceProfile& profile, uint32_t vk, bool up, bool longPress);
// The profile decides this key at its release (it has 0x100 or 0x200 entries).
bool KeyActsOnRelease(const DeviceProfile& profile, uint32_t vk);

// Display orientation as the display driver reports it: 0, 1 (90°), 2 (180°), 4 (270°).
uint32_t RotateArrowKey(uint32_t vk, uint32_t orientation);

enum class BuiltInKey {
    PassToPaneA,       // Tab
    ToggleFollow,      // command 40031
    PoiOrFullScreen,   // a POI while recording, else full screen
    ButtonAction,      // the row's action number
    UpKey,             // action 2 while following, else 5
    DownKey,           // action 1 while following, else 6
    QuickMap,          // quick map selection at the tracking view's centre
    FullScreen,        // full screen on/off
    ScaleDown,         // tracking view scale one step down
    ScaleUp,           // one step up
    PanStep,           // pan step 2 <-> 3, views re-activated
    GeoCachingMode,    // the geocaching view's next display mode
};

struct BuiltInKeyRow {
    uint32_t vk;
    BuiltInKey key;
    int action;  // for ButtonAction
};

// The built-in meaning of a key on key down, when it has one.
std::optional<BuiltInKeyRow> BuiltInKeyFor(uint32_t vk);

}  // namespace trek
