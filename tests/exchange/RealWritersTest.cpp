// What writers out in the world put into their files: lines that join, polygons
// with holes, bare rings, comma-only coordinates, one-point tracks, markers off
// the globe and files with nothing in them.
#include <gtest/gtest.h>

#include <filesystem>

#include "geo/GeoUnits.h"
#include "tests/exchange/RecordingSink.h"
#include "tests/exchange/TourFixture.h"
#include "tours/exchange/ExchangeTime.h"
#include "tours/exchange/KmlImporter.h"
#include "tours/exchange/TourImport.h"
#include "tours/exchange/ZipInput.h"

namespace trek {
namespace {

using test::Fixture;
using test::RecordingSink;

// One track point as a test expects it: degrees, metres, segment start.
struct Track {
    double lon, lat, alt;
    bool segmentStart;
};

std::string Show(const std::vector<test::SunkPoint>& points) {
    std::string out;
    for (const auto& p : points) {
        char item[96];
        std::snprintf(item, sizeof item, "%s(%.5f %.5f %d)", p.segmentStart ? " |" : " ", p.point.lon * geo::kDegreesPerUnit,
                      p.point.lat * geo::kDegreesPerUnit, p.point.altitude / 100);
        out += item;
    }
    return out;
}

TEST(KmlShapes, EveryLineAndRingIsASegmentOfItsOwn) {
    struct Case {
        const char* fixture;
        std::vector<Track> tracks;
    } cases[] = {
        // A leg that starts where the one before ended keeps its first point;
        // within a line a repeated point still counts once.
        {"joined-lines.kml",
         {{8.10, 47.10, 400, true}, {8.11, 47.11, 410, false}, {8.12, 47.12, 420, false},
          {8.12, 47.12, 420, true}, {8.13, 47.13, 430, false},
          {8.13, 47.13, 430, true}, {8.14, 47.14, 440, false}}},
        // The hole is not joined to the outer ring by a line that is not in the file.
        {"polygon-hole.kml",
         {{8.0, 47.0, 0, true}, {8.1, 47.0, 0, false}, {8.1, 47.1, 0, false}, {8.0, 47.1, 0, false},
          {8.0, 47.0, 0, false},
          {8.04, 47.04, 0, true}, {8.06, 47.04, 0, false}, {8.05, 47.06, 0, false}, {8.04, 47.04, 0, false}}},
        // A ring straight in a placemark or in a MultiGeometry is a line.
        {"bare-ring.kml",
         {{9.0, 46.0, 0, true}, {9.1, 46.0, 0, false}, {9.0, 46.1, 0, false}, {9.0, 46.0, 0, false},
          {9.2, 46.2, 5, true}, {9.3, 46.2, 5, false}, {9.2, 46.3, 5, false}, {9.2, 46.2, 5, false}}},
        // Every three numbers make a tuple, as Google Earth reads them.
        {"comma-tuples.kml",
         {{10.1, 45.1, 100, true}, {10.2, 45.2, 200, false}, {10.3, 45.3, 300, false},
          {10.4, 45.4, 400, true}, {10.5, 45.5, 500, false}}},
        // A track of one point keeps it, even where the track before ended there.
        {"one-point-track.kml", {{11.5, 48.1, 520, true}, {11.5, 48.1, 520, true}}},
    };
    for (const Case& c : cases) {
        KmlImporter kml;
        RecordingSink sink;
        const std::string bytes = Fixture(c.fixture);
        MemoryInput input(bytes);
        ImportOutcome out = kml.run(input, sink, nullptr);
        EXPECT_TRUE(out.ok) << c.fixture;
        EXPECT_EQ(out.trackPoints, static_cast<long>(c.tracks.size())) << c.fixture;
        auto got = sink.tracks();
        ASSERT_EQ(got.size(), c.tracks.size()) << c.fixture << ":" << Show(got);
        for (size_t i = 0; i < got.size(); ++i) {
            const Track& e = c.tracks[i];
            EXPECT_EQ(got[i].point.lon, DegreesToGeoRounded(e.lon)) << c.fixture << " point " << i << Show(got);
            EXPECT_EQ(got[i].point.lat, DegreesToGeoRounded(e.lat)) << c.fixture << " point " << i << Show(got);
            EXPECT_EQ(got[i].point.altitude, static_cast<int32_t>(e.alt * 100)) << c.fixture << " point " << i;
            EXPECT_EQ(got[i].segmentStart, e.segmentStart) << c.fixture << " point " << i << Show(got);
        }
    }
}

TEST(KmlShapes, AnEmptyTrackCoordIsAPauseAndKeepsItsTime) {
    // OpenTracks writes an empty gx:coord where the recording paused.
    test::ScopedTimeZone tz("UTC0");
    KmlImporter kml;
    RecordingSink sink;
    const std::string bytes = Fixture("paused-track.kml");
    MemoryInput input(bytes);
    EXPECT_EQ(kml.run(input, sink, nullptr).trackPoints, 4);
    auto got = sink.tracks();
    ASSERT_EQ(got.size(), 4u) << Show(got);
    const uint32_t t0 = *ExchangeTime{2021, 3, 2, 9, 30, 41}.toTourTime();
    const uint32_t t1 = *ExchangeTime{2021, 3, 2, 12, 34, 54}.toTourTime();
    const uint32_t times[] = {t0, t0 + 1, t1, t1 + 1};
    const bool starts[] = {true, false, true, false};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].point.time, times[i]) << "point " << i;
        EXPECT_EQ(got[i].segmentStart, starts[i]) << "point " << i;
    }
}

TEST(KmlTuples, SeparatorsOfRealWriters) {
    struct Case {
        std::vector<std::string> pieces;  // as the XML parser may cut the text
        std::vector<std::vector<double>> tuples;
        bool ok;
    } cases[] = {
        {{"1,2,3 4,5,6"}, {{1, 2, 3}, {4, 5, 6}}, true},
        {{"1,2,3,4,5,6,7,8,9"}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, true},
        {{"1,2,3,4,", "5,6"}, {{1, 2, 3}, {4, 5, 6}}, true},
        {{"1,2,3,\n4,5,6,\n"}, {{1, 2, 3}, {4, 5, 6}}, true},
        {{"1 , 2 , 3\t4 ,5"}, {{1, 2, 3}, {4, 5, 0}}, true},
        {{"1,2,3,4,5"}, {{1, 2, 3}, {4, 5, 0}}, true},
        {{"1,2 3,4 5,6"}, {{1, 2, 0}, {3, 4, 0}, {5, 6, 0}}, true},
        {{"-8.5e0,+4", "7.25,1e2"}, {{-8.5, 47.25, 100}}, true},
        {{"1,2,3,4"}, {{1, 2, 3}}, false},  // a tuple of one number
        {{"1,,2 3,4,5"}, {}, false},        // an empty value
        {{",1,2"}, {}, false},
        {{"1,2 x,y 3,4"}, {{1, 2, 0}}, false},
        {{"1,2," + std::string(100, '9')}, {}, false},
    };
    for (const Case& c : cases) {
        std::string input;
        for (const auto& p : c.pieces) input += p + "|";
        KmlTupleReader reader;
        std::vector<std::vector<double>> got;
        auto take = [&](const KmlTupleReader::Tuple& t) { got.push_back({t.lon, t.lat, t.alt}); };
        bool ok = true;
        for (const auto& p : c.pieces) ok = reader.feed(p, take) && ok;
        ok = reader.finish(take) && ok;
        EXPECT_EQ(ok, c.ok) << input;
        EXPECT_EQ(got, c.tuples) << input;
    }
}

TEST(DamagedFields, TimesFarBeyondTheCalendarAreNoTimes) {
    // Found by fuzzing: the sums of such fields overflowed.
    struct Case {
        ExchangeTime t;
        bool hasTime;
    } cases[] = {
        {{2010, 5, 12, 14, 33, 5}, true},
        {{2010, 5, 12, 1338463495, 0, 0}, false},
        {{2010, 5, 12, 0, 2147483647, 2147483647}, false},
        {{-2147483647 - 1, 5, 12, 0, 0, 0}, false},
        {{2010, 2147483647, 12, 0, 0, 0}, false},
        {{2010, 5, -2147483647 - 1, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.t.toTourTime().has_value(), c.hasTime)
            << c.t.year << "-" << c.t.month << "-" << c.t.day << " " << c.t.hour << ":" << c.t.minute << ":" << c.t.second;
    }
}

TEST(GlobeCheck, RefusedTrackPointsPassTheirSegmentStartOn) {
    RecordingSink sink;
    GlobeCheckedSink checked(sink);
    auto at = [](double lat, double lon) {
        ImportPoint p;
        p.lat = DegreesToGeoRounded(lat);
        p.lon = DegreesToGeoRounded(lon);
        return p;
    };
    checked.trackPoint(at(90.1, 8), true);  // the segment's first point is refused
    checked.trackPoint(at(47, 8), false);
    checked.trackPoint(at(47, -180.5), false);
    checked.trackPoint(at(-90, 180), false);  // the edges belong to the globe
    checked.poi(at(47, 181), {});
    checked.deferPoi(at(-91, 0), {});
    checked.poi(at(90, -180), {});
    checked.flushDeferred();
    EXPECT_EQ(checked.refusedTrackPoints, 2);
    EXPECT_EQ(checked.refusedPois, 2);
    ASSERT_EQ(sink.items.size(), 3u);
    EXPECT_TRUE(sink.items[0].segmentStart);
    EXPECT_FALSE(sink.items[1].segmentStart);
    EXPECT_TRUE(sink.items[2].isPoi);
}

struct Observer : ImportObserver {
    std::vector<std::string> messages;
    void importMessage(const std::string& text, const std::string&) override { messages.push_back(text); }
};

class RealFileImport : public ::testing::Test {
protected:
    // Imports `bytes` as `name`; returns the result.
    const ImportResult& import(const std::string& name, const std::string& bytes) {
        source_ = dir_.file(name);
        test::WriteFile(source_, bytes);
        observer_.messages.clear();
        EXPECT_EQ(import_.start(ImportRequest{source_, "", 1, ""}, observer_), TourImport::Start::Started) << name;
        EXPECT_TRUE(WaitImportFinished(10000));
        import_.join();
        return import_.result();
    }
    std::string tourPath() const { return TourImport::targetPathFor(source_); }

    test::TempFolder dir_;
    std::string source_;
    Observer observer_;
    TourImport import_;
};

std::string Ov2Poi(int32_t lon, int32_t lat) {
    std::string r(1, '\x02');
    for (uint32_t w : {14u, static_cast<uint32_t>(lon), static_cast<uint32_t>(lat)})
        for (int i = 0; i < 4; ++i) r.push_back(static_cast<char>(w >> (8 * i)));
    r.push_back('\0');
    return r;
}

TEST_F(RealFileImport, EveryImporterRefusesPositionsOffTheGlobe) {
    struct Case {
        const char* name;
        std::string bytes;
        long trackPoints, waypoints, refused;
    } cases[] = {
        {"marker.gpx", Fixture("marker-off-globe.gpx"), 3, 1, 2},
        {"lines.kml",
         "<kml><Placemark><LineString><coordinates>8,47 8.1,47 370,47 8.2,47</coordinates></LineString></Placemark>"
         "<Placemark><Point><coordinates>8,-95</coordinates></Point></Placemark></kml>",
         3, 0, 2},
        {"caches.loc",
         "<loc><waypoint><name>A</name><coord lat=\"100\" lon=\"8\"/></waypoint>"
         "<waypoint><name>B</name><coord lat=\"47\" lon=\"8\"/></waypoint></loc>",
         0, 1, 1},
        {"cams.csv", "8.5,47.3,\"Cam A\"\n8.5,147.3,\"Cam B\"\n", 0, 1, 1},
        {"cameras.ov2", Ov2Poi(850000, 4730000) + Ov2Poi(850000, 9100000), 0, 1, 1},  // not over cams.TUR
        {"walk.txt", "47.3, 8.5\n470.3, 8.5\n47.4, -181\n47.5, 8.6\n", 2, 0, 2},
        {"nan.gpx", "<gpx><wpt lat=\"nan\" lon=\"8\"/><wpt lat=\"8\" lon=\"-inf\"/><wpt lat=\"47\" lon=\"8\"/></gpx>", 0, 1,
         2},
    };
    for (const Case& c : cases) {
        const ImportResult& r = import(c.name, c.bytes);
        EXPECT_TRUE(r.ok) << c.name;
        EXPECT_EQ(r.trackPoints, c.trackPoints) << c.name;
        EXPECT_EQ(r.waypoints, c.waypoints) << c.name;
        EXPECT_EQ(r.refused, c.refused) << c.name;
        char expected[160];
        std::snprintf(expected, sizeof expected,
                      "%ld track points and %ld waypoints/POI's imported!\r\n%ld positions outside the globe refused.",
                      c.trackPoints, c.waypoints, c.refused);
        ASSERT_FALSE(observer_.messages.empty()) << c.name;
        EXPECT_EQ(observer_.messages.back(), expected) << c.name;
        // Nothing off the globe is in the tour.
        auto points = test::ReadTour(tourPath());
        EXPECT_EQ(points.size(), static_cast<size_t>(c.trackPoints + c.waypoints)) << c.name;
        for (const auto& p : points) {
            EXPECT_LE(std::abs(p.point.lat), DegreesToGeoRounded(90)) << c.name;
            EXPECT_LE(std::abs(p.point.lon), DegreesToGeoRounded(180)) << c.name;
        }
    }
}

TEST_F(RealFileImport, NothingToImportIsAnErrorAndLeavesNoTour) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"nothing.gpx", Fixture("nothing.gpx"),
         "Nothing imported: nothing.gpx holds no track points or waypoints/POI's!"},
        {"empty.kml", "", "Nothing imported: empty.kml holds no track points or waypoints/POI's!"},
        {"notes.txt", "# only a comment\r\nno numbers here\r\n",
         "Nothing imported: notes.txt holds no track points or waypoints/POI's!"},
        {"far.csv", "8.5,147.3,\"Cam\"\n",
         "Nothing imported: far.csv holds no track points or waypoints/POI's!\r\n"
         "1 positions outside the globe refused."},
    };
    for (const Case& c : cases) {
        const ImportResult& r = import(c.name, c.bytes);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_FALSE(r.stored) << c.name;
        EXPECT_TRUE(r.tourPath.empty()) << c.name;
        EXPECT_FALSE(r.error.empty()) << c.name;
        ASSERT_FALSE(observer_.messages.empty()) << c.name;
        EXPECT_EQ(observer_.messages.back(), c.message) << c.name;
        EXPECT_FALSE(std::filesystem::exists(tourPath())) << c.name;
        EXPECT_FALSE(std::filesystem::exists(tourPath() + ".part")) << c.name;
    }
    // An earlier tour of the same name stays as it was.
    import("walk.gpx", Fixture("garmin10.gpx"));
    const std::string before = test::ReadFile(tourPath());
    EXPECT_FALSE(import("walk.gpx", Fixture("nothing.gpx")).ok);
    EXPECT_EQ(test::ReadFile(tourPath()), before);
}


// KMZ, as Google Earth, My Maps and phone apps share places: the KML inside
// the zip, stored or deflated; "doc.kml" before other entries.
TEST(KmzArchive, TheKmlEntryIsReadWhateverItsCompression) {
    struct Case {
        const char* file;
        const char* entry;  // nullptr: refused
        const char* why;
    } cases[] = {
        {"kmz/deflated.kmz", "doc.kml", ""},
        {"kmz/stored.kmz", "Walk.KML", ""},
        {"kmz/nokml.kmz", nullptr, "no KML file"},
    };
    for (const Case& c : cases) {
        ZipEntryInput zip;
        std::string error;
        const bool opened = zip.open(Fixture(c.file), &error);
        ASSERT_EQ(opened, c.entry != nullptr) << c.file << ": " << error;
        if (!opened) {
            EXPECT_NE(error.find(c.why), std::string::npos) << c.file << ": " << error;
            continue;
        }
        EXPECT_EQ(zip.entryName(), c.entry) << c.file;
        std::string text;
        char buffer[7];  // small reads: the stream is inflated piece by piece
        for (long n; (n = zip.read(buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
        EXPECT_EQ(text.size(), zip.size()) << c.file;
        EXPECT_NE(text.find("<name>Zipped walk</name>"), std::string::npos) << c.file;
    }
}

TEST(KmzArchive, DamagedArchivesAreRefusedOrFailToRead) {
    const std::string good = Fixture("kmz/deflated.kmz");
    ZipEntryInput cut;
    std::string error;
    EXPECT_FALSE(cut.open(good.substr(0, good.size() - 30), &error));  // the directory is at the end
    EXPECT_FALSE(ZipEntryInput().open("PK\x03\x04 not really a zip", &error));
    EXPECT_FALSE(ZipEntryInput().open("", &error));
    // Garbage in the deflated data: a read error, never a silent end.
    std::string garbled = good;
    const size_t data = good.find("doc.kml") + 7;
    for (size_t i = data; i < data + 40 && i < garbled.size(); ++i) garbled[i] = static_cast<char>(0xFF);
    ZipEntryInput bad;
    ASSERT_TRUE(bad.open(garbled, &error)) << error;
    {
        char buffer[4096];
        long n;
        while ((n = bad.read(buffer, sizeof buffer)) > 0) {
        }
        EXPECT_EQ(n, -1);
    }
}

TEST_F(RealFileImport, AKmzImportsAsItsKml) {
    const ImportResult& r = import("shared.kmz", Fixture("kmz/deflated.kmz"));
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.trackPoints, 3);
    EXPECT_EQ(r.waypoints, 1);
    EXPECT_EQ(test::ReadTour(tourPath()).size(), 4u);
}

}  // namespace
}  // namespace trek
