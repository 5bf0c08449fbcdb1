#pragma once
// The commands around offline regions, for the menus to call: "osm_save" and
// native command 2144 open the region dialog 2145 and save the region with a
// progress window; "pre_mapregion" lists the regions of an offline map;
// "region_goto" places the view on one of them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "geo/GeoUnits.h"
#include "maps/tiles/RegionFile.h"
#include "maps/tiles/RegionSave.h"

namespace trek::platform {
class WindowSystem;
class HttpClient;
}

namespace trek {

class ServerMap;

constexpr int kRegionDialogId = 2145;
constexpr int kSaveOsmCommand = 2144;

// Control ids of dialog 2145.
enum RegionDialogControl : int {
    IDC_REGION_SOURCE = 2150,
    IDC_REGION_NAME = 2151,
    IDC_REGION_NORTH = 2152,
    IDC_REGION_WEST = 2153,
    IDC_REGION_SOUTH = 2154,
    IDC_REGION_EAST = 2155,
    IDC_REGION_ZOOM_FROM = 2156,
    IDC_REGION_ZOOM_TO = 2157,
    IDC_REGION_ESTIMATE = 2158,
    IDC_REGION_PROGRESS = 2160,
    IDC_REGION_PROGRESS_TEXT = 2161,
};

struct RegionCommandContext {
    platform::WindowSystem* system = nullptr;
    std::vector<ServerMap*> sources;       // the online tile maps to choose from
    const ServerMap* current = nullptr;    // preselected (the map shown), may be null
    int32_t north = 0, west = 0, south = 0, east = 0;  // the current view: the default area
    int zoom = 13;                         // the current zoom: the default range
    std::string offlineRoot;               // "OSM<source>" folders are made here (a map folder)
    platform::HttpClient* http = nullptr;  // null = the shared client
    // The saved region's folder, to be scanned into the catalogue as an offline map.
    std::function<void(const std::string& folder, const TileRegion& region)> saved;
};

// Dialog 2145, then the save with its progress window and a summary message.
// Returns the result (refused, cancelled, counts); nothing is fetched when the
// dialog is cancelled.
RegionSaveResult RunRegionSaveCommand(RegionCommandContext& context);

// What dialog 2145 shows before anything is fetched: "%lld tiles, about %.1f MB".
std::string RegionEstimateText(const TileRegion& region);

// "pre_mapregion": the list entries of an offline map's regions.
std::vector<std::string> RegionListEntries(const ServerMap& map);

// "region_goto": the view's centre and scale that show the region whole, at
// the most detailed zoom of its range that fits the view.
struct RegionView {
    GeoPoint centre;
    int32_t scale = 0;
};
RegionView RegionGoto(const TileRegion& region, int viewWidth, int viewHeight);

}  // namespace trek
