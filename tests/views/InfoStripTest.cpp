// The info strip: which fields show, where, and in which colours.
#include <gtest/gtest.h>

#include "tests/views/ViewsFixtures.h"
#include "ui/views/InfoStrip.h"

namespace trek {
namespace {

class InfoStripTest : public ::testing::Test {
protected:
    FlagWords flags;
    std::optional<double> recorded;
    std::optional<NavigationTarget> target;
    // Read by localTime at call time; tests change it to move the blink between odd and even
    // seconds.
    int second = 2;
    std::unique_ptr<InfoStrip> strip;
    GpsFix fix;

    void SetUp() override {
        flags.set_topRow(1);
        flags.set_bottomRow(1);
        flags.set_clock(1);
        ViewEnvironment env = test::TestEnvironment(flags);
        env.recordedLength = [this] { return recorded; };
        env.destination = [this] { return target; };
        // The clock is fixed at 14:07 so its text is known.
        env.localTime = [this] {
            platform::LocalTime t;
            t.hour = 14;
            t.minute = 7;
            t.second = second;
            return t;
        };
        strip = std::make_unique<InfoStrip>(ViewKind::SmallInfo, nullptr, env);
        fix.position.fixMode = 3;
        fix.position.lat = 84015183;
        fix.position.lon = 20203041;
        fix.smoothed = {20203041, 84015183};
        fix.smoothedAltitude = 51460;
        // 278 cm/s is 10.008 km/h, shown as 10 in the large field.
        fix.smoothedSpeed = 278;
        // No satellites used and seven in view give the text S -/7.
        fix.position.satellitesUsed = 0;
        fix.sky.satellitesInView = 7;
    }
    std::vector<std::string> texts(int width, int height) {
        // fields() takes a canvas; a 1 x 1 bitmap is enough as only the texts are kept.
        platform::Bitmap scratch(1, 1);
        platform::Canvas c(scratch);
        std::vector<std::string> out;
        for (const InfoStrip::Field& f : strip->fields(c, width, height)) out.push_back(f.text);
        return out;
    }
    static bool has(const std::vector<std::string>& v, const std::string& t) {
        return std::find(v.begin(), v.end(), t) != v.end();
    }
};

TEST_F(InfoStripTest, RowsShowSpeedPositionClockAltitudeAndSatellites) {
    strip->onPosition(fix);
    const std::vector<std::string> t = texts(640, 36);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0], "10");  // the large field: speed without unit
    EXPECT_TRUE(has(t, "14:07"));
    EXPECT_TRUE(has(t, "H 514m"));
    EXPECT_TRUE(has(t, "S -/7"));
    bool latitude = false;
    for (const std::string& s : t) latitude |= s.rfind("48", 0) == 0 && s.back() == 'N';
    EXPECT_TRUE(latitude);

    // The course flag takes over the large field; 3142 mrad gives 180.
    flags.set_course(1);
    fix.position.course = 3142;
    fix.smoothedCourse = 3142;  // course averaging is on by default
    strip->onPosition(fix);
    EXPECT_EQ(texts(640, 36)[0], "180");

    flags.set_topRow(0);
    // With the top row off, 18 pixels hold only the bottom row: the clock goes with the top row,
    // the satellites stay.
    const std::vector<std::string> bottomOnly = texts(640, 18);
    EXPECT_FALSE(has(bottomOnly, "14:07"));
    EXPECT_TRUE(has(bottomOnly, "S -/7"));
}

TEST_F(InfoStripTest, RecordedLengthIsRedAndBlinksWhilePaused) {
    recorded = 1234.2;
    strip->onPosition(fix);
    const platform::Bitmap& bmp = strip->render(480, 36);
    test::KeepShot(bmp, "info-recording");
    // The recorded length is drawn in red in the lower half, from pixel row 18 down.
    EXPECT_GT(test::CountPixels(bmp, 0x0000FF, {0, 18, 480, 36}), 100);
    EXPECT_TRUE(has(texts(480, 36), "1.235km"));

    // Flag changes after construction take effect at the next render; second 3 is odd, so the
    // paused length is hidden.
    flags.set_recordingPaused(1);
    second = 3;
    EXPECT_EQ(test::CountPixels(strip->render(480, 36), 0x0000FF, {0, 18, 480, 36}), 0);
    second = 4;
    EXPECT_GT(test::CountPixels(strip->render(480, 36), 0x0000FF, {0, 18, 480, 36}), 100);
}

TEST_F(InfoStripTest, DestinationDistanceAndHeightInGreen) {
    flags.set_destGuidance(1);
    // 1745 units north as in the guidance test, and 54000 - 51460 = 2540 cm, shown as 25m.
    target = NavigationTarget{{20203041, 84015183 + 1745}, 54000, "Top"};
    strip->onPosition(fix);
    const std::vector<std::string> t = texts(640, 36);
    std::string all;
    for (const std::string& s : t) all += "[" + s + "]";
    EXPECT_TRUE(has(t, " 0.112km ")) << all;
    EXPECT_TRUE(has(t, "25m"));
    const platform::Bitmap& bmp = strip->render(640, 36);
    test::KeepShot(bmp, "info-destination");
    // Green marks the destination fields in the lower half.
    EXPECT_GT(test::CountPixels(bmp, 0x008000, {0, 18, 640, 36}), 100);
    // Narrow screens with guidance show the altitude instead of the position.
    const std::vector<std::string> narrow = texts(320, 36);
    int altitudes = 0;
    for (const std::string& s : narrow) altitudes += s == "H 514m";
    // The altitude appears exactly once, in place of the latitude text checked below.
    EXPECT_EQ(altitudes, 1);
    for (const std::string& s : narrow) EXPECT_FALSE(s.rfind("48", 0) == 0 && s.back() == 'N') << s;
}

}  // namespace
}  // namespace trek
