// The info strip's texts: one table per field, the input in every message.
#include <gtest/gtest.h>

#include "ui/views/InfoFields.h"

namespace trek {
namespace {

// One case per expected text: speed in cm/s, unit system and the full text with its unit.
struct SpeedCase {
    int32_t cmPerS;
    UnitSystem units;
    const char* text;
};

// Around the threshold of 10 units per hour in each unit system.
const SpeedCase kSpeedCases[] = {
    {0, UnitSystem::Metric, "0.0 km/h"},
    {277, UnitSystem::Metric, "9.9 km/h"},    // 9 972 m/h
    {278, UnitSystem::Metric, "10 km/h"},     // 10 008 m/h
    {1000, UnitSystem::Metric, "36 km/h"},
    {13, UnitSystem::Metric, "0.4 km/h"},
    {0, UnitSystem::Imperial, "0.0 mph"},
    {100, UnitSystem::Imperial, "2.2 mph"},   // 3 600 m/h
    {446, UnitSystem::Imperial, "9.9 mph"},   // 16 056 m/h
    {447, UnitSystem::Imperial, "10.0 mph"},  // 16 092 m/h, still below the single-precision threshold
    {448, UnitSystem::Imperial, "10 mph"},    // 16 128 m/h
    {45, UnitSystem::Imperial, "1.0 mph"},    // 1 620 m/h: a whole mile, not 0.0
    {100, UnitSystem::Nautical, "1.9 kn"},    // 3 600 m/h
    {514, UnitSystem::Nautical, "9.9 kn"},    // 18 504 m/h (9.99 kn)
    {515, UnitSystem::Nautical, "10 kn"},     // 18 540 m/h
    {2000, UnitSystem::Nautical, "39 kn"},    // 72 000 m/h = 38.9 kn, rounded
    {0, UnitSystem::Nautical, "0.0 kn"},
};

// Each pair straddles the switch from one decimal to whole numbers: 277 cm/s is 9.972 km/h and
// reads 9.9, 278 cm/s is 10.008 km/h and reads 10.
TEST(InfoFieldsTest, SpeedTextsAroundTheThresholds) {
    for (const SpeedCase& c : kSpeedCases) {
        EXPECT_EQ(InfoSpeedText(c.cmPerS, c.units), c.text) << c.cmPerS << " cm/s, units " << static_cast<int>(c.units);
        // The large field: the same number without the unit.
        const std::string bare = InfoSpeedText(c.cmPerS, c.units, false);
        // Adding a space to the bare text and comparing it with the start of the full text
        // requires the bare form to be exactly the number before the unit, e.g. 0.0 for 0.0 km/h.
        EXPECT_EQ(std::string(c.text).substr(0, bare.size() + 1), bare + " ") << c.cmPerS << " cm/s";
    }
}

TEST(InfoFieldsTest, CourseInWholeDegrees) {
    const struct {
        int32_t mrad;
        const char* text;
    } cases[] = {{0, "0"}, {6283, "0"}, {3142, "180"}, {1571, "90"}, {-200, "349"}, {6283 + 1571, "90"}};
    for (const auto& c : cases) EXPECT_EQ(InfoCourseText(c.mrad), c.text) << c.mrad << " mrad";
}

TEST(InfoFieldsTest, AltitudeSatellitesCursorAndClock) {
    EXPECT_EQ(InfoAltitudeText(-150, UnitSystem::Metric), "H -1m");  // toward zero
    EXPECT_EQ(InfoAltitudeText(51460, UnitSystem::Metric), "H 514m");
    EXPECT_EQ(InfoAltitudeText(51460, UnitSystem::Imperial), "H 1715ft");
    EXPECT_EQ(InfoAltitudeText(-150, UnitSystem::Nautical), "H -5ft");

    const struct {
        int used, inView;
        const char* text;
    } sats[] = {{0, 7, "S -/7"}, {8, 12, "S 8/12"}, {5, 0, "S 5/-"}, {0, 0, "S -/-"}};
    // A zero in either count prints a dash in its place.
    for (const auto& c : sats) EXPECT_EQ(InfoSatellitesText(c.used, c.inView), c.text) << c.used << "/" << c.inView;

    EXPECT_EQ(InfoCursorAltitudeText(kInfoNoCursorAltitude, UnitSystem::Metric), "-.-m");
    EXPECT_EQ(InfoCursorAltitudeText(-3276800, UnitSystem::Imperial), "-.-ft");
    EXPECT_EQ(InfoCursorAltitudeText(51460, UnitSystem::Metric), "514m");
    EXPECT_EQ(InfoCursorAltitudeText(51460, UnitSystem::Nautical), "1715ft");

    // Minutes get two digits, hours only as many as they need.
    EXPECT_EQ(InfoClockText(9, 5), "9:05");
    EXPECT_EQ(InfoClockText(23, 59), "23:59");
}

TEST(InfoFieldsTest, DistanceFields) {
    EXPECT_EQ(InfoRecordedLengthText(1234.2, UnitSystem::Metric), "1.235km");
    EXPECT_EQ(InfoRecordedLengthText(1234.2, UnitSystem::Metric, false), "1.235");
    // Destination and measured lengths are padded with a space on each side.
    EXPECT_EQ(InfoDestinationDistanceText(1234.2, UnitSystem::Metric), " 1.235km ");
    EXPECT_EQ(InfoHeightDifferenceText(kInfoNoHeightDifference, UnitSystem::Metric), "");
    // -2550 cm is -25.5 m and prints as -25, toward zero as with altitudes.
    EXPECT_EQ(InfoHeightDifferenceText(-2550, UnitSystem::Metric), "-25m");
    EXPECT_EQ(InfoMeasuredLengthText(1500, UnitSystem::Metric), " 1.500km ");
    // One statute mile and one nautical mile each print as 1.000 in their units.
    EXPECT_EQ(InfoMeasuredLengthText(1609.344, UnitSystem::Imperial), " 1.000mi ");
    EXPECT_EQ(InfoMeasuredLengthText(1852, UnitSystem::Nautical), " 1.000nm ");
    // Paused recording blinks: shown on even seconds only.
    EXPECT_TRUE(InfoRecordedLengthVisible(false, 3));
    // Paused on an even second the length is visible; on an odd one, as below, hidden.
    EXPECT_TRUE(InfoRecordedLengthVisible(true, 4));
    EXPECT_FALSE(InfoRecordedLengthVisible(true, 5));
}

TEST(InfoFieldsTest, PositionInDegreesOrUtmWithTheGridOffset) {
    // Munich, Marienplatz: 48.137154 N, 11.575490 E.
    const GeoPoint p{20203041, 84015183};
    const InfoPositionText dm = InfoPosition(p, false, CoordinateFormat::DegMin, 'E');
    EXPECT_EQ(dm.first.substr(0, 2), "48") << dm.first;
    EXPECT_NE(dm.first.find("08.229"), std::string::npos) << dm.first;
    EXPECT_EQ(dm.second.back(), 'E') << dm.second;
    // The last argument is the letter ending the longitude text, so 'O' replaces 'E'.
    EXPECT_EQ(InfoPosition(p, false, CoordinateFormat::DegMin, 'O').second.back(), 'O');

    const InfoPositionText utm = InfoPosition(p, true, CoordinateFormat::DegMin, 'E');
    // In UTM the whole position goes into the first text and the second stays empty.
    EXPECT_TRUE(utm.second.empty());
    int zone = 0, easting = 0, northing = 0;
    char band = 0;
    // sscanf must fill all four fields, so the text is zone and band letter followed by easting
    // and northing separated by commas.
    ASSERT_EQ(std::sscanf(utm.first.c_str(), "%d%c, %d, %d", &zone, &band, &easting, &northing), 4) << utm.first;
    EXPECT_EQ(zone, 32);
    EXPECT_EQ(band, 'U');
    EXPECT_NEAR(easting, 691560, 100) << utm.first;
    EXPECT_NEAR(northing, 5334760, 100) << utm.first;

    const InfoPositionText shifted = InfoPosition(p, true, CoordinateFormat::DegMin, 'E', UtmGridOffset{100, -200});
    char expected[64];
    // The expected text is built from the parsed numbers, so the offset must be applied exactly,
    // 100 to easting and -200 to northing, in the same format.
    std::snprintf(expected, sizeof expected, "%d%c, %d, %d", zone, band, easting + 100, northing - 200);
    EXPECT_EQ(shifted.first, expected);
}

}  // namespace
}  // namespace trek
