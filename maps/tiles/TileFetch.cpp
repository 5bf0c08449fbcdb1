/*
 * Resolves a batch of tiles for one map and reports each one through a callback. A first pass
 * takes every tile in order: from the memory cache; then, for an offline map, from its file or
 * MBTiles pack; or, for an online map, from the disk cache. A fresh disk copy ends the search,
 * while a stale one is shown at once and kept for its validators. The tiles still open go out as
 * one batch of HTTP requests, conditional where a stale copy exists, and each answer is decoded,
 * cached and reported. Status codes combine by max, so the worst one met is returned.
 */
#include "maps/tiles/TileFetch.h"

#include <vector>

#include "maps/image/JpegReader.h"
#include "maps/image/PngReader.h"
#include "maps/tiles/MbTiles.h"
#include "maps/tiles/ServerMap.h"
#include "platform/core/Files.h"
#include "platform/io/HttpClient.h"

namespace trek {

const char* TileOriginName(TileOrigin origin) {
    switch (origin) {
    case TileOrigin::Memory: return "memory";
    case TileOrigin::Disk: return "disk";
    case TileOrigin::DiskStale: return "disk (stale)";
    case TileOrigin::Revalidated: return "revalidated";
    case TileOrigin::Network: return "network";
    case TileOrigin::Missing: return "missing";
    case TileOrigin::Failed: return "failed";
    case TileOrigin::ServerPage: return "server page";
    }
    return "?";
}

TileSourceView TileSourceView::of(const ServerMap& map) {
    TileSourceView v;
    v.name = map.name;
    v.url = map.url;
    v.online = map.online;
    v.quadkey = map.quadkey;
    v.cacheMode = map.cacheMode != 0;
    return v;
}

// Tries PNG, then JPEG, into one bitmap, and returns null when neither decoder accepts the bytes.
TileBitmap DecodeTile(const std::string& bytes) {
    auto bitmap = std::make_shared<platform::Bitmap>();
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (DecodePngMemory(data, bytes.size(), *bitmap) || DecodeJpegMemory(data, bytes.size(), *bitmap))
        return bitmap;
    return nullptr;
}

TileFetcher::TileFetcher(TileSourceView source, TileFetchOptions options)
    : source_(std::move(source)), options_(std::move(options)), disk_(options_.dataFolder, source_.name, options_.clock) {}

std::optional<std::string> TileFetcher::key(const TileAddress& t) const {
    // A throwaway ServerMap with the source's name, mode, URL and quadkey flag, built exactly as
    // in fetch, so these keys match the ones the memory cache is filled with.
    ServerMap probe(source_.name, source_.online);
    probe.url = source_.url;
    probe.quadkey = source_.quadkey;
    return TilePath(probe, t.z, t.x, t.y);
}

bool TileFetcher::decodeInto(TileResult& r) const {
    // With decoding off, the bitmap stays null and the tile still counts as usable. Bytes-only
    // callers therefore get Disk or Network results, and nothing goes into the memory cache.
    if (!options_.decode) return true;
    r.bitmap = DecodeTile(r.bytes);
    if (!r.bitmap) r.error = "the tile is not a PNG or JPEG image";
    return r.bitmap != nullptr;
}

int TileFetcher::fetch(std::span<const TileAddress> tiles, const std::function<bool(const TileResult&)>& each,
                       const std::atomic<bool>* abort) {
    // Codes only rise through max: a missing tile makes 1, a later server page makes 2, and
    // nothing lowers it again.
    int status = kTilesPresent;
    auto aborted = [&] { return abort && abort->load(); };
    auto remember = [&](const std::string& key, const TileResult& r) {
        if (options_.memory && r.bitmap) options_.memory->store(key, r.bitmap);
    };

    // What must go to the server, with the stale copy it may confirm.
    struct Pending {
        TileAddress tile;
        std::string key;
        std::optional<TileDiskCache::Entry> stale;
    };
    std::vector<Pending> pending;
    std::unique_ptr<MbTilesFile> pack;  // an MBTiles file, opened at its first tile
    ServerMap probe(source_.name, source_.online);
    probe.url = source_.url;
    probe.quadkey = source_.quadkey;

    for (const TileAddress& t : tiles) {
        if (aborted()) return status;
        TileResult r;
        r.tile = t;
        const std::optional<std::string> key = TilePath(probe, t.z, t.x, t.y);
        if (!key) {
            r.error = "the map's address template cannot make a tile address";
            status = std::max<int>(status, kTileNotObtained);
            if (!each(r)) return status;
            continue;
        }
        // The memory cache holds only bitmaps, so a bytes-only fetch skips it to reach the file's
        // bytes.
        if (options_.decode && options_.memory) {
            if (TileBitmap b = options_.memory->find(*key)) {
                r.origin = TileOrigin::Memory;
                r.bitmap = std::move(b);
                if (!each(r)) return status;
                continue;
            }
        }
        if (!source_.online) {
            // Offline: the file is the tile, or there is none ("No Map").
            std::optional<std::string> bytes;
            if (std::string_view(source_.url).starts_with(kMbTilesPrefix)) {
                // The pack is opened at the first tile that needs it and kept for the rest of this
                // call; while opening fails, each tile tries again and comes out Missing.
                if (!pack) pack = MbTilesFile::open(source_.url.substr(kMbTilesPrefix.size()), false);
                if (pack) bytes = pack->read(t.z, t.x, t.y);
                if (bytes && bytes->size() > kTileMaxBytes) bytes->resize(kTileMaxBytes);
            } else {
                bytes = platform::ReadWholeFile(*key, kTileMaxBytes);
            }
            if (bytes && !bytes->empty()) {
                r.bytes = std::move(*bytes);
                r.origin = decodeInto(r) ? TileOrigin::Disk : TileOrigin::Failed;
                remember(*key, r);
            } else {
                r.origin = TileOrigin::Missing;
            }
            if (r.origin != TileOrigin::Disk) status = std::max<int>(status, kTileNotObtained);
            if (!each(r)) return status;
            continue;
        }
        std::optional<TileDiskCache::Entry> cached;
        // Without cache mode the disk is never read or written, so every online tile goes to the
        // server with no conditional headers.
        if (source_.cacheMode) cached = disk_.read(t.z, t.x, t.y);
        if (cached && cached->fresh) {
            r.bytes = std::move(cached->bytes);
            if (decodeInto(r)) {
                r.origin = TileOrigin::Disk;
                remember(*key, r);
                if (!each(r)) return status;
                continue;
            }
            cached.reset();  // an undecodable file is fetched anew
        }
        if (cached) {
            // Drawn at once; the server is asked below whether it changed.
            TileResult shown = r;
            // The bytes are copied, not moved, because the stale entry still travels into pending
            // for its validators and age.
            shown.bytes = cached->bytes;
            if (decodeInto(shown)) {
                shown.origin = TileOrigin::DiskStale;
                remember(*key, shown);
                if (!each(shown)) return status;
            } else {
                // An undecodable stale file is dropped, so the request below goes out
                // unconditionally and may replace it.
                cached.reset();
            }
        }
        pending.push_back({t, *key, std::move(cached)});
    }
    if (pending.empty() || aborted()) return status;

    std::vector<platform::HttpRequest> requests;
    requests.reserve(pending.size());
    for (const Pending& p : pending) {
        platform::HttpRequest q;
        q.url = ExpandTileTemplate(source_.url, p.tile, source_.quadkey).value_or("");
        q.maxBytes = kTileMaxBytes;
        // Both headers may be sent. With no stored date, the date is rebuilt from the age: now
        // 1,000,000 and age 90,000 give the HTTP date of second 910,000.
        if (p.stale) {
            if (!p.stale->validators.etag.empty()) q.headers.push_back({"If-None-Match", p.stale->validators.etag});
            if (!p.stale->validators.lastModified.empty())
                q.headers.push_back({"If-Modified-Since", p.stale->validators.lastModified});
            else  // without the server's date, the tile's own age stands in
                q.headers.push_back({"If-Modified-Since", platform::FormatHttpDate(disk_.now() - p.stale->age)});
        }
        requests.push_back(std::move(q));
    }
    platform::HttpClient& http = options_.http ? *options_.http : platform::SharedHttpClient();
    http.getMany(requests, [&](size_t i, platform::HttpResponse&& a) {
        const Pending& p = pending[i];
        TileResult r;
        r.tile = p.tile;
        r.httpStatus = a.status;
        TileValidators v;
        v.etag = a.header("ETag").value_or("");
        v.lastModified = a.header("Last-Modified").value_or("");
        v.lifetime = platform::HttpFreshnessLifetime(a.headers, disk_.now()).value_or(0);
        // A 304 counts only with no transport error and a stale copy to confirm; any other 304
        // falls through to the "server answered" error. The Revalidated result carries no bitmap,
        // so the stale one already passed on stays.
        if (a.error == platform::HttpError::None && a.status == 304 && p.stale) {
            if (source_.cacheMode) {
                // A 304 may leave out what the 200 said; keep the old validators then.
                if (v.etag.empty()) v.etag = p.stale->validators.etag;
                if (v.lastModified.empty()) v.lastModified = p.stale->validators.lastModified;
                disk_.touch(p.tile.z, p.tile.x, p.tile.y, v);
            }
            r.origin = TileOrigin::Revalidated;
            return each(r) && !aborted();
        }
        // A transport error that still left part of a body falls through to the checks below, so a
        // cut-off tile can still be decoded and shown.
        if (a.error != platform::HttpError::None && a.body.empty()) {
            r.error = a.errorText.empty() ? platform::HttpErrorText(a.error) : a.errorText;
        } else if (!a.body.empty() && a.body[0] == '<') {
            // An error page or a captive portal's login: never an image, never cached.
            r.origin = TileOrigin::ServerPage;
            r.error = "the server answered with a page instead of a tile";
            status = std::max<int>(status, kTileServerPage);
            return each(r) && !aborted();
        } else if (a.status != 200) {
            r.error = "the server answered " + std::to_string(a.status);
        } else if (a.body.empty()) {
            r.error = "the server sent no data";
        } else {
            r.bytes = std::move(a.body);
            const bool whole = !a.truncated;
            if (decodeInto(r)) {
                r.origin = TileOrigin::Network;
                remember(p.key, r);
                // A tile cut at the cap would stay broken on disk for a day: only whole ones are kept.
                if (whole && source_.cacheMode) disk_.write(p.tile.z, p.tile.x, p.tile.y, r.bytes, v);
                return each(r) && !aborted();
            }
            // A whole body that will not decode keeps decodeInto's message, while a cut one gets
            // the size limit instead.
            if (!whole) r.error = "the tile is larger than " + std::to_string(kTileMaxBytes) + " bytes";
            r.bytes.clear();
        }
        // Nothing usable: a stale copy already shown stays; otherwise the error placeholder.
        r.origin = TileOrigin::Failed;
        // A failure after a stale copy was shown leaves the status alone, since that tile is
        // already on screen.
        if (!p.stale) status = std::max<int>(status, kTileNotObtained);
        return each(r) && !aborted();
    }, abort);
    return status;
}

}  // namespace trek
