// Conversions that run for every drawn position and tile: geo -> pixel and
// back per calibration kind, the description reader, and tile addressing.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "maps/calibration/DescriptionFile.h"
#include "maps/calibration/MapCalibration.h"
#include "maps/tiles/TileAddress.h"

namespace trek {
namespace {

// Two reference points cover most of a 4000 by 3000 pixel image: pixel (100,200) at 11.40°E
// 48.05°N and pixel (3900,2800) at 11.75°E 48.25°N. calibrate() runs after setReferencePoints,
// before any conversion.
std::unique_ptr<MapCalibration> Munich(CalibrationKind kind) {
    const ProjectionParams params{DegreesToGeo(10), DegreesToGeo(47), DegreesToGeo(45), DegreesToGeo(50)};
    auto cal = CreateCalibration(kind, params, 2.5, -2.5);
    cal->setReferencePoints({{100, 200, DegreesToGeo(11.40), DegreesToGeo(48.05)},
                             {3900, 2800, DegreesToGeo(11.75), DegreesToGeo(48.25)}});
    cal->calibrate();
    return cal;
}

// Positions on the map (between its reference points) and pixels of its
// image, made once: every timed call converts a point a drawing would.
constexpr size_t kSetSize = 4096;  // a power of two: the index wraps with a mask
const std::vector<GeoPoint>& MapPositions() {
    static const std::vector<GeoPoint> set = [] {
        // The fixed seeds (11 here, 12 for the pixels) make every run convert the same points, so
        // timings can be compared between runs. The static set is built on first use, before any
        // timed loop.
        std::mt19937 rng(11);
        // The ranges match the reference points, so every position falls inside the calibrated
        // area.
        std::uniform_real_distribution<double> lon(11.40, 11.75), lat(48.05, 48.25);
        std::vector<GeoPoint> v;
        for (size_t i = 0; i < kSetSize; ++i) v.push_back({DegreesToGeo(lon(rng)), DegreesToGeo(lat(rng))});
        return v;
    }();
    return set;
}
const std::vector<std::pair<int, int>>& MapPixels() {
    static const std::vector<std::pair<int, int>> set = [] {
        std::mt19937 rng(12);
        // The ranges 0 to 3999 and 0 to 2999 keep every pixel inside the 4000 by 3000 image.
        std::uniform_int_distribution<int> x(0, 3999), y(0, 2999);
        std::vector<std::pair<int, int>> v;
        for (size_t i = 0; i < kSetSize; ++i) v.emplace_back(x(rng), y(rng));
        return v;
    }();
    return set;
}

void BM_GeoToPixel(benchmark::State& state) {
    auto cal = Munich(CalibrationKind(state.range(0)));
    state.SetLabel(cal->kindName());
    const std::vector<GeoPoint>& positions = MapPositions();
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index: i = 4096 gives 0 and 4097 gives 1, with no division inside the
        // timed loop.
        benchmark::DoNotOptimize(cal->geoToPixel(positions[i++ & (kSetSize - 1)]));
    }
    state.SetItemsProcessed(state.iterations());
}
// DenseRange(0, 6) runs one case for each CalibrationKind value from 0 to 6, each labelled with
// its kind's name.
BENCHMARK(BM_GeoToPixel)->DenseRange(0, 6);

void BM_PixelToGeo(benchmark::State& state) {
    auto cal = Munich(CalibrationKind(state.range(0)));
    state.SetLabel(cal->kindName());
    const auto& pixels = MapPixels();
    size_t i = 0;
    for (auto _ : state) {
        const auto& [x, y] = pixels[i++ & (kSetSize - 1)];
        benchmark::DoNotOptimize(cal->pixelToGeo(x, y));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PixelToGeo)->DenseRange(0, 6);

void BM_ParseDescription(benchmark::State& state) {
    MapDescription map;
    map.setName("Karwendel");
    map.setImagePath("/maps/karwendel.jpg");
    map.setCalibration(Munich(CalibrationKind::Utm));
    // The text is formatted once from a UTM map outside the loop, so only parsing is timed.
    const std::string text = FormatDescription(map, 'E');
    for (auto _ : state) {
        // A fresh description on every iteration keeps a parse from reusing state left by the
        // previous one.
        MapDescription m;
        ParseDescription(text, "/maps/karwendel.CAL", m);
        benchmark::DoNotOptimize(m.calibration().referencePoints().size());
    }
    // Bytes processed are iterations times the text length, so the report shows parse throughput.
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseDescription);

void BM_LatLonToTile(benchmark::State& state) {
    const std::vector<GeoPoint>& positions = MapPositions();
    size_t i = 0;
    for (auto _ : state) {
        const GeoPoint& p = positions[i++ & (kSetSize - 1)];
        // Zoom 15 is fixed, so only the conversion of varying positions is measured.
        benchmark::DoNotOptimize(LatLonToTile(p.lon, p.lat, 15));
    }
}
BENCHMARK(BM_LatLonToTile);

}  // namespace
}  // namespace trek
