#pragma once
// The road of a tile: memory cache, then the disk cache while the file is
// fresh, then the server (asking "has it changed?" when a stale copy is on
// disk), then decoding. One fetcher serves the map view's loader, the
// command line's "tile get" and the benchmarks.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "maps/tiles/TileAddress.h"
#include "maps/tiles/TileCache.h"

namespace trek::platform {
class HttpClient;
}

namespace trek {

class ServerMap;

// Load status of a tile map: 0 all tiles present, 1 a tile was not obtained,
// 2 the server answered with a page instead of an image.
enum TileLoadStatus : int { kTilesPresent = 0, kTileNotObtained = 1, kTileServerPage = 2 };

enum class TileOrigin {
    Memory,       // decoded before
    Disk,         // fresh file of the disk cache
    DiskStale,    // a stale file shown at once; the server is asked after
    Revalidated,  // the server said the stale file is still right (304)
    Network,      // new from the server
    Missing,      // an offline map has no such tile
    Failed,       // nothing usable came (the error placeholder stays)
    ServerPage,   // the server sent a page instead of an image
};
const char* TileOriginName(TileOrigin origin);

// What a fetch needs of a map, copied so that loader threads never touch the catalogue entry.
struct TileSourceView {
    std::string name;
    std::string url;          // template (online) or "file:" + folder (offline)
    bool online = true;
    bool quadkey = false;
    bool cacheMode = true;
    static TileSourceView of(const ServerMap& map);
};

struct TileFetchOptions {
    std::string dataFolder;                  // where "Cache<map name>" lies
    TileClock clock = SystemTileClock;
    platform::HttpClient* http = nullptr;    // null = the shared client
    TileMemoryCache* memory = nullptr;       // null = none
    bool decode = true;                      // false: bytes only (the command line)
};

struct TileResult {
    TileAddress tile;
    TileOrigin origin = TileOrigin::Failed;
    TileBitmap bitmap;         // decoded (when decoding); null when nothing usable
    std::string bytes;         // the tile file as stored, when not from memory
    int httpStatus = 0;
    std::string error;         // why a tile failed, for messages
};

class TileFetcher {
public:
    TileFetcher(TileSourceView source, TileFetchOptions options);

    // Every tile in turn (network requests overlap); `each` is called once per
    // tile, and for a stale disk tile a second time when the server answered
    // with a new one. Returning false from `each`, or abort becoming true,
    // stops early. Returns the load status.
    int fetch(std::span<const TileAddress> tiles, const std::function<bool(const TileResult&)>& each,
              const std::atomic<bool>* abort = nullptr);

    // The memory-cache key of a tile: the request path (online) or file path (offline).
    std::optional<std::string> key(const TileAddress& tile) const;
    const TileDiskCache& disk() const { return disk_; }

private:
    bool decodeInto(TileResult& r) const;

    TileSourceView source_;
    TileFetchOptions options_;
    TileDiskCache disk_;
};

// PNG first, then JPEG, from memory.
TileBitmap DecodeTile(const std::string& bytes);

}  // namespace trek
