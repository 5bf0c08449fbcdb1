#pragma once
// The registry configuration of a tile source: key "SOFTWARE\Ostrafen\Trekvane\Map_\<name>"
// with the values "p", "bkgrnd", "cache", "URL", "Area", "Zoom", "ZoomF",
// "ZoomT", "Visible", "Cfg". The store is an interface so that the registry
// (or a test) can stand behind it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maps/tiles/ServerMap.h"

namespace trek {

class SourceConfigStore {
public:
    virtual ~SourceConfigStore() = default;
    virtual bool keyExists(const std::string& key) const = 0;
    virtual std::optional<uint32_t> getDword(const std::string& key, const std::string& value) const = 0;
    virtual std::optional<std::string> getString(const std::string& key, const std::string& value) const = 0;
    virtual bool setDword(const std::string& key, const std::string& value, uint32_t data) = 0;
    virtual bool setString(const std::string& key, const std::string& value, const std::string& data) = 0;
    // The names of the keys below a key, and removing a key with its values.
    virtual std::vector<std::string> subkeys(const std::string& key) const = 0;
    virtual bool deleteKey(const std::string& key) = 0;
};

// A store in memory (tests, and trektool without a registry).
class MemorySourceConfigStore : public SourceConfigStore {
public:
    bool keyExists(const std::string& key) const override;
    std::optional<uint32_t> getDword(const std::string& key, const std::string& value) const override;
    std::optional<std::string> getString(const std::string& key, const std::string& value) const override;
    bool setDword(const std::string& key, const std::string& value, uint32_t data) override;
    bool setString(const std::string& key, const std::string& value, const std::string& data) override;
    std::vector<std::string> subkeys(const std::string& key) const override;
    bool deleteKey(const std::string& key) override;

private:
    std::map<std::string, std::map<std::string, uint32_t>> dwords_;
    std::map<std::string, std::map<std::string, std::string>> strings_;
};

constexpr const char* kTrekvaneRegistryKey = "SOFTWARE\\Ostrafen\\Trekvane";

// "SOFTWARE\Ostrafen\Trekvane\Map_\<name>" with the extension part of the name
// stripped; mapWord is the UI string for "Map".
std::string SourceConfigKey(std::string_view mapName, std::string_view mapWord = "Map");

// The region for offline saving and the zooms: one set for all tile maps,
// the last configuration read or written wins.
struct TileRegionSettings {
    int32_t area[4] = {0, 14544, 0, 14544};
    int32_t zoom = 13;
    int32_t zoomFrom = 13;
    int32_t zoomTo = 13;
};
TileRegionSettings& SharedTileRegion();

// Reads the configuration into the map. For an online map whose key is missing
// the built-in template is set and the defaults are written back. Returns
// whether the key existed.
bool LoadSourceConfig(ServerMap& map, SourceConfigStore& store);
// Writes the map's configuration (and the shared region) under its key.
bool SaveSourceConfig(const ServerMap& map, SourceConfigStore& store);

// The program's registry (HKLM) behind the store.
class RegistrySourceConfigStore : public SourceConfigStore {
public:
    bool keyExists(const std::string& key) const override;
    std::optional<uint32_t> getDword(const std::string& key, const std::string& value) const override;
    std::optional<std::string> getString(const std::string& key, const std::string& value) const override;
    bool setDword(const std::string& key, const std::string& value, uint32_t data) override;
    bool setString(const std::string& key, const std::string& value, const std::string& data) override;
    std::vector<std::string> subkeys(const std::string& key) const override;
    bool deleteKey(const std::string& key) override;
};

// The key under which every source's configuration lies ("...\Map_").
std::string SourceConfigRoot(std::string_view mapWord = "Map");

// The online tile maps: the built-in sources created at start, then every
// source a stored configuration names (sources the user added, and built-in
// names only made on demand), each configured from the store.
std::vector<std::unique_ptr<ServerMap>> CreateTileMaps(SourceConfigStore& store);

// A source the user adds: a name and a URL template "http(s)://host/...%d...%d...%d..."
// (z, x, y in that order, or "%s" for a quadkey). False with a reason.
struct UserSourceSpec {
    std::string name;
    std::string urlTemplate;
    bool overlay = false;
    bool bulkAllowed = false;   // its terms (or its owner) allow saving regions
};
bool AddUserSource(const UserSourceSpec& spec, SourceConfigStore& store, std::string* error);
bool RemoveUserSource(std::string_view name, SourceConfigStore& store, std::string* error);

// Whether regions may be saved from the map's source; false with the reason
// and what to do instead.
bool BulkDownloadAllowed(const ServerMap& map, std::string* why = nullptr);

}  // namespace trek
