// Throughput of the geodesy hot paths, and, when PROJ is available, the same
// conversions with PROJ for comparison. UTM is compared with both of PROJ's
// transverse Mercators: the exact one (Poder/Engsager, the default) and the
// series of +approx, which is of the same class as ours. After the run a
// summary gives each rate as a multiple of PROJ's, and beside it each
// method's worst error against an independent reference (Krueger's series,
// tests/geo/KruegerTm.h), so that a faster but coarser method shows as such.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "geo/GeoDistance.h"
#include "geo/GeoText.h"
#include "geo/GeoUnits.h"
#include "geo/Projection.h"
#include "geo/Utm.h"
#include "tests/geo/KruegerTm.h"

#ifdef TREK_HAVE_PROJ
#include <proj.h>
#endif

namespace {

using namespace trek;
// Degrees to radians (π/180); dividing by it turns the radians PROJ returns back into degrees in
// the error checks.
constexpr double kDeg = 0.017453292519943295;
// 65 536 points per pass, so each items-per-second rate counts one conversion per point.
constexpr size_t kPoints = 1 << 16;

// Points across zone 32 (6°..12° E) from 80° S to 84° N, in degrees, with
// their UTM from the reference (not from the code under test).
struct PointSet {
    std::vector<double> lat, lon;          // degrees
    std::vector<double> latRad, lonRad;    // radians
    std::vector<double> easting, northing; // reference UTM; southern northings negative
    // 'C' for southern latitudes and 'N' otherwise; the code uses only the distinction, adding the
    // 10 000 000 m false northing where it is 'C'.
    std::vector<char> band;
    PointSet() {
        // Fixed seed, so every benchmark and the final error summary use the same points on every
        // run.
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> la(-80.0, 84.0), lo(6.0, 12.0);
        const trek::testing::KruegerTm reference;
        for (size_t i = 0; i < kPoints; ++i) {
            lat.push_back(la(rng));
            lon.push_back(lo(rng));
            latRad.push_back(lat.back() * kDeg);
            lonRad.push_back(lon.back() * kDeg);
            double x, y;
            // Zone 32's central meridian is 9° E, and the reference takes longitude relative to it
            // in radians: 10.5° E becomes 1.5° = 0.02618 rad.
            reference.forward(latRad.back(), (lon.back() - 9.0) * kDeg, x, y);
            // Adds the 500 000 m false easting; the northing gets no southern offset, so it stays
            // negative south of the equator.
            easting.push_back(x + 500000.0);
            northing.push_back(y);
            band.push_back(lat.back() < 0 ? 'C' : 'N');
        }
    }
    // Distance in metres between a latitude/longitude (degrees) and point i.
    double metresFrom(size_t i, double latDeg, double lonDeg) const {
        // Metres per degree on a sphere of radius 6 378 137 m (about 111 319 m); the longitude
        // difference is shrunk by cos(latitude). The result is approximate but fine for errors
        // measured in millimetres.
        const double m = 6378137.0 * kDeg;
        return std::hypot((latDeg - lat[i]) * m, (lonDeg - lon[i]) * m * std::cos(latRad[i]));
    }
};

// Built once, on first use and before any timed loop, then shared by the UTM benchmarks,
// GeoDistance and the error summary.
const PointSet& Points() {
    static const PointSet p;
    return p;
}

void BM_UtmForward(benchmark::State& state) {
    const PointSet& p = Points();
    cUTM u;
    for (auto _ : state) {
        double sum = 0;
        for (size_t i = 0; i < kPoints; ++i) {
            // The zone is forced to 32 so points near the zone edge are not moved into a neighbour
            // zone; the sum goes to DoNotOptimize so the loop cannot be dropped.
            u.SetLatLon(p.lat[i], p.lon[i], 32);
            sum += u.easting + u.northing;
        }
        benchmark::DoNotOptimize(sum);
    }
    // One item is one point, so the reported rate is iterations × 65 536 per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_UtmForward);

void BM_UtmInverse(benchmark::State& state) {
    const PointSet& p = Points();
    cUTM u;
    for (auto _ : state) {
        double sum = 0;
        for (size_t i = 0; i < kPoints; ++i) {
            // SetUtm gets southern northings with the 10 000 000 m false northing added, while the
            // point set keeps them negative.
            u.SetUtm(32, p.band[i], p.easting[i], p.northing[i] + (p.band[i] == 'C' ? 10000000.0 : 0.0));
            sum += u.latitude + u.longitude;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_UtmInverse);

// The four calibration projections around (10° E, 50° N), over ±5°.
struct ProjCase {
    ProjectionKind kind;
    // Angles in degrees, in the order of the PROJ string: lon_0, lat_0, then lat_1 and lat_2 for
    // the conic. Only the first angleCount are used.
    double params[4];
    const char* proj;  // the same projection in PROJ's terms, on the unit sphere
};
// The indices 0..3 are the DenseRange arguments and the "/0".."/3" name suffixes that main pairs
// with PROJ's runs.
const ProjCase kProjCases[] = {
    {ProjectionKind::Mercator, {10, 50, 0, 0}, "+proj=merc +R=1 +lon_0=10"},
    {ProjectionKind::TransverseMercator, {10, 50, 0, 0}, "+proj=tmerc +R=1 +lon_0=10 +lat_0=50"},
    {ProjectionKind::LambertAzimuthalEqualArea, {10, 50, 0, 0}, "+proj=laea +R=1 +lon_0=10 +lat_0=50"},
    {ProjectionKind::LambertConformalConic, {10, 50, 45, 55}, "+proj=lcc +R=1 +lon_0=10 +lat_0=50 +lat_1=45 +lat_2=55"},
};

struct LocalPoints {
    std::vector<double> lon, lat;  // radians
    LocalPoints() {
        // Points within ±5° of (10° E, 50° N), the area the calibration cases are centred on; the
        // seed keeps them fixed.
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> lo(5.0, 15.0), la(45.0, 55.0);
        for (size_t i = 0; i < kPoints; ++i) {
            lon.push_back(lo(rng) * kDeg);
            lat.push_back(la(rng) * kDeg);
        }
    }
};
const LocalPoints& Local() {
    static const LocalPoints p;
    return p;
}

// Converts only the angles the kind uses to radians. The result of make is dereferenced directly,
// so every case must be one that make accepts.
Projection MakeCase(const ProjCase& c) {
    double rad[4];
    const size_t n = static_cast<size_t>(ProjectionKindOf(c.kind).angleCount);
    for (size_t i = 0; i < n; ++i) rad[i] = c.params[i] * kDeg;
    return *Projection::make(c.kind, rad, n);
}

void BM_ProjectionForward(benchmark::State& state) {
    // state.range(0) selects the case, so each DenseRange argument measures one projection kind.
    const ProjCase& c = kProjCases[state.range(0)];
    const Projection proj = MakeCase(c);
    const LocalPoints& p = Local();
    for (auto _ : state) {
        double sum = 0, x = 0, y = 0;
        for (size_t i = 0; i < kPoints; ++i) {
            proj.forward(p.lon[i], p.lat[i], x, y);
            sum += x + y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel(std::string(ProjectionKindOf(c.kind).shortName));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_ProjectionForward)->DenseRange(0, 3);

void BM_ProjectionInverse(benchmark::State& state) {
    const ProjCase& c = kProjCases[state.range(0)];
    const Projection proj = MakeCase(c);
    const LocalPoints& p = Local();
    std::vector<double> xs(kPoints), ys(kPoints);
    // The inverse inputs come from our own forward, outside the timed loop, so the inverse maps
    // back the same local points.
    for (size_t i = 0; i < kPoints; ++i) proj.forward(p.lon[i], p.lat[i], xs[i], ys[i]);
    for (auto _ : state) {
        double sum = 0, lambda = 0, phi = 0;
        for (size_t i = 0; i < kPoints; ++i) {
            proj.inverse(xs[i], ys[i], lambda, phi);
            sum += lambda + phi;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel(std::string(ProjectionKindOf(c.kind).shortName));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_ProjectionInverse)->DenseRange(0, 3);

// 4096 latitude strings built once. The formats cycle through the three CoordinateFormat values (i
// % 3), and the values are spread over ±157 079 632 in the unit FormatLatitude takes.
const std::vector<std::string>& Texts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        std::mt19937 rng(3);
        char buf[kGeoTextCapacity];
        for (int i = 0; i < 4096; ++i) {
            const int32_t v = static_cast<int32_t>(rng() % 314159265) - 157079632;
            const auto f = static_cast<CoordinateFormat>(i % 3);
            FormatLatitude(buf, v, 4, f);
            t.emplace_back(buf);
        }
        return t;
    }();
    return texts;
}

void BM_ParseGeoAngle(benchmark::State& state) {
    const auto& texts = Texts();
    for (auto _ : state) {
        int64_t sum = 0;
        // Summing the results keeps every parse live.
        for (const std::string& t : texts) sum += ParseGeoAngle(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_ParseGeoAngle);

void BM_FormatLatitude(benchmark::State& state) {
    const auto format = static_cast<CoordinateFormat>(state.range(0));
    char buf[kGeoTextCapacity];
    for (auto _ : state) {
        size_t sum = 0;
        // The step of 76 650 gives 314 000 000 / 76 650 + 1 = 4097 values (k = 0..4096), which
        // matches the item count below.
        for (int32_t v = -157000000; v < 157000000; v += 76650) sum += FormatLatitude(buf, v, 4, format);
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel(format == CoordinateFormat::DegMin ? "dm" : format == CoordinateFormat::DegMinSec ? "dms" : "d");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (314000000 / 76650 + 1)));
}
BENCHMARK(BM_FormatLatitude)->DenseRange(0, 2);

void BM_GeoDistance(benchmark::State& state) {
    const PointSet& p = Points();
    std::vector<GeoPoint> g(kPoints);
    // Latitudes are squeezed into 47.92..48.08° while longitudes keep their 6..12° spread, so
    // neighbouring points can lie up to about 6° apart.
    for (size_t i = 0; i < kPoints; ++i) g[i] = {DegreesToGeo(p.lon[i]), DegreesToGeo(p.lat[i] * 0.001 + 48)};
    for (auto _ : state) {
        double sum = 0;
        // Starts at 1 so each point is paired with its predecessor, giving kPoints − 1 distances.
        for (size_t i = 1; i < kPoints; ++i) sum += GeoDistance(g[i - 1], g[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (kPoints - 1)));
}
BENCHMARK(BM_GeoDistance);

#ifdef TREK_HAVE_PROJ
// PROJ converts arrays in one call (proj_trans_generic), its fastest form.
struct ProjHandle {
    // Each handle gets its own context; the destructor frees the projection before the context it
    // was made in.
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* pj = nullptr;
    explicit ProjHandle(const char* def) { pj = proj_create(ctx, def); }
    ~ProjHandle() {
        if (pj) proj_destroy(pj);
        proj_context_destroy(ctx);
    }
};

// The inputs are copied into the arrays PROJ converts in place outside the
// timed part: only the conversion is measured.
void ProjBatch(benchmark::State& state, const char* def, PJ_DIRECTION dir, const std::vector<double>& inX,
               const std::vector<double>& inY) {
    ProjHandle h(def);
    if (!h.pj) {
        state.SkipWithError("PROJ could not create the projection");
        return;
    }
    std::vector<double> x(inX.size()), y(inY.size());
    for (auto _ : state) {
        // proj_trans_generic overwrites its arrays, so the inputs are restored on every pass with
        // the timer paused.
        state.PauseTiming();
        x = inX;
        y = inY;
        state.ResumeTiming();
        // Packed x and y arrays with a stride of one double; z and t are absent (null, count 0).
        proj_trans_generic(h.pj, dir, x.data(), sizeof(double), x.size(), y.data(), sizeof(double), y.size(),
                           nullptr, 0, 0, nullptr, 0, 0);
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * inX.size()));
}

// PROJ's two transverse Mercators: 0 exact (the default), 1 the +approx series.
const char* const kProjUtm[] = {"+proj=utm +zone=32 +ellps=WGS84", "+proj=utm +zone=32 +ellps=WGS84 +approx"};
// Labels for index 0 (exact) and 1 (approx), which match DenseRange(0, 1) and the k loop in main.
const char* const kProjUtmLabel[] = {"exact", "approx"};

void BM_ProjUtmForward(benchmark::State& state) {
    state.SetLabel(kProjUtmLabel[state.range(0)]);
    // For the forward direction PROJ takes longitude as x and latitude as y, both in radians,
    // which is why lonRad and latRad are passed.
    ProjBatch(state, kProjUtm[state.range(0)], PJ_FWD, Points().lonRad, Points().latRad);
}
BENCHMARK(BM_ProjUtmForward)->DenseRange(0, 1);

void BM_ProjUtmInverse(benchmark::State& state) {
    state.SetLabel(kProjUtmLabel[state.range(0)]);
    // "+proj=utm" without +south: southern northings negative, as in the point set.
    ProjBatch(state, kProjUtm[state.range(0)], PJ_INV, Points().easting, Points().northing);
}
BENCHMARK(BM_ProjUtmInverse)->DenseRange(0, 1);

void BM_ProjProjectionForward(benchmark::State& state) {
    const ProjCase& c = kProjCases[state.range(0)];
    state.SetLabel(std::string(ProjectionKindOf(c.kind).shortName));
    ProjBatch(state, c.proj, PJ_FWD, Local().lon, Local().lat);
}
BENCHMARK(BM_ProjProjectionForward)->DenseRange(0, 3);

void BM_ProjProjectionInverse(benchmark::State& state) {
    const ProjCase& c = kProjCases[state.range(0)];
    state.SetLabel(std::string(ProjectionKindOf(c.kind).shortName));
    ProjHandle h(c.proj);
    // The plane coordinates for PROJ's inverse come from PROJ's own forward of the same points,
    // done before ProjBatch so only the inverse is timed.
    std::vector<double> x = Local().lon, y = Local().lat;
    proj_trans_generic(h.pj, PJ_FWD, x.data(), sizeof(double), x.size(), y.data(), sizeof(double), y.size(), nullptr,
                       0, 0, nullptr, 0, 0);
    ProjBatch(state, c.proj, PJ_INV, x, y);
}
BENCHMARK(BM_ProjProjectionInverse)->DenseRange(0, 3);

// Worst forward and inverse errors (metres) of PROJ's UTM against the reference.
std::pair<double, double> ProjUtmErrors(const char* def) {
    const PointSet& p = Points();
    ProjHandle h(def);
    // The forward output is compared with the reference easting and northing. The inverse input is
    // the reference UTM, and its output is longitude and latitude in radians.
    std::vector<double> x = p.lonRad, y = p.latRad;
    proj_trans_generic(h.pj, PJ_FWD, x.data(), sizeof(double), x.size(), y.data(), sizeof(double), y.size(), nullptr,
                       0, 0, nullptr, 0, 0);
    std::vector<double> lon = p.easting, lat = p.northing;
    proj_trans_generic(h.pj, PJ_INV, lon.data(), sizeof(double), lon.size(), lat.data(), sizeof(double), lat.size(),
                       nullptr, 0, 0, nullptr, 0, 0);
    double fwd = 0, inv = 0;
    for (size_t i = 0; i < kPoints; ++i) {
        fwd = std::max(fwd, std::hypot(x[i] - p.easting[i], y[i] - p.northing[i]));
        // lat and lon hold radians after the inverse; dividing by kDeg turns them into the degrees
        // metresFrom expects.
        inv = std::max(inv, p.metresFrom(i, lat[i] / kDeg, lon[i] / kDeg));
    }
    return {fwd, inv};
}
#endif

// Worst forward and inverse errors (metres) of our UTM against the reference.
std::pair<double, double> OurUtmErrors() {
    const PointSet& p = Points();
    double fwd = 0, inv = 0;
    cUTM u;
    for (size_t i = 0; i < kPoints; ++i) {
        u.SetLatLon(p.lat[i], p.lon[i], 32);
        // The southern false northing added by SetLatLon is removed so the northing is comparable
        // with the reference's negative values.
        const double n = u.northing - 0.5 - (p.band[i] == 'C' ? 10000000.0 : 0.0);  // +0.5: truncation rounds
        fwd = std::max(fwd, std::hypot(u.easting - 0.5 - p.easting[i], n - p.northing[i]));
        // The inverse starts from the reference UTM, not from the forward just computed, so the
        // two errors do not mix.
        u.SetUtm(32, p.band[i], p.easting[i], p.northing[i] + (p.band[i] == 'C' ? 10000000.0 : 0.0));
        inv = std::max(inv, p.metresFrom(i, u.latitude, u.longitude));
    }
    return {fwd, inv};
}

// Collects items/s per benchmark so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by the full benchmark name, including the "/k" argument suffix that main looks up.
    std::map<std::string, double> rate;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end()) rate[r.benchmark_name()] = it->second;
        }
        // Also prints the normal console table, so collecting the rates does not change the usual
        // output.
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Benchmarks that were filtered out or gave no rate read as 0, and the ratios below guard
    // against dividing by that.
    auto rate = [&](const std::string& name) {
        auto it = reporter.rate.find(name);
        return it == reporter.rate.end() ? 0.0 : it->second;
    };
    const auto ours = OurUtmErrors();
    std::printf("\nUTM over %zu points of zone 32, 80S..84N; worst errors against Krueger's series:\n", kPoints);
    std::printf("  %-14s forward %7.2f M/s  worst %.6f m | inverse %7.2f M/s  worst %.6f m\n", "ours",
                rate("BM_UtmForward") / 1e6, ours.first, rate("BM_UtmInverse") / 1e6, ours.second);
#ifdef TREK_HAVE_PROJ
    for (int k = 0; k < 2; ++k) {
        const auto err = ProjUtmErrors(kProjUtm[k]);
        const double f = rate("BM_ProjUtmForward/" + std::to_string(k)), i = rate("BM_ProjUtmInverse/" + std::to_string(k));
        std::printf("  PROJ %-9s forward %7.2f M/s  worst %.6f m | inverse %7.2f M/s  worst %.6f m"
                    "  -> ours forward x%.2f, inverse x%.2f\n",
                    kProjUtmLabel[k], f / 1e6, err.first, i / 1e6, err.second,
                    f > 0 ? rate("BM_UtmForward") / f : 0.0, i > 0 ? rate("BM_UtmInverse") / i : 0.0);
    }
    const std::pair<const char*, const char*> pairs[] = {
        {"BM_ProjectionForward/0", "BM_ProjProjectionForward/0"},
        {"BM_ProjectionForward/1", "BM_ProjProjectionForward/1"},
        {"BM_ProjectionForward/2", "BM_ProjProjectionForward/2"},
        {"BM_ProjectionForward/3", "BM_ProjProjectionForward/3"},
        {"BM_ProjectionInverse/0", "BM_ProjProjectionInverse/0"},
        {"BM_ProjectionInverse/1", "BM_ProjProjectionInverse/1"},
        {"BM_ProjectionInverse/2", "BM_ProjProjectionInverse/2"},
        {"BM_ProjectionInverse/3", "BM_ProjProjectionInverse/3"},
    };
    std::printf("\ncalibration projections as a multiple of PROJ's (proj_trans_generic, batch, spherical):\n");
    for (auto [ours, theirs] : pairs) {
        const double a = rate(ours), b = rate(theirs);
        // Pairs where either side did not run are left out rather than printed as 0 or infinity.
        if (a == 0 || b == 0) continue;
        std::printf("  %-24s %6.2f M/s   PROJ %6.2f M/s   ratio %.2f\n", ours, a / 1e6, b / 1e6, a / b);
    }
#else
    std::printf("\nPROJ not available: no comparison\n");
#endif
    benchmark::Shutdown();
    return 0;
}
