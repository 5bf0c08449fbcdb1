// Tours written to GPX or TXT by the export and read back by the import keep
// every point: position to the precision of the format, altitude, speed,
// time, segments, and waypoints with symbol, name and description.
#include <gtest/gtest.h>

#include "tests/exchange/RecordingSink.h"
#include "tests/exchange/TourFixture.h"
#include "tours/exchange/ExchangeTime.h"
#include "tours/exchange/TourExport.h"
#include "tours/exchange/TourImport.h"

namespace trek {
namespace {

using test::PoiSpec;
using test::ReadPoint;

// Collects each import message in order; the second argument is ignored.
struct QuietObserver : ImportObserver {
    std::vector<std::string> messages;
    void importMessage(const std::string& text, const std::string&) override { messages.push_back(text); }
};

// Reads the date and clock time in the zone set by tz_ and converts it to tour time. The optional
// result is dereferenced directly, so every date passed here must convert.
uint32_t Local(int y, int mo, int d, int h, int mi, int s) { return *ExchangeTime{y, mo, d, h, mi, s}.toTourTime(); }

// Rounds degrees to geo units here, so the tour, the exported file and the imported tour are all
// compared against the same integers.
TourPoint Point(double lat, double lon, int32_t alt, uint16_t speed, uint32_t time) {
    TourPoint p;
    p.lat = DegreesToGeoRounded(lat);
    p.lon = DegreesToGeoRounded(lon);
    p.alt = alt;
    p.speed = speed;
    p.time = time;
    return p;
}

class RoundTrip : public ::testing::Test {
protected:
    // Records the eight-point tour into walk.TUR in the temp folder. Each TEST_F gets a fresh
    // fixture, so every test starts from this same file.
    void SetUp() override {
        Tour tour("walk", dir_.file("walk.TUR"));
        TourRecorder::Options options;
        options.timeMarks = false;
        TourRecorder recorder(tour, options);
        ASSERT_TRUE(recorder.start());
        // The name holds a UTF-8 umlaut, an ampersand and apostrophes. The description holds angle
        // brackets and CRLF. GPX, being XML, must escape these, and TXT turns the line break into
        // blanks.
        const PoiSpec hut{"Hut", "Alte H\xC3\xBCtte & 'Bar'", "Open <daily>\r\nBeds: 20"};
        // The empty description is passed to setPoiTexts as absent, so the flag comes back with no
        // description.
        const PoiSpec flag{"Summit", "Start", ""};
        using test::AppendPoint;
        // Winter and summer times, both sides of the equator and of Greenwich,
        // negative altitudes above and below one metre, a second segment.
        AppendPoint(recorder, tour, Point(47.3769, 8.5417, 40850, 123, Local(2021, 1, 10, 8, 0, 0)), tourfile::kSegmentStartBit);
        AppendPoint(recorder, tour, Point(47.3770, 8.5418, -50, 0, Local(2021, 1, 10, 8, 0, 5)), 0);
        AppendPoint(recorder, tour, Point(47.3771, 8.5419, -250, 655, Local(2021, 1, 10, 8, 0, 9)), 0);
        // The hut POI sits on an ordinary track point. The flag at the end sits on a point marked
        // as a waypoint. Select therefore finds seven track points and one waypoint in the
        // original.
        AppendPoint(recorder, tour, Point(47.40, 8.60, 50000, 10, Local(2021, 7, 1, 12, 0, 0)), 0, &hut);
        AppendPoint(recorder, tour, Point(-33.8568, -151.2153, 1, 5, Local(2021, 7, 1, 12, 30, 0)), tourfile::kSegmentStartBit);
        // 31 October 2021 is the last Sunday of October, when tz_ leaves summer time at 03:00.
        // This point and the next lie on either side of that change.
        AppendPoint(recorder, tour, Point(-33.8569, -151.2154, 99, 6, Local(2021, 10, 31, 1, 59, 59)), 0);
        AppendPoint(recorder, tour, Point(0.0001, -0.0001, 0, 0, Local(2021, 10, 31, 3, 0, 0)), 0);
        AppendPoint(recorder, tour, Point(52.5, 13.4, 3400, 0, Local(2021, 8, 1, 9, 0, 0)), tourfile::kWaypointBit, &flag);
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void. Imports into back.TUR and returns whatever ReadTour finds there.
    std::vector<ReadPoint> exportAndImport(ExportOptions options, const char* extension) {
        Tour tour("walk", dir_.file("walk.TUR"));
        EXPECT_TRUE(tour.readHeader());
        auto reports = ExportTour(tour, dir_.path(), options);
        EXPECT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].written);
        EXPECT_EQ(reports[0].path, dir_.file(std::string("walk") + extension));
        QuietObserver observer;
        TourImport import;
        ImportRequest request{reports[0].path, dir_.file("back.TUR"), 1, ""};
        EXPECT_EQ(import.start(request, observer), TourImport::Start::Started);
        import.join();
        EXPECT_TRUE(import.result().ok) << import.result().error;
        return test::ReadTour(dir_.file("back.TUR"));
    }

    // Leaves out speed and the segment flag, since GPX waypoints carry neither. Callers check
    // those where the format keeps them.
    static void expectSamePoint(const ReadPoint& a, const ReadPoint& b) {
        EXPECT_EQ(a.point.lon, b.point.lon);
        EXPECT_EQ(a.point.lat, b.point.lat);
        EXPECT_EQ(a.point.alt, b.point.alt);
        EXPECT_EQ(a.point.time, b.point.time);
        EXPECT_EQ(a.poi, b.poi);
        EXPECT_EQ(a.symbol, b.symbol);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.description, b.description);
    }

    test::TempFolder dir_;
    // Central European time, UTC+1, with summer time from the last Sunday of March to the last
    // Sunday of October, switching at 03:00.
    test::ScopedTimeZone tz_{"CET-1CEST,M3.5.0,M10.5.0/3"};
};

// Keeps the points whose waypoint flag equals the argument, in file order.
std::vector<ReadPoint> Select(const std::vector<ReadPoint>& all, bool waypoints) {
    std::vector<ReadPoint> out;
    for (const ReadPoint& p : all) {
        if (p.point.isWaypoint() == waypoints) out.push_back(p);
    }
    return out;
}

TEST_F(RoundTrip, GpxKeepsTrackAndWaypoints) {
    auto original = test::ReadTour(dir_.file("walk.TUR"));
    ASSERT_EQ(original.size(), 8u);
    auto back = exportAndImport(ExportOptions{}, ".GPX");
    // GPX holds the POIs apart from the track, as waypoints: a POI on a track
    // point comes back as that track point plus a waypoint.
    auto tracks = Select(original, false), backTracks = Select(back, false);
    ASSERT_EQ(backTracks.size(), tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i) {
        SCOPED_TRACE("track point " + std::to_string(i));
        EXPECT_EQ(backTracks[i].point.lon, tracks[i].point.lon);
        EXPECT_EQ(backTracks[i].point.lat, tracks[i].point.lat);
        EXPECT_EQ(backTracks[i].point.alt, tracks[i].point.alt);
        EXPECT_EQ(backTracks[i].point.time, tracks[i].point.time);
        EXPECT_EQ(backTracks[i].point.speed, tracks[i].point.speed);
        EXPECT_EQ(backTracks[i].point.isSegmentStart(), tracks[i].point.isSegmentStart());
    }
    // POIs are gathered in file order, the hut then the flag. The imported waypoints must come
    // back in that same order.
    std::vector<ReadPoint> pois;
    for (const ReadPoint& p : original) {
        if (p.poi) pois.push_back(p);
    }
    auto backWaypoints = Select(back, true);
    ASSERT_EQ(pois.size(), 2u);
    ASSERT_EQ(backWaypoints.size(), pois.size());
    for (size_t i = 0; i < pois.size(); ++i) {
        SCOPED_TRACE("waypoint " + std::to_string(i));
        expectSamePoint(pois[i], backWaypoints[i]);
    }
}

// Only the speed is lost. With the speed extension off, all seven imported track points read back
// speed 0.
TEST_F(RoundTrip, GpxWithoutSpeedExtensionLosesOnlySpeed) {
    ExportOptions options;
    options.speedExtension = false;
    options.gpxVersion = '0';
    auto back = Select(exportAndImport(options, ".GPX"), false);
    ASSERT_EQ(back.size(), 7u);
    for (const ReadPoint& p : back) EXPECT_EQ(p.point.speed, 0);
}

// TXT keeps waypoints inline with the track, so all eight points are compared in order, speed and
// segment flag included.
TEST_F(RoundTrip, TxtKeepsEveryPointInOrder) {
    auto original = test::ReadTour(dir_.file("walk.TUR"));
    ExportOptions options;
    options.gpx = false;
    options.txt = true;
    auto back = exportAndImport(options, ".TXT");
    ASSERT_EQ(back.size(), original.size());
    for (size_t i = 0; i < original.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        // TXT writes 7 decimals: within a tenth of a geo unit, so exact after
        // rounding. A line per point: line breaks in texts become blanks.
        ReadPoint expected = original[i];
        // CR and LF are replaced one by one. So "Open <daily>\r\nBeds: 20" is expected back as
        // "Open <daily>  Beds: 20", with two blanks.
        for (char& c : expected.description) {
            if (c == '\r' || c == '\n') c = ' ';
        }
        expectSamePoint(expected, back[i]);
        EXPECT_EQ(back[i].point.speed, original[i].point.speed);
        EXPECT_EQ(back[i].point.isSegmentStart(), original[i].point.isSegmentStart());
    }
}

}  // namespace
}  // namespace trek
