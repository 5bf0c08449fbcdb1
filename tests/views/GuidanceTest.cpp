// The geocaching compass page and the roadbook list.
#include <gtest/gtest.h>

#include "tests/views/ViewsFixtures.h"
#include "ui/views/GuidanceViews.h"

namespace trek {
namespace {

// Raw and smoothed values are set alike, so a view sees p and the same altitude whichever it
// reads; altitudes are in centimetres, 50000 being 500 m.
GpsFix FixAt(GeoPoint p, int32_t altitudeCm = 50000) {
    GpsFix fix;
    fix.position.fixMode = 3;
    fix.position.lat = p.lat;
    fix.position.lon = p.lon;
    fix.position.altitude = altitudeCm;
    fix.smoothed = p;
    fix.smoothedAltitude = altitudeCm;
    fix.position.satellitesUsed = 8;
    return fix;
}

TEST(GeoCachingLayoutTest, PortraitAndLandscape) {
    GeoCachingLayout p = GeoCachingLayoutFor(200, 400);
    EXPECT_EQ(p.compass, (platform::Rect{0, 0, 200, 200}));
    EXPECT_EQ(p.text, (platform::Rect{0, 200, 200, 400}));
    // The circle is half the compass height in both orientations: 100 of 200 here, 120 of 240 in
    // landscape.
    EXPECT_EQ(p.circle.width(), 100);
    EXPECT_EQ(p.circle.left + p.circle.width() / 2, 100);
    // w <= 11h/20 decides: 220 x 400 is portrait, 221 x 400 not.
    EXPECT_EQ(GeoCachingLayoutFor(220, 400).compass.width(), 220);
    // 11 x 400 / 20 is 220, so a 221-wide pane is no longer portrait, yet the compass stays 220
    // wide.
    EXPECT_EQ(GeoCachingLayoutFor(221, 400).compass.width(), 220);
    GeoCachingLayout l = GeoCachingLayoutFor(640, 240);
    EXPECT_EQ(l.text, (platform::Rect{0, 0, 180, 240}));  // 3h/4 wide
    EXPECT_EQ(l.compass.right, 640);
    EXPECT_EQ(l.compass.height(), 240);
    EXPECT_EQ(l.circle.width(), 120);
    // A 240 x 270 pane: the compass shrinks so that the text keeps room below it.
    GeoCachingLayout q = GeoCachingLayoutFor(240, 270);
    // 148 is 11 x 270 / 20 rounded down, the same bound as in the portrait check.
    EXPECT_EQ(q.compass.height(), 148);
    EXPECT_EQ(q.text.top, 148);
    EXPECT_EQ(q.text.width(), 240);
}

TEST(GeoCachingLayoutTest, LongNamesGetSmallerFonts) {
    // A fake text measure: characters of 0.6 font height, lines of 1.2.
    auto measure = [](const std::string& text, int font, int width) {
        // max(1, ...) keeps at least one character per line, so the division below never divides
        // by zero for large fonts.
        const int perLine = std::max(1, width * 10 / (font * 6));
        const int lines = (static_cast<int>(text.size()) + perLine - 1) / perLine;
        return lines * font * 12 / 10;
    };
    const platform::Rect box{0, 0, 200, 60};
    // At font 24 a 200-wide box holds 2000 / 144 = 13 characters a line, so the five letters take
    // one line of 28 pixels, inside the 60-pixel box, and the divisor stays at its smallest, 10.
    EXPECT_EQ(GeoCachingNameDivisor("Cache", box, 24, measure), 10);
    const int medium = GeoCachingNameDivisor("The old mill at the end of the valley", box, 24, measure);
    EXPECT_GT(medium, 10);
    EXPECT_LT(medium, 40);
    // Four hundred characters bring the divisor to 40, the upper end of the range the medium name
    // lies within.
    EXPECT_EQ(GeoCachingNameDivisor(std::string(400, 'x'), box, 24, measure), 40);  // drawn as it comes
}

class GeoCachingViewTest : public ::testing::Test {
protected:
    FlagWords flags;
    GpsFix fix = FixAt({20943951, 83775804});
    std::optional<NavigationTarget> target;
    std::unique_ptr<GeoCachingView> view;
    // The lambdas read fix and target at call time, so a test can change either before onPosition
    // and the view sees the new values.
    void SetUp() override {
        ViewEnvironment env = test::TestEnvironment(flags);
        env.fix = [this] { return fix; };
        env.destination = [this] { return target; };
        view = std::make_unique<GeoCachingView>(ViewKind::GeoCaching, nullptr, env);
    }
};

TEST_F(GeoCachingViewTest, WithoutDestinationOnlyCompassAndReceiver) {
    view->onPosition(fix);
    const platform::Bitmap& bmp = view->render(240, 320);
    test::KeepShot(bmp, "geocaching-none");
    // The layout is computed for the same 240 x 320 size as the render, so its rectangles match
    // the drawn compass and text.
    const GeoCachingLayout l = GeoCachingLayoutFor(240, 320);
    EXPECT_GT(test::CountPixels(bmp, 0x000000, l.compass), 200);  // the circle
    EXPECT_EQ(test::CountPixels(bmp, 0x000000, l.text), 0);        // no name, no height, no distance
    EXPECT_EQ(test::CountPixels(bmp, 0x0000E0), 0);                // no arrow
}

TEST_F(GeoCachingViewTest, DestinationNorthShowsArrowDistanceAndName) {
    target = NavigationTarget{{20943951, 83775804 + 1745}, 52000, "Old mill"};  // ~111 m north, 20 m higher
    // A speed of 300 with course 0 gives the view a direction of travel, north, for the arrow.
    fix.position.speed = 300;
    fix.smoothedSpeed = 300;
    fix.position.course = 0;
    view->onPosition(fix);
    EXPECT_NEAR(view->state().distance, 111, 2);
    // The target's 52000 cm minus the fix's 50000 cm.
    EXPECT_EQ(view->state().heightDifference, 2000);
    const platform::Bitmap& bmp = view->render(240, 320);
    test::KeepShot(bmp, "geocaching-north");
    const GeoCachingLayout l = GeoCachingLayoutFor(240, 320);
    // The arrow points up (north while heading north): red above the centre, little below.
    const int cx = l.circle.left + l.circle.width() / 2, cy = l.circle.top + l.circle.height() / 2;
    // The arrow colour depends on arrowMode, so the test reads the mode rather than assuming one.
    const uint32_t arrow = view->arrowMode() == 0 ? 0x0000E0 : 0x808080;
    const int above = test::CountPixels(bmp, arrow, {cx - 30, l.circle.top, cx + 30, cy});
    // Both bands are 60 pixels wide around the centre; the lower one leaves out the 20 pixels just
    // below it.
    const int below = test::CountPixels(bmp, arrow, {cx - 30, cy + 20, cx + 30, l.circle.bottom});
    EXPECT_GT(above, 3 * below) << above << " " << below;
    EXPECT_GT(test::CountPixels(bmp, 0x000000, l.text), 100);  // texts
    EXPECT_EQ(view->nameDivisor(), 10);
}

TEST(RoadbookTest, HeadersAndCells) {
    // Kind 1 shows the distance unit, kind 4 the tour name passed in, kinds 3 and 5 fixed letters;
    // the other kinds tested give no header.
    EXPECT_EQ(RoadbookHeader(1, UnitSystem::Metric, "T"), "km");
    EXPECT_EQ(RoadbookHeader(1, UnitSystem::Nautical, "T"), "nm");
    EXPECT_EQ(RoadbookHeader(2, UnitSystem::Imperial, "T"), "\xCE\x94mi");
    EXPECT_EQ(RoadbookHeader(3, UnitSystem::Metric, "T"), "S");
    EXPECT_EQ(RoadbookHeader(4, UnitSystem::Metric, "Tour A"), "Tour A");
    EXPECT_EQ(RoadbookHeader(5, UnitSystem::Metric, "T"), "H");
    for (uint32_t kind : {0u, 6u, 7u, 15u}) EXPECT_FALSE(RoadbookHeader(kind, UnitSystem::Metric, "T")) << kind;

    RoadbookRow row;
    row.startKm = 1.26f;
    row.segmentKm = 0.33f;
    row.shortText = "camping";
    row.name = "Camp";
    // 51460 cm is 514.6 m; kind 5 prints it in metres even under imperial units.
    row.altitudeCm = 51460;
    const struct {
        uint32_t kind;
        UnitSystem units;
        const char* text;
    } cells[] = {
        {1, UnitSystem::Metric, "1.3"},    {2, UnitSystem::Metric, "0.3"},  // trunc(15.9 + .5) - trunc(12.6 + .5) = 3
        {3, UnitSystem::Metric, "camping"}, {4, UnitSystem::Metric, "Camp"}, {5, UnitSystem::Imperial, "514m"},
        {1, UnitSystem::Imperial, "0.8"},
    };
    // 1.26 km is 0.78 miles, so kind 1 under imperial units prints 0.8.
    for (const auto& c : cells) EXPECT_EQ(RoadbookCell(c.kind, row, c.units), c.text) << c.kind;
    RoadbookRow empty;
    // An empty row shows -.- in the two distance cells and a dash in the others.
    EXPECT_EQ(RoadbookCell(1, empty, UnitSystem::Metric), "-.-");
    EXPECT_EQ(RoadbookCell(2, empty, UnitSystem::Metric), "-.-");
    EXPECT_EQ(RoadbookCell(3, empty, UnitSystem::Metric), "-");
    EXPECT_EQ(RoadbookCell(4, empty, UnitSystem::Metric), "-");
    EXPECT_EQ(RoadbookCell(5, empty, UnitSystem::Metric), "-");
}

int32_t Flat(size_t) { return 50000; }

TEST(RoadbookTest, ASinglePoiListsEveryPoint) {
    ProfileData d;
    // Five points 150 m apart; point 3 has no known altitude and point 2 is the only waypoint.
    for (size_t i = 0; i < 5; ++i) {
        d.distance.push_back(i * 150.0);
        d.altitude.push_back(i == 3 ? kProfileUnknownAltitude : 50000);
        d.time.push_back(0);
        d.position.push_back({0, 0});
        d.waypoint.push_back(i == 2);
    }
    const std::vector<size_t> points = RoadbookRowPoints(d);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(RoadbookCell(5, RoadbookRowAt(d, points, 3), UnitSystem::Metric), "-");  // unknown, not 0m
    // 150 m from 0.15 km: the rounded tenths 3 - 2, so that the column adds up to the total.
    EXPECT_EQ(RoadbookCell(2, RoadbookRowAt(d, points, 1), UnitSystem::Metric), "0.1");
    // With a second waypoint only the waypoints remain as rows.
    d.waypoint[4] = 1;
    EXPECT_EQ(RoadbookRowPoints(d), (std::vector<size_t>{2, 4}));
}

TEST(RoadbookTest, ColumnsFromTheSettingsAndTheCurrentRowFollows) {
    test::ScratchFolder dir;
    auto points = test::EastwardPoints(100, Flat);
    points[20].poiSymbol = "camping";
    points[20].poiName = "Camp";
    points[60].poiSymbol = "bank";
    points[60].poiName = "Bank";
    points[99].poiSymbol = "flag";
    points[80].timeStamp = true;  // not a roadbook point
    auto tour = test::MakeProfileTour(dir, "Route", points);
    ASSERT_NE(tour, nullptr);
    FlagWords flags;
    // The low four bits choose the column kind and the bits above its width in pixels, 50 for the
    // extra kind-3 column, as the 310-pixel total below shows.
    flags.cfg10_15[2] = 9 | 30 << 4;   // kind 9: no column
    flags.cfg10_15[5] = 3 | 50 << 4;
    ViewEnvironment env = test::TestEnvironment(flags);
    env.selectedTour = [&] { return tour.get(); };
    GpsFix fix;
    env.fix = [&] { return fix; };
    RoadbookView view(ViewKind::Roadbook, nullptr, env);
    view.activate(kActivateShown);
    ASSERT_EQ(view.columns().size(), 5u);  // 1, 2, 4, 5 and 3 again; 9 adds none
    // Column 2 is kind 4, whose header is the tour's name.
    EXPECT_EQ(view.columns()[2].header, "Route");
    ASSERT_EQ(view.rowCount(), 3u);     // the POI points
    EXPECT_EQ(view.row(0).name, "Camp");
    EXPECT_EQ(view.row(0).shortText, "camping");
    EXPECT_EQ(view.row(2).shortText, "flag");
    EXPECT_NEAR(view.row(0).segmentKm, 0.4f, 0.05f);  // 40 points of 10 m to the bank
    EXPECT_EQ(view.currentRow(), -1);
    // Point 58 lies two points before the bank, and the bank's row becomes current.
    view.onPosition(FixAt({points[58].lon, points[58].lat}));
    EXPECT_EQ(view.currentRow(), 1);
    const platform::Bitmap& bmp = view.render(320, 240);
    test::KeepShot(bmp, "roadbook");
    const int rh = view.rowHeight();
    // A header row sits above the rows, so row 1 is drawn from 2 x rowHeight; the row above it
    // stays unmarked.
    EXPECT_GT(test::CountPixels(bmp, 0x80FFFF, {0, 2 * rh, 320, 3 * rh}), 1000);  // the current row is marked
    EXPECT_EQ(test::CountPixels(bmp, 0x80FFFF, {0, rh, 320, 2 * rh}), 0);

    // At the last point the list stays full: the last rows, not one row at the top.
    view.onPosition(FixAt({points[99].lon, points[99].lat}));
    EXPECT_EQ(view.currentRow(), 2);
    // All three rows fit, so the top row stays 0.
    EXPECT_EQ(view.topRow(), 0);

    // Columns of 45 + 45 + 140 + 30 + 50 pixels scroll sideways in 240 pixels, no further.
    view.render(240, 240);
    view.scrollColumns(1000);
    EXPECT_EQ(view.leftColumnOffset(), 310 - 240);
    view.scrollColumns(-1000);
    EXPECT_EQ(view.leftColumnOffset(), 0);
}

}  // namespace
}  // namespace trek
