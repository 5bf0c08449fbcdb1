#pragma once
// Drawing a tile map: the range of tiles under the view is looked up in the
// map's tile window; when the window does not hold it a loader is started,
// and whatever the window holds is drawn at once, with placeholders for the
// tiles still missing.
#include <functional>
#include <string>

#include "geo/GeoUnits.h"
#include "maps/tiles/TileLoader.h"
#include "platform/core/Bitmap.h"
#include "platform/gui/Geometry.h"

namespace trek::platform {
class Canvas;
}

namespace trek {

class ServerMap;

// The shared placeholder tiles: light grey 256 x 256, texts in red bold 32 px Arial.
enum class TilePlaceholder { Blank, Loading, ErrorLoading, NoMap };
const platform::Bitmap& PlaceholderTile(TilePlaceholder kind);
constexpr const char* kTileLoadingText = "Loading...";
constexpr const char* kTileErrorText = "Error Loading";
constexpr const char* kTileNoMapText = "No Map";

struct TileViewRequest {
    double scale = 25000;                    // view scale denominator
    int west = 0, north = 0, east = 0, south = 0;  // the view's extent in geo units, already widened
    std::function<platform::Point(GeoPoint)> toScreen;
    int pane = 0;
    bool allowLoad = true;                   // the map is the view's current map or an overlay
    int displayScale = 1;
};

// What a draw did (tests, traces).
struct TileDrawResult {
    TileRange range;
    bool loaderStarted = false;
    bool connectionFailed = false;
    int placeholders = 0;
};

// Draws the map; starts a loader when the window does not hold the range.
// env.invalidate is how the loader asks for a repaint when it is done.
// onConnectionFailed is called (on this thread) when no network route exists.
TileDrawResult DrawServerMap(platform::Canvas& canvas, ServerMap& map, const TileViewRequest& view,
                             const TileLoaderEnvironment& env,
                             const std::function<void()>& onConnectionFailed = nullptr);

// The tile range under an extent at zoom z.
TileRange TileRangeFor(int west, int north, int east, int south, int z);

}  // namespace trek
