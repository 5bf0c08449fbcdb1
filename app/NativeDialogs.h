#pragma once
// The small dialogs the native menus open: a new tour's file name, a position
// typed in any coordinate form, the symbol of a POI at the current position.
// Each returns what the user confirmed, or nothing when cancelled.
#include <optional>
#include <string>
#include <vector>

#include "geo/GeoUnits.h"

namespace trek::platform {
class WindowSystem;
}

namespace trek {

enum : int {
    IDD_NEW_TOUR = 1144,
    IDD_POSITION = 230,
    IDC_NEW_TOUR_NAME = 1145,
    IDC_POSITION_LAT = 231,
    IDC_POSITION_LON = 232,
    IDC_POI_SYMBOL = 1141,
    IDD_TIMESTAMPS = 124,
    IDC_TIMESTAMP_LIST = 125,
    IDC_TIME2POS_DATE = 221,
    IDC_TIME2POS_TIME = 222,
    IDC_NAME_EDIT = 1146,
};

// "T2026-12-13_14-05": the name a new tour is offered, from the local time.
std::string ProposedTourName();

// The file name the user typed, made safe for the tours folder: no folder
// parts, no control characters, ".TUR" added when missing. Empty when nothing
// usable is left.
std::string TourFileNameFromInput(const std::string& typed);

// Dialog 1144: the new tour's file name (without folder).
std::optional<std::string> RunNewTourDialog(platform::WindowSystem& system, const std::string& proposed);

// Both parts of a typed position; the message names the part it could not read.
struct PositionInput {
    std::optional<GeoPoint> point;
    std::string error;
};
PositionInput ReadPositionInput(const std::string& latitude, const std::string& longitude);

// Dialog 230: starts at `start`; text that cannot be read keeps the dialog open.
std::optional<GeoPoint> RunPositionDialog(platform::WindowSystem& system, GeoPoint start, char eastLetter);

// "Track: POI": the symbol for a POI at the current position.
std::optional<std::string> RunTrackPoiDialog(platform::WindowSystem& system, const std::vector<std::string>& symbols);

// A list to choose one row from (dialog 124 of timestamps, the POI list):
// the index chosen.
std::optional<size_t> RunChoiceListDialog(platform::WindowSystem& system, const std::string& caption,
                                          const std::vector<std::string>& labels, const std::string& okText = "Go to");

// A name to type, starting with `initial` (the caret after it): what was typed
// when confirmed, nullopt when cancelled.
std::optional<std::string> RunNameDialog(platform::WindowSystem& system, const std::string& caption,
                                         const std::string& prompt, const std::string& initial);

// Time2Pos: a date and time (tour time), starting at `start`.
std::optional<uint32_t> RunTime2PosDialog(platform::WindowSystem& system, uint32_t start);

}  // namespace trek
