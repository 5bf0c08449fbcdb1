#pragma once
// Saving a region: every tile of the rectangle for each zoom of the range is
// downloaded into an offline tile folder ("<folder>/z/x/y.png"), and the
// region is recorded in the folder's region file. Tiles already there are
// skipped, so an interrupted save resumes where it stopped; a failed tile is
// tried again up to three times, and the rest are counted.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "maps/tiles/RegionFile.h"
#include "maps/tiles/TileFetch.h"

namespace trek::platform {
class HttpClient;
}

namespace trek {

class ServerMap;

// Tiles of the region over its zoom range.
int64_t RegionTileCount(const TileRegion& region);
// A rough size in bytes before anything is fetched (a typical map tile is some 15 KB).
int64_t RegionSizeEstimate(const TileRegion& region);
constexpr int64_t kRegionBytesPerTile = 15000;
// More tiles than this are refused: the card and the server would suffer.
constexpr int64_t kRegionMaxTiles = 250000;

struct RegionSaveOptions {
    std::string folder;                        // offline tile folder ("OSM<name>")
    platform::HttpClient* http = nullptr;      // null = the shared client
    const std::atomic<bool>* cancel = nullptr;
    // Progress: tiles done (saved, skipped or given up) of the total.
    std::function<void(int64_t done, int64_t total)> progress;
    // Asked when the region file exists already; null = overwrite.
    std::function<bool(const std::string& path)> overwrite;
    int retries = 3;
};

struct RegionSaveResult {
    bool ok = false;          // ran to the end and wrote the region file
    bool cancelled = false;
    bool refused = false;     // the source does not allow it, or the region is too big
    int64_t total = 0;
    int64_t fetched = 0;      // downloaded now
    int64_t skipped = 0;      // already in the folder
    int64_t failed = 0;       // not obtained after the retries
    std::string message;      // why it was refused or failed; the summary otherwise
};

RegionSaveResult SaveRegion(const ServerMap& source, const TileRegion& region, const RegionSaveOptions& options);

// The summary shown at the end ("%lld tiles saved, %lld already there, %lld failed").
std::string RegionSaveSummary(const RegionSaveResult& r);

}  // namespace trek
