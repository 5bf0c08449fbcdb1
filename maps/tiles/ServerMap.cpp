/*
 * Builds the map entries for tile sources and addresses their tiles. The constructor gives each
 * entry a raster type, flags, a serial number and a placeholder calibration, and the factory
 * functions choose the url form for each kind of source. An online entry keeps a URL template in
 * url. An offline folder entry keeps "file:" plus the folder path, and an MBTiles entry keeps the
 * MBTiles prefix plus the file path. folder, hasServer, TilePath and TileUrl all branch on that
 * prefix and on online. Serial numbers come from one process-wide atomic counter, which
 * ResetServerMapSerials sets back to zero.
 */
#include "maps/tiles/ServerMap.h"

#include <atomic>

#include "maps/calibration/OsmCalibration.h"
#include "maps/tiles/MbTiles.h"
#include "maps/tiles/TileLoader.h"
#include "platform/core/Paths.h"

namespace trek {

namespace {

// Shared by every ServerMap constructor; the atomic increment keeps entries built on different
// threads from drawing the same serial.
std::atomic<int32_t> g_nextSerial{0};

constexpr std::string_view kFilePrefix = "file:";

}  // namespace

void ResetServerMapSerials() { g_nextSerial = 0; }

ServerMap::ServerMap(std::string_view mapName, bool isOnline) : online(isOnline) {
    setName(mapName);
    type = kMapTypeRaster;
    // Offline entries carry the offline flag on top of the tile-map flag; the cast keeps the OR of
    // the two constants in the uint8_t field.
    flags = isOnline ? kMapFlagTileMap : uint8_t(kMapFlagTileMap | kMapFlagOffline);
    quadkey = IsQuadkeySourceName(mapName);
    serial = g_nextSerial++;
    // Serial 0 gives scale 25000 and serial 3 gives 25003, so entries differ in scale as long as
    // the counter is not reset.
    ownScale = 25000 + serial;
    date = "today";
    // Web Mercator with 4.77 m a pixel (zoom 15 at the equator) and two empty points.
    auto cal = std::make_unique<OsmCalibration>(4.77, -4.77);
    cal->setReferencePoints({ReferencePoint{}, ReferencePoint{}});
    setCalibration(std::move(cal));
}

std::string ServerMap::folder() const {
    // An online map yields empty even when its url starts with "file:"; for url
    // "file:/card/OSMTopo" the result is "/card/OSMTopo".
    if (online || !std::string_view(url).starts_with(kFilePrefix)) return {};
    return url.substr(kFilePrefix.size());
}

bool ServerMap::hasServer() const {
    // Offline entries need either a folder or an MBTiles url; online ones need a template that
    // SplitUrl can break into parts.
    if (!online) return !folder().empty() || std::string_view(url).starts_with(kMbTilesPrefix);
    return SplitUrl(url).has_value();
}

const std::shared_ptr<TileMapState>& ServerMap::tileState() {
    // The state is created and registered on the first call only; later calls return the same
    // shared pointer.
    if (!state_) {
        state_ = std::make_shared<TileMapState>();
        RegisterTileMapState(state_);
    }
    return state_;
}

std::optional<std::string> TilePath(const ServerMap& map, int z, int x, int y) {
    const TileAddress tile{z, x, y};
    // MBTiles tiles are addressed as the url plus "#z/x/y"; zoom 12, x 2200, y 1343 gives
    // "...#12/2200/1343".
    if (!map.online && std::string_view(map.url).starts_with(kMbTilesPrefix))
        return map.url + "#" + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y);
    if (!map.online) {
        std::string dir = map.folder();
        if (dir.empty()) return std::nullopt;
        // The separator is added only when missing, so "/tiles" and "/tiles/" both give
        // "/tiles/12/2200/1343.png".
        if (dir.back() != '/') dir += '/';
        return dir + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) + ".png";
    }
    // The request path is the template after its host; a template without a host is a path already.
    auto parts = SplitUrl(map.url);
    return ExpandTileTemplate(parts ? std::string_view(parts->path) : std::string_view(map.url), tile, map.quadkey);
}

std::optional<std::string> TileUrl(const ServerMap& map, const TileAddress& tile) {
    if (!map.online || !SplitUrl(map.url)) return std::nullopt;
    return ExpandTileTemplate(map.url, tile, map.quadkey);
}

std::unique_ptr<ServerMap> CreateTileSource(const TileSourceInfo& source) {
    auto map = std::make_unique<ServerMap>(source.name, true);
    map->overlay = source.overlay;
    map->sourceFlag = source.p;
    map->url = BuiltInTemplate(source.name);
    return map;
}

bool IsOfflineTileFolder(std::string_view folderName) { return folderName.starts_with("OSM"); }

bool IsOverlayTileFolder(std::string_view folderName) { return folderName.starts_with("OSMOvly"); }

std::string OfflineMapName(std::string_view folderName) {
    if (folderName == "OSM") return kDefaultOfflineMapName;
    // Skips the 7 characters of "OSMOvly" or the 3 of "OSM", so "OSMTopo" becomes "Topo
    // (offline)"; the min keeps a name shorter than the prefix from overrunning.
    const size_t skip = IsOverlayTileFolder(folderName) ? 7 : 3;
    return std::string(folderName.substr(std::min(skip, folderName.size()))) + " (offline)";
}

std::unique_ptr<ServerMap> CreateMbTilesMap(const std::string& path) {
    const std::string name = platform::PathStem(path) + " (offline)";
    auto map = std::make_unique<ServerMap>(name, false);
    map->url = std::string(kMbTilesPrefix) + path;
    return map;
}

std::unique_ptr<ServerMap> CreateOfflineMap(const std::string& folderPath) {
    std::string_view path = folderPath;
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::string folderName = platform::PathFileName(path);
    auto map = std::make_unique<ServerMap>(OfflineMapName(folderName), false);
    map->overlay = IsOverlayTileFolder(folderName);
    map->url = std::string(kFilePrefix) + std::string(path);
    return map;
}

}  // namespace trek
