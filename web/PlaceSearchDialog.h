#pragma once
// The place-search dialog: a text, a region, and the places found; choosing
// one marks it on both map views and moves the map there. The lookup runs on
// a worker thread while the dialog stays usable and shows the wait cursor.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "geo/GeoUnits.h"
#include "platform/gui/Geometry.h"
#include "web/PlaceAnswer.h"

namespace trek::platform {
class WindowSystem;
}

namespace trek {

class PlaceSearch;

enum : int {
    IDD_PLACE_SEARCH = 1151,
    IDC_PLACE_TEXT = 1152,
    IDC_PLACE_REGION = 1153,
    IDC_PLACE_SEARCH = 1154,
    IDC_PLACE_RESULTS = 1155,
};

constexpr const char* kNothingFound = "Nothing found!";

struct PlaceSearchEnvironment {
    platform::WindowSystem& system;
    PlaceSearch& search;
    // The chosen place for both map views and the map moved there; nullopt
    // clears the mark.
    std::function<void(std::optional<Place>)> mark;
    // What the result list shows after each search (the trace logs it); may be empty.
    std::function<void(const std::vector<std::string>& lines)> listed;
};

// Remembered for the program's run.
struct PlaceSearchMemory {
    platform::Point position{10, 10};  // the dialog's top-left corner, screen pixels
    std::string region = "worldwide";
    std::vector<Place> results;        // of the last lookup
};
PlaceSearchMemory& PlaceSearchRemembered();

// Returns IDOK when a place was chosen, IDCANCEL otherwise.
int RunPlaceSearchDialog(PlaceSearchEnvironment& environment);

}  // namespace trek
