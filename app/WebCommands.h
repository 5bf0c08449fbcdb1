#pragma once
// The web-service commands of the native menus: 1151 "Find a location"
// (Ctrl+F), 40232 "MVV-Auskunft" (trip request) and 40269 "MVG live"
// (departures). The shell calls these from its command switch.
#include <optional>

#include "geo/GeoUnits.h"

namespace trek::platform {
class WindowSystem;
class Registry;
}  // namespace trek::platform

namespace trek {

class ViewHost;

enum : int {
    ID_CMD_FIND_LOCATION = 1151,
    ID_CMD_MVV_TRIP = 40232,
    ID_CMD_MVG_LIVE = 40269,
};

struct WebCommandContext {
    platform::WindowSystem& system;
    ViewHost& host;
    platform::Registry& registry;
};

// At start: address-list imports geocode through the place search.
void InstallWebServices();

// The place-search dialog; the chosen place is marked on both map views and
// the map moves there; cancel clears the mark.
void RunPlaceSearch(WebCommandContext& context);
// 40232 or 40269; nothing happens for a service that is not configured.
void RunTransitQuery(WebCommandContext& context, int command);
// Whether the command can do anything (for the menu's enabled state).
bool WebCommandEnabled(const platform::Registry& registry, int command);
// True for the three commands above.
bool IsWebCommand(int command);
// Runs one of them; false when `command` is none of them.
bool RunWebCommand(WebCommandContext& context, int command);

// Marks a place on both map views and moves them there (nullopt clears the mark).
void MarkPlaceOnMaps(ViewHost& host, std::optional<GeoPoint> place);

}  // namespace trek
