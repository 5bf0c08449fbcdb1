/*
 * Downloads every tile of a region's rectangle over its zoom range into a folder of z/x/y.png
 * files or into a single MBTiles pack, then records the region. SaveRegion first refuses
 * disallowed sources, empty areas and regions over kRegionMaxTiles. It then scans all tiles,
 * counting those already stored as skipped, and fetches the rest in passes through the HTTP
 * client's getMany. Each pass gathers bad responses and unanswered requests for the next pass, and
 * cancellation is polled after each response and between passes. Progress is reported once for
 * each tile that is skipped, saved or given up.
 */
#include "maps/tiles/RegionSave.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "maps/tiles/MbTiles.h"
#include "maps/tiles/ServerMap.h"
#include "maps/tiles/SourceConfig.h"
#include "maps/tiles/TileLoader.h"
#include "maps/tiles/TilePainter.h"
#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/io/HttpClient.h"

namespace trek {

namespace {

TileRange RangeAt(const TileRegion& r, int z) {
    return TileRangeFor(r.west, r.north, r.east, r.south, z);
}

// Example: folder "/maps/OSMTopo" with z 12, x 2200, y 1400 gives
// "/maps/OSMTopo/12/2200/1400.png"; y is the program's row counted from the north.
std::string TileFile(const std::string& folder, const TileAddress& t) {
    char tail[48];
    std::snprintf(tail, sizeof tail, "/%d/%d/%d.png", t.z, t.x, t.y);
    return folder + tail;
}

}  // namespace

int64_t RegionTileCount(const TileRegion& region) {
    int64_t n = 0;
    // A reversed range is swapped and both ends are clamped to 0..kTileMaxZoom, so zoomFrom 9 and
    // zoomTo 5 count zooms 5 through 9.
    const int from = std::clamp(std::min(region.zoomFrom, region.zoomTo), 0, kTileMaxZoom);
    const int to = std::clamp(std::max(region.zoomFrom, region.zoomTo), 0, kTileMaxZoom);
    for (int z = from; z <= to; ++z) n += RangeAt(region, z).count();
    return n;
}

int64_t RegionSizeEstimate(const TileRegion& region) { return RegionTileCount(region) * kRegionBytesPerTile; }

std::string RegionSaveSummary(const RegionSaveResult& r) {
    char text[200];
    std::snprintf(text, sizeof text, "%lld tiles saved, %lld already there, %lld failed%s", (long long)r.fetched,
                  (long long)r.skipped, (long long)r.failed, r.cancelled ? " (cancelled)" : "");
    return text;
}

RegionSaveResult SaveRegion(const ServerMap& source, const TileRegion& region, const RegionSaveOptions& options) {
    RegionSaveResult result;
    std::string why;
    if (!BulkDownloadAllowed(source, &why)) {
        result.refused = true;
        result.message = why;
        return result;
    }
    // Equal edges also count as empty, so a zero-size rectangle is refused.
    if (region.north <= region.south || region.east <= region.west) {
        result.refused = true;
        result.message = "the area is empty: north must lie above south and east right of west";
        return result;
    }
    result.total = RegionTileCount(region);
    // Checked before any folder or file is created.
    if (result.total > kRegionMaxTiles) {
        result.refused = true;
        result.message = "the region has " + std::to_string(result.total) + " tiles, more than " +
                         std::to_string(kRegionMaxTiles) + ": choose a smaller area or fewer zoom levels";
        return result;
    }
    // A folder of tile files, or one MBTiles file.
    std::unique_ptr<MbTilesFile> pack;
    // A folder ending in .mbtiles is the pack file itself: only its parent folder is created, and
    // opening in write mode creates the tables.
    if (IsMbTilesPath(options.folder)) {
        if (const std::string folder = platform::PathFolder(options.folder); !folder.empty())
            platform::MakeDirectories(folder);
        std::string error;
        pack = MbTilesFile::open(options.folder, true, &error);
        if (!pack) {
            result.message = error;
            return result;
        }
    } else if (options.folder.empty() || !platform::MakeDirectories(options.folder)) {
        result.message = "the folder " + options.folder + " cannot be made";
        return result;
    }
    // present and store hide which backend is in use, so the scan and download loops below are the
    // same for both.
    auto present = [&](const TileAddress& t) {
        return pack ? pack->has(t.z, t.x, t.y) : platform::FileExists(TileFile(options.folder, t));
    };
    auto store = [&](const TileAddress& t, const std::string& bytes) {
        return pack ? pack->write(t.z, t.x, t.y, bytes) : WriteTileFile(TileFile(options.folder, t), bytes);
    };
    auto cancelled = [&] { return options.cancel && options.cancel->load(); };
    int64_t done = 0;
    auto advance = [&] {
        ++done;
        if (options.progress) options.progress(done, result.total);
    };

    // Row by row over each zoom; tiles already in the folder are skipped (resume).
    std::vector<TileAddress> missing;
    const int from = std::clamp(std::min(region.zoomFrom, region.zoomTo), 0, kTileMaxZoom);
    const int to = std::clamp(std::max(region.zoomFrom, region.zoomTo), 0, kTileMaxZoom);
    for (int z = from; z <= to; ++z) {
        const TileRange r = RangeAt(region, z);
        for (int32_t y = r.y0; y <= r.y1; ++y)
            for (int32_t x = r.x0; x <= r.x1; ++x) {
                const TileAddress t{z, x, y};
                // Stored tiles count towards progress at once, so the reported progress starts at
                // the number already there.
                if (present(t)) {
                    ++result.skipped;
                    advance();
                } else {
                    missing.push_back(t);
                }
            }
    }

    platform::HttpClient& http = options.http ? *options.http : platform::SharedHttpClient();
    // Attempt 0 is the first pass, so with retries at 3 a tile is requested up to four times. The
    // loop also ends early when nothing is missing or the save is cancelled.
    for (int attempt = 0; attempt <= options.retries && !missing.empty() && !cancelled(); ++attempt) {
        std::vector<platform::HttpRequest> requests;
        requests.reserve(missing.size());
        for (const TileAddress& t : missing) {
            platform::HttpRequest q;
            q.url = ExpandTileTemplate(source.url, t, source.quadkey).value_or("");
            q.maxBytes = kTileMaxBytes;
            requests.push_back(std::move(q));
        }
        std::vector<TileAddress> again;
        // answered records which requests got a callback. Requests that get none, e.g. because the
        // callback returned false or cancel was set, are carried into the next pass.
        std::vector<bool> answered(missing.size(), false);
        http.getMany(requests, [&](size_t i, platform::HttpResponse&& a) {
            answered[i] = true;
            // A body starting with '<' is taken as a markup error page, not an image. A truncated
            // or empty body and any status other than 200 are also rejected.
            const bool image = a.ok() && a.status == 200 && !a.truncated && !a.body.empty() && a.body[0] != '<';
            // A failed store is handled like a bad response: retried while passes remain,
            // otherwise counted as failed.
            if (image && store(missing[i], a.body)) {
                ++result.fetched;
                advance();
            } else if (attempt < options.retries) {
                again.push_back(missing[i]);
            } else {
                ++result.failed;
                advance();
            }
            return !cancelled();
        }, options.cancel);
        if (cancelled()) break;
        for (size_t i = 0; i < missing.size(); ++i)
            if (!answered[i]) again.push_back(missing[i]);
        missing = std::move(again);
    }
    // A cancelled save writes no region record and does not set ok; the tiles already stored stay
    // for a later resume.
    if (cancelled()) {
        result.cancelled = true;
        result.message = RegionSaveSummary(result);
        return result;
    }
    std::string error;
    // The pack records the region in its metadata, and a folder gets a region XML file. When no
    // overwrite callback is given, an existing file is overwritten without asking.
    if (pack) {
        if (!pack->writeRegion(region)) {
            result.message = std::string(kRegionFileWriteFailed);
            return result;
        }
    } else if (!WriteRegionFile(options.folder, region, options.overwrite ? options.overwrite : [](const std::string&) { return true; },
                         &error)) {
        result.message = error;
        return result;
    }
    // ok is set even when some tiles failed; failed holds their count.
    result.ok = true;
    result.message = RegionSaveSummary(result);
    return result;
}

}  // namespace trek
