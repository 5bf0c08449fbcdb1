// A 480 x 640 view of a tile map filled three ways: from a loopback server
// that answers each request after 100 ms, from the disk cache, and from the
// memory cache. Each fill includes decoding and painting the view.
//
// Goals: the server case within twice what the connection limit allows
// (ceil(tiles / 2) x 100 ms with two connections to the host), the disk case
// under 30 ms, the memory case under 5 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "maps/tiles/ServerMap.h"
#include "maps/tiles/TileLoader.h"
#include "maps/tiles/TilePainter.h"
#include "platform/core/Bitmap.h"
#include "platform/core/Files.h"
#include "platform/gui/Canvas.h"
#include "platform/io/HttpClient.h"
#include "tests/tiles/LoopbackTileServer.h"

namespace trek {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 480, kHeight = 640;
constexpr int kZoom = 15;

// A tile with some structure, so that it compresses like a map tile.
std::string MapLikeTile() {
    platform::Bitmap b(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int v = int(128 + 60 * std::sin(x / 9.0) * std::cos(y / 13.0));
            b.setPixel(x, y, 0xFF000000u | uint32_t(v << 16) | uint32_t((v / 2 + 90) << 8) | uint32_t(200 - v / 3));
        }
    const std::string path = fs::temp_directory_path() / "trek-bench-tile.png";
    b.writePng(path);
    return platform::ReadWholeFile(path).value_or("");
}

struct View {
    // The view's top-left corner in tile pixels of zoom 15 (somewhere over Munich).
    double left = 17437.3 * 256, top = 11371.6 * 256;
    TileViewRequest request() const {
        TileViewRequest r;
        r.scale = 442368000.0 / (1 << kZoom);
        auto geo = [](double px, double py) {
            const double n = 256.0 * (1 << kZoom);
            const double lon = px / n * 360 - 180, lat = std::atan(std::sinh(M_PI * (1 - 2 * py / n)));
            return GeoPoint{int32_t(std::lround(lon * 1745329.2519943295)), int32_t(std::lround(lat * 1e8))};
        };
        const GeoPoint nw = geo(left - 20, top - 20), se = geo(left + kWidth + 20, top + kHeight + 20);
        r.west = nw.lon, r.north = nw.lat, r.east = se.lon, r.south = se.lat;
        const double l = left, t = top;
        r.toScreen = [l, t](GeoPoint g) {
            const double n = 256.0 * (1 << kZoom);
            const double lon = g.lon * 5.729577951308232e-7, lat = g.lat * 1e-8;
            const double x = (lon + 180) / 360 * n, y = (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / M_PI) / 2 * n;
            return platform::Point{int(std::lround(x - l)), int(std::lround(y - t))};
        };
        return r;
    }
};

struct Setup {
    std::string png = MapLikeTile();
    testing::LoopbackTileServer server{[this](const testing::LoopbackRequest&) {
        testing::LoopbackResponse r;
        r.body = png;
        r.delayMs = 100;
        return r;
    }};
    std::string dir = fs::temp_directory_path() / "trek-bench-tiles";
    platform::HttpClient http;
    Setup() { fs::remove_all(dir); }
    ~Setup() { fs::remove_all(dir); }
    std::unique_ptr<ServerMap> map() {
        auto m = std::make_unique<ServerMap>("Bench", true);
        m->url = server.base() + "/%d/%d/%d.png";
        m->visible = true;
        return m;
    }
    TileLoaderEnvironment env() {
        TileLoaderEnvironment e;
        e.dataFolder = dir;
        e.http = &http;
        return e;
    }
};

// Fills the view's range on this thread and paints it.
int64_t FillAndPaint(ServerMap& map, Setup& s, platform::Bitmap& screen) {
    const TileViewRequest view = View().request();
    const TileRange range = TileRangeFor(view.west, view.north, view.east, view.south, kZoom);
    RunTileLoader(map.tileState(), TileSourceView::of(map), range, 0, s.env());
    platform::Canvas canvas(screen);
    DrawServerMap(canvas, map, view, s.env());
    return range.count();
}

void BM_ViewFromServer(benchmark::State& state) {
    Setup s;
    platform::Bitmap screen(kWidth, kHeight);
    int64_t tiles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(s.dir);
        auto map = s.map();  // empty memory cache and window
        state.ResumeTiming();
        tiles = FillAndPaint(*map, s, screen);
    }
    state.counters["tiles"] = double(tiles);
    state.counters["limit_ms"] = double((tiles + 1) / 2 * 100);  // what two connections allow
}
BENCHMARK(BM_ViewFromServer)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ViewFromDisk(benchmark::State& state) {
    Setup s;
    platform::Bitmap screen(kWidth, kHeight);
    {
        auto warm = s.map();
        FillAndPaint(*warm, s, screen);  // fills the disk cache
    }
    const int before = s.server.requests();
    int64_t tiles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto map = s.map();
        state.ResumeTiming();
        tiles = FillAndPaint(*map, s, screen);
    }
    state.counters["tiles"] = double(tiles);
    if (s.server.requests() != before) state.SkipWithError("the disk case asked the server");
}
BENCHMARK(BM_ViewFromDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ViewFromMemory(benchmark::State& state) {
    Setup s;
    platform::Bitmap screen(kWidth, kHeight);
    auto map = s.map();
    FillAndPaint(*map, s, screen);
    const int before = s.server.requests();
    int64_t tiles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        map->tileState()->windows[0] = TileWindow{};  // the window is gone, the memory cache stays
        fs::remove_all(s.dir);                         // and the disk could not help
        state.ResumeTiming();
        tiles = FillAndPaint(*map, s, screen);
    }
    state.counters["tiles"] = double(tiles);
    if (s.server.requests() != before) state.SkipWithError("the memory case asked the server");
}
BENCHMARK(BM_ViewFromMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace trek
