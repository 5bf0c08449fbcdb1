#pragma once
// The tile loaders: short-lived threads, one per draw that needs missing
// tiles, of which one works at a time under a global lock. Scrolling and
// zooming raise the new-request flag, so that a running loader stops at its
// next tile and only the newest request fills the map's tile window.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "maps/tiles/TileAddress.h"
#include "maps/tiles/TileCache.h"
#include "maps/tiles/TileFetch.h"

namespace trek::platform {
class HttpClient;
}

namespace trek {

// A block of tiles at one zoom, first and last column and row.
struct TileRange {
    int z = -1;
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool empty() const { return z < 0 || x1 < x0 || y1 < y0; }
    int64_t count() const { return empty() ? 0 : int64_t(x1 - x0 + 1) * (y1 - y0 + 1); }
    bool contains(const TileRange& r) const {
        return !empty() && !r.empty() && r.z == z && r.x0 >= x0 && r.x1 <= x1 && r.y0 >= y0 && r.y1 <= y1;
    }
    bool contains(const TileAddress& t) const { return t.z == z && t.x >= x0 && t.x <= x1 && t.y >= y0 && t.y <= y1; }
    friend bool operator==(const TileRange&, const TileRange&) = default;
};

// What a map's tile window holds for one pane: the range the loader filled
// and each tile's picture (null: not obtained).
struct TileWindow {
    TileRange range;
    std::vector<TileBitmap> tiles;       // row by row over the range
    std::vector<TileOrigin> origins;
    bool complete = false;               // the fill ran to its end (failed tiles included)
    int missing = 0;                     // tiles not obtained by that fill
    int64_t finishedAt = 0;              // steady seconds when it ended
    TileBitmap at(const TileAddress& t) const;
};

// The run-time state of one tile map, shared with its loader threads.
struct TileMapState {
    explicit TileMapState(size_t memoryTiles = 64) : memory(memoryTiles) {}
    std::mutex mutex;                    // the windows (the painter reads, the loader writes)
    TileMemoryCache memory;
    TileWindow windows[2];               // one a pane of a split screen
    TileRange filling[2];                // the range a loader is filling now
    std::atomic<bool> reload{false};     // forces a new fill
    std::atomic<int> pendingLoads{0};
    // The newest loader of each pane: the lock does not queue fairly, so
    // order is kept by number, and only the newest request fills.
    std::atomic<uint64_t> latestLoader[2] = {0, 0};
    std::atomic<int> loadStatus{kTilesPresent};
    std::atomic<int> progress{-1};       // percent while a loader fills, else -1
    std::atomic<int> tilesFetched{0};    // loaded over the network or disk (tests, benchmarks)
    mutable std::mutex errorMutex;
    std::string error;

    // Why the newest failed tile failed (status and text), for the user to ask.
    void noteError(int httpStatus, const std::string& text);
    std::string lastError() const;       // empty when no tile failed

    TileWindow window(int pane);         // a copy, for painting
    void clear();                        // memory pressure, unload
};

struct TileLoaderEnvironment {
    std::string dataFolder;
    TileClock clock = SystemTileClock;
    platform::HttpClient* http = nullptr;             // null = the shared client
    std::function<void()> invalidate;                 // repaint; called on the loader thread
    std::function<bool()> mapVisible;                 // the map is still shown
    size_t tileMapCount = 1;                          // for the memory-pressure threshold
};

// Missing tiles of a finished fill are asked for again by a draw this much later.
constexpr int64_t kTileRetrySeconds = 30;
int64_t TileSteadySeconds();

// Raised by scrolling and zooming: the running loader gives way to the newer request.
void RequestNewTiles();
// Starts a loader thread for the range of a pane.
void StartTileLoader(std::shared_ptr<TileMapState> state, TileSourceView source, TileRange range, int pane,
                     TileLoaderEnvironment env);
// The loader's body, on the calling thread (the thread above runs exactly this).
void RunTileLoader(const std::shared_ptr<TileMapState>& state, const TileSourceView& source, TileRange range, int pane,
                   const TileLoaderEnvironment& env);
int RunningTileLoaders();
// Waits up to timeoutMs for running loaders to end (shutdown); true when none is left.
bool WaitForTileLoaders(int timeoutMs);

// Below this much available memory (plus 256 KiB a tile map) the other tile
// maps give up their caches before a fill.
constexpr size_t kTileMemoryReserve = 3000000;
// Every state that exists, for memory pressure.
void RegisterTileMapState(const std::shared_ptr<TileMapState>& state);

}  // namespace trek
