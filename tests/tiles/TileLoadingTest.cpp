// The road of a tile against a loopback server of the test's own: the HTTP
// client, the caches and their ages, error answers, the loader threads,
// drawing with placeholders, region files and region saves.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <thread>

#include "maps/catalogue/MapCatalogue.h"
#include "maps/image/StripBudget.h"
#include "maps/tiles/MbTiles.h"
#include "maps/tiles/RegionDialog.h"
#include "maps/tiles/RegionFile.h"
#include "maps/tiles/RegionSave.h"
#include "maps/tiles/ServerMap.h"
#include "maps/tiles/SourceConfig.h"
#include "maps/tiles/TileCache.h"
#include "maps/tiles/TileFetch.h"
#include "maps/tiles/TileLoader.h"
#include "maps/tiles/TilePainter.h"
#include "platform/core/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "platform/io/HttpClient.h"
#include "platform/io/HttpHeaders.h"
#include "platform/io/Network.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/tiles/LoopbackTileServer.h"
#include "platform/core/Files.h"

namespace trek {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackRequest;
using testing::LoopbackResponse;
using testing::LoopbackTileServer;

// A real PNG of one colour (the tile server's answer).
std::string TilePng(uint32_t colour) {
    // The file name carries the colour, so calls with the same colour rewrite one file; its bytes
    // are then read back whole.
    platform::Bitmap b(256, 256, 0xFF000000u | colour);
    const std::string path = fs::temp_directory_path() / ("trek-tile-" + std::to_string(colour) + ".png");
    b.writePng(path);
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

// mkdtemp creates a unique folder, and the destructor removes it with everything inside.
class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/trek-tiles-XXXXXX";
        path_ = ::mkdtemp(name);
    }
    ~TempDir() { fs::remove_all(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Counts regular files at any depth; a folder that does not exist counts 0, so checks can run
// before anything was saved.
size_t FilesUnder(const std::string& dir) {
    if (!fs::exists(dir)) return 0;
    size_t n = 0;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) ++n;
    return n;
}

// The 5 s timeout keeps one hung request from stalling the suite. The user agent carries the
// contact address that the first HTTP test looks for.
platform::HttpClientOptions FastClient() {
    platform::HttpClientOptions o;
    o.userAgent = platform::UserAgent("tests@example.org");
    o.timeoutMs = 5000;
    return o;
}

// cacheMode 1 turns the disk cache on, and bulkAllowed lets region saves from the loopback server
// through.
std::unique_ptr<ServerMap> OnlineMap(const LoopbackTileServer& server, const char* name = "Loop") {
    auto map = std::make_unique<ServerMap>(name, true);
    map->url = server.base() + "/%d/%d/%d.png";
    map->cacheMode = 1;
    map->bulkAllowed = true;
    return map;
}

platform::HttpRequest Req(std::string url) {
    platform::HttpRequest r;
    r.url = std::move(url);
    return r;
}

// ---- HTTP ----

TEST(HttpClient, NamesTheProgramAndNeverAsksToBypassCaches) {
    LoopbackTileServer server([](const LoopbackRequest&) {
        LoopbackResponse r;
        r.body = "tile";
        r.headers = {{"ETag", "\"abc\""}, {"Cache-Control", "max-age=600"}};
        return r;
    });
    platform::HttpClient http(FastClient());
    const auto a = http.get(Req(server.base() + "/1/0/0.png"));
    ASSERT_TRUE(a.ok()) << a.errorText;
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "tile");
    EXPECT_EQ(a.header("etag"), "\"abc\"");
    ASSERT_EQ(server.log().size(), 1u);
    const LoopbackRequest req = server.log()[0];
    // The agent starts with the program name and holds the contact address in parentheses.
    EXPECT_TRUE(req.header("User-Agent").starts_with("Trekvane/")) << req.headers;
    EXPECT_NE(req.header("User-Agent").find("(tests@example.org)"), std::string::npos);
    // no-cache is searched for in the whole lowercased header block, so no header may carry it.
    std::string lower = req.headers;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(lower.find("no-cache"), std::string::npos) << req.headers;
}

// Twelve requests, each held 10 ms by the server, are all answered over at most two connections,
// and a later single get opens no new one.
TEST(HttpClient, ReusesConnectionsAndOpensAtMostTwoToAHost) {
    LoopbackTileServer server([](const LoopbackRequest&) {
        LoopbackResponse r;
        r.body = "x";
        r.delayMs = 10;
        return r;
    });
    platform::HttpClient http(FastClient());
    std::vector<platform::HttpRequest> requests;
    for (int i = 0; i < 12; ++i) requests.push_back(Req(server.base() + "/t/" + std::to_string(i)));
    std::set<size_t> answered;
    http.getMany(requests, [&](size_t i, platform::HttpResponse&& r) {
        EXPECT_TRUE(r.ok()) << i << " " << r.errorText;
        answered.insert(i);
        return true;
    });
    EXPECT_EQ(answered.size(), 12u);
    EXPECT_LE(server.connections(), 2);
    http.get(Req(server.base() + "/again"));
    EXPECT_LE(server.connections(), 2);  // the next request reuses a connection
}

TEST(HttpClient, CapsClosedConnectionsAndCancellation) {
    LoopbackTileServer server([](const LoopbackRequest& q) {
        LoopbackResponse r;
        // The body is kTileMaxBytes + 5000 bytes, so the cap has to cut it.
        if (q.path == "/big") r.body = std::string(kTileMaxBytes + 5000, 'A');
        if (q.path == "/close") r.closeWithoutAnswer = true;
        if (q.path == "/slow") r.delayMs = 3000, r.body = "late";
        return r;
    });
    platform::HttpClient http(FastClient());
    platform::HttpRequest big = Req(server.base() + "/big");
    // With maxBytes set, the status stays 200, truncated is set, and exactly kTileMaxBytes bytes
    // are kept.
    big.maxBytes = kTileMaxBytes;
    const auto a = http.get(big);
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(a.truncated);
    EXPECT_EQ(a.body.size(), kTileMaxBytes);

    // A connection closed before any answer gives status 0 and a transfer error.
    const auto closed = http.get(Req(server.base() + "/close"));
    EXPECT_EQ(closed.status, 0);
    EXPECT_EQ(closed.error, platform::HttpError::Transfer) << closed.errorText;

    // A second thread sets cancel after 100 ms while the server holds /slow for 3 s; the get must
    // come back Cancelled well before 2.5 s.
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    const auto slow = http.get(Req(server.base() + "/slow"), &cancel);
    canceller.join();
    EXPECT_EQ(slow.error, platform::HttpError::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
}

TEST(HttpHeaders, DatesAndLifetimes) {
    struct Case {
        std::vector<platform::HttpHeader> headers;
        std::optional<int64_t> lifetime;
    };
    const int64_t now = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
    // max-age wins over Expires, s-maxage is read, and header names match in any case. no-cache
    // and an unreadable Expires both give 0, and with no caching header there is no lifetime. With
    // a Date, 13 Nov minus 6 Nov gives 7 * 86400; without one, each of the three date formats
    // counts from now.
    const Case cases[] = {
        {{{"Cache-Control", "public, max-age=604800"}}, 604800},
        {{{"cache-control", "s-maxage=60"}}, 60},
        {{{"Cache-Control", "no-cache"}}, 0},
        {{{"Expires", "Sun, 13 Nov 1994 08:49:37 GMT"}, {"Date", "Sun, 06 Nov 1994 08:49:37 GMT"}}, 7 * 86400},
        {{{"Expires", "Sunday, 07-Nov-94 08:49:37 GMT"}}, 86400},
        {{{"Expires", "Mon Nov  7 08:49:37 1994"}}, 86400},
        {{{"Expires", "0"}}, 0},  // invalid means already expired
        {{{"Cache-Control", "max-age=99"}, {"Expires", "Sun, 13 Nov 1994 08:49:37 GMT"}}, 99},
        {{{"Content-Type", "image/png"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string input;
        for (auto& h : c.headers) input += h.name + ": " + h.value + "; ";
        EXPECT_EQ(platform::HttpFreshnessLifetime(c.headers, now), c.lifetime) << input;
    }
    // Formatting now and parsing it back gives the same second.
    EXPECT_EQ(platform::ParseHttpDate(platform::FormatHttpDate(now)), now);
    EXPECT_EQ(platform::FormatHttpDate(now), "Sun, 06 Nov 1994 08:49:37 GMT");
    // A status line and a name with a space are not header lines; the value loses its surrounding
    // spaces and the CRLF.
    EXPECT_FALSE(platform::ParseHttpHeaderLine("HTTP/1.1 200 OK"));
    EXPECT_FALSE(platform::ParseHttpHeaderLine("bad name: x"));
    EXPECT_EQ(platform::ParseHttpHeaderLine("ETag:  \"v1\" \r\n")->value, "\"v1\"");
}

// ---- caches ----

struct CacheFixture {
    TempDir dir;
    std::string png = TilePng(0x3366CC);
    std::atomic<int> notModified{0};
    // Answers 304 with no body when the request carries the ETag "v1" it handed out, and counts
    // those answers.
    LoopbackTileServer server{[this](const LoopbackRequest& q) {
        LoopbackResponse r;
        if (q.header("If-None-Match") == "\"v1\"") {
            ++notModified;
            r.status = 304;
            return r;
        }
        r.body = png;
        r.headers = {{"ETag", "\"v1\""}};
        return r;
    }};
    // The fetchers' clock reads this field, so a test moves time forward by adding to it.
    int64_t now = 1700000000;
    platform::HttpClient http{FastClient()};

    // A new fetcher per call, sharing the temp folder, the clock and the HTTP client.
    TileFetcher fetcher(const ServerMap& map, TileMemoryCache* memory = nullptr) {
        TileFetchOptions o;
        o.dataFolder = dir.path();
        o.clock = [this] { return now; };
        o.http = &http;
        o.memory = memory;
        return TileFetcher(TileSourceView::of(map), o);
    }
    // Fetches one tile and returns each origin the callback reported, in order; a stale disk tile
    // reports twice.
    std::vector<TileOrigin> load(const ServerMap& map, TileAddress t, int* status = nullptr) {
        std::vector<TileOrigin> seen;
        auto f = fetcher(map);
        const int s = f.fetch(std::span<const TileAddress>(&t, 1), [&](const TileResult& r) {
            seen.push_back(r.origin);
            return true;
        });
        if (status) *status = s;
        return seen;
    }
};

// The default lifetime lies between 23 and 25 hours: at 23 hours the tile comes from disk with no
// request, and at 25 hours it is DiskStale at once, then Revalidated after a 304.
TEST(TileCache, YoungTilesComeFromDiskOldOnesAreRevalidated) {
    CacheFixture f;
    const auto owned = OnlineMap(f.server);
    const ServerMap& map = *owned;
    const TileAddress t{13, 4400, 2686};
    EXPECT_EQ(f.load(map, t), std::vector<TileOrigin>{TileOrigin::Network});
    // The disk cache stores tiles as Cache<name>/z/x/y.png under the data folder.
    const std::string file = f.dir.path() + "/CacheLoop/13/4400/2686.png";
    ASSERT_TRUE(fs::exists(file));
    ASSERT_EQ(f.server.requests(), 1);

    f.now += 23 * 3600;  // 23 hours later: straight from the disk
    EXPECT_EQ(f.load(map, t), std::vector<TileOrigin>{TileOrigin::Disk});
    EXPECT_EQ(f.server.requests(), 1);

    f.now += 2 * 3600;  // 25 hours: drawn at once, then the server is asked with the ETag
    EXPECT_EQ(f.load(map, t), (std::vector<TileOrigin>{TileOrigin::DiskStale, TileOrigin::Revalidated}));
    EXPECT_EQ(f.server.requests(), 2);
    EXPECT_EQ(f.notModified, 1);
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(int64_t(st.st_mtime), f.now);  // the 304 made it young again
    EXPECT_EQ(f.load(map, t), std::vector<TileOrigin>{TileOrigin::Disk});
    EXPECT_EQ(f.server.requests(), 2);
}

TEST(TileCache, AServersLongerLifetimeIsHonoured) {
    CacheFixture f;
    // This handler replaces the ETag one, so no 304 is ever given here.
    f.server.setHandler([&](const LoopbackRequest&) {
        LoopbackResponse r;
        r.body = f.png;
        r.headers = {{"Cache-Control", "max-age=259200"}};  // three days
        return r;
    });
    const auto owned = OnlineMap(f.server);
    const ServerMap& map = *owned;
    f.load(map, {12, 1, 1});
    // 50 hours is past the default lifetime but inside max-age=259200, which is 72 hours; 75 hours
    // is past both.
    f.now += 50 * 3600;
    EXPECT_EQ(f.load(map, {12, 1, 1}), std::vector<TileOrigin>{TileOrigin::Disk});
    f.now += 25 * 3600;  // 75 hours: past the three days
    EXPECT_EQ(f.load(map, {12, 1, 1}).front(), TileOrigin::DiskStale);
    EXPECT_EQ(f.server.requests(), 2);
}

TEST(TileCache, BadAnswersAreNeverCached) {
    struct Case {
        const char* path;
        int status;            // load status expected
        TileOrigin origin;
    };
    const Case cases[] = {
        {"/html", kTileServerPage, TileOrigin::ServerPage},
        {"/error500", kTileNotObtained, TileOrigin::Failed},
        {"/missing404", kTileNotObtained, TileOrigin::Failed},
        {"/toobig", kTilesPresent, TileOrigin::Network},  // cut at the cap: shown, but never kept on disk
        {"/close", kTileNotObtained, TileOrigin::Failed},
        {"/notimage", kTileNotObtained, TileOrigin::Failed},
    };
    CacheFixture f;
    f.server.setHandler([&](const LoopbackRequest& q) {
        LoopbackResponse r;
        if (q.path.starts_with("/html")) r.body = "<html><body>Please log in</body></html>", r.contentType = "text/html";
        if (q.path.starts_with("/error500")) r.status = 500, r.body = "oops";
        if (q.path.starts_with("/missing404")) r.status = 404, r.body = "gone";
        // A full PNG followed by kTileMaxBytes zero bytes: the capped body still starts with the
        // image, so it draws, but a cut body is never written.
        if (q.path.starts_with("/toobig")) r.body = f.png + std::string(kTileMaxBytes, '\0');
        if (q.path.starts_with("/close")) r.closeWithoutAnswer = true;
        if (q.path.starts_with("/notimage")) r.body = "GIF89a not really";
        return r;
    });
    for (const Case& c : cases) {
        // Each case gets a map name of its own, such as Badhtml or Baderror500, built by skipping
        // the slash of the path. The whole folder must stay empty after every case.
        ServerMap map(std::string("Bad") + (c.path + 1), true);
        map.url = f.server.base() + c.path + "/%d/%d/%d.png";
        int status = -1;
        const auto seen = f.load(map, {5, 1, 2}, &status);
        EXPECT_EQ(status, c.status) << c.path;
        EXPECT_EQ(seen, std::vector<TileOrigin>{c.origin}) << c.path;
        EXPECT_EQ(FilesUnder(f.dir.path()), 0u) << c.path;
    }
}

TEST(TileCache, CacheModeOffWritesNothing) {
    CacheFixture f;
    auto owned = OnlineMap(f.server);
    ServerMap& map = *owned;
    // With cacheMode 0, both loads go to the server and no cache folder is even created.
    map.cacheMode = 0;
    EXPECT_EQ(f.load(map, {13, 1, 1}), std::vector<TileOrigin>{TileOrigin::Network});
    EXPECT_EQ(f.load(map, {13, 1, 1}), std::vector<TileOrigin>{TileOrigin::Network});
    EXPECT_EQ(f.server.requests(), 2);
    EXPECT_FALSE(fs::exists(f.dir.path() + "/CacheLoop"));
}

TEST(TileMemoryCache, SizedFromTheScreenAndReplacesTheOldest) {
    EXPECT_EQ(TileMemoryCache::capacityForScreen(480, 640), size_t(7 * 5));
    EXPECT_EQ(TileMemoryCache::capacityForScreen(240, 320), size_t(4 * 3));
    TileMemoryCache c(2);
    auto a = std::make_shared<platform::Bitmap>(1, 1), b = std::make_shared<platform::Bitmap>(1, 1),
         d = std::make_shared<platform::Bitmap>(1, 1);
    c.store("/13/1/1.png", a);
    c.store("/13/1/2.png", b);
    EXPECT_EQ(c.find("/13/1/1.PNG"), a);  // keys compare without case
    // A find does not refresh an entry: /13/1/1.png, looked up just before, is still the one
    // replaced.
    c.store("/13/1/3.png", d);           // replaces the oldest stored
    EXPECT_EQ(c.find("/13/1/1.png"), nullptr);
    EXPECT_EQ(c.find("/13/1/2.png"), b);
    EXPECT_EQ(c.find("/13/1/3.png"), d);
}

// ---- loaders and drawing ----

// Screen position of a geo point at zoom z with the given top-left tile pixel.
platform::Point MercatorPixel(GeoPoint g, int z, double left, double top) {
    // n is the world's width in pixels at zoom z, 2^z * 256, which is 2048 at zoom 3. x grows
    // linearly with longitude, and y follows the Web Mercator formula. left and top are the
    // screen's pixel origin, so column 4 at zoom 3, which starts at 1024, lands at x 0 when left
    // is 4 * 256.
    const double n = std::ldexp(1.0, z) * 256;
    const double lon = g.lon * 5.729577951308232e-7, lat = g.lat * 1e-8;
    const double x = (lon + 180) / 360 * n;
    const double y = (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / M_PI) / 2 * n;
    return {int(std::lround(x - left)), int(std::lround(y - top))};
}

// Both corner tiles belong to the range, as Range(3, 4, 2, 5, 2) covering two tiles shows below.
TileRange Range(int z, int x0, int y0, int x1, int y1) {
    TileRange r;
    r.z = z, r.x0 = x0, r.y0 = y0, r.x1 = x1, r.y1 = y1;
    return r;
}

// Each tile takes 40 ms, so the first range of 6 by 6 = 36 tiles is still loading when the view
// changes twice.
TEST(TileLoader, FastScrollingLeavesOnlyTheNewestFilling) {
    std::string png = TilePng(0x22AA22);
    LoopbackTileServer server([&](const LoopbackRequest&) {
        LoopbackResponse r;
        r.body = png;
        r.delayMs = 40;
        return r;
    });
    TempDir dir;
    auto owned = OnlineMap(server, "Scroll");
    ServerMap& map = *owned;
    platform::HttpClient http(FastClient());
    TileLoaderEnvironment env;
    env.dataFolder = dir.path();
    env.http = &http;
    auto state = map.tileState();
    const TileRange first = Range(10, 0, 0, 5, 5), second = Range(10, 100, 100, 103, 103), third = Range(10, 200, 200, 202, 202);
    StartTileLoader(state, TileSourceView::of(map), first, 0, env);
    while (state->tilesFetched == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    RequestNewTiles();  // the view scrolled
    StartTileLoader(state, TileSourceView::of(map), second, 0, env);
    RequestNewTiles();  // and again
    StartTileLoader(state, TileSourceView::of(map), third, 0, env);
    ASSERT_TRUE(WaitForTileLoaders(20000));

    // Only the newest range ends up in window 0, complete and filled.
    const TileWindow w = state->window(0);
    EXPECT_EQ(w.range, third);
    EXPECT_TRUE(w.complete);
    for (const auto& t : w.tiles) EXPECT_TRUE(t);
    int firstAsked = 0, secondAsked = 0;
    // Each logged path is parsed back into a tile address to tell which range asked for it.
    for (const auto& q : server.log()) {
        int z, x, y;
        ASSERT_EQ(std::sscanf(q.path.c_str(), "/%d/%d/%d.png", &z, &x, &y), 3);
        if (first.contains(TileAddress{z, x, y})) ++firstAsked;
        if (second.contains(TileAddress{z, x, y})) ++secondAsked;
    }
    EXPECT_LT(firstAsked, first.count());  // stopped at its next tile
    EXPECT_EQ(secondAsked, 0);             // a newer request waited behind it
}

TEST(TileLoader, DrawsTilesAndTellsWhyOthersAreMissing) {
    TempDir dir;
    const std::string png = TilePng(0xCC3333);
    // An offline folder with one of the two tiles.
    ASSERT_TRUE(WriteTileFile(dir.path() + "/OSMTest/3/4/2.png", png));
    // The folder holds tile 3/4/2 but not 3/5/2.
    auto map = CreateOfflineMap(dir.path() + "/OSMTest");
    map->setVisible(true);
    map->visible = true;
    std::atomic<int> repaints{0};
    TileLoaderEnvironment env;
    env.dataFolder = dir.path();
    env.invalidate = [&] { ++repaints; };

    // TileBounds takes x, y and zoom. The view lies 1000 units inside the two tiles' outer edges,
    // so the range is exactly columns 4 and 5 of row 2.
    const TileEdges a = TileBounds(4, 2, 3), b = TileBounds(5, 2, 3);
    TileViewRequest view;
    view.scale = 442368000.0 / 8;  // zoom 3
    view.west = a.west + 1000, view.north = a.north - 1000, view.east = b.east - 1000, view.south = a.south + 1000;
    // Puts column 4 of row 2 at the screen origin, so the 512 by 256 bitmap holds both tiles side
    // by side.
    view.toScreen = [](GeoPoint g) { return MercatorPixel(g, 3, 4 * 256, 2 * 256); };
    platform::Bitmap screen(512, 256, 0xFF000000u);
    {
        platform::Canvas canvas(screen);
        // With nothing loaded yet, the first draw starts a loader for the range.
        const TileDrawResult first = DrawServerMap(canvas, *map, view, env);
        EXPECT_TRUE(first.loaderStarted);
        EXPECT_EQ(first.range, Range(3, 4, 2, 5, 2));
    }
    ASSERT_TRUE(WaitForTileLoaders(10000));
    // The loader asks for a repaint through invalidate at least once.
    EXPECT_GE(repaints, 1);
    platform::Canvas canvas(screen);
    // The second draw finds the range in its window and starts nothing, and the missing tile is
    // drawn as one placeholder.
    const TileDrawResult second = DrawServerMap(canvas, *map, view, env);
    EXPECT_FALSE(second.loaderStarted);  // the window holds the range now
    EXPECT_EQ(second.placeholders, 1);
    EXPECT_EQ(screen.pixel(128, 128) & 0xFFFFFF, 0xCC3333u);  // the tile
    const platform::Bitmap& noMap = PlaceholderTile(TilePlaceholder::NoMap);
    // Samples every 8th pixel of the right tile, 32 by 32 = 1024 points, and wants over 90% of
    // them to match the No Map placeholder.
    int same = 0;
    for (int y = 0; y < 256; y += 8)
        for (int x = 0; x < 256; x += 8) same += screen.pixel(256 + x, y) == noMap.pixel(x, y);
    EXPECT_GT(same, 32 * 32 * 9 / 10);  // "No Map" where the folder has no tile
    const platform::Bitmap& error = PlaceholderTile(TilePlaceholder::ErrorLoading);
    // The error placeholder must differ from No Map in more than 100 pixels, so the two causes can
    // be told apart on screen.
    int differs = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) differs += noMap.pixel(x, y) != error.pixel(x, y);
    EXPECT_GT(differs, 100);  // the placeholders say different things
}

// ---- regions ----

TEST(RegionFile, WritesAndReadsBackTheSameRegions) {
    std::vector<TileRegion> regions(2);
    // The first region has a height and a point; the second lies south of the equator, with one
    // zoom level and no points.
    regions[0] = {"Isar & Au", DegreesToGeoRounded(48.14), DegreesToGeoRounded(11.55), DegreesToGeoRounded(48.10), DegreesToGeoRounded(11.62), 12, 15, 530,
                  {{DegreesToGeo(11.57), DegreesToGeo(48.12)}}};
    regions[1] = {"Bay", DegreesToGeo(-33.80), DegreesToGeo(151.1), DegreesToGeo(-33.9), DegreesToGeo(151.3), 14, 14, 0, {}};
    const std::string text = RegionFileText(regions);
    SCOPED_TRACE(text);
    // The text opens with a generator comment and uses six-decimal degrees and CRLF line ends.
    EXPECT_TRUE(text.starts_with("<!-- generated by Trekvane "));
    EXPECT_NE(text.find("      <area latn=\"48.140000\" lonw=\"11.550000\" lats=\"48.100000\" lone=\"11.620000\" >\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("         <zoom from=\"12\" ></zoom>\r\n         <zoom to=\"15\" ></zoom>\r\n"
                        "         <height pos=\"center\" >530</height>\r\n"),
              std::string::npos);
    std::vector<TileRegion> back;
    ASSERT_TRUE(ReadRegionText(text, back));
    ASSERT_EQ(back.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(regions[i].name);
        EXPECT_EQ(back[i].name, regions[i].name);
        // "%f" keeps a millionth of a degree: two geo units.
        EXPECT_NEAR(back[i].north, regions[i].north, 2);
        EXPECT_NEAR(back[i].west, regions[i].west, 2);
        EXPECT_NEAR(back[i].south, regions[i].south, 2);
        EXPECT_NEAR(back[i].east, regions[i].east, 2);
        EXPECT_EQ(back[i].zoomFrom, regions[i].zoomFrom);
        EXPECT_EQ(back[i].zoomTo, regions[i].zoomTo);
        EXPECT_EQ(back[i].height, regions[i].height);
        // Only the point counts are compared, not the point values.
        ASSERT_EQ(back[i].points.size(), regions[i].points.size());
    }
}

// Tag and attribute names are read in any case, and a height that is not a number reads as 0. Text
// cut off inside the second region still yields both a and b.
TEST(RegionFile, ReadsOtherLetterCaseAndKeepsWhatCameBeforeAnError) {
    const struct {
        const char* xml;
        size_t regions;
        int height;
    } cases[] = {
        {"<Regions><REGION NAME=\"a\"><Area LATN=\"1\" LATS=\"0\" LONW=\"0\" LONE=\"1\"><ZOOM FROM=\"3\"/><zoom TO=\"4\"/>"
         "<Height>77</Height></Area></REGION></Regions>", 1, 77},
        {"<regions><region name=\"a\"><height>high</height></region></regions>", 1, 0},
        {"<regions><region name=\"a\"/><region name=\"b\"><area latn=</regions>", 2, 0},
    };
    for (const auto& c : cases) {
        std::vector<TileRegion> out;
        ReadRegionText(c.xml, out);
        ASSERT_EQ(out.size(), c.regions) << c.xml;
        EXPECT_EQ(out[0].height, c.height) << c.xml;
    }
    std::vector<TileRegion> out;
    // Reading the first case again checks its return value, the zoom range and the north edge.
    ASSERT_TRUE(ReadRegionText(cases[0].xml, out));
    EXPECT_EQ(out[0].zoomFrom, 3);
    EXPECT_EQ(out[0].zoomTo, 4);
    EXPECT_EQ(out[0].north, DegreesToGeo(1.0));
}

TEST(RegionSave, ACancelledSaveResumesWithTheMissingTilesOnly) {
    const std::string png = TilePng(0x998877);
    LoopbackTileServer server([&](const LoopbackRequest&) {
        LoopbackResponse r;
        r.body = png;
        r.delayMs = 5;
        return r;
    });
    TempDir dir;
    const auto owned = OnlineMap(server);
    const ServerMap& map = *owned;
    TileRegion region{"Walk", DegreesToGeo(48.2), DegreesToGeo(11.4), DegreesToGeo(48.1), DegreesToGeo(11.6), 12, 13, 0, {}};
    const int64_t total = RegionTileCount(region);
    ASSERT_GT(total, 10);
    platform::HttpClient http(FastClient());
    std::atomic<bool> cancel{false};
    RegionSaveOptions options;
    options.folder = dir.path() + "/OSMWalk";
    options.http = &http;
    options.cancel = &cancel;
    // Sets cancel once 5 tiles are done, so the first run stops partway with at least 5 tiles
    // saved.
    options.progress = [&](int64_t done, int64_t) {
        if (done >= 5) cancel = true;
    };
    const RegionSaveResult first = SaveRegion(map, region, options);
    EXPECT_TRUE(first.cancelled);
    // A cancelled save writes no region file.
    EXPECT_FALSE(fs::exists(options.folder + "/Walk.xml"));
    const size_t saved = FilesUnder(options.folder);
    EXPECT_GE(saved, 5u);
    EXPECT_LT(int64_t(saved), total);

    std::set<std::string> present;  // "/z/x/y.png" as the server sees them
    for (auto& e : fs::recursive_directory_iterator(options.folder))
        if (e.is_regular_file()) present.insert(e.path().string().substr(options.folder.size()));
    // Requests logged from here on belong to the resumed run.
    const size_t before = server.log().size();
    cancel = false;
    options.progress = nullptr;
    const RegionSaveResult second = SaveRegion(map, region, options);
    EXPECT_TRUE(second.ok) << second.message;
    // Every tile on disk is skipped, and exactly the rest are fetched.
    EXPECT_EQ(second.skipped, int64_t(saved));
    EXPECT_EQ(second.fetched, total - int64_t(saved));
    // Only tiles missing after the first run were asked for (a request the
    // cancelled run had under way may still arrive late: it is one of them).
    std::set<std::string> asked;
    const auto log = server.log();
    for (size_t i = before; i < log.size(); ++i) {
        EXPECT_EQ(present.count(log[i].path), 0u) << log[i].path << " was saved before";
        asked.insert(log[i].path);
    }
    EXPECT_EQ(int64_t(asked.size()), total - int64_t(saved));
    // The finished folder holds every tile plus Walk.xml, which ReadRegionFolder reads back.
    EXPECT_EQ(FilesUnder(options.folder), size_t(total) + 1);  // the tiles and the region file
    const auto regions = ReadRegionFolder(options.folder);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].name, "Walk");
}

TEST(RegionSave, RetriesAFailedTileThreeTimesAndCountsTheRest) {
    const std::string png = TilePng(0x111111);
    // Counts requests per path under its own mutex, because handlers run on worker threads.
    std::map<std::string, int> asked;
    std::mutex m;
    LoopbackTileServer server([&](const LoopbackRequest& q) {
        std::lock_guard lock(m);
        const int n = ++asked[q.path];
        LoopbackResponse r;
        r.body = png;
        if (q.path == "/10/545/355.png" && n < 3) r.status = 503, r.body = "busy";  // two failures, then fine
        if (q.path == "/10/546/355.png") r.status = 500, r.body = "down";       // never
        return r;
    });
    TempDir dir;
    const auto owned = OnlineMap(server);
    const ServerMap& map = *owned;
    const TileEdges a = TileBounds(545, 355, 10), b = TileBounds(546, 355, 10);
    // The region lies 100 units inside the two tiles' outer edges, so it covers exactly these two.
    TileRegion region{"Two", a.north - 100, a.west + 100, a.south + 100, b.east - 100, 10, 10, 0, {}};
    ASSERT_EQ(RegionTileCount(region), 2);
    platform::HttpClient http(FastClient());
    RegionSaveOptions options;
    options.folder = dir.path() + "/OSMTwo";
    options.http = &http;
    const RegionSaveResult r = SaveRegion(map, region, options);
    // One tile that never loads does not make the save fail; it is counted in failed and named in
    // the summary.
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.fetched, 1);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(asked["/10/545/355.png"], 3);
    EXPECT_EQ(asked["/10/546/355.png"], 4);  // the first try and three more
    EXPECT_NE(RegionSaveSummary(r).find("1 failed"), std::string::npos);
}

TEST(RegionSave, SourcesWhoseTermsForbidBulkDownloadsAreRefused) {
    struct Case {
        const char* url;
        bool bulk;
        bool allowed;
        const char* says;
    };
    // OpenStreetMap hosts are refused even with the bulk flag, and an unknown host needs the flag.
    // The loopback host with the flag is allowed with an empty reason, which find matches at
    // position 0.
    const Case cases[] = {
        {"https://tile.openstreetmap.org/%d/%d/%d.png", true, false, "forbids bulk downloads"},
        {"https://a.tile.openstreetmap.org/%d/%d/%d.png", false, false, "forbids bulk downloads"},
        {"https://tiles.example.org/%d/%d/%d.png", false, false, "not known to allow"},
        {"http://127.0.0.1:9/%d/%d/%d.png", true, true, ""},
    };
    for (const Case& c : cases) {
        ServerMap map("Src", true);
        map.url = c.url;
        map.bulkAllowed = c.bulk;
        std::string why;
        EXPECT_EQ(BulkDownloadAllowed(map, &why), c.allowed) << c.url;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.url << ": " << why;
        if (!c.allowed) {
            EXPECT_NE(why.find("tiles cut"), std::string::npos) << why;  // says what to do instead
            TempDir dir;
            RegionSaveOptions options;
            options.folder = dir.path() + "/OSMSrc";
            TileRegion region{"R", DegreesToGeo(1), DegreesToGeo(0), DegreesToGeo(0), DegreesToGeo(1), 5, 5, 0, {}};
            // SaveRegion applies the same rule and returns refused without creating the folder.
            const RegionSaveResult r = SaveRegion(map, region, options);
            EXPECT_TRUE(r.refused) << c.url;
            EXPECT_FALSE(fs::exists(options.folder)) << c.url;
        }
    }
}

TEST(SourceConfig, UserSourcesAreStoredListedAndRemoved) {
    MemorySourceConfigStore store;
    std::string error;
    const struct {
        const char* name;
        const char* tmpl;
        bool ok;
    } cases[] = {
        {"Mine", "http://127.0.0.1:8080/%d/%d/%d.png", true},
        {"Two", "http://host/%d/%d.png", false},
        {"Fmt", "http://host/%d/%d/%d/%n.png", false},
        {"NoHost", "/%d/%d/%d.png", false},
        {"a/b", "http://host/%d/%d/%d.png", false},
        {"OpenStreetMap (online)", "http://host/%d/%d/%d.png", false},
    };
    // Only Mine is valid. A template needs three %d, no other conversion such as %n, and a host,
    // and a name may neither contain '/' nor take a built-in source's name.
    for (const auto& c : cases) EXPECT_EQ(AddUserSource({c.name, c.tmpl, false, true}, store, &error), c.ok) << c.name << " " << error;
    auto maps = CreateTileMaps(store);
    ServerMap* mine = nullptr;
    for (auto& m : maps)
        if (m->name == "Mine") mine = m.get();
    ASSERT_TRUE(mine);
    EXPECT_TRUE(mine->userSource);
    EXPECT_TRUE(mine->bulkAllowed);
    EXPECT_EQ(mine->cacheMode, 1u);  // the disk cache is on unless turned off
    EXPECT_EQ(mine->url, "http://127.0.0.1:8080/%d/%d/%d.png");
    EXPECT_TRUE(RemoveUserSource("Mine", store, &error)) << error;
    // A built-in source cannot be removed.
    EXPECT_FALSE(RemoveUserSource("OpenStreetMap (online)", store, &error));
    for (auto& m : CreateTileMaps(store)) EXPECT_NE(m->name, "Mine");
}

}  // namespace
}  // namespace trek

namespace trek {
namespace {

TEST(RegionCommands, SaveFromTheCurrentViewAndGoBackToIt) {
    const std::string png = TilePng(0x445566);
    LoopbackTileServer server([&](const LoopbackRequest&) {
        LoopbackResponse r;
        r.body = png;
        return r;
    });
    TempDir dir;
    auto mine = OnlineMap(server, "Mine");
    ServerMap osm("OpenStreetMap (online)", true);
    osm.url = "https://tile.openstreetmap.org/%d/%d/%d.png";
    platform::HttpClient http(FastClient());
    RegionCommandContext c;
    // Two sources: the OSM one, which refuses bulk saves, and the loopback one named Mine.
    c.sources = {&osm, mine.get()};
    c.north = DegreesToGeo(48.15), c.west = DegreesToGeo(11.55), c.south = DegreesToGeo(48.12), c.east = DegreesToGeo(11.60);
    c.zoom = 14;
    c.offlineRoot = dir.path();
    c.http = &http;
    std::string savedFolder;
    // saved receives the folder the region went to.
    c.saved = [&](const std::string& folder, const TileRegion&) { savedFolder = folder; };

    c.current = &osm;  // the view shows a source whose terms forbid it
    const RegionSaveResult refused = RunRegionSaveCommand(c);
    EXPECT_TRUE(refused.refused);
    // The refusal comes before any request is made.
    EXPECT_EQ(server.requests(), 0);

    c.current = mine.get();
    const RegionSaveResult saved = RunRegionSaveCommand(c);
    ASSERT_TRUE(saved.ok) << saved.message;
    // Regions go to offlineRoot plus "/OSM" plus the source's name.
    EXPECT_EQ(savedFolder, dir.path() + "/OSMMine");
    TileRegion probe;
    // The context's single zoom 14 becomes both ends of the saved zoom range.
    probe.north = c.north, probe.west = c.west, probe.south = c.south, probe.east = c.east, probe.zoomFrom = probe.zoomTo = 14;
    EXPECT_EQ(saved.fetched, RegionTileCount(probe));
    char estimate[64];
    // The estimate counts 15000 bytes per tile in MB with one decimal, so 100 tiles give "100
    // tiles, about 1.5 MB".
    std::snprintf(estimate, sizeof estimate, "%lld tiles, about %.1f MB", (long long)RegionTileCount(probe),
                  RegionTileCount(probe) * 15000 / 1e6);
    EXPECT_EQ(RegionEstimateText(probe), estimate);

    auto offline = CreateOfflineMap(savedFolder);
    offline->regions = ReadRegionFolder(savedFolder);
    // The list names each region together with its zoom range.
    ASSERT_EQ(RegionListEntries(*offline), std::vector<std::string>{"Mine (z 14-14)"});
    // RegionGoto centres a 480 by 640 screen on the region, within 4 geo units.
    const RegionView v = RegionGoto(offline->regions[0], 480, 640);
    EXPECT_NEAR(v.centre.lat, (c.north + c.south) / 2, 4);
    EXPECT_NEAR(v.centre.lon, (c.west + c.east) / 2, 4);
    EXPECT_EQ(ZoomFromScale(v.scale), 14);
    TileRegion wide = offline->regions[0];
    wide.zoomFrom = 8, wide.zoomTo = 18;  // at 18 it would not fit: the zoom where it does
    const int z = ZoomFromScale(RegionGoto(wide, 480, 640).scale);
    EXPECT_EQ(z, 13);  // 0.05 degrees of longitude are 582 pixels at zoom 14, 291 at 13
}

}  // namespace
}  // namespace trek

namespace trek {
namespace {

TEST(RegionCommands, TheDialogShowsTheViewAndTheEstimateAndThePersonSaves) {
    const std::string png = TilePng(0x667788);
    LoopbackTileServer server([&](const LoopbackRequest&) {
        LoopbackResponse r;
        r.body = png;
        return r;
    });
    TempDir dir;
    auto mine = OnlineMap(server, "Mine");
    // A headless 480 by 640 screen runs the scripted steps in place of a person.
    platform::testing::Headless h{{480, 640}};
    const std::string shot = ::testing::TempDir() + "trek-region-dialog.png";
    const std::string script = dir.path() + "/script.txt";
    // Looks, saves, and confirms the summary once the save has ended.
    platform::WriteFileAtomic(script, "wait 50\nscreenshot " + shot + "\nanswer ok\nwait 1500\nanswer ok\n");
    std::string error;
    ASSERT_TRUE(h.system.loadScript(script, &error)) << error;
    platform::HttpClient http(FastClient());
    RegionCommandContext c;
    c.system = &h.system;
    c.sources = {mine.get()};
    c.current = mine.get();
    c.north = DegreesToGeo(48.15), c.west = DegreesToGeo(11.55), c.south = DegreesToGeo(48.12), c.east = DegreesToGeo(11.60);
    c.zoom = 13;
    c.offlineRoot = dir.path();
    c.http = &http;
    // With system set, the command shows the dialog, and the script drives it.
    const RegionSaveResult r = RunRegionSaveCommand(c);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_GT(r.fetched, 0);
    platform::Bitmap picture;
    // The screenshot taken while the dialog was open has the screen's width.
    ASSERT_TRUE(picture.readPng(shot));
    EXPECT_EQ(picture.width(), 480);
}

}  // namespace
}  // namespace trek

namespace trek {
namespace {

TEST(MbTiles, ARegionSavedIntoOneFileIsReadAsAnOfflineMap) {
    const std::string png = TilePng(0x0055AA);
    LoopbackTileServer server([&](const LoopbackRequest&) {
        LoopbackResponse r;
        r.body = png;
        return r;
    });
    TempDir dir;
    const auto owned = OnlineMap(server);
    platform::HttpClient http(FastClient());
    TileRegion region{"Pack", DegreesToGeo(48.15), DegreesToGeo(11.55), DegreesToGeo(48.12), DegreesToGeo(11.60), 12, 13, 0, {}};
    RegionSaveOptions options;
    // A target ending in .mbtiles makes the save write one file rather than a folder of tiles.
    options.folder = dir.path() + "/maps/walk.mbtiles";
    options.http = &http;
    const RegionSaveResult first = SaveRegion(*owned, region, options);
    ASSERT_TRUE(first.ok) << first.message;
    EXPECT_EQ(first.fetched, RegionTileCount(region));
    const RegionSaveResult again = SaveRegion(*owned, region, options);  // everything is there already
    EXPECT_EQ(again.skipped, RegionTileCount(region));
    EXPECT_EQ(again.fetched, 0);

    // The file read back carries the region's name, zoom range and edges.
    auto pack = MbTilesFile::open(options.folder, false);
    ASSERT_TRUE(pack);
    const auto back = pack->region();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "Pack");
    EXPECT_EQ(back->zoomFrom, 12);
    EXPECT_EQ(back->zoomTo, 13);
    EXPECT_NEAR(back->north, region.north, 2);

    // The catalogue takes the file as an offline tile map; its tiles draw, a missing one is "No Map".
    MapCatalogue catalogue;
    // The catalogue names the map after the file's stem, followed by " (offline)".
    catalogue.scanMaps(dir.path() + "/maps");
    auto* map = dynamic_cast<ServerMap*>(catalogue.find(kMapTypeOther, "walk (offline)"));
    ASSERT_TRUE(map);
    const TileAddress inside = LatLonToTile(DegreesToGeo(11.57), DegreesToGeo(48.13), 13);
    // One tile inside the region, and tile 0,0 at zoom 13 far outside it.
    const TileAddress tiles[] = {inside, {13, 0, 0}};
    TileFetchOptions o;
    o.dataFolder = dir.path();
    TileFetcher fetcher(TileSourceView::of(*map), o);
    std::vector<TileOrigin> seen;
    // One missing tile makes the whole fetch report kTileNotObtained, while the other tile still
    // comes from disk.
    EXPECT_EQ(fetcher.fetch(tiles, [&](const TileResult& r) {
        seen.push_back(r.origin);
        return true;
    }), kTileNotObtained);
    EXPECT_EQ(seen, (std::vector<TileOrigin>{TileOrigin::Disk, TileOrigin::Missing}));
    EXPECT_EQ(server.requests(), int(RegionTileCount(region)));  // the offline map asked no server
}

}  // namespace
}  // namespace trek

namespace trek {
namespace {

TEST(Network, ARouteIsNeededExceptForThisMachine) {
    TempDir dir;
    const std::string v4 = dir.path() + "/route", v6 = dir.path() + "/ipv6_route";
    // Route tables in the text layout of /proc/net/route and ipv6_route; each case first removes
    // both files and writes only the ones it fills.
    const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n";
    const std::string v6up = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                             "fe800000000000000000000000000001 00000400 00000001 00000000 00000003 wlan0\n";
    const struct {
        const char* what;
        std::string routes4, routes6;
        const char* url;
        bool connected;
    } cases[] = {
        {"loopback needs no route", "", "", "http://127.0.0.1:8080/1/2/3.png", true},
        {"localhost needs no route", "", "", "https://localhost/x", true},
        {"no table at all", "", "", "https://tiles.example.org/1/2/3.png", false},
        {"only the loopback interface", header + "lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\n", "",
         "https://tiles.example.org/", false},
        {"a default route that is up", header + "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\n", "",
         "https://tiles.example.org/", true},
        {"an interface route that is down", header + "eth0\t0001A8C0\t00000000\t0000\t0\t0\t100\t00FFFFFF\n", "",
         "https://tiles.example.org/", false},
        {"IPv6 only", "", v6up, "https://tiles.example.org/", true},
    };
    for (const auto& c : cases) {
        platform::RemoveFile(v4);
        platform::RemoveFile(v6);
        if (!c.routes4.empty()) platform::WriteFileAtomic(v4, c.routes4);
        if (!c.routes6.empty()) platform::WriteFileAtomic(v6, c.routes6);
        platform::Network::setRouteFilesForTesting(v4, v6);
        // Loopback and localhost count as connected with no table at all. Other hosts need a route
        // that is up, over IPv4 or IPv6, and a table with only the loopback interface is not
        // enough.
        EXPECT_EQ(platform::Network::ensureConnection(c.url), c.connected) << c.what;
    }
    // The override is undone before the folder holding these files is removed.
    platform::Network::setRouteFilesForTesting("", "");
}

}  // namespace
}  // namespace trek

namespace trek {
namespace {

TEST(TileLoader, LowMemoryEmptiesTheOtherTileMaps) {
    TempDir dir;
    ASSERT_TRUE(WriteTileFile(dir.path() + "/OSMA/4/1/1.png", TilePng(0x010203)));
    ASSERT_TRUE(WriteTileFile(dir.path() + "/OSMB/4/1/1.png", TilePng(0x040506)));
    auto a = CreateOfflineMap(dir.path() + "/OSMA"), b = CreateOfflineMap(dir.path() + "/OSMB");
    TileLoaderEnvironment env;
    env.dataFolder = dir.path();
    env.tileMapCount = 2;
    const TileRange one = Range(4, 1, 1, 1, 1);
    // RunTileLoader is done when it returns, so map a holds its tile in memory and in its window
    // right away.
    RunTileLoader(a->tileState(), TileSourceView::of(*a), one, 0, env);
    ASSERT_EQ(a->tileState()->memory.size(), 1u);
    ASSERT_TRUE(a->tileState()->window(0).at({4, 1, 1}));

    // One byte above reserve plus two tiles' worth, map a keeps its tile.
    SetAvailableMemoryOverride(kTileMemoryReserve + 2 * 256 * 1024 + 1);  // just enough: nothing is given up
    RunTileLoader(b->tileState(), TileSourceView::of(*b), one, 0, env);
    EXPECT_EQ(a->tileState()->memory.size(), 1u);
    SetAvailableMemoryOverride(kTileMemoryReserve + 2 * 256 * 1024 - 1);  // too little: the other map lets go
    // b's window is reset so the next run loads its tile again under the lower figure.
    b->tileState()->windows[0] = TileWindow{};
    RunTileLoader(b->tileState(), TileSourceView::of(*b), one, 0, env);
    SetAvailableMemoryOverride(0);
    // One byte below that figure, map a's memory and window are emptied while b keeps what it
    // loaded.
    EXPECT_EQ(a->tileState()->memory.size(), 0u);
    EXPECT_FALSE(a->tileState()->window(0).at({4, 1, 1}));
    EXPECT_TRUE(b->tileState()->window(0).at({4, 1, 1}));  // the map being filled keeps its tiles
}

}  // namespace
}  // namespace trek
