// Nothing lost, nothing made up: exports that keep what a point has and leave
// out what it lacks, GPX that both schema versions accept, imports that never
// replace somebody's tour unasked and date the tour by the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "tests/exchange/RecordingSink.h"
#include "tests/exchange/TourFixture.h"
#include "tours/TourTime.h"
#include "tours/exchange/ExchangeTime.h"
#include "tours/exchange/TextImporters.h"
#include "tours/exchange/TourExport.h"
#include "tours/exchange/TourImport.h"
#include "tours/exchange/XmlStreamReader.h"

namespace trek {
namespace {

using Children = std::vector<std::string>;

// A plain substring test, used on whole exported files.
bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }
// The search restarts one character after each match, so overlapping occurrences count: "aaa"
// holds "aa" twice.
int Count(const std::string& text, const std::string& piece) {
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// The children each GPX element may have, in the order its schema demands.
const Children kPoint10 = {"ele", "time", "course", "speed", "magvar", "geoidheight", "name", "cmt", "desc",
                           "src", "url", "urlname", "sym", "type", "fix", "sat", "hdop", "vdop", "pdop",
                           "ageofdgpsdata", "dgpsid"};
// GPX 1.1 points have no course or speed, and url/urlname become link. Speed can therefore appear
// in 1.1 only inside extensions, under a prefix.
const Children kPoint11 = {"ele",  "time", "magvar", "geoidheight", "name", "cmt",  "desc", "src",
                           "link", "sym",  "type",   "fix",         "sat",  "hdop", "vdop", "pdop",
                           "ageofdgpsdata", "dgpsid", "extensions"};
// Maps each parent element to its allowed children. An element that is not a key here is treated
// by SchemaCheck as text-only, so any child under it is an error.
const std::map<std::string, Children> kGpx10 = {
    {"gpx", {"name", "desc", "author", "email", "url", "urlname", "time", "keywords", "bounds", "wpt", "rte", "trk"}},
    {"wpt", kPoint10},
    {"trkpt", kPoint10},
    {"trk", {"name", "cmt", "desc", "src", "url", "urlname", "number", "trkseg"}},
    {"trkseg", {"trkpt"}},
};
// 1.1 moves the file's name, time and bounds under metadata, and allows extensions on gpx, trk and
// trkseg.
const std::map<std::string, Children> kGpx11 = {
    {"gpx", {"metadata", "wpt", "rte", "trk", "extensions"}},
    {"metadata", {"name", "desc", "author", "copyright", "link", "time", "keywords", "bounds", "extensions"}},
    {"wpt", kPoint11},
    {"trkpt", kPoint11},
    {"trk", {"name", "cmt", "desc", "src", "link", "number", "type", "extensions", "trkseg"}},
    {"trkseg", {"trkpt", "extensions"}},
};

// Checks every element against the table: allowed under its parent, in
// schema order; text-only elements have no children; extension content lies
// in another namespace (a prefix).
class SchemaCheck : public XmlHandler {
public:
    explicit SchemaCheck(const std::map<std::string, Children>& table) : table_(table) {}
    // A child is checked against its parent's rule. Its index in the list may repeat (many trkpt)
    // but may not fall below the last accepted index. In kPoint11, for example, "time" (index 1)
    // after "name" (index 4) is out of order.
    void startElement(std::string_view nameView, const char**) override {
        const std::string name(nameView);
        names.insert(name);
        if (!stack_.empty()) {
            Frame& parent = stack_.back();
            // Direct children of extensions must carry a prefix. Everything below them is marked
            // inExtension and passes unchecked.
            if (parent.name == "extensions") {
                if (name.find(':') == std::string::npos) errors.push_back("unqualified <" + name + "> in extensions");
                stack_.push_back({name, true});
                return;
            }
            if (parent.inExtension) {
                stack_.push_back({name, true});
                return;
            }
            auto rule = table_.find(parent.name);
            if (rule == table_.end()) {
                errors.push_back("<" + name + "> inside <" + parent.name + ">, which holds only text");
            } else {
                auto at = std::find(rule->second.begin(), rule->second.end(), name);
                if (at == rule->second.end()) {
                    errors.push_back("<" + name + "> not allowed in <" + parent.name + ">");
                } else if (int(at - rule->second.begin()) < parent.position) {
                    errors.push_back("<" + name + "> out of order in <" + parent.name + ">");
                } else {
                    parent.position = int(at - rule->second.begin());
                }
            }
        }
        // Every start pushes exactly one frame, so the pop in endElement stays matched even after
        // an error.
        stack_.push_back({name, false});
    }
    void endElement(std::string_view) override { stack_.pop_back(); }
    void characters(std::string_view text) override {
        // Collects the text of every fix element so the test can check it against the GPX values.
        if (!stack_.empty() && stack_.back().name == "fix") fixes.insert(std::string(text));
    }
    std::vector<std::string> errors;
    std::set<std::string> names, fixes;

private:
    struct Frame {
        std::string name;
        bool inExtension = false;
        // Index in the parent's rule list of the last child accepted. It starts at 0, so the first
        // child may be any allowed one.
        int position = 0;
    };
    // Held by reference, so the table must outlive the check; the tests pass the global tables.
    const std::map<std::string, Children>& table_;
    std::vector<Frame> stack_;
};

// Degrees are rounded to the tour's stored units. A time of 0 is how the tests mark a point
// without a time.
TourPoint At(double lat, double lon, int32_t alt, uint32_t time) {
    TourPoint p;
    p.lat = DegreesToGeoRounded(lat);
    p.lon = DegreesToGeoRounded(lon);
    p.alt = alt;
    p.time = time;
    return p;
}

class ExchangeIntegrity : public ::testing::Test {
protected:
    std::string tourPath() const { return dir_.file("walk.TUR"); }
    // A tour time at the given minute past nine on one fixed day. The TXT export prints time(1)
    // back as 09:01:00.
    uint32_t time(int minute) const { return *ExchangeTime{2024, 5, 18, 9, minute, 0}.toTourTime(); }

    // Three track points (the middle one without a measured altitude), one
    // imported waypoint without time, and two live points with and without a
    // receiver fix.
    void writeTour() {
        // The first recorder lives in its own block, so it ends before the second recorder starts
        // on the same tour file.
        Tour tour("walk", tourPath());
        TourRecorder::Options options;
        options.timeMarks = false;
        {
            TourRecorder recorder(tour, options);
            ASSERT_TRUE(recorder.start());
            test::PoiSpec hut{"Hut", "Upper hut", ""};
            // Altitudes are in hundredths of a metre (50000 is 500 m, as the elevation test
            // confirms). The waypoint has time 0, so its exported wpt gets no time.
            test::AppendPoint(recorder, tour, At(47.50, 11.20, 50000, 0), tourfile::kWaypointBit, &hut);
            test::AppendPoint(recorder, tour, At(47.51, 11.20, 50000, time(0)), tourfile::kSegmentStartBit);
            // The one track point without altitude, which must have no ele in the GPX and a "-" in
            // the TXT.
            test::AppendPoint(recorder, tour, At(47.52, 11.20, tourfile::kNoAltitude, time(1)), 0);
            test::AppendPoint(recorder, tour, At(47.53, 11.20, 50000, time(2)), 0);
        }
        GpsFix fix;
        TourRecorder::Options live;
        live.timeMarks = false;
        live.fix = &fix;
        TourRecorder recorder(tour, live);
        ASSERT_TRUE(recorder.start());
        // The live recorder reads this fix for each point. Mode 3 with 7 satellites exports as
        // "3d" and sat 7; mode 1 with 0 satellites exports as "none" and sat 0.
        fix.position.fixMode = 3;
        fix.position.satellitesUsed = 7;
        fix.gpsTime = 0;
        // The clock override gives the live points time(3) and time(4). Resetting it to nullptr at
        // the end keeps later tests on the real clock.
        SetTourClock([this] { return time(3); });
        // Longitude comes before latitude here, unlike At. The 36 is the speed in tenths of km/h:
        // 3.6 km/h, which the GPX writes as 1.00 m/s.
        ASSERT_TRUE(recorder.appendPoint(DegreesToGeoRounded(11.20), DegreesToGeoRounded(47.54), 50000, 36, false, 0, true));
        fix.position.fixMode = 1;
        fix.position.satellitesUsed = 0;
        SetTourClock([this] { return time(4); });
        ASSERT_TRUE(recorder.appendPoint(DegreesToGeoRounded(11.20), DegreesToGeoRounded(47.55), 50000, 0, false, 0, true));
        SetTourClock(nullptr);
    }
    // Offsets of the point records, in file order.
    std::vector<uint32_t> pointOffsets() {
        // A walker that keeps each point record's file offset in walk order. These offsets are
        // what attachPoiToPoint expects.
        struct Offsets : TourWalker {
            std::vector<uint32_t> at;
            void onPoint(const TourPoint&) override { at.push_back(pointOffset()); }
        } w;
        Tour tour("walk", tourPath());
        EXPECT_TRUE(w.walk(&tour));
        return w.at;
    }
    // Re-reads the header each time, so an export sees changes made to the file since the last
    // one. An empty folder means the test's temp folder.
    std::vector<ExportReport> exportAs(ExportOptions options, const std::string& folder = "") {
        Tour tour("walk", tourPath());
        EXPECT_TRUE(tour.readHeader());
        return ExportTour(tour, folder.empty() ? dir_.path() : folder, options);
    }
    std::string source(const std::string& name, const std::string& bytes) {
        test::WriteFile(dir_.file(name), bytes);
        return dir_.file(name);
    }
    // Waits up to 10000 for the background import, then joins and keeps its result. Any other
    // start result leaves lastResult_ from the previous import untouched.
    TourImport::Start import(ImportRequest request) {
        TourImport import;
        struct Quiet : ImportObserver {
            void importMessage(const std::string&, const std::string&) override {}
        } observer;
        const TourImport::Start s = import.start(request, observer);
        if (s == TourImport::Start::Started) {
            EXPECT_TRUE(WaitImportFinished(10000));
            import.join();
            lastResult_ = import.result();
        }
        return s;
    }

    test::TempFolder dir_;
    // A fixed time zone with daylight saving makes the dating tests reproducible. 22:30 UTC in
    // July falls on the next local day.
    test::ScopedTimeZone tz_{"CET-1CEST,M3.5.0,M10.5.0/3"};
    ImportResult lastResult_;
};

TEST_F(ExchangeIntegrity, BothGpxVersionsPutEveryElementWhereTheirSchemaAllowsIt) {
    writeTour();
    ExportOptions options;
    options.gpx = true;
    options.gpx10 = true;
    auto reports = exportAs(options);
    // Two files, one of each version, not one written twice.
    ASSERT_EQ(reports.size(), 2u);
    // The 1.1 file keeps the plain name; the 1.0 file gets the "_gpx10" suffix.
    EXPECT_EQ(reports[0].path, dir_.file("walk.GPX"));
    EXPECT_EQ(reports[1].path, dir_.file("walk_gpx10.GPX"));
    struct Case {
        std::string file;
        const std::map<std::string, Children>* table;
        const char* version;
    } cases[] = {{"walk.GPX", &kGpx11, "version=\"1.1\""}, {"walk_gpx10.GPX", &kGpx10, "version=\"1.0\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text = test::ReadFile(dir_.file(c.file));
        EXPECT_TRUE(Contains(text, c.version));
        SchemaCheck check(*c.table);
        MemoryInput input(text);
        // parse returns an error only when the XML is malformed; an empty optional means the whole
        // file was read.
        EXPECT_FALSE(XmlStreamReader().parse(input, check).has_value());
        EXPECT_TRUE(check.errors.empty()) << ::testing::PrintToString(check.errors);
        for (const std::string& fix : check.fixes) EXPECT_TRUE(fix == "none" || fix == "2d" || fix == "3d") << fix;
        // Speed must survive in both versions: as a plain element in 1.0, or as the prefixed
        // extension in 1.1.
        EXPECT_TRUE(check.names.count("speed") || check.names.count("gpxtpx:speed"));
    }
    const std::string gpx10 = test::ReadFile(dir_.file("walk_gpx10.GPX"));
    EXPECT_FALSE(Contains(gpx10, "<extensions>"));
    EXPECT_FALSE(Contains(gpx10, "<metadata>"));
    // 3.6 km/h is 1 m/s, the unit both versions define.
    EXPECT_TRUE(Contains(gpx10, "<speed>1.00</speed>"));
    EXPECT_TRUE(Contains(test::ReadFile(dir_.file("walk.GPX")), "<gpxtpx:speed>1.00</gpxtpx:speed>"));
}

TEST_F(ExchangeIntegrity, WhatAPointLacksIsLeftOutOfEveryFormat) {
    writeTour();
    ExportOptions options;
    options.kml = options.txt = true;
    for (const ExportReport& r : exportAs(options)) EXPECT_TRUE(r.written) << r.path;
    // Only KML and TXT were asked for, yet the GPX is read. GPX is on by default, as the
    // default-options export of meta.GPX also relies on.
    const std::string gpx = test::ReadFile(dir_.file("walk.GPX"));
    // Six points in the track part: the waypoint stands apart from it.
    const std::string track = gpx.substr(gpx.find("<trk>"));
    // Of the six recorded points, only the waypoint without time stays out of the track, leaving
    // five trkpt. Only four of them carry ele.
    EXPECT_EQ(Count(track, "<trkpt "), 5);
    EXPECT_EQ(Count(track, "<ele>"), 4) << "the point without altitude has no <ele>";
    EXPECT_EQ(Count(track, "<time>"), 5);
    // Imported points have no receiver fix; the live ones say what the receiver said.
    EXPECT_EQ(Count(track, "<fix>"), 2);
    EXPECT_TRUE(Contains(track, "<fix>3d</fix>\r\n\t\t\t\t<sat>7</sat>"));
    EXPECT_TRUE(Contains(track, "<fix>none</fix>\r\n\t\t\t\t<sat>0</sat>"));
    EXPECT_EQ(Count(track, "<sat>"), 2);
    // The waypoint without a time gets none.
    const std::string waypoint = gpx.substr(gpx.find("<wpt "), gpx.find("</wpt>") - gpx.find("<wpt "));
    EXPECT_FALSE(Contains(waypoint, "<time>")) << waypoint;

    // The same position as the track point without altitude, used to build the exact TXT and KML
    // text it must produce.
    const TourPoint unknown = At(47.52, 11.20, tourfile::kNoAltitude, 0);
    std::string line;
    AppendDegrees(line, unknown.lat, 7);
    line += ", ";
    AppendDegrees(line, unknown.lon, 7);
    const std::string txt = test::ReadFile(dir_.file("walk.TXT"));
    EXPECT_FALSE(Contains(txt, "1980")) << txt;
    // The TXT line gives "-" for the missing altitude and the point's real time, 09:01:00.
    EXPECT_TRUE(Contains(txt, "\r\n" + line + ", -, 0.0, 2024/05/18, 09:01:00\r\n")) << txt;
    // The text import reads the line back without altitude and without a made-up time.
    const TxtLine back = ParseTxtLine(line + ", -, 0.0, 0000/00/00, 00:00:00, Hut, Upper hut");
    EXPECT_EQ(back.point.altitude, kImportNoAltitude);
    EXPECT_EQ(back.point.time, 0u);
    EXPECT_EQ(back.poi.symbol, "Hut");
    // KML tuples put longitude first, with 14 decimals and no altitude when none is known, on a
    // line indented by four tabs.
    std::string tuple = "\t\t\t\t";
    AppendDegrees(tuple, unknown.lon, 14);
    tuple += ",";
    AppendDegrees(tuple, unknown.lat, 14);
    const std::string kml = test::ReadFile(dir_.file("walk.KML"));
    EXPECT_TRUE(Contains(kml, tuple + "\r\n")) << kml;
}

TEST_F(ExchangeIntegrity, TrackPointsThatGetAPoiStayInTheTrack) {
    writeTour();
    ExportOptions gpxOnly;
    exportAs(gpxOnly);
    const std::string before = test::ReadFile(dir_.file("walk.GPX"));
    // Five track points and the waypoint: the offsets of all six records in file order.
    const std::vector<uint32_t> offsets = pointOffsets();
    ASSERT_EQ(offsets.size(), 6u);
    {
        Tour tour("walk", tourPath());
        ASSERT_TRUE(tour.readHeader());
        // Attaching POIs to the third and sixth records adds two wpt entries, one to three. The
        // trk part must stay byte-for-byte the same.
        ASSERT_TRUE(TourRecorder::attachPoiToPoint(tour, offsets[2], "Bench"));
        ASSERT_TRUE(TourRecorder::attachPoiToPoint(tour, offsets[5], "Summit"));
    }
    exportAs(gpxOnly);
    const std::string after = test::ReadFile(dir_.file("walk.GPX"));
    const std::string trackBefore = before.substr(before.find("<trk>"));
    const std::string trackAfter = after.substr(after.find("<trk>"));
    // The same track, point for point (a relocated copy's flags split no segment).
    EXPECT_EQ(trackAfter, trackBefore);
    EXPECT_EQ(Count(after, "<wpt "), 3);
    EXPECT_TRUE(Contains(after, "<sym>Summit</sym>"));
}

TEST_F(ExchangeIntegrity, FailedExportsSayTheyFailedAndLocSaysItHasNoWaypoint) {
    writeTour();
    ExportOptions options;
    options.loc = true;
    // An unwritable folder makes both reports fail: GPX, which is on by default, and LOC. Each
    // gets the same error text with its own path.
    auto failed = exportAs(options, dir_.file("missing/folder"));
    ASSERT_EQ(failed.size(), 2u);
    for (const ExportReport& r : failed) {
        EXPECT_FALSE(r.written);
        EXPECT_EQ(ExportReportText(r), "Error while writing file " + r.path + "!");
    }
    // A tour whose only POI is the imported waypoint: one waypoint.
    auto reports = exportAs(options);
    // The LOC report comes second, after the GPX.
    EXPECT_EQ(ExportReportText(reports[1]), "1 waypoints exported to " + dir_.file("walk.LOC") + "!");
    Tour empty("plain", dir_.file("plain.TUR"));
    {
        TourRecorder recorder(empty, TourRecorder::Options{});
        ASSERT_TRUE(recorder.start());
        // The plain tour gets one track point and no POI, so LOC writes a file but reports that it
        // holds no waypoint.
        test::AppendPoint(recorder, empty, At(47.5, 11.2, 0, time(0)), 0);
    }
    ExportOptions locOnly;
    locOnly.gpx = false;
    locOnly.loc = true;
    auto none = ExportTour(empty, dir_.path(), locOnly);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_TRUE(none[0].written);
    EXPECT_EQ(ExportReportText(none[0]), "No waypoint exported to " + dir_.file("plain.LOC") + ": the tour has no POIs!");
}

// The half-metre step counts as no ascent, and the point without ele is not taken as 0 m.
// Otherwise a climb and a descent of about 500 m would appear. Min and max (50000, 50050) confirm
// hundredths of a metre.
TEST_F(ExchangeIntegrity, AMissingElevationMakesNoClimbOrDescent) {
    // A flat walk at 500 m with one point whose <ele> is missing.
    const std::string gpx =
        "<?xml version=\"1.0\"?><gpx version=\"1.1\"><trk><trkseg>"
        "<trkpt lat=\"47.50\" lon=\"11.2\"><ele>500</ele></trkpt>"
        "<trkpt lat=\"47.51\" lon=\"11.2\"><ele>500.5</ele></trkpt>"
        "<trkpt lat=\"47.52\" lon=\"11.2\"></trkpt>"
        "<trkpt lat=\"47.53\" lon=\"11.2\"><ele>500</ele></trkpt>"
        "</trkseg></trk></gpx>";
    ASSERT_EQ(import({source("flat.gpx", gpx), "", 1, ""}), TourImport::Start::Started);
    Tour tour("flat", dir_.file("flat.TUR"));
    TourWalker walker;
    ASSERT_TRUE(walker.walk(&tour));
    EXPECT_EQ(walker.statistics().points, 4u);
    EXPECT_EQ(walker.statistics().ascent, 0);
    EXPECT_EQ(walker.statistics().descent, 0);
    EXPECT_EQ(walker.statistics().minAltitude, 50000);
    EXPECT_EQ(walker.statistics().maxAltitude, 50050);
}

TEST_F(ExchangeIntegrity, AnImportReplacesOnlyAnEarlierImportOfTheSameFile) {
    const std::string gpx =
        "<?xml version=\"1.0\"?><gpx version=\"1.1\"><trk><trkseg>"
        "<trkpt lat=\"47.5\" lon=\"11.2\"><ele>500</ele></trkpt></trkseg></trk></gpx>";
    const std::string walkGpx = source("walk.gpx", gpx);
    writeTour();  // walk.TUR: a recording
    const std::string recorded = test::ReadFile(tourPath());

    // The recorded walk.TUR has the same target name, so the import is refused before it starts,
    // the file is untouched, and the next free name walk_2.TUR is offered.
    EXPECT_EQ(import({walkGpx, "", 1, ""}), TourImport::Start::TargetExists);
    EXPECT_EQ(test::ReadFile(tourPath()), recorded);
    EXPECT_EQ(TourImport::freeTargetPath(tourPath()), dir_.file("walk_2.TUR"));
    // Told so, it replaces it; the tour being recorded, never.
    ImportRequest forced{walkGpx, "", 1, tourPath()};
    forced.replace = true;
    // Even with replace set, a target that is the path being recorded is refused.
    EXPECT_EQ(import(forced), TourImport::Start::TargetIsRecording);
    EXPECT_EQ(test::ReadFile(tourPath()), recorded);
    forced.recordingPath.clear();
    ASSERT_EQ(import(forced), TourImport::Start::Started);
    EXPECT_TRUE(lastResult_.stored);
    // The replaced tour now records that it came from walk.gpx. Importing that same file again
    // therefore replaces it without asking.
    EXPECT_TRUE(IsEarlierImportOf(tourPath(), walkGpx));
    // The same file again replaces its own import unasked; another file does not.
    ASSERT_EQ(import({walkGpx, "", 1, ""}), TourImport::Start::Started);
    EXPECT_TRUE(lastResult_.stored);
    const std::string walkKml = source("walk.kml",
                                       "<kml><Document><Placemark><Point><coordinates>11.2,47.5,0</coordinates>"
                                       "</Point></Placemark></Document></kml>");
    // walk.kml maps to the same target, but it is another source, so it is refused like the
    // recording was.
    EXPECT_EQ(import({walkKml, "", 1, ""}), TourImport::Start::TargetExists);
    EXPECT_EQ(TourImport::freeTargetPath(tourPath()), dir_.file("walk_2.TUR"));
}

// Each broken file still starts; the failure shows up in the result. Neither the tour nor its
// ".part" file may remain.
TEST_F(ExchangeIntegrity, AFailedImportLeavesNoTour) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"binary.gpx", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"cut.gpx", "<?xml version=\"1.0\"?><gpx><wpt lat=\"47\" lon=\"11\"><name>a</name></wpt><trk><trkseg>"},
        {"bad.kml", "<kml><Document><Placemark><name>x</Placemark></kml>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(import({source(c.name, c.bytes), "", 1, ""}), TourImport::Start::Started);
        EXPECT_FALSE(lastResult_.stored);
        const std::string target = TourImport::targetPathFor(dir_.file(c.name));
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_FALSE(std::filesystem::exists(target + ".part"));
    }
}

// The title comes from GPX metadata, the track name, or the KML document name, and is empty when
// the file has none. The date is the first point's time in the local zone.
TEST_F(ExchangeIntegrity, ImportsAreNamedAndDatedByTheFile) {
    struct Case {
        const char* file;
        std::string text;
        const char* title;  // "" : the file name
        const char* date;
    } cases[] = {
        {"meta.gpx",
         "<gpx version=\"1.1\"><metadata><name>Morning walk</name><author><name>Anna</name></author>"
         "<time>2019-07-04T22:30:00Z</time></metadata><trk><name>Track 1</name><trkseg>"
         "<trkpt lat=\"47.5\" lon=\"11.2\"><time>2019-07-05T08:00:00Z</time></trkpt></trkseg></trk></gpx>",
         "Morning walk", "2019/07/05"},  // 22:30 UTC is past midnight in Berlin
        {"track.gpx",
         "<gpx version=\"1.0\"><trk><name>Ridge &amp; back</name><trkseg>"
         "<trkpt lat=\"47.5\" lon=\"11.2\"><time>2018-03-01T10:00:00Z</time></trkpt></trkseg></trk></gpx>",
         "Ridge & back", "2018/03/01"},
        {"doc.kml",
         "<kml><Document><name>Lake tour</name><Placemark><Point><coordinates>11.2,47.5,0</coordinates>"
         "</Point></Placemark></Document></kml>",
         "Lake tour", nullptr},
        {"plain.gpx", "<gpx version=\"1.1\"><wpt lat=\"47.5\" lon=\"11.2\"/></gpx>", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(import({source(c.file, c.text), "", 1, ""}), TourImport::Start::Started);
        ASSERT_TRUE(lastResult_.stored);
        Tour tour("shown", lastResult_.tourPath);
        ASSERT_TRUE(tour.readHeader());
        // With no title in the file, TourTitle falls back to the name given to Tour, here "shown".
        EXPECT_EQ(TourTitle(tour), *c.title ? std::string(c.title) : std::string("shown"));
        // Without a time in the file the tour is dated by the import, as before.
        if (c.date) {
            EXPECT_EQ(tour.dateText(), c.date);
        }
    }
    // The name travels on into the exports.
    Tour meta("meta", dir_.file("meta.TUR"));
    ASSERT_TRUE(meta.readHeader());
    // Default options write a GPX, whose name element must carry the imported title.
    ExportTour(meta, dir_.path(), ExportOptions{});
    EXPECT_TRUE(Contains(test::ReadFile(dir_.file("meta.GPX")), "<name>Morning walk</name>"));
}

// With a header, columns are found by name in any order and case, separated by comma, semicolon or
// tab, and quoted fields may hold the separator. Without one, the order is longitude, latitude,
// name. The symbol is always the name given to the importer.
TEST_F(ExchangeIntegrity, CsvIsReadByItsHeaderWhenItHasOne) {
    struct Case {
        const char* text;
        double lat, lon;
        const char* name;
        const char* description;
    } cases[] = {
        {"lat,lon,name\n47.5,11.25,Hut\n", 47.5, 11.25, "Hut", ""},
        {"Name;Latitude;Longitude;Description\n\"Inn; old\";47.5;11.25;beds\n", 47.5, 11.25, "Inn; old", "beds"},
        {"longitude\tlatitude\ttitle\n11.25\t47.5\tPeak\n", 47.5, 11.25, "Peak", ""},
        // No header: longitude, latitude, name as always.
        {"11.25,47.5,\"Bench\"\n", 47.5, 11.25, "Bench", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CsvImporter csv("pois");
        test::RecordingSink sink;
        MemoryInput input(c.text);
        EXPECT_TRUE(csv.run(input, sink, nullptr).ok);
        const std::vector<test::SunkPoint> pois = sink.pois();
        ASSERT_EQ(pois.size(), 1u);
        const test::SunkPoint& p = pois[0];
        EXPECT_EQ(p.point.lat, DegreesToGeoRounded(c.lat));
        EXPECT_EQ(p.point.lon, DegreesToGeoRounded(c.lon));
        EXPECT_EQ(p.poi.name, c.name);
        EXPECT_EQ(p.poi.description, c.description);
        EXPECT_EQ(p.poi.symbol, "pois");
    }
}

}  // namespace
}  // namespace trek
