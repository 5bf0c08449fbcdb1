// The satellites view: sky-plot geometry, the systems of the satellites, the
// raw-sentence sky model and what the drawn view shows.
#include <gtest/gtest.h>

#include "tests/views/ViewsFixtures.h"
#include "ui/views/NmeaView.h"
#include "ui/views/SatellitesView.h"

namespace trek {
namespace {

using test::Sentence;

TEST(SkyPlotTest, ElevationAndAzimuthPlaceTheSatellite) {
    const SkyPlotGeometry g = SkyPlotLayout(300, 240);
    EXPECT_EQ(g.s, 240);
    EXPECT_EQ(g.cx, 300 - 120);  // aligned right
    EXPECT_EQ(g.cy, 120);
    EXPECT_EQ(g.r0, 100);
    EXPECT_EQ(g.r30, 66);
    EXPECT_EQ(g.r60, 33);

    const struct {
        int azimuth, elevation;  // 1e-4 rad; 270 degrees stored as -90
        int x, y, tolerance;
        const char* what;
    } cases[] = {
        {0, 15708, 180, 120, 0, "elevation 90: the centre"},
        {12345, 15708, 180, 120, 0, "elevation 90 at any azimuth: the centre"},
        {0, 0, 180, 20, 2, "north on the horizon: top of the outer circle"},
        {15708, 0, 280, 120, 2, "east on the horizon: right"},
        {-15708, 0, 80, 120, 2, "270 degrees (stored as -90): left"},
        {31416, 0, 180, 220, 2, "south: bottom"},
        {-15708, 5236, 114, 120, 2, "270 degrees at 30: on the middle circle"},
    };
    for (const auto& c : cases) {
        const platform::Point p = SkyPoint(g, c.azimuth, c.elevation);
        EXPECT_NEAR(p.x, c.x, c.tolerance) << c.what;
        EXPECT_NEAR(p.y, c.y, c.tolerance) << c.what;
    }
    // On the outer circle: the distance from the centre is its radius.
    const platform::Point east = SkyPoint(g, 15708, 0);
    EXPECT_NEAR(std::hypot(east.x - g.cx, east.y - g.cy), g.r0, 1.5);
    EXPECT_EQ(SkyCos(0), 10000);
    EXPECT_EQ(SkyCos(450), 0);
    EXPECT_EQ(SkyCos(-180), -10000);
}

TEST(SkyPlotTest, FixModeTexts) {
    EXPECT_EQ(FixModeText(0), "No Fix");
    EXPECT_EQ(FixModeText(1), "No Fix");   // GSA mode 1 is "no fix" as well
    EXPECT_EQ(FixModeText(100), "No Fix");  // GGA without quality
    EXPECT_EQ(FixModeText(2), "2D");
    EXPECT_EQ(FixModeText(3), "3D");
}

TEST(SkyModelTest, SystemsByTalkerAndNumber) {
    const struct {
        const char* talker;
        int prn;
        SatelliteSystem system;
    } cases[] = {
        {"GP", 5, SatelliteSystem::Gps},       {"GP", 44, SatelliteSystem::Sbas},
        {"GP", 133, SatelliteSystem::Sbas},    {"GP", 70, SatelliteSystem::Glonass},
        {"GP", 194, SatelliteSystem::Qzss},    {"GP", 203, SatelliteSystem::BeiDou},
        {"GL", 70, SatelliteSystem::Glonass},  {"GL", 5, SatelliteSystem::Glonass},
        {"GA", 12, SatelliteSystem::Galileo},  {"GA", 312, SatelliteSystem::Galileo},
        {"GB", 12, SatelliteSystem::BeiDou},   {"GB", 205, SatelliteSystem::BeiDou},
        {"BD", 3, SatelliteSystem::BeiDou},    {"GQ", 2, SatelliteSystem::Qzss},
        {"GN", 7, SatelliteSystem::Gps},       {"GN", 88, SatelliteSystem::Glonass},
        {"GN", 301, SatelliteSystem::Galileo}, {"GN", 999, SatelliteSystem::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SatelliteSystemOf(c.talker, c.prn), c.system) << c.talker << " " << c.prn;
}

TEST(SkyModelTest, GsvOfAllTalkersWithSignalStrengthAndUse) {
    SkyModel sky;
    // GPS in two parts, GLONASS, Galileo with an NMEA 4.10 signal id, BeiDou.
    EXPECT_TRUE(sky.addLine(Sentence("GPGSV,2,1,05,05,45,090,40,12,10,270,22,25,80,180,35,44,30,200,30")));
    EXPECT_TRUE(sky.addLine(Sentence("GPGSV,2,2,05,29,05,010,") + "\r\n"));  // not tracked, CR LF kept
    EXPECT_TRUE(sky.addLine(Sentence("GLGSV,1,1,02,70,50,120,38,71,20,300,")));
    EXPECT_TRUE(sky.addLine(Sentence("GAGSV,1,1,01,12,60,045,41,7")));
    EXPECT_TRUE(sky.addLine(Sentence("GBGSV,1,1,01,205,27,091,33")));
    EXPECT_FALSE(sky.addLine("$GPGSV,1,1,01,07,45,090,40*00"));  // bad checksum: ignored
    EXPECT_TRUE(sky.addLine(Sentence("GNGSA,A,3,05,25,,,,,,,,,,,1.6,0.9,1.3")));
    EXPECT_TRUE(sky.addLine(Sentence("GNGSA,A,3,70,,,,,,,,,,,,1.6,0.9,1.3")));
    EXPECT_TRUE(sky.gsaSeen());

    const std::vector<SkySatellite> sats = sky.satellites();
    ASSERT_EQ(sats.size(), 9u);
    auto find = [&](SatelliteSystem s, int prn) -> const SkySatellite* {
        for (const SkySatellite& x : sats)
            if (x.system == s && x.prn == prn) return &x;
        return nullptr;
    };
    const struct {
        SatelliteSystem system;
        int prn, snr;
        bool used;
    } expected[] = {
        {SatelliteSystem::Gps, 5, 40, true},      {SatelliteSystem::Gps, 12, 22, false},
        {SatelliteSystem::Gps, 25, 35, true},     {SatelliteSystem::Sbas, 44, 30, false},
        {SatelliteSystem::Gps, 29, -1, false},    {SatelliteSystem::Glonass, 70, 38, true},
        {SatelliteSystem::Glonass, 71, -1, false}, {SatelliteSystem::Galileo, 12, 41, false},
        {SatelliteSystem::BeiDou, 205, 33, false},
    };
    for (const auto& e : expected) {
        const SkySatellite* s = find(e.system, e.prn);
        ASSERT_NE(s, nullptr) << SatelliteSystemLetter(e.system) << e.prn;
        EXPECT_EQ(s->snr, e.snr) << SatelliteSystemLetter(e.system) << e.prn;
        EXPECT_EQ(s->used, e.used) << SatelliteSystemLetter(e.system) << e.prn;
    }
    // 270 degrees are stored as -90, as the fix stores them.
    EXPECT_NEAR(find(SatelliteSystem::Gps, 12)->azimuth, -15708, 2);

    // The next GPS cycle no longer reports 12 and 29: they have set; the others stay.
    sky.addLine(Sentence("GPGSV,1,1,03,05,46,091,41,25,80,180,36,44,30,200,30"));
    EXPECT_EQ(find(SatelliteSystem::Gps, 5) != nullptr, true);
    const std::vector<SkySatellite> after = sky.satellites();
    EXPECT_EQ(after.size(), 7u);
    for (const SkySatellite& s : after) EXPECT_FALSE(s.system == SatelliteSystem::Gps && (s.prn == 12 || s.prn == 29));
}

class SatellitesViewTest : public ::testing::Test {
protected:
    FlagWords flags;
    GpsFix fix;
    std::unique_ptr<SatellitesView> view;
    void SetUp() override {
        ViewEnvironment env = test::TestEnvironment(flags);
        env.fix = [this] { return fix; };
        view = std::make_unique<SatellitesView>(ViewKind::Satellites, nullptr, env);
    }
};

TEST_F(SatellitesViewTest, NoSatellitesShowsCirclesAndLabelsOnly) {
    const platform::Bitmap& bmp = view->render(240, 300);
    test::KeepShot(bmp, "satellites-empty");
    EXPECT_EQ(test::CountPixels(bmp, 0x00DF00), 0);
    const int band = view->barBandHeight(300);
    const SkyPlotGeometry g = SkyPlotLayout(240, 300 - band);
    // The outer circle crosses the vertical through the centre above it.
    int dark = 0;
    for (int y = g.cy - g.r0 - 2; y <= g.cy - g.r0 + 2; ++y) dark += test::PixelAt(bmp, g.cx + 1, y) != 0xFFFFFF;
    EXPECT_GT(dark, 0);
    // No DOP lines before a GSA.
    EXPECT_EQ(test::CountPixels(bmp, 0x000000, {0, 0, 100, 50}), 0);
}

TEST_F(SatellitesViewTest, UsedSatellitesFilledGreenWithBarsAndDops) {
    view->addNmea({Sentence("GPGSV,1,1,03,05,90,000,45,12,00,270,20,25,45,090,30"),
                   Sentence("GLGSV,1,1,01,70,45,180,38"),
                   Sentence("GPGSA,A,3,05,,,,,,,,,,,,1.6,0.9,1.3")});
    fix.sky.hdop = 9;
    fix.sky.vdop = 13;
    fix.sky.pdop = 16;
    fix.position.fixMode = 3;
    view->onSatellites(fix);
    const platform::Bitmap& bmp = view->render(240, 300);
    test::KeepShot(bmp, "satellites-sky");
    const int band = view->barBandHeight(300);
    const SkyPlotGeometry g = SkyPlotLayout(240, 300 - band);
    // PRN 5 at the zenith is used: green around the centre (the number sits in the middle).
    EXPECT_GT(test::CountPixels(bmp, 0x00DF00, {g.cx - g.s / 20, g.cy - g.s / 20, g.cx + g.s / 20, g.cy + g.s / 20}), 20);
    // PRN 12 at 270 degrees on the horizon: white fill on the left, not green.
    const platform::Point west = SkyPoint(g, -15708, 0);
    EXPECT_EQ(test::CountPixels(bmp, 0x00DF00, {west.x - 12, west.y - 12, west.x + 12, west.y + 12}), 0);
    EXPECT_GT(test::CountPixels(bmp, 0x000007, {west.x - 14, west.y - 14, west.x + 14, west.y + 14}), 10);
    // The GLONASS satellite (south, 45 degrees) has its red square outline.
    const platform::Point south = SkyPoint(g, 31416, 7854);
    EXPECT_GT(test::CountPixels(bmp, 0x0000C0, {south.x - 14, south.y - 14, south.x + 14, south.y + 14}), 10);
    // The bars: one used (green) and three not.
    EXPECT_GT(test::CountPixels(bmp, 0x00DF00, {0, 300 - band, 240, 300}), 30);
    // DOP lines at the top left.
    EXPECT_GT(test::CountPixels(bmp, 0x000000, {0, 0, 100, 60}), 40);
}

}  // namespace
}  // namespace trek

namespace trek {
namespace {

// Lines as a broken or hostile receiver sends them: cut, overlong, with
// absurd numbers, cycles that never end. Nothing may crash or grow without end.
TEST(SkyModelTest, SurvivesArbitraryLines) {
    SkyModel sky;
    NmeaRows rows;
    const std::vector<std::string> lines = {
        "", "$", "$*", "$GPGSV", Sentence("GPGSV"), Sentence("GPGSV,"), Sentence("GPGSV,,,,"),
        Sentence("GPGSV,1,1,1e308,1e308,1e308,1e308,1e308"), Sentence("GPGSV,1,1,04,-5,-91,-1,-1"),
        Sentence("GPGSV,0,0,00"), Sentence("GPGSV,2,3,00,05,45,090,40"), Sentence("XXGSV,1,1,01,05,45,090,40"),
        Sentence("GNGSA,A,3,1e9,-7,nan,inf,,,,,,,,,1.6,0.9,1.3,99"), Sentence("GPGSA,A"), std::string(5000, '$'),
        Sentence("GPGSV,1,1,01,05,45,090,40" + std::string(3000, ',')),
    };
    for (const std::string& l : lines) {
        sky.addLine(l);
        rows.add(l);
    }
    for (int i = 0; i < 2000; ++i)  // parts 1 of 2, never completed, each with new numbers
        sky.addLine(Sentence("GPGSV,2,1,08," + std::to_string(1000 + i) + ",45,090,40"));
    EXPECT_LE(sky.satellites().size(), 300u);
    for (const SkySatellite& s : sky.satellites()) {
        EXPECT_GE(s.elevation, 0);
        EXPECT_LE(s.elevation, 15708);
    }
}

}  // namespace
}  // namespace trek
