#pragma once
// The two caches a tile passes through before the network: the memory cache
// of decoded tiles (one a map, sized from the screen) and the disk cache of
// the tile files as the server sent them, with what the server said about
// them (ETag, Last-Modified, lifetime) kept beside each tile.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Bitmap.h"

namespace trek {

using TileBitmap = std::shared_ptr<const platform::Bitmap>;

// Seconds since 1970 UTC; injectable so that tests can age tiles without waiting.
using TileClock = std::function<int64_t()>;
int64_t SystemTileClock();

class TileMemoryCache {
public:
    explicit TileMemoryCache(size_t capacity = 64);
    // (2 * height / 256 + 2) * (2 * width / 256 + 2): two screens of tiles in
    // each direction plus a margin.
    static size_t capacityForScreen(int screenWidth, int screenHeight);

    // Keys compare without case (paths and URLs of one map).
    TileBitmap find(std::string_view key);
    // Replaces the entry stored longest ago (the first of equals).
    void store(std::string_view key, TileBitmap bitmap);
    void clear();
    void setCapacity(size_t capacity);
    size_t capacity() const;
    size_t size() const;

private:
    struct Entry {
        std::string key;
        TileBitmap bitmap;
        uint64_t stamp = 0;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    size_t capacity_;
    uint64_t nextStamp_ = 1;
};

// What the server said about a cached tile, kept in "<tile>.etag".
struct TileValidators {
    std::string etag;
    std::string lastModified;
    int64_t lifetime = 0;  // seconds the server allows keeping it without asking; 0 = not said
};

// Tiles younger than this are used without asking the server (just under a day).
constexpr int64_t kTileTrustSeconds = 86328;  // 201 * 2^32 * 100 ns
// The most of one tile that is read or downloaded.
constexpr size_t kTileMaxBytes = 327680;

class TileDiskCache {
public:
    // dataFolder/Cache<mapName>/z/x/y.png; the map name is made safe as a file name.
    TileDiskCache(std::string dataFolder, std::string_view mapName, TileClock clock = SystemTileClock);

    std::string tilePath(int z, int x, int y) const;
    const std::string& folder() const { return folder_; }

    struct Entry {
        std::string bytes;
        int64_t age = 0;        // seconds since written or last confirmed
        bool fresh = false;     // may be used without asking the server
        TileValidators validators;
    };
    // The cached tile (at most kTileMaxBytes), fresh or not.
    std::optional<Entry> read(int z, int x, int y) const;
    // Writes the tile through a temporary file renamed into place, with its validators.
    bool write(int z, int x, int y, std::string_view bytes, const TileValidators& validators) const;
    // The server confirmed the tile (304): it counts as written now.
    bool touch(int z, int x, int y, const TileValidators& validators) const;

    int64_t now() const { return clock_(); }

private:
    std::string folder_;
    TileClock clock_;
};

// Writes a tile file through a temporary file and a rename (folders made as needed).
bool WriteTileFile(const std::string& path, std::string_view bytes);

// A name from data as one file-name component: no separators, no "..", no control characters.
std::string TileSafeName(std::string_view name);

}  // namespace trek
