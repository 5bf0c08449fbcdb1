// Calibrating a scanned map in the program: the orientation check of a pair
// of reference points, the grid solver's refusal, and the whole workflow run
// by a script on the real program - a bare copy of the sample map's image is
// imported, two points are pressed and given their positions, the result is
// saved, and the saved description must place the sample walk where the
// shipped description does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "app/Georeferencing.h"
#include "geo/GeoText.h"
#include "maps/calibration/DescriptionFile.h"
#include "maps/calibration/GridSolver.h"
#include "maps/calibration/ProjectedCalibration.h"
#include "maps/image/TiledMap.h"
#include "tests/app/TrekvaneRun.h"
#include "tours/Tour.h"
#include "tours/TourRecorder.h"
#include "tours/TourTime.h"
#include "tours/TourWalker.h"
#include "ui/views/PointMenu.h"

namespace trek {
namespace {

using testing::ReadFile;
using testing::Trekvane;
namespace fs = std::filesystem;

TEST(Georeferencing, OrientationOfAPairOfReferencePoints) {
    const ReferencePoint p1{100, 100, 20000000, 84000000};
    const struct {
        const char* what;
        ReferencePoint p2;
        bool oriented;
    } cases[] = {
        {"east and north of it", {900, 800, 20010000, 84010000}, true},
        {"west and south of it", {10, 20, 19990000, 83990000}, true},
        {"same row (y), north", {900, 100, 20010000, 84010000}, false},
        {"same row (y), same latitude", {900, 100, 20010000, 84000000}, false},
        {"same column (x), exactly above", {100, 800, 20010000, 84010000}, false},
        {"same longitude", {900, 800, 20000000, 84010000}, false},
        {"x grows westward", {900, 800, 19990000, 84010000}, false},
        {"y grows southward (rows counted from the top)", {900, 800, 20010000, 83990000}, false},
        // Products beyond 32 bits must not wrap into a wrong sign.
        {"far apart", {9000000, 9000000, 314000000, 157000000}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReferencePairOriented(p1, c.p2), c.oriented) << c.what;
        EXPECT_EQ(ReferencePairOriented(c.p2, p1), c.oriented) << c.what << " (swapped)";
    }
}

TEST(Georeferencing, ARefusedPointKeepsThePreviousOne) {
    CalibrationState state(nullptr);
    const ReferencePoint first{100, 100, 20000000, 84000000};
    const ReferencePoint second{900, 800, 20010000, 84010000};
    ASSERT_TRUE(state.offer(0, first));
    ASSERT_TRUE(state.offer(1, second));
    EXPECT_TRUE(state.complete());
    state.setSaved();

    // Point 2 moved onto point 1's row: refused, point 2 stays, nothing changed.
    EXPECT_FALSE(state.offer(1, ReferencePoint{900, 100, 20010000, 84010000}));
    ASSERT_TRUE(state.slot(1).accepted);
    EXPECT_EQ(*state.slot(1).accepted, second);
    EXPECT_FALSE(state.changed());
    // Point 1 exactly below point 2 (same column): refused as well.
    EXPECT_FALSE(state.offer(0, ReferencePoint{900, 10, 19990000, 83990000}));
    EXPECT_EQ(*state.slot(0).accepted, first);

    // Both at once are tested against each other, not against the old ones.
    const ReferencePoint a{500, 500, 30000000, 90000000}, b{600, 600, 30001000, 90001000};
    EXPECT_TRUE(state.offerBoth(a, b));
    EXPECT_TRUE(state.changed());
    EXPECT_FALSE(state.offerBoth(a, ReferencePoint{600, 500, 30001000, 90001000}));
    EXPECT_EQ(*state.slot(1).accepted, b);
    // A single first point has nothing to be tested against.
    CalibrationState fresh(nullptr);
    EXPECT_TRUE(fresh.offer(1, ReferencePoint{0, 0, 0, 0}));
    EXPECT_FALSE(fresh.complete());
}

TEST(Georeferencing, TheGridSolverRefusesPointsSharingARowOrAColumn) {
    EXPECT_STREQ(kGridBadPointsMessage, "Reference points are located badly!\r\nx(m)=x(n) or y(m)=y(n)");
    EXPECT_STREQ(kGridBadPointsTitle, "Grid");
    const struct {
        const char* what;
        ReferencePoint second;
        bool usable;
    } cases[] = {
        {"diagonal", {800, 700, 20100000, 84100000}, true},
        {"same row", {800, 100, 20100000, 84100000}, false},
        {"same column", {100, 700, 20100000, 84100000}, false},
    };
    for (const auto& c : cases) {
        MercatorCalibration calibration;
        calibration.setReferencePoints({ReferencePoint{100, 100, 20000000, 84000000}, c.second});
        EXPECT_EQ(calibration.calibrate(), c.usable) << c.what;
        EXPECT_EQ(calibration.calibrationError(), c.usable ? "" : kGridBadPointsMessage) << c.what;
    }
}

TEST(Georeferencing, AUtmPositionIsReadWithinItsLimits) {
    // 32U 691642 5334737 is 48.1370 N 11.5760 E.
    const struct {
        const char* text;
        bool read;
    } cases[] = {
        {"32U 691642 5334737", true},
        {" 32u 691642 5334737 ", true},
        {"32U 100000 5334737", true},
        {"32U 900000 0", true},
        {"32U 99999 5334737", false},      // easting below 100000
        {"32U 900001 5334737", false},     // easting above 900000
        {"32U 691642 10000000", false},    // northing above 9999999
        {"32U 691642 -1", false},
        {"61U 691642 5334737", false},     // no zone 61
        {"32I 691642 5334737", false},     // no band I
        {"32U 691642", false},
        {"32U 691642 5334737 x", false},
        {"48.1370", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadUtmPosition(c.text).has_value(), c.read) << c.text;
    const auto p = ReadUtmPosition("32U 691642 5334737");
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->lat, DegreesToGeoRounded(48.1370), 30);  // a metre is about 16 units
    EXPECT_NEAR(p->lon, DegreesToGeoRounded(11.5760), 45);
}

TEST(Georeferencing, TheImportFilterOffersEveryKindOfMapFile) {
    const std::string text = ChooserFilterText(kMapImportFilter);
    EXPECT_EQ(text.rfind("Maps (", 0), 0u) << text;
    for (const char* p : {"*.bmp", "*.png", "*.tvm", "*.cal", "*.tfw", "*.kal", "*.map"})
        EXPECT_NE(text.find(p), std::string::npos) << p << " in " << text;
    EXPECT_EQ(text.find("*.cal"), text.rfind("*.cal")) << "listed once: " << text;
}

// Ten positions of the walk, evenly spread over its GGA sentences.
std::vector<GeoPoint> WalkPositions(const std::string& path) {
    std::vector<GeoPoint> all;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("$GPGGA,", 0) != 0) continue;
        std::vector<std::string> f;
        std::stringstream s(line);
        for (std::string part; std::getline(s, part, ',');) f.push_back(part);
        if (f.size() < 6 || f[2].empty() || f[4].empty()) continue;
        const double lat = std::stod(f[2].substr(0, 2)) + std::stod(f[2].substr(2)) / 60;
        const double lon = std::stod(f[4].substr(0, 3)) + std::stod(f[4].substr(3)) / 60;
        all.push_back(GeoPoint{DegreesToGeoRounded(f[5] == "W" ? -lon : lon), DegreesToGeoRounded(f[3] == "S" ? -lat : lat)});
    }
    std::vector<GeoPoint> ten;
    for (size_t i = 0; i < 10 && !all.empty(); ++i) ten.push_back(all[i * (all.size() - 1) / 9]);
    return ten;
}

// Script lines of a press held on the map and the choice of a row of the
// menu (of `rows` rows) that opens there.
// The menu opens at the finger, moved inward where it would leave the screen.
std::vector<std::string> HoldAndChoose(int x, int y, int row, int rows) {
    const int menuLeft = std::min(x, 480 - PointMenu::kMinWidth);
    const int rowY = std::min(y, 640 - rows * PointMenu::kRowHeight) + row * PointMenu::kRowHeight + PointMenu::kRowHeight / 2;
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    return {"down " + at, "wait 700", "up " + at, "wait 300",
            "tap " + std::to_string(menuLeft + 40) + " " + std::to_string(rowY), "wait 300"};
}

// Saved as a description beside the image, or as a ".tvm" container (the
// check box of the save dialog, which lies at (143, 318) on the screen).
TEST(Georeferencing, ABareImageIsCalibratedByTwoPressesAndPlacesTheWalkAsTheShippedCalibration) {
    const std::string samples = std::string(TREK_SOURCE_DIR) + "/samples/map";
    MapDescription shipped;
    ASSERT_TRUE(ReadDescriptionFile(samples + "/demo_map.CAL", shipped));
    ASSERT_TRUE(shipped.calibration().calibrate());
    const std::vector<GeoPoint> walk = WalkPositions(samples + "/walk.nmea");
    ASSERT_EQ(walk.size(), 10u);

    for (const bool container : {false, true}) {
        SCOPED_TRACE(container ? "saved as .tvm" : "saved as description");
        Trekvane t;
        const std::string data = t.dir() + "/root/Trekvane";
        fs::create_directories(data + "/Maps");
        // The image alone, as scanned: no description beside it.
        fs::copy_file(samples + "/demo_map.png", data + "/Scan.png");
        t.seed({"\"Folders\"=\"\\\\Trekvane\""});

        // The imported image is shown 1:1 with its middle pixel (500, 500) in the
        // middle of the map pane, which lies at (240, 326) on the 480 x 640 screen.
        struct Press {
            int x, y;  // screen
            int row;   // of the point menu: 0 "Ref1 (Geo./Tour)", 1 "Ref2 (Geo./Tour)"
        };
        const Press presses[2] = {{100, 150, 0}, {380, 500, 1}};
        std::vector<std::string> script = {"wait 500", "command 40027", "wait 300",
                                           "answer yes",  // "Import..."
                                           "wait 300", "key END", "answer ok", "wait 800"};
        for (const Press& p : presses) {
            const GeoPoint g = shipped.calibration().pixelToGeo(500 + (p.x - 240), 500 - (p.y - 326)).geo;
            for (const std::string& line : HoldAndChoose(p.x, p.y, p.row, 3)) script.push_back(line);
            for (const std::string& line : {"text \"" + FormatLatitude(g.lat, 4, CoordinateFormat::Degrees) + "\"",
                                            std::string("key TAB"),
                                            "text \"" + FormatLongitude(g.lon, 4, CoordinateFormat::Degrees, 'E') + "\"",
                                            std::string("answer ok"), std::string("wait 300")})
                script.push_back(line);
        }
        const std::string shot = t.dir() + "/calibrated.png";
        for (const std::string& line : {std::string("wait 200"), "screenshot " + shot, std::string("command 40027"),
                                        std::string("wait 300"), std::string("answer ok"),  // "Save"
                                        std::string("wait 300")})
            script.push_back(line);
        if (container) script.insert(script.end(), {"tap 143 318", "wait 200"});
        script.insert(script.end(), {"answer ok", "wait 1000"});
        t.start(script);
        ASSERT_EQ(t.wait(), 0) << t.errors();
        const std::string trace = ReadFile(t.trace());
        EXPECT_NE(trace.find("calibration press pixel 360 676"), std::string::npos) << "the pane moved?\n" << trace;
        EXPECT_NE(trace.find("calibration press pixel 640 326"), std::string::npos) << trace;
        EXPECT_NE(trace.find("calibration applied (WGS84)"), std::string::npos) << trace;
        const std::string kept = std::string(TREK_BIN_DIR) + "/../app-shots";
        fs::create_directories(kept);
        if (fs::exists(shot)) fs::copy_file(shot, kept + "/georef-calibrated.png", fs::copy_options::overwrite_existing);

        std::unique_ptr<MapDescription> saved;
        if (container) {
            EXPECT_FALSE(fs::exists(data + "/Scan.CAL"));
            saved = TiledMap::openContainer(data + "/Scan.tvm");
        } else {
            EXPECT_FALSE(fs::exists(data + "/Scan.tvm"));
            saved = std::make_unique<MapDescription>();
            if (!ReadDescriptionFile(data + "/Scan.CAL", *saved)) saved.reset();
        }
        ASSERT_TRUE(saved) << trace << t.errors();
        ASSERT_TRUE(saved->calibration().calibrate());
        EXPECT_EQ(saved->calibration().referencePoints().size(), 2u);
        for (const GeoPoint& g : walk) {
            const PixelPoint want = shipped.calibration().geoToPixel(g), got = saved->calibration().geoToPixel(g);
            EXPECT_LE(std::abs(got.x - want.x), 2) << g.lat << " " << g.lon;
            EXPECT_LE(std::abs(got.y - want.y), 2) << g.lat << " " << g.lon;
            EXPECT_TRUE(want.x > 0 && want.x < 1000 && want.y > 0 && want.y < 1000) << "the walk crosses the map";
        }
    }
}

// "<prefix> A B" lines of the trace as number pairs.
std::vector<std::pair<int32_t, int32_t>> TracedPairs(const Trekvane& t, const std::string& prefix) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const std::string& l : t.traceLines()) {
        int a = 0, b = 0;
        if (l.rfind(prefix, 0) == 0 && std::sscanf(l.c_str() + prefix.size(), "%d %d", &a, &b) == 2) out.push_back({a, b});
    }
    return out;
}

TEST(Georeferencing, ThePointMenuSetsADestinationAddsPoisAndMeasuresADistance) {
    Trekvane t;
    fs::create_directories(t.dir() + "/root/Trekvane/Maps");
    t.seed({"\"Folders\"=\"\\\\Trekvane\""});
    // Rows outside calibration, off any tour: destination, POI, centre, measure.
    std::vector<std::string> script = {"wait 500"};
    auto add = [&script](std::vector<std::string> lines) { script.insert(script.end(), lines.begin(), lines.end()); };
    add(HoldAndChoose(200, 300, 0, 4));
    add(HoldAndChoose(100, 200, 3, 4));
    add(HoldAndChoose(300, 450, 3, 5));
    add(HoldAndChoose(120, 500, 1, 5));
    add(HoldAndChoose(250, 250, 1, 5));
    // A drag is no press-and-hold: no menu opens.
    add({"down 300 300", "move 340 320", "wait 700", "up 340 320", "wait 300"});
    const std::string shot = t.dir() + "/menu.png";
    add({"wait 300", "screenshot " + shot});
    t.start(script);
    ASSERT_EQ(t.wait(), 0) << t.errors();
    const std::string trace = ReadFile(t.trace());
    EXPECT_EQ(TracedPairs(t, "point menu at ").size(), 5u) << trace;

    // The destination: guidance on, kept in the settings.
    const auto destination = TracedPairs(t, "destination ");
    ASSERT_EQ(destination.size(), 1u) << trace;
    const std::string registry = ReadFile(t.registry());
    char lat[64], lon[64];
    std::snprintf(lat, sizeof lat, "\"DestLat\"=dword:%08x", static_cast<uint32_t>(destination[0].first));
    std::snprintf(lon, sizeof lon, "\"DestLon\"=dword:%08x", static_cast<uint32_t>(destination[0].second));
    EXPECT_NE(registry.find(lat), std::string::npos) << lat << "\n" << registry;
    EXPECT_NE(registry.find(lon), std::string::npos) << lon << "\n" << registry;

    // The measured route: two points some hundred metres apart.
    double metres = 0;
    for (const std::string& l : t.traceLines()) std::sscanf(l.c_str(), "measure 2 points %lf m", &metres);
    EXPECT_GT(metres, 100) << trace;

    // Two POIs without a recording: in a POI list of their own, where pressed.
    const auto pois = TracedPairs(t, "poi added at ");
    ASSERT_EQ(pois.size(), 2u) << trace;
    Tour list("Map points", t.dir() + "/root/Trekvane/Map points.TUR");
    struct PoiWalker : TourWalker {
        TourPoint last;
        std::vector<std::pair<int32_t, int32_t>> pois;
        void onPoint(const TourPoint& p) override {
            TourWalker::onPoint(p);
            last = p;
        }
        void onAttachedRecord(const AttachedRecord& r) override {
            if (r.isNamedPoi()) pois.push_back({last.lat, last.lon});
        }
    } walker;
    ASSERT_TRUE(walker.walk(&list));
    EXPECT_EQ(walker.pois, pois);

    // The route is drawn on the map.
    platform::Bitmap bmp;
    ASSERT_TRUE(bmp.readPng(shot)) << shot;
    int purple = 0;
    for (int y = 40; y < 600; ++y)
        for (int x = 0; x < 480; ++x) purple += platform::PixelToColorRef(bmp.pixel(x, y)) == 0x800080;
    EXPECT_GT(purple, 200) << "measured route drawn";
    const std::string kept = std::string(TREK_BIN_DIR) + "/../app-shots";
    fs::create_directories(kept);
    fs::copy_file(shot, kept + "/georef-point-menu.png", fs::copy_options::overwrite_existing);
}

TEST(Georeferencing, BadInputIsRefusedAndNothingIsWrittenUntilSaved) {
    const std::string samples = std::string(TREK_SOURCE_DIR) + "/samples/map";
    MapDescription shipped;
    ASSERT_TRUE(ReadDescriptionFile(samples + "/demo_map.CAL", shipped));
    ASSERT_TRUE(shipped.calibration().calibrate());
    Trekvane t;
    const std::string data = t.dir() + "/root/Trekvane";
    fs::create_directories(data + "/Maps");
    fs::copy_file(samples + "/demo_map.png", data + "/Scan.png");
    t.seed({"\"Folders\"=\"\\\\Trekvane\""});

    const GeoPoint g1 = shipped.calibration().pixelToGeo(360, 676).geo;
    const GeoPoint g2 = shipped.calibration().pixelToGeo(640, 326).geo;
    auto latText = [](int32_t v) { return "text \"" + FormatLatitude(v, 4, CoordinateFormat::Degrees) + "\""; };
    auto lonText = [](int32_t v) { return "text \"" + FormatLongitude(v, 4, CoordinateFormat::Degrees, 'E') + "\""; };
    std::vector<std::string> script = {"wait 500", "command 40027", "wait 300", "answer yes",
                                       "wait 300", "key END", "answer ok", "wait 800"};
    auto add = [&script](std::vector<std::string> lines) { script.insert(script.end(), lines.begin(), lines.end()); };
    // Point 1 with a latitude that cannot be read: refused, the dialog comes
    // back with both texts; the latitude is mended, the longitude kept.
    add(HoldAndChoose(100, 150, 0, 3));
    add({"text \"48.1q\"", "key TAB", lonText(g1.lon), "answer ok", "wait 300"});
    add({"key BACK", "key BACK", "key BACK", "key BACK", "key BACK", latText(g1.lat), "answer ok", "wait 300"});
    // Point 2 north of point 1 although it lies lower in the image: refused.
    add(HoldAndChoose(380, 500, 1, 3));
    add({latText(g1.lat + 100000), "key TAB", lonText(g2.lon), "answer ok", "wait 300"});
    // Then right.
    add(HoldAndChoose(380, 500, 1, 3));
    add({latText(g2.lat), "key TAB", lonText(g2.lon), "answer ok", "wait 300"});
    // "Finish": the unsaved question; its "Yes" offers the file, which is cancelled.
    add({"command 40027", "wait 300", "answer no", "wait 300", "answer cancel", "wait 300"});
    t.start(script);
    ASSERT_EQ(t.wait(), 0) << t.errors();
    const std::string trace = ReadFile(t.trace()), errors = t.errors();

    EXPECT_NE(trace.find("reference point refused: Cannot read the latitude \"48.1q\""), std::string::npos) << trace;
    const auto first = TracedPairs(t, "reference point 1 (360,676) ");
    ASSERT_EQ(first.size(), 1u) << trace;
    EXPECT_EQ(first[0], std::make_pair(g1.lon, g1.lat)) << "the kept longitude was taken";
    EXPECT_NE(trace.find("reference point 2 refused: orientation"), std::string::npos) << trace;
    EXPECT_NE(errors.find("message box \"Reference Point\": Invalid calibration: Pixel coordinates have the wrong "
                          "relation to the other reference point(s)! Check the (y-)coordinates."),
              std::string::npos)
        << errors;
    EXPECT_EQ(TracedPairs(t, "reference point 2 (640,326) ").size(), 1u) << trace;
    EXPECT_NE(errors.find("The reference points have not been saved. Save now?"), std::string::npos) << errors;
    EXPECT_EQ(trace.find("calibration saved"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("calibration ended"), std::string::npos) << "still calibrating after the cancelled save";
    for (const auto& e : fs::recursive_directory_iterator(t.dir() + "/root"))
        EXPECT_NE(e.path().extension(), ".CAL") << e.path();
}

TEST(Georeferencing, OnATourPointTheMenuShowsItsStatisticsAndDeletesIt) {
    Trekvane t;
    const std::string data = t.dir() + "/root/Trekvane";
    fs::create_directories(data + "/Maps");
    // Five points a minute apart on a straight line through the middle of the
    // first view (48.1370 N, 11.5760 E lies within a pixel or two of (240, 325)).
    const std::string tourPath = data + "/Probe.TUR";
    {
        Tour tour("Probe", tourPath);
        tour.setVisible(1);  // drawn on the map
        TourRecorder::Options options;
        options.timeMarks = false;
        TourRecorder recorder(tour, options);
        ASSERT_TRUE(recorder.start());
        for (int i = 0; i < 5; ++i) {
            TourPoint p;
            p.lat = DegreesToGeoRounded(48.1360 + 0.0005 * i);
            p.lon = DegreesToGeoRounded(11.5740 + 0.0010 * i);
            p.alt = 51000 + 100 * i;
            p.time = TourTimeFromCalendar({2024, 6, 15, 10, i, 0});
            ASSERT_TRUE(recorder.appendRecord(p, false, 0, true));
        }
        ASSERT_TRUE(recorder.closeRun(true));
    }
    t.seed({"\"Folders\"=\"\\\\Trekvane\""});
    std::vector<std::string> script = {"wait 500"};
    for (int row : {0, 1}) {  // "Statistics", then "Delete point"
        const std::vector<std::string> lines = HoldAndChoose(240, 325, row, 7);
        script.insert(script.end(), lines.begin(), lines.end());
    }
    t.start(script);
    ASSERT_EQ(t.wait(), 0) << t.errors();
    const std::string errors = t.errors(), trace = ReadFile(t.trace());
    EXPECT_NE(errors.find("message box \"Probe\": Statistics of/to this point:\r\n\r\n15/06/2024  10:02:00"),
              std::string::npos)
        << errors << trace;
    EXPECT_NE(errors.find("00:02:00 (Duration)"), std::string::npos) << errors;
    EXPECT_NE(trace.find("deleted"), std::string::npos) << trace;

    struct Points : TourWalker {
        std::vector<int32_t> lats;
        void onPoint(const TourPoint& p) override { lats.push_back(p.lat); }
    } walker;
    Tour tour("Probe", tourPath);
    ASSERT_TRUE(walker.walk(&tour));
    ASSERT_EQ(walker.lats.size(), 4u) << "the pressed point is deleted";
    EXPECT_EQ(std::count(walker.lats.begin(), walker.lats.end(), DegreesToGeoRounded(48.1370)), 0);
}

}  // namespace
}  // namespace trek
