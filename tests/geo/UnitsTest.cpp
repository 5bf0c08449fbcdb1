/*
 * Checks the unit formatting helpers through their printed text. Distances go from metres into the
 * chosen system's unit, and a "uu" pair in the format becomes the distance label. Speeds have a
 * "u" in the format replaced by the speed label. Altitudes are shown in metres or feet. The last
 * test reads the unit system from a FlagWords value and uses it with the same helpers.
 */
#include <gtest/gtest.h>

#include "geo/Units.h"
#include "settings/FlagWords.h"

namespace trek {
namespace {

// One table row: the unit system, a printf-style format, the distance in metres and the exact text
// expected back.
struct DistanceCase {
    UnitSystem units;
    const char* format;
    double metres;
    const char* text;
};

// The label pair is replaced wherever it sits, with or without a space before it. For example,
// 1234.2 m gets half a metre added to make 1234.7, which is 1.2347 km and prints as "1.235km".
TEST(Units, FormatDistanceInEachSystem) {
    const DistanceCase cases[] = {
        {UnitSystem::Metric, " %.3fuu ", 1234.2, " 1.235km "},
        {UnitSystem::Metric, "%.3lfuu", 12.4, "0.013km"},  // half a metre is added before printing
        {UnitSystem::Metric, " %.3f uu ", 2000.2, " 2.001 km "},
        {UnitSystem::Imperial, "%.3lfuu", 1609.344, "1.000mi"},
        {UnitSystem::Imperial, " %.3f uu ", 16093.44 * 2, " 20.000 mi "},
        {UnitSystem::Nautical, "%.3lfuu", 1852.0 * 3, "3.000nm"},
        {UnitSystem::Metric, "%.1f", 15300.0, "15.3"},  // no label pair in the format
        {UnitSystem::Metric, "%8.2fuu", 1000.0, "    1.00km"},
    };
    for (const DistanceCase& c : cases)
        EXPECT_EQ(FormatDistance(c.format, c.metres, c.units), c.text) << c.format << " " << c.metres;
}

// Only the first float conversion takes the number; other conversions are copied as text, "%%"
// becomes one "%", and a lone "%" stays as it is.
TEST(Units, FormatTakesOneNumberAndPrintsOtherConversionsAsText) {
    EXPECT_EQ(FormatDistance("%s %.1f %n %.1f", 1000.0, UnitSystem::Metric), "%s 1.0 %n %.1f");
    EXPECT_EQ(FormatDistance("100%% %.1f", 1000.0, UnitSystem::Metric), "100% 1.0");
    EXPECT_EQ(FormatDistance("%", 1.0, UnitSystem::Metric), "%");
    EXPECT_EQ(FormatDistance("%999999.999999f", 1.0, UnitSystem::Metric).size(), 99u);  // bounded width
}

TEST(Units, FormatSpeedInsertsTheLabel) {
    EXPECT_EQ(FormatSpeed("u %.1f,", 125, UnitSystem::Metric), "km/h 12.5,");
    EXPECT_EQ(FormatSpeed("u %.1f,", 125, UnitSystem::Imperial), "mph 7.8,");
    EXPECT_EQ(FormatSpeed("u %.1f,", 125, UnitSystem::Nautical), "kn 6.7,");
    EXPECT_EQ(FormatSpeed("%.1f,", 1000, UnitSystem::Imperial), "62.2,");
    EXPECT_EQ(FormatSpeed("%.1f", 0, UnitSystem::Nautical), "0.0");
}

// Feet count as 0.3 m here, so 100 m gives 100 / 0.3 = 333.3, printed as 333.
TEST(Units, AltitudeUsesFeetOfThirtyCentimetres) {
    EXPECT_EQ(FormatAltitude(100, UnitSystem::Metric), "100m");
    EXPECT_EQ(FormatAltitude(100, UnitSystem::Imperial), "333ft");
    EXPECT_EQ(FormatAltitude(100, UnitSystem::Nautical), "333ft");
    EXPECT_EQ(FormatAltitude(-100, UnitSystem::Imperial), "-333ft");  // truncated toward zero
    EXPECT_EQ(FormatAltitude(2147483647, UnitSystem::Imperial), "2147483647ft");  // saturates
}

TEST(Units, Labels) {
    EXPECT_EQ(DistanceUnitLabel(UnitSystem::Metric), "km");
    EXPECT_EQ(DistanceUnitLabel(UnitSystem::Imperial), "mi");
    EXPECT_EQ(DistanceUnitLabel(UnitSystem::Nautical), "nm");
    EXPECT_EQ(DistanceDeltaUnitLabel(UnitSystem::Nautical), "\xCE\x94nm");
    EXPECT_EQ(AltitudeUnitLabel(UnitSystem::Metric), "m");
    EXPECT_EQ(AltitudeUnitLabel(UnitSystem::Nautical), "ft");
    EXPECT_EQ(SpeedUnitLabel(UnitSystem::Imperial), "mph");
}

// The unit system comes from the stored flag word as a value; every stored
// form of it gives the right labels.
TEST(Units, UnitSystemOfTheStoredFlagWord) {
    FlagWords flags;
    flags.set_unitSystemRaw(3);  // 3 is stored for nautical as well
    EXPECT_EQ(DistanceUnitLabel(flags.unitSystem()), "nm");
    // 30 m / 0.3 gives exactly 100 ft.
    EXPECT_EQ(FormatAltitude(30, flags.unitSystem()), "100ft");
    flags.setUnitSystem(UnitSystem::Metric);
    // 1500.2 m plus half a metre is 1.5007 km, printed as "1.501km".
    EXPECT_EQ(FormatDistance("%.3fuu", 1500.2, flags.unitSystem()), "1.501km");
    // The speed argument is ten times the km/h shown, so 36 prints as 3.6.
    EXPECT_EQ(FormatSpeed("%.1fu", 36, flags.unitSystem()), "3.6km/h");
}

}  // namespace
}  // namespace trek
