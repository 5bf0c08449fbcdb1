// The profile view: zoom and scroll, the profile data of a tour file, gaps
// for unknown altitudes, the labels and the cursor handed to the map.
#include <gtest/gtest.h>

#include "tests/views/ViewsFixtures.h"
#include "platform/core/Messages.h"
#include "ui/views/ProfileView.h"

namespace trek {
namespace {

TEST(ProfileZoomTest, ClampsAndKeepsTheCentre) {
    const struct {
        int zoom, delta, next;
    } zooms[] = {{1600, -120, 1600}, {100, 120, 100}, {400, -120, 800}, {400, 120, 200}, {800, -1, 1600}};
    for (const auto& z : zooms)
        EXPECT_EQ(ProfileZoomAfterWheel(z.zoom, z.delta), z.next) << z.zoom << " delta " << z.delta;

    const struct {
        int position, oldZoom, newZoom, next;
    } scrolls[] = {
        {150, 400, 800, 350},   // (150 + 50) x 2 - 50
        {350, 800, 400, 150},   // and back
        {0, 100, 200, 50},
        {300, 400, 200, 100},   // limited to zoom - 100
        {0, 200, 100, 0},
        {1500, 1600, 1600, 1500},
    };
    for (const auto& s : scrolls)
        EXPECT_EQ(ProfileScrollAfterZoom(s.position, s.oldZoom, s.newZoom), s.next)
            << s.position << " at " << s.oldZoom << " -> " << s.newZoom;
}

class ProfileViewTest : public ::testing::Test {
protected:
    test::ScratchFolder dir;
    FlagWords flags;
    std::unique_ptr<Tour> tour;
    std::optional<GeoPoint> handed;
    std::unique_ptr<ProfileView> view;

    void make(const std::vector<test::ProfilePointSpec>& points) {
        tour = test::MakeProfileTour(dir, "Hill", points);
        ASSERT_NE(tour, nullptr);
        ViewEnvironment env = test::TestEnvironment(flags);
        env.selectedTour = [this] { return tour.get(); };
        env.showOnMap = [this](GeoPoint p) { handed = p; };
        view = std::make_unique<ProfileView>(ViewKind::Profile, nullptr, env);
        view->setRect({0, 0, 480, 400});
    }
    // Columns of the curves' area holding the curve's line colour.
    std::vector<bool> curveColumns(const platform::Bitmap& bmp) {
        const platform::Rect c = view->curvesRect(bmp.width(), bmp.height());
        std::vector<bool> has(static_cast<size_t>(bmp.width()));
        for (int x = c.left; x < c.right; ++x)
            has[static_cast<size_t>(x)] = test::CountPixels(bmp, 0x305000, {x, c.top, x + 1, c.bottom}) > 0;
        return has;
    }
};

int32_t Hill(size_t i) { return 50000 + static_cast<int32_t>(i < 100 ? i : 200 - i) * 100; }  // 500 m up to 600 m and down

TEST_F(ProfileViewTest, OnePointShowsNoData) {
    make(test::EastwardPoints(1, Hill));
    const platform::Bitmap& bmp = view->render(480, 400);
    test::KeepShot(bmp, "profile-no-data");
    EXPECT_EQ(view->data().size(), 1u);
    EXPECT_EQ(test::CountPixels(bmp, 0x305000), 0);
    // "No data!" in the middle of the curves.
    EXPECT_GT(test::CountDark(bmp, {180, 180, 300, 220}), 20);
}

TEST_F(ProfileViewTest, BuildsTheProfileOfTheTourOnce) {
    auto points = test::EastwardPoints(201, Hill);
    points[50].poiSymbol = "camping";
    points[50].poiName = "Camp";
    points[120].timeStamp = true;
    make(points);
    const ProfileData& d = view->data();
    ASSERT_EQ(d.size(), 201u);
    EXPECT_EQ(d.minAltitude, 50000);
    EXPECT_EQ(d.maxAltitude, 60000);
    // 25 m hysteresis: 526, 552, 578 m up; the last 22 m to 600 m do not count.
    EXPECT_EQ(d.ascent, 7800);
    EXPECT_EQ(d.descent, 7800);
    EXPECT_NEAR(d.length, 200 * 10.0, 200 * 0.2);
    EXPECT_EQ(d.duration(), 200u);
    ASSERT_EQ(d.marks.size(), 2u);
    EXPECT_EQ(d.marks[0].index, 50u);
    EXPECT_EQ(d.marks[0].name, "Camp");
    EXPECT_EQ(d.marks[0].symbol, "camping");
    EXPECT_TRUE(d.marks[1].timeStamp);
    // The same tour again: the data is kept, not rebuilt.
    const double* before = d.distance.data();
    view->render(480, 400);
    EXPECT_EQ(view->data().distance.data(), before);
}

TEST_F(ProfileViewTest, UnknownAltitudesLeaveAGapNotAZero) {
    auto points = test::EastwardPoints(201, Hill);
    for (size_t i = 90; i < 110; ++i) points[i].altCm = kProfileUnknownAltitude;
    make(points);
    flags.set_profilePoi(1);
    const ProfileData& d = view->data();
    EXPECT_EQ(d.minAltitude, 50000) << "unknown altitudes are not part of the range";
    EXPECT_EQ(d.maxAltitude, 50000 + 90 * 100);  // point 110 on the way down
    const platform::Bitmap& bmp = view->render(480, 400);
    test::KeepShot(bmp, "profile-gap");
    const std::vector<bool> columns = curveColumns(bmp);
    // The whole tour is visible at zoom 100: the gap lies at 45..55 % of the plot.
    ProfileAxes a;
    {
        platform::Bitmap scratch(1, 1);
        platform::Canvas c(scratch);
        const platform::Rect r = view->curvesRect(480, 400);
        a = view->axes(c, r.width(), r.height());
    }
    const int left = view->curvesRect(480, 400).left + a.plot.left;
    const int w = a.plot.width();
    int inGap = 0, beside = 0;
    for (int x = left + w * 46 / 100; x < left + w * 54 / 100; ++x) inGap += columns[static_cast<size_t>(x)];
    for (int x = left + w * 10 / 100; x < left + w * 40 / 100; ++x) beside += columns[static_cast<size_t>(x)];
    EXPECT_EQ(inGap, 0);
    EXPECT_GT(beside, w * 25 / 100);
    // The axis starts at the lowest known altitude, not at 0 m.
    EXPECT_DOUBLE_EQ(a.altMin, 500);
}

TEST_F(ProfileViewTest, ZoomedAndScrolledShowsThePart) {
    make(test::EastwardPoints(201, Hill));
    view->setZoom(400, 0);
    const platform::Bitmap& start = view->render(480, 400);
    test::KeepShot(start, "profile-zoom400");
    platform::Bitmap scratch(1, 1);
    platform::Canvas c(scratch);
    const platform::Rect r = view->curvesRect(480, 400);
    ProfileAxes a = view->axes(c, r.width(), r.height());
    EXPECT_DOUBLE_EQ(a.start, 0);
    // A quarter of about 2 km is shown in four steps of a rounded value.
    EXPECT_GE(4 * a.step, a.range / 4 - 1e-9);
    EXPECT_LE(4 * a.step, a.range / 4 * 2.5);
    view->wheel(-120);
    EXPECT_EQ(view->zoom(), 800);
    EXPECT_EQ(view->scrollPosition(), 50);
    view->setScrollPosition(700);
    EXPECT_EQ(view->scrollPosition(), 700);
    a = view->axes(c, r.width(), r.height());
    EXPECT_NEAR(a.start, a.range * 700 / 800, 1e-9);
    view->render(480, 400);
}

TEST_F(ProfileViewTest, LowViewDrawsTheCurveWithoutLabelsOrCheckBox) {
    make(test::EastwardPoints(201, Hill));
    view->setRect({0, 0, 480, 110});
    const platform::Bitmap& bmp = view->render(480, 110);
    test::KeepShot(bmp, "profile-low");
    EXPECT_FALSE(view->hasCheckBox(110));
    EXPECT_GT(test::CountPixels(bmp, 0x305000), 100);
    // No box at the check box's place and no text above the curve.
    EXPECT_EQ(test::CountPixels(bmp, 0x000000, view->checkBoxRect()), 0);
    const platform::Bitmap& tall = view->render(480, 400);
    EXPECT_GT(test::CountPixels(tall, 0x000000, view->checkBoxRect()), 20);
}

TEST_F(ProfileViewTest, LabelsNameAndStatistics) {
    auto points = test::EastwardPoints(201, Hill);
    points[50].poiSymbol = "camping";
    points[50].poiName = "Camp";
    make(points);
    flags.set_profilePoi(1);
    flags.set_profilePoiName(1);
    TourColour green;
    green.index = 3;
    tour->setColour(green);
    for (int mode = 0; mode < 3; ++mode) {
        const platform::Bitmap& bmp = view->render(480, 400);
        test::KeepShot(bmp, "profile-stats" + std::to_string(mode));
        // The name is underlined in the tour's colour (green) below the plot.
        EXPECT_GT(test::CountPixels(bmp, 0x00FF00, {30, 300, 450, 370}), 20) << "mode " << mode;
        // The statistics line at the top of the curves.
        EXPECT_GT(test::CountDark(bmp, {60, 30, 450, 50}), 30) << "mode " << mode;
        view->cycleStatisticsMode();
    }
    EXPECT_EQ(view->statisticsMode(), 0);
    // Imperial: the labels change (feet), the curve stays.
    flags.setUnitSystem(UnitSystem::Imperial);
    const platform::Bitmap& ft = view->render(480, 400);
    test::KeepShot(ft, "profile-imperial");
    EXPECT_GT(test::CountPixels(ft, 0x305000), 100);
}

TEST_F(ProfileViewTest, TheCursorPointGoesToTheMapWhenTheViewIsLeft) {
    make(test::EastwardPoints(201, Hill));
    view->render(480, 400);
    view->setCursorIndex(120);
    EXPECT_EQ(view->cursorIndex(), 120);
    const platform::Bitmap& bmp = view->render(480, 400);
    test::KeepShot(bmp, "profile-cursor");
    EXPECT_GT(test::CountPixels(bmp, 0x0000FF), 50);
    view->show();
    view->hide();
    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ(handed->lon, view->data().position[120].lon);
    EXPECT_EQ(handed->lat, view->data().position[120].lat);
    // A tap in the plot puts the cursor on the nearest point.
    view->setCursorAt(view->curvesRect(480, 400).width() / 2);
    EXPECT_NEAR(view->cursorIndex(), 100, 10);
}

}  // namespace
}  // namespace trek

namespace trek {
namespace {

// Taps in the curves' child: the zoom buttons and the time axis check box.
TEST_F(ProfileViewTest, FingerZoomButtonsAndTimeAxis) {
    make(test::EastwardPoints(201, Hill));
    const platform::Rect curves = view->curvesRect(480, 400);
    const ProfileAxes a = view->currentAxes();
    auto tap = [&](platform::Point p) {
        for (uint32_t message : {platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP}) {
            platform::Message m;
            m.message = message;
            m.lParam = static_cast<int64_t>(p.y) << 16 | p.x;
            int64_t result = 0;
            view->onMessage(m, result);
        }
    };
    const platform::Rect in = view->zoomButtonRect(a, true);
    tap({curves.left + (in.left + in.right) / 2, curves.top + (in.top + in.bottom) / 2});
    EXPECT_EQ(view->zoom(), 200);
    const platform::Rect out = view->zoomButtonRect(a, false);
    tap({curves.left + (out.left + out.right) / 2, curves.top + (out.top + out.bottom) / 2});
    EXPECT_EQ(view->zoom(), 100);
    EXPECT_EQ(view->cursorIndex(), -1) << "a button tap does not move the cursor";

    // The check box switches to the time axis: the range is the duration.
    const platform::Rect box = view->checkBoxRect();
    tap({(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    EXPECT_EQ(flags.profileTimeAxis(), 1u);
    const ProfileAxes timed = view->currentAxes();
    EXPECT_TRUE(timed.overTime);
    EXPECT_DOUBLE_EQ(timed.range, 200);
    const platform::Bitmap& bmp = view->render(480, 400);
    test::KeepShot(bmp, "profile-time");
    EXPECT_GT(test::CountPixels(bmp, 0x305000), 300);
}

}  // namespace
}  // namespace trek
