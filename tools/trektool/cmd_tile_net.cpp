// trektool tile source add | list | remove, tile get, tiles save: tile sources
// in the registry, single tiles through the caches, and offline regions.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "maps/tiles/RegionSave.h"
#include "maps/tiles/ServerMap.h"
#include "maps/tiles/SourceConfig.h"
#include "maps/tiles/TileFetch.h"
#include "maps/tiles/TileSource.h"
#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/Registry.h"
#include "settings/Settings.h"
#include "tools/trektool/Command.h"
#include "tools/trektool/Json.h"
#include "tools/trektool/Numbers.h"

namespace trek::tool {

namespace {

// Builds every tile source that the registry store describes and returns the first one whose name
// matches exactly. It returns null when none matches, and each caller turns that into a "no tile
// source" failure.
std::unique_ptr<ServerMap> FindSource(const std::string& name) {
    RegistrySourceConfigStore store;
    for (auto& map : CreateTileMaps(store))
        if (map->name == name) return std::move(map);
    return nullptr;
}

// Returns 0 once the registry has reached its file, and otherwise the Failure code. Callers can
// therefore write "if (int rc = Flush()) return rc".
int Flush() {
    auto& registry = platform::Registry::instance();
    if (!registry.flush()) return Failure("cannot write the registry file " + registry.file());
    return 0;
}

int RunSource(const std::vector<std::string>& args) {
    const char* usage =
        "usage: tile source add NAME TEMPLATE [--overlay] [--bulk-allowed] | tile source list | "
        "tile source remove NAME | tile source cache NAME on|off";
    if (args.empty()) return UsageError(usage);
    RegistrySourceConfigStore store;
    if (args[0] == "add") {
        UserSourceSpec spec;
        std::vector<std::string> plain;
        // Options may stand anywhere after "add". Any other word that starts with "--" is
        // rejected, and the remaining words must be exactly NAME and TEMPLATE.
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--overlay") spec.overlay = true;
            else if (args[i] == "--bulk-allowed") spec.bulkAllowed = true;
            else if (args[i].starts_with("--")) return UsageError("unknown option " + args[i]);
            else plain.push_back(args[i]);
        }
        if (plain.size() != 2) return UsageError(usage);
        spec.name = plain[0];
        spec.urlTemplate = plain[1];
        std::string error;
        // AddUserSource puts the reason for a refusal into error, which then becomes the failure
        // message.
        if (!AddUserSource(spec, store, &error)) return Failure(error);
        // The "added" line is printed only after the registry file has been written.
        if (int rc = Flush()) return rc;
        std::printf("added \"%s\": %s\n", spec.name.c_str(), spec.urlTemplate.c_str());
        return 0;
    }
    // Prints one JSON object per line. Names and templates are escaped by JsonString, and the
    // flags are written as bare true or false.
    if (args[0] == "list" && args.size() == 1) {
        for (auto& map : CreateTileMaps(store)) {
            std::printf("{\"name\": %s, \"template\": %s, \"overlay\": %s, \"user\": %s, \"cache\": %s, \"bulk_allowed\": %s}\n",
                        JsonString(map->name).c_str(), JsonString(map->url).c_str(), map->overlay ? "true" : "false",
                        map->userSource ? "true" : "false", map->cacheMode ? "true" : "false",
                        BulkDownloadAllowed(*map) ? "true" : "false");
        }
        return 0;
    }
    if (args[0] == "cache" && args.size() == 3 && (args[2] == "on" || args[2] == "off")) {
        // The disk cache of an online source (on unless turned off).
        auto map = FindSource(args[1]);
        // An offline source is rejected as if it were unknown, so only online sources ever get a
        // cache value.
        if (!map || !map->online) return Failure("no online tile source is named \"" + args[1] + "\"");
        // Stores 1 for "on" and 0 for "off" as the "cache" value under the source's own
        // configuration key.
        if (!store.setDword(SourceConfigKey(map->name), "cache", args[2] == "on" ? 1 : 0))
            return Failure("the configuration could not be stored");
        return Flush();
    }
    if (args[0] == "remove" && args.size() == 2) {
        std::string error;
        if (!RemoveUserSource(args[1], store, &error)) return Failure(error);
        return Flush();
    }
    // Any other word, or a wrong word count such as "list extra", ends here.
    return UsageError(usage);
}

int RunGet(const std::vector<std::string>& args) {
    const char* usage = "usage: tile get NAME Z X Y -o FILE";
    std::vector<std::string> plain;
    std::string out;
    for (size_t i = 0; i < args.size(); ++i) {
        // "-o" takes the next word as the output file. A trailing "-o" with no word after it is
        // kept as a plain word, which then breaks the count of four.
        if (args[i] == "-o" && i + 1 < args.size()) out = args[++i];
        else plain.push_back(args[i]);
    }
    int32_t z, x, y;
    if (plain.size() != 4 || out.empty() || !ParseInt32(plain[1], z) || !ParseInt32(plain[2], x) ||
        !ParseInt32(plain[3], y))
        return UsageError(usage);
    if (z < 0 || z > kTileMaxZoom) return UsageError("Z must lie in 0..18");
    // At zoom z each axis has 2^z tiles, so z = 3 gives n = 8 and X and Y must lie in 0..7. The
    // shift is done in 64 bits.
    const int64_t n = int64_t(1) << z;
    if (x < 0 || y < 0 || x >= n || y >= n) return UsageError("X and Y must lie in 0..2^Z-1");
    auto map = FindSource(plain[0]);
    if (!map) return Failure("no tile source is named \"" + plain[0] + "\" (see tile source list)");
    if (!map->hasServer()) return Failure("\"" + map->name + "\" has no server configured: " + map->url);
    // The fetcher gets a memory cache of its own and the device root as its data folder.
    TileMemoryCache memory(4);
    TileFetchOptions options;
    options.dataFolder = platform::DeviceRoot();
    options.memory = &memory;
    TileFetcher fetcher(TileSourceView::of(*map), options);
    const TileAddress tile{z, x, y};
    TileResult last;
    // The callback's logic: a Revalidated answer changes only the origin and keeps the stale
    // copy's bytes and bitmap. Any other answer replaces last only when it carries bytes or when
    // no bitmap is held yet, so an empty later answer cannot wipe out a decoded copy.
    fetcher.fetch(std::span<const TileAddress>(&tile, 1), [&](const TileResult& r) {
        // A stale copy is followed by the server's answer; keep what is newest.
        if (r.origin == TileOrigin::Revalidated) last.origin = r.origin;
        else if (!r.bytes.empty() || !last.bitmap) last = r;
        return true;
    });
    // For a revalidated or stale copy, the bytes are read again from the fetcher's disk cache, so
    // the file written is the stored tile.
    if (last.origin == TileOrigin::Revalidated || last.origin == TileOrigin::DiskStale) {
        auto cached = fetcher.disk().read(z, x, y);
        if (cached) last.bytes = cached->bytes;
    }
    // Fails when there are no bytes, or when nothing was decoded and the server did not confirm
    // the cached copy. The message is the fetch error, or the origin's name when there is no
    // error.
    if (last.bytes.empty() || (!last.bitmap && last.origin != TileOrigin::Revalidated))
        return Failure("tile " + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) + ": " +
                       (last.error.empty() ? TileOriginName(last.origin) : last.error));
    if (!platform::WriteFileAtomic(out, last.bytes)) return Failure("cannot write " + out);
    std::printf("%d/%d/%d %s %zu bytes -> %s\n", z, x, y, TileOriginName(last.origin), last.bytes.size(), out.c_str());
    return 0;
}

// The SIGINT handler sets this flag and SaveRegion reads it through options.cancel. It is atomic
// because the handler runs asynchronously to the save.
std::atomic<bool> g_interrupted{false};

void OnInterrupt(int) { g_interrupted = true; }

// Reads "NORTH,WEST,SOUTH,EAST" in degrees. The trailing %c makes sscanf return 5 when anything
// follows the fourth number, so "48.2,11.4,48.0,11.7" is accepted and "48.2,11.4,48.0,11.7km" is
// not. Out-of-range latitudes, and longitudes beyond 180, are rejected before conversion.
bool ParseArea(const std::string& text, TileRegion& r) {
    double v[4];
    char tail;
    if (std::sscanf(text.c_str(), "%lf,%lf,%lf,%lf%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4) return false;
    if (std::fabs(v[0]) > 85.06 || std::fabs(v[2]) > 85.06 || std::fabs(v[1]) > 180 || std::fabs(v[3]) > 180) return false;
    r.north = DegreesToGeo(v[0]);
    r.west = DegreesToGeo(v[1]);
    r.south = DegreesToGeo(v[2]);
    r.east = DegreesToGeo(v[3]);
    return true;
}

int RunSave(const std::vector<std::string>& args) {
    const char* usage = "usage: tiles save NAME --area NORTH,WEST,SOUTH,EAST --zoom FROM-TO [-o FOLDER|FILE.mbtiles] [--region NAME]";
    std::vector<std::string> plain;
    std::string area, zoom, folder, regionName;
    // Each option takes the next word. An option in last place has no word, falls through to the
    // "-" test and is reported as unknown.
    for (size_t i = 0; i < args.size(); ++i) {
        const bool more = i + 1 < args.size();
        if (args[i] == "--area" && more) area = args[++i];
        else if (args[i] == "--zoom" && more) zoom = args[++i];
        else if (args[i] == "-o" && more) folder = args[++i];
        else if (args[i] == "--region" && more) regionName = args[++i];
        else if (args[i].starts_with("-")) return UsageError("unknown option " + args[i] + "\n" + usage);
        else plain.push_back(args[i]);
    }
    if (plain.size() != 1 || area.empty() || zoom.empty()) return UsageError(usage);
    TileRegion region;
    if (!ParseArea(area, region))
        return UsageError("--area wants NORTH,WEST,SOUTH,EAST in degrees (latitudes within 85.05)");
    int from, to;
    char tail;
    // "12-15" returns 2, giving from 12 and to 15. "14" returns 1, so the second scan reads a
    // single level and sets to = from. "12-15x" returns 3; the second scan then reads 12 and '-',
    // returns 2, and the text is rejected.
    if (std::sscanf(zoom.c_str(), "%d-%d%c", &from, &to, &tail) != 2) {
        if (std::sscanf(zoom.c_str(), "%d%c", &from, &tail) != 1) return UsageError("--zoom wants FROM-TO, e.g. 12-15");
        to = from;
    }
    if (from < 0 || to > kTileMaxZoom || from > to) return UsageError("--zoom wants 0 <= FROM <= TO <= 18");
    region.zoomFrom = from;
    region.zoomTo = to;
    auto map = FindSource(plain[0]);
    if (!map) return Failure("no tile source is named \"" + plain[0] + "\" (see tile source list)");
    // The default region name is the source name followed by the zoom text as typed, for example
    // "NAME 12-15".
    region.name = regionName.empty() ? map->name + " " + zoom : regionName;
    // BulkDownloadAllowed reports in why the reason a source refuses bulk saving; in that case no
    // tile is fetched.
    if (std::string why; !BulkDownloadAllowed(*map, &why)) return Failure(why);
    if (folder.empty()) {
        // Into the first map folder, where the catalogue finds it as an offline map.
        const Settings& settings = Settings::instance();
        const std::string maps = settings.searchPaths.empty() ? platform::DeviceRoot()
                                                               : platform::MapPath(settings.searchPaths.front());
        folder = maps + "/OSM" + TileSafeName(map->name);
    }
    // The count, size estimate and folder go to stderr, so stdout carries only the summary.
    const int64_t count = RegionTileCount(region);
    std::fprintf(stderr, "%lld tiles, about %.1f MB, into %s\n", (long long)count,
                 RegionSizeEstimate(region) / 1e6, folder.c_str());
    // From here on, Ctrl-C only sets the flag, so SaveRegion can stop and the summary still
    // prints.
    std::signal(SIGINT, OnInterrupt);
    RegionSaveOptions options;
    options.folder = folder;
    options.cancel = &g_interrupted;
    const bool tty = ::isatty(2);
    int lastPercent = -1, lastTen = -1;
    // Prints only when the whole percent changes, or at the end. With a total of 2000, done 19 is
    // 0% and done 20 is 1%. A terminal gets one line redrawn with "\r" and a 30-wide bar (50%
    // gives 15 '#'); other outputs get one line per ten-percent step. Using max(1, total) avoids a
    // division by zero for an empty region.
    options.progress = [&](int64_t done, int64_t total) {
        const int percent = int(done * 100 / std::max<int64_t>(1, total));
        if (percent == lastPercent && done != total) return;
        lastPercent = percent;
        if (tty) {
            const int bar = percent * 30 / 100;
            std::fprintf(stderr, "\r[%-30s] %3d%% %lld/%lld", std::string(size_t(bar), '#').c_str(), percent,
                         (long long)done, (long long)total);
            if (done == total) std::fputc('\n', stderr);
        } else if (percent / 10 != lastTen || done == total) {
            lastTen = percent / 10;
            std::fprintf(stderr, "%3d%% %lld/%lld\n", percent, (long long)done, (long long)total);
        }
    };
    const RegionSaveResult r = SaveRegion(*map, region, options);
    // A terminal bar that stopped below 100%, for example on interruption, still lacks its closing
    // newline.
    if (tty && lastPercent >= 0 && lastPercent < 100) std::fputc('\n', stderr);
    // A refusal prints no summary. Every other outcome prints the summary first; after that,
    // cancellation, failure and failed tiles each give a nonzero result.
    if (r.refused) return Failure(r.message);
    std::printf("%s\n", RegionSaveSummary(r).c_str());
    if (r.cancelled) return Failure("interrupted; run the same command again to fetch the missing tiles");
    if (!r.ok) return Failure(r.message);
    return r.failed ? Failure(std::to_string(r.failed) + " tiles could not be fetched; run the command again to retry them") : 0;
}

}  // namespace

TREKTOOL_COMMAND("tile source",
                 "tile source add NAME TEMPLATE [--overlay] [--bulk-allowed]  add a tile source (\"%d\" = z, x, y)\n"
                 "tile source list          the tile sources as JSON lines\n"
                 "tile source remove NAME   remove a source that was added\n"
                 "tile source cache NAME on|off  keep the source's tiles in the disk cache (on by default)",
                 RunSource);
TREKTOOL_COMMAND("tile get", "tile get NAME Z X Y -o FILE  one tile through the memory and disk caches", RunGet);
TREKTOOL_COMMAND("tiles save",
                 "tiles save NAME --area N,W,S,E --zoom FROM-TO [-o FOLDER|FILE.mbtiles] [--region NAME]\n"
                 "                          save an offline region (default: OSM<NAME> in the first map folder)",
                 RunSave);

}  // namespace trek::tool
