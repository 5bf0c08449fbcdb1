/*
 * Stores and reads map tiles and name/value metadata in an MBTiles SQLite database. An MbTilesFile
 * can only be made through open(), which opens the database and then either creates the tables
 * (write mode) or probes for a tiles table (read mode); the object then owns the connection and
 * closes it when destroyed. Every tile call turns the program's row, counted from the north, into
 * the file's row with FlipRow before binding it. Each call prepares and finalises its own
 * statement, so no statement state is kept between calls. region() and writeRegion() convert a
 * TileRegion to and from the bounds, zoom and name metadata.
 */
#include "maps/tiles/MbTiles.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>

#include "maps/tiles/RegionFile.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"

namespace trek {

namespace {

// A prepared statement that finalises itself.
struct Statement {
    // When preparing fails, s stays null; every caller checks s before binding, and
    // sqlite3_finalize accepts a null statement.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    sqlite3_stmt* s = nullptr;
};

// At zoom z there are 2^z rows, and the shift is done in 64 bits. Example: z=2 and y=0 (the
// northmost row) give 4-1-0=3. The mapping is its own inverse.
int FlipRow(int z, int y) { return int((int64_t(1) << z) - 1 - y); }  // MBTiles counts rows from the south

}  // namespace

// Decided by the extension alone, in any letter case (e.g. "Alps.MBTiles"); the file is not
// opened.
bool IsMbTilesPath(std::string_view path) {
    return platform::EqualsNoCase(platform::PathExtension(path), "mbtiles");
}

std::unique_ptr<MbTilesFile> MbTilesFile::open(const std::string& path, bool write, std::string* error) {
    sqlite3* db = nullptr;
    const int flags = write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    // NOMUTEX opens the connection without SQLite's per-connection mutex, so one MbTilesFile must
    // not be used from two threads at once.
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even when it fails; its message is used when a
        // handle exists, and sqlite3_close is called either way because it accepts null.
        if (error) *error = path + ": " + (db ? sqlite3_errmsg(db) : "cannot open");
        sqlite3_close(db);
        return nullptr;
    }
    // Statements wait up to 2000 ms for a lock held by another connection before they fail as
    // busy.
    sqlite3_busy_timeout(db, 2000);
    // All schema statements use IF NOT EXISTS, so opening an existing pack keeps its data. The
    // unique indexes make INSERT OR REPLACE overwrite a tile or a metadata name instead of adding
    // a duplicate row.
    if (write) {
        const char* schema =
            "CREATE TABLE IF NOT EXISTS metadata (name TEXT, value TEXT);"
            "CREATE UNIQUE INDEX IF NOT EXISTS metadata_name ON metadata (name);"
            "CREATE TABLE IF NOT EXISTS tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);"
            "CREATE UNIQUE INDEX IF NOT EXISTS tile_index ON tiles (zoom_level, tile_column, tile_row);";
        char* message = nullptr;
        if (sqlite3_exec(db, schema, nullptr, nullptr, &message) != SQLITE_OK) {
            if (error) *error = path + ": " + (message ? message : "cannot create the tables");
            sqlite3_free(message);
            sqlite3_close(db);
            return nullptr;
        }
    } else {
        // A read-only open can succeed on a file that is not a database or has no tiles table.
        // Preparing this query fails in those cases, so such files are refused here rather than at
        // the first read.
        Statement probe(db, "SELECT 1 FROM tiles LIMIT 1");
        if (!probe.s) {
            if (error) *error = path + ": not an MBTiles file (" + sqlite3_errmsg(db) + ")";
            sqlite3_close(db);
            return nullptr;
        }
    }
    return std::unique_ptr<MbTilesFile>(new MbTilesFile(db));
}

MbTilesFile::~MbTilesFile() { sqlite3_close(db_); }

// Returns nullopt when the tile is absent or the statement cannot be prepared. A stored empty or
// null blob also returns nullopt, so an empty tile reads as missing.
std::optional<std::string> MbTilesFile::read(int z, int x, int y) const {
    Statement q(db_, "SELECT tile_data FROM tiles WHERE zoom_level=?1 AND tile_column=?2 AND tile_row=?3");
    if (!q.s) return std::nullopt;
    sqlite3_bind_int(q.s, 1, z);
    sqlite3_bind_int(q.s, 2, x);
    sqlite3_bind_int(q.s, 3, FlipRow(z, y));
    if (sqlite3_step(q.s) != SQLITE_ROW) return std::nullopt;
    const void* data = sqlite3_column_blob(q.s, 0);
    const int size = sqlite3_column_bytes(q.s, 0);
    if (!data || size <= 0) return std::nullopt;
    // The blob is copied before the statement is finalised, because finalising frees the column
    // memory.
    return std::string(static_cast<const char*>(data), size_t(size));
}

// Only checks that a row exists. A row with an empty blob counts as present here, even though
// read() returns nothing for it.
bool MbTilesFile::has(int z, int x, int y) const {
    Statement q(db_, "SELECT 1 FROM tiles WHERE zoom_level=?1 AND tile_column=?2 AND tile_row=?3");
    if (!q.s) return false;
    sqlite3_bind_int(q.s, 1, z);
    sqlite3_bind_int(q.s, 2, x);
    sqlite3_bind_int(q.s, 3, FlipRow(z, y));
    return sqlite3_step(q.s) == SQLITE_ROW;
}

bool MbTilesFile::write(int z, int x, int y, std::string_view bytes) {
    // One statement a tile: SQLite's journal keeps a crash from leaving half a tile.
    Statement q(db_, "INSERT OR REPLACE INTO tiles (zoom_level, tile_column, tile_row, tile_data) VALUES (?1, ?2, ?3, ?4)");
    if (!q.s) return false;
    sqlite3_bind_int(q.s, 1, z);
    sqlite3_bind_int(q.s, 2, x);
    sqlite3_bind_int(q.s, 3, FlipRow(z, y));
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because the view does not have to outlive the
    // call.
    sqlite3_bind_blob(q.s, 4, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
    return sqlite3_step(q.s) == SQLITE_DONE;
}

std::optional<std::string> MbTilesFile::metadata(const std::string& name) const {
    Statement q(db_, "SELECT value FROM metadata WHERE name=?1");
    if (!q.s) return std::nullopt;
    sqlite3_bind_text(q.s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(q.s) != SQLITE_ROW) return std::nullopt;
    const unsigned char* text = sqlite3_column_text(q.s, 0);
    // A null value in the column gives nullopt, the same result as a missing name.
    return text ? std::optional<std::string>(reinterpret_cast<const char*>(text)) : std::nullopt;
}

bool MbTilesFile::setMetadata(const std::string& name, const std::string& value) {
    Statement q(db_, "INSERT OR REPLACE INTO metadata (name, value) VALUES (?1, ?2)");
    if (!q.s) return false;
    sqlite3_bind_text(q.s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(q.s, 2, value.c_str(), -1, SQLITE_TRANSIENT);
    return sqlite3_step(q.s) == SQLITE_DONE;
}

// bounds is read as "west,south,east,north" in degrees. For example, "10,45,11,46" gives west 10,
// south 45, east 11 and north 46, each converted to geo units. Text that does not parse, or any
// value outside ±180/±90, makes the whole result nullopt.
std::optional<TileRegion> MbTilesFile::region() const {
    auto bounds = metadata("bounds");
    if (!bounds) return std::nullopt;
    double w, s, e, n;
    if (std::sscanf(bounds->c_str(), "%lf,%lf,%lf,%lf", &w, &s, &e, &n) != 4) return std::nullopt;
    if (!(std::fabs(w) <= 180 && std::fabs(e) <= 180 && std::fabs(s) <= 90 && std::fabs(n) <= 90)) return std::nullopt;
    TileRegion r;
    r.name = metadata("name").value_or("");
    r.west = DegreesToGeoRounded(w), r.south = DegreesToGeoRounded(s);
    r.east = DegreesToGeoRounded(e), r.north = DegreesToGeoRounded(n);
    // A missing minzoom defaults to 0 and a missing maxzoom to 18; atoi turns a non-numeric value
    // into 0.
    r.zoomFrom = std::atoi(metadata("minzoom").value_or("0").c_str());
    r.zoomTo = std::atoi(metadata("maxzoom").value_or("18").c_str());
    return r;
}

// Writes the keys region() reads back, plus format and type. The && chain stops at the first
// failed write, so earlier keys may already be stored when this returns false.
bool MbTilesFile::writeRegion(const TileRegion& r) {
    char bounds[128];
    std::snprintf(bounds, sizeof bounds, "%.6f,%.6f,%.6f,%.6f", GeoToDegrees(r.west), GeoToDegrees(r.south),
                  GeoToDegrees(r.east), GeoToDegrees(r.north));
    return setMetadata("name", r.name) && setMetadata("format", "png") && setMetadata("type", "baselayer") &&
           setMetadata("bounds", bounds) && setMetadata("minzoom", std::to_string(r.zoomFrom)) &&
           setMetadata("maxzoom", std::to_string(r.zoomTo));
}

}  // namespace trek
