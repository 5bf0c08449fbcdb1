// The views' costs: building the profile of a tour of a million points (goal
// under 100 ms) and redrawing it (under 16 ms), and the redraws of the sky
// plot and of the NMEA view (under 2 ms each).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "tours/TourRecorder.h"
#include "ui/views/NmeaView.h"
#include "ui/views/ProfileView.h"
#include "ui/views/SatellitesView.h"

namespace trek {
namespace {

constexpr size_t kTourPoints = 1000000;

// XORs every byte of the body, then appends '*', two uppercase hex digits and a leading '$'. For
// example, body "A" (0x41) gives "$A*41". The tail fits in 8 chars because the sum is masked to
// one byte.
std::string Sentence(const std::string& body) {
    unsigned sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum & 0xFF);
    return "$" + body + tail;
}

// A tour of a million points along a hilly line, written once per run.
class BigTour {
public:
    // The function-local static is built on the first call, so the million-point file is written
    // once per process and shared by the profile benchmarks. It is destroyed at exit.
    static BigTour& instance() {
        static BigTour t;
        return t;
    }
    Tour* tour() { return tour_.get(); }
    ~BigTour() {
        // Releases the Tour before its folder is removed.
        tour_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    BigTour() {
        char tmpl[] = "/tmp/trek-bench-views-XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array rather
        // than a string literal.
        dir_ = mkdtemp(tmpl);
        tour_ = std::make_unique<Tour>("Big", dir_ + "/Big.TUR");
        TourRecorder::Options options;
        options.timeMarks = false;
        options.periodicSync = false;
        TourRecorder recorder(*tour_, options);
        recorder.start();
        for (size_t i = 0; i < kTourPoints; ++i) {
            TourPoint p;
            p.lon = 20943951 + static_cast<int32_t>(i) * 200;
            // Each point moves 200 units east. The latitude follows a sine of amplitude 200000
            // with a period of about 31 416 points (2π × 5000).
            p.lat = 83775804 + static_cast<int32_t>(std::lround(std::sin(i / 5000.0) * 200000));
            // A slow ±40000 swing around 50000, with a ±1500 ripple on top.
            p.alt = 50000 + static_cast<int32_t>(std::lround(std::sin(i / 20000.0) * 40000 + std::sin(i / 300.0) * 1500));
            // Points 99001 to 99999 of each 100000 qualify, so there are 999 points in each of the
            // ten blocks, 9990 in all.
            if (i % 100000 > 99000) p.alt = -99999;  // stretches without altitude
            p.speed = 50;
            p.time = 1000000 + static_cast<uint32_t>(i);
            recorder.appendRecord(p, false, 0, true);
        }
        // Flushing completes the file before any benchmark reads it.
        recorder.flush();
    }
    std::string dir_;
    std::unique_ptr<Tour> tour_;
};

// Only the flags pointer and display scale 1 are set. The pointer is stored, so the caller's flags
// must outlive every use of the environment.
ViewEnvironment BenchEnvironment(FlagWords& flags) {
    ViewEnvironment env;
    env.flags = &flags;
    env.displayScale = [] { return 1; };
    return env;
}

void BM_ProfileBuild(benchmark::State& state) {
    Tour* tour = BigTour::instance().tour();
    size_t points = 0;
    for (auto _ : state) {
        ProfileData d = ProfileData::build(tour);
        points = d.size();
        benchmark::DoNotOptimize(d.maxAltitude);
    }
    state.counters["points"] = static_cast<double>(points);
}
// Five fixed iterations, since each one builds the profile of a million points from scratch.
BENCHMARK(BM_ProfileBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ProfileRedraw(benchmark::State& state) {
    Tour* tour = BigTour::instance().tour();
    FlagWords flags;
    flags.set_profilePoi(1);
    ViewEnvironment env = BenchEnvironment(flags);
    env.selectedTour = [tour] { return tour; };
    ProfileView view(ViewKind::Profile, nullptr, env);
    view.setRect({0, 0, 480, 640});
    // The second value is the argument divided by 3 in integer division: 100 gives 33, 400 gives
    // 133 and 1600 gives 533.
    view.setZoom(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)) / 3);
    // This untimed first render builds the profile, so the loop times only redraws.
    view.render(480, 640);  // builds the profile once
    for (auto _ : state) benchmark::DoNotOptimize(view.render(480, 640).row(0));
    state.counters["zoom"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ProfileRedraw)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);

void BM_SkyPlotRedraw(benchmark::State& state) {
    FlagWords flags;
    GpsFix fix;
    fix.sky.hdop = 9;
    fix.position.fixMode = 3;
    ViewEnvironment env = BenchEnvironment(flags);
    // The lambda captures fix by reference and returns a copy on each call. Fix lives until the
    // function ends, as long as the view does.
    env.fix = [&fix] { return fix; };
    SatellitesView view(ViewKind::Satellites, nullptr, env);
    // 32 satellites of four systems.
    const char* talkers[] = {"GP", "GL", "GA", "GB"};
    std::vector<std::string> lines;
    // Four talkers, two GSV parts each, and four satellites per part make 32 entries. PRNs are
    // base + part × 4 + k, giving 5 to 12, or 69 to 76 for GL. For PRN 5 on GP: elevation 35,
    // azimuth 185, SNR 25.
    for (int t = 0; t < 4; ++t) {
        for (int part = 1; part <= 2; ++part) {
            std::string body = std::string(talkers[t]) + "GSV,2," + std::to_string(part) + ",08";
            for (int k = 0; k < 4; ++k) {
                const int prn = (t == 1 ? 65 : 1) + part * 4 + k;
                char group[32];
                std::snprintf(group, sizeof group, ",%02d,%02d,%03d,%02d", prn, (prn * 7) % 90, (prn * 37 + t * 90) % 360, 20 + prn % 30);
                body += group;
            }
            lines.push_back(Sentence(body));
        }
    }
    lines.push_back(Sentence("GNGSA,A,3,05,06,07,08,,,,,,,,,1.6,0.9,1.3"));
    view.addNmea(lines);
    for (auto _ : state) benchmark::DoNotOptimize(view.render(480, 640).row(0));
    // The counter reports how many satellites the view actually kept after parsing.
    state.counters["satellites"] = static_cast<double>(view.satellites().size());
}
BENCHMARK(BM_SkyPlotRedraw)->Unit(benchmark::kMicrosecond);

void BM_NmeaRedraw(benchmark::State& state) {
    FlagWords flags;
    NmeaView view(ViewKind::Nmea, nullptr, BenchEnvironment(flags));
    std::vector<std::string> lines = {
        Sentence("GPGGA,100000.00,4807.7570,N,01133.7901,E,1,08,0.9,514.6,M,47.0,M,,"),
        Sentence("GPGSA,A,3,02,05,07,09,13,16,20,29,,,,,1.6,0.9,1.3"),
        Sentence("GPRMC,100000.00,A,4807.7570,N,01133.7901,E,9.7,64.7,150624,,,A"),
        Sentence("GPVTG,64.7,T,,M,9.7,N,18.0,K,A"),
    };
    // Twelve GSV lines with identical bodies (4 talkers × 3 parts) follow the four fixed
    // sentences, giving 16 lines.
    for (const char* t : {"GP", "GL", "GA", "GB"})
        for (int part = 1; part <= 3; ++part)
            lines.push_back(Sentence(std::string(t) + "GSV,3," + std::to_string(part) + ",12,05,45,090,40,12,10,270,22,25,80,180,35,44,30,200,30"));
    view.addLines(lines);
    for (auto _ : state) benchmark::DoNotOptimize(view.render(480, 640).row(0));
    state.counters["rows"] = static_cast<double>(view.rows().rows().size());
}
BENCHMARK(BM_NmeaRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace trek
