#pragma once
// Hardware keys through the device profile's button table: a plain code acts
// on key down, code + 0x100 on release after a short press, code + 0x200 on
// release after a long one (600 ms). A key that has release entries does
// nothing on key down.
#include <cstdint>
#include <optional>

namespace trek {

struct DeviceProfile;

// The action number for the key event, when the table has one.
std::optional<int32_t> ButtonActionForKey(const DeviceProfile& profile, uint32_t vk, bool up, bool longPress);
// Whether the button table names the key at all (on press or on release).
bool ProfileHasKey(const DeviceProfile& profile, uint32_t vk);

// The program's own key map, for keys the button table does not name (on key down only).
enum class BuiltinKey {
    PassTab,          // to pane A
    ToggleFollow,     // command 40031
    PoiOrFullScreen,  // a POI while recording, else full screen on/off
    Action1,
    Action2,
    Action3,
    Action4,
    UpArrow,          // action 2 while following, else 5
    DownArrow,        // action 1 while following, else 6
    QuickMap,         // map selection at the centre
    FullScreen,       // on/off
    ScaleDown,        // one zoom step in
    ScaleUp,          // one zoom step out
    PanStep,          // pan step 2 <-> 3
    GeoCachingMode,
    Settings,         // action 9
};
std::optional<BuiltinKey> BuiltinKeyFor(uint32_t vk);

}  // namespace trek
