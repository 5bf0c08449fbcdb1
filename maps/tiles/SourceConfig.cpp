/*
 * Reads and writes each tile source's settings through the SourceConfigStore interface. One
 * implementation keeps the values in two nested in-memory maps, and the other forwards every call
 * to the platform registry under the local-machine root. LoadSourceConfig and SaveSourceConfig
 * move named values between a ServerMap and its key, and between that key and the single
 * TileRegionSettings from SharedTileRegion, so whichever map was loaded or saved last decides the
 * shared region. CreateTileMaps builds the startup list from the built-in sources and then from
 * the subkeys of the source root. AddUserSource validates and stores a new source,
 * RemoveUserSource deletes one, and BulkDownloadAllowed decides whether regions may be saved.
 */
#include "maps/tiles/SourceConfig.h"

#include <algorithm>
#include <cstdio>

#include "maps/calibration/TextScan.h"
#include "maps/tiles/TileCache.h"
#include "platform/core/Paths.h"
#include "platform/core/Registry.h"
#include "platform/core/Text.h"

namespace trek {

bool MemorySourceConfigStore::keyExists(const std::string& key) const {
    // A key exists only while it holds at least one value of either kind; this store cannot hold
    // an empty key.
    return dwords_.count(key) != 0 || strings_.count(key) != 0;
}

// A missing key and a missing value both give nullopt, so callers cannot tell the two apart.
std::optional<uint32_t> MemorySourceConfigStore::getDword(const std::string& key, const std::string& value) const {
    auto k = dwords_.find(key);
    if (k == dwords_.end()) return std::nullopt;
    auto v = k->second.find(value);
    if (v == k->second.end()) return std::nullopt;
    return v->second;
}

std::optional<std::string> MemorySourceConfigStore::getString(const std::string& key, const std::string& value) const {
    auto k = strings_.find(key);
    if (k == strings_.end()) return std::nullopt;
    auto v = k->second.find(value);
    if (v == k->second.end()) return std::nullopt;
    return v->second;
}

bool MemorySourceConfigStore::setDword(const std::string& key, const std::string& value, uint32_t data) {
    // operator[] creates the key on its first write and overwrites an existing value; this store
    // always reports success.
    dwords_[key][value] = data;
    return true;
}

bool MemorySourceConfigStore::setString(const std::string& key, const std::string& value, const std::string& data) {
    strings_[key][value] = data;
    return true;
}

// Returns the next path component of every key that starts with key plus a backslash, each name
// once. For key "A" and stored keys "A\x", "A\x\y" and "A\z" the result is "x" and "z", with names
// from the dword table first and each table in sorted order.
std::vector<std::string> MemorySourceConfigStore::subkeys(const std::string& key) const {
    std::vector<std::string> out;
    const std::string prefix = key + "\\";
    auto collect = [&](const auto& table) {
        for (const auto& [k, v] : table) {
            // Skips the key itself and keys that merely begin with the same letters, such as "AB"
            // when the key is "A".
            if (k.size() <= prefix.size() || k.compare(0, prefix.size(), prefix) != 0) continue;
            std::string name = k.substr(prefix.size());
            name = name.substr(0, name.find('\\'));
            if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
        }
    };
    collect(dwords_);
    collect(strings_);
    return out;
}

// Removes the exact key from both tables and reports whether either table held it.
bool MemorySourceConfigStore::deleteKey(const std::string& key) {
    return (dwords_.erase(key) + strings_.erase(key)) != 0;
}

std::string SourceConfigKey(std::string_view mapName, std::string_view mapWord) {
    // With name "Topo.map" and the default mapWord, this gives the program's registry key followed
    // by "\Map_\Topo", because the extension is stripped.
    return std::string(kTrekvaneRegistryKey) + "\\" + std::string(mapWord) + "_\\" + platform::PathWithoutExtension(mapName);
}

TileRegionSettings& SharedTileRegion() {
    // A function-local static, so every map reads and writes the same settings for the life of the
    // program, and its first initialization is thread-safe.
    static TileRegionSettings region;
    return region;
}

namespace {

// The longest URL accepted on load; a longer URL is cut to this length on save.
constexpr size_t kUrlMax = 260;

// Expects "(a,b,c,d)" after optional leading space. The numbers are parsed into a local array
// first, so area is left untouched on any failure.
bool ParseArea(std::string_view text, int32_t (&area)[4]) {
    calib::LineScan s(text);
    int32_t v[4];
    if (!(s.skipSpace().literal("(") && s.integer(v[0]) && s.literal(",") && s.integer(v[1]) && s.literal(",") &&
          s.integer(v[2]) && s.literal(",") && s.integer(v[3])))
        return false;
    for (int i = 0; i < 4; ++i) area[i] = v[i];
    return true;
}

}  // namespace

bool LoadSourceConfig(ServerMap& map, SourceConfigStore& store) {
    const std::string key = SourceConfigKey(map.name);
    // A missing key means this source has no stored configuration yet. An online map gets its
    // built-in template and the defaults are written back, while an offline map stays as
    // constructed; neither case touches the shared region.
    if (!store.keyExists(key)) {
        if (map.online) {
            map.url = BuiltInTemplate(map.name);
            SaveSourceConfig(map, store);
        }
        return false;
    }
    TileRegionSettings& region = SharedTileRegion();
    if (map.online) {
        if (auto v = store.getDword(key, "p")) map.sourceFlag = *v;
        if (auto v = store.getDword(key, "bkgrnd")) map.background = *v != 0;
        if (auto v = store.getDword(key, "cache")) map.cacheMode = *v;
        if (auto v = store.getDword(key, "Bulk")) map.bulkAllowed = *v != 0;
        if (auto v = store.getDword(key, "User")) map.userSource = *v != 0;
        // "Overlay" is read only for user sources; built-in ones keep the overlay set from their
        // source description.
        if (map.userSource)
            if (auto v = store.getDword(key, "Overlay")) map.overlay = *v != 0;
        // A stored URL counts only when it is a template; anything else leaves the built-in one.
        auto url = store.getString(key, "URL");
        // A value longer than kUrlMax is replaced by the built-in template, just like a value
        // without any '%'.
        if (url && url->size() <= kUrlMax && url->find('%') != std::string::npos)
            map.url = *url;
        else
            map.url = BuiltInTemplate(map.name);
    }
    // These defaults apply when "Area" is missing or fails to parse. Offline maps reach this point
    // too, so loading one also resets the shared region.
    int32_t area[4] = {0, 14544, 0, 14544};
    if (auto v = store.getString(key, "Area")) ParseArea(*v, area);
    for (int i = 0; i < 4; ++i) region.area[i] = area[i];
    region.zoom = int32_t(store.getDword(key, "Zoom").value_or(13));
    region.zoomFrom = int32_t(store.getDword(key, "ZoomF").value_or(13));
    region.zoomTo = int32_t(store.getDword(key, "ZoomT").value_or(13));
    // The stored zoom goes into the shared region unchanged but into the map clamped to
    // 0..kTileMaxZoom; a stored 40 leaves the region at 40 while the map uses the maximum.
    map.zoom = std::clamp(region.zoom, 0, kTileMaxZoom);
    map.setVisible(store.getDword(key, "Visible").value_or(0) != 0, true, 0);
    map.config = store.getDword(key, "Cfg").value_or(1);
    return true;
}

// Online-only values are skipped for offline maps. "Bulk", "User" and "Overlay" are never written
// here, so AddUserSource stores them itself.
bool SaveSourceConfig(const ServerMap& map, SourceConfigStore& store) {
    const std::string key = SourceConfigKey(map.name);
    const TileRegionSettings& region = SharedTileRegion();
    // Every write is attempted even after one fails; ok only records whether any write failed.
    bool ok = true;
    if (map.online) {
        ok &= store.setDword(key, "p", map.sourceFlag);
        ok &= store.setDword(key, "bkgrnd", map.background ? 1 : 0);
        ok &= store.setDword(key, "cache", map.cacheMode);
        // The URL is cut to kUrlMax characters, the same limit LoadSourceConfig accepts.
        ok &= store.setString(key, "URL", map.url.substr(0, kUrlMax));
    }
    char area[64];
    // Four int32 values with parentheses and commas take at most 49 characters, so the 64-byte
    // buffer always holds the text.
    std::snprintf(area, sizeof area, "(%d,%d,%d,%d)", region.area[0], region.area[1], region.area[2], region.area[3]);
    ok &= store.setString(key, "Area", area);
    // A negative zoom is stored as its unsigned bit pattern and comes back unchanged through the
    // int32_t cast on load.
    ok &= store.setDword(key, "Zoom", uint32_t(region.zoom));
    ok &= store.setDword(key, "ZoomF", uint32_t(region.zoomFrom));
    ok &= store.setDword(key, "ZoomT", uint32_t(region.zoomTo));
    ok &= store.setDword(key, "Visible", map.visible ? 1 : 0);
    ok &= store.setDword(key, "Cfg", map.config);
    return ok;
}

}  // namespace trek

namespace trek {

namespace {

// Every registry call of this store goes to the local-machine root.
constexpr platform::HKey kRoot = platform::HKey::LocalMachine;

platform::Registry& Reg() { return platform::Registry::instance(); }

}  // namespace

bool RegistrySourceConfigStore::keyExists(const std::string& key) const { return Reg().keyExists(kRoot, key); }
std::optional<uint32_t> RegistrySourceConfigStore::getDword(const std::string& key, const std::string& value) const {
    return Reg().getDword(kRoot, key, value);
}
std::optional<std::string> RegistrySourceConfigStore::getString(const std::string& key, const std::string& value) const {
    return Reg().getString(kRoot, key, value);
}
bool RegistrySourceConfigStore::setDword(const std::string& key, const std::string& value, uint32_t data) {
    return Reg().setDword(kRoot, key, value, data);
}
bool RegistrySourceConfigStore::setString(const std::string& key, const std::string& value, const std::string& data) {
    return Reg().setString(kRoot, key, value, data);
}
std::vector<std::string> RegistrySourceConfigStore::subkeys(const std::string& key) const {
    return Reg().subkeys(kRoot, key);
}
bool RegistrySourceConfigStore::deleteKey(const std::string& key) { return Reg().deleteKey(kRoot, key); }

// The parent of every SourceConfigKey built with the same mapWord, without the trailing backslash
// and name.
std::string SourceConfigRoot(std::string_view mapWord) {
    return std::string(kTrekvaneRegistryKey) + "\\" + std::string(mapWord) + "_";
}

std::vector<std::unique_ptr<ServerMap>> CreateTileMaps(SourceConfigStore& store) {
    std::vector<std::unique_ptr<ServerMap>> maps;
    // First pass: each built-in source marked for start gets an entry, which LoadSourceConfig
    // configures or fills with defaults that it writes back.
    for (const TileSourceInfo& s : TileSources()) {
        if (!s.createdAtStart) continue;
        auto map = CreateTileSource(s);
        LoadSourceConfig(*map, store);
        maps.push_back(std::move(map));
    }
    // Second pass: walks the stored configurations under the root. Start-time built-ins are
    // skipped because the first pass made them, so none appears twice.
    for (const std::string& name : store.subkeys(SourceConfigRoot())) {
        const TileSourceInfo* builtIn = FindTileSource(name);
        if (builtIn && builtIn->createdAtStart) continue;
        // Only a configuration with a template of its own names a source.
        auto url = store.getString(SourceConfigKey(name), "URL");
        if (!url || url->find('%') == std::string::npos) continue;
        // A built-in name made on demand keeps its source description; any other name becomes a
        // plain online entry.
        auto map = builtIn ? CreateTileSource(*builtIn) : std::make_unique<ServerMap>(name, true);
        LoadSourceConfig(*map, store);
        maps.push_back(std::move(map));
    }
    return maps;
}

bool AddUserSource(const UserSourceSpec& spec, SourceConfigStore& store, std::string* error) {
    // Checks run in order; the first failure sets error when one is given and returns false, and
    // nothing is stored until every check passes.
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (spec.name.empty() || spec.name.size() > 64) return fail("a source needs a name of 1 to 64 characters");
    // TileSafeName changes control characters, slashes and "..", so comparing its result with the
    // name rejects any of those. The explicit set also rejects a single '.', which keeps the name
    // one registry key component.
    if (spec.name.find_first_of("\\/.") != std::string::npos || TileSafeName(spec.name) != spec.name)
        return fail("a source name may not hold '\\', '/', '.' or control characters");
    // Built-in names are refused whether or not they are created at start.
    if (FindTileSource(spec.name)) return fail("\"" + spec.name + "\" is a built-in source");
    auto parts = SplitUrl(spec.urlTemplate);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https"))
        return fail("the template must begin with http:// or https:// and a host");
    if (spec.urlTemplate.size() > 260) return fail("the template is longer than 260 characters");
    // Either a quadkey source name or a "%s" anywhere in the template switches to quadkey
    // addressing.
    const bool quadkey = IsQuadkeySourceName(spec.name) || spec.urlTemplate.find("%s") != std::string::npos;
    size_t numbers = 0;
    for (size_t at = spec.urlTemplate.find("%d"); at != std::string::npos; at = spec.urlTemplate.find("%d", at + 2)) ++numbers;
    // A trial expansion at zoom 1, x 0, y 0 rejects any template ExpandTileTemplate cannot fill; a
    // template that is not a quadkey template also needs exactly three "%d".
    if (!ExpandTileTemplate(spec.urlTemplate, {1, 0, 0}, quadkey) || (!quadkey && numbers != 3))
        return fail("the template needs \"%d\" three times (zoom, x, y in that order) or \"%s\" for a quadkey, "
                    "and no other \"%\" sequence (write \"%%\" for a percent sign)");
    ServerMap map(spec.name, true);
    map.url = spec.urlTemplate;
    map.overlay = spec.overlay;
    map.bulkAllowed = spec.bulkAllowed;
    map.userSource = true;
    const std::string key = SourceConfigKey(spec.name);
    // SaveSourceConfig writes the source together with the shared region, then the three flags it
    // does not store are written here. The chain stops at the first failed write, and values
    // written before it stay in the store.
    if (!SaveSourceConfig(map, store) || !store.setDword(key, "User", 1) || !store.setDword(key, "Overlay", spec.overlay) ||
        !store.setDword(key, "Bulk", spec.bulkAllowed))
        return fail("the configuration could not be stored");
    return true;
}

bool RemoveUserSource(std::string_view name, SourceConfigStore& store, std::string* error) {
    const std::string key = SourceConfigKey(name);
    // Only start-time built-ins are protected; the stored configuration of a built-in made on
    // demand can be removed like a user source.
    if (FindTileSource(name) && FindTileSource(name)->createdAtStart) {
        if (error) *error = "\"" + std::string(name) + "\" is a built-in source and cannot be removed";
        return false;
    }
    // A missing key and a failed delete produce the same message.
    if (!store.keyExists(key) || !store.deleteKey(key)) {
        if (error) *error = "no source is named \"" + std::string(name) + "\"";
        return false;
    }
    return true;
}

bool BulkDownloadAllowed(const ServerMap& map, std::string* why) {
    auto refuse = [&](std::string text) {
        if (why) *why = std::move(text);
        return false;
    };
    // Offline maps are refused before any host check.
    if (!map.online) return refuse("\"" + map.name + "\" is an offline map: its tiles are on the card already");
    // The host is compared in lowercase, so a host written in mixed case matches the same way.
    const std::string host = platform::ToLowerAscii(SplitHost(map.url));
    const std::string instead =
        " Save regions from a tile server whose terms allow bulk downloads, or from your own "
        "(trektool tile source add NAME TEMPLATE --bulk-allowed), or cut an offline tile folder from a "
        "calibrated map (trektool tiles cut).";
    // The OpenStreetMap standard tile servers forbid bulk downloading in their usage policy, whatever is configured.
    if (host == "tile.openstreetmap.org" || host.ends_with(".tile.openstreetmap.org"))
        return refuse("Saving a region from \"" + map.name +
                      "\" is refused: the usage policy of the OpenStreetMap tile servers forbids bulk downloads." + instead);
    // All other hosts depend on the map's bulkAllowed flag, which is false unless a stored "Bulk"
    // value or the user's source spec set it.
    if (!map.bulkAllowed)
        return refuse("Saving a region from \"" + map.name +
                      "\" is refused: its terms are not known to allow bulk downloads." + instead);
    return true;
}

}  // namespace trek
