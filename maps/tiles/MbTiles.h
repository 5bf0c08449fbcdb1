#pragma once
// MBTiles: tile packs in one SQLite file (table "tiles" with zoom_level,
// tile_column, tile_row counted from the south, tile_data; table "metadata"
// with name/value pairs). Read as offline tile maps, written by region saves.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace trek {

struct TileRegion;

class MbTilesFile {
public:
    // Opens for reading, or for writing (created with its tables when missing).
    static std::unique_ptr<MbTilesFile> open(const std::string& path, bool write, std::string* error = nullptr);
    ~MbTilesFile();
    MbTilesFile(const MbTilesFile&) = delete;
    MbTilesFile& operator=(const MbTilesFile&) = delete;

    // Tiles by the program's addressing (y growing south).
    std::optional<std::string> read(int z, int x, int y) const;
    bool has(int z, int x, int y) const;
    bool write(int z, int x, int y, std::string_view bytes);
    std::optional<std::string> metadata(const std::string& name) const;
    bool setMetadata(const std::string& name, const std::string& value);
    // The region the metadata describes ("bounds", "minzoom", "maxzoom", "name"), if it does.
    std::optional<TileRegion> region() const;
    bool writeRegion(const TileRegion& region);

private:
    explicit MbTilesFile(sqlite3* db) : db_(db) {}
    sqlite3* db_;
};

bool IsMbTilesPath(std::string_view path);
// The "url" of an offline map read from an MBTiles file.
constexpr std::string_view kMbTilesPrefix = "mbtiles:";

}  // namespace trek
