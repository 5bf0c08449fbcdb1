/*
 * Turns raw GPS values (speed in cm/s, course in mrad, altitudes in cm, lengths in metres,
 * positions) into the info strip's texts for a unit system. The functions keep no state. The speed
 * table is the only shared data: the speed text picks one row and uses its divisor, label and
 * below-ten test.
 */
#include "ui/views/InfoFields.h"
#include "ui/views/ViewStyle.h"

#include <cstdio>

#include "geo/GeoText.h"
#include "geo/Units.h"
#include "geo/Utm.h"

namespace trek {

namespace {

// One row per unit system: the metres of one unit, the label and the
// threshold test of "below 10 units per hour" (single precision, as always).
// The slow text shows whole units and tenths of the same unit, so 18 504 m/h
// reads 9.9 kn (the tenths were once taken from a 1850 m mile, showing 9.0).
struct SpeedRow {
    UnitSystem units;
    int64_t metresPerUnit;
    const char* label;
    bool (*below10)(int64_t m);
};

// Speeds reach the row tests as metres per hour. The metric test is m / 100 < 100, so below 10 000
// m/h. The other tests multiply by ten times the metres-to-unit factor and compare with 100 in
// float.
constexpr SpeedRow kSpeedRows[] = {
    {UnitSystem::Metric, 1000, "km/h", [](int64_t m) { return m / 100 < 100; }},
    {UnitSystem::Imperial, 1609, "mph", [](int64_t m) { return static_cast<float>(m) * 0.006213712f < 100.0f; }},
    {UnitSystem::Nautical, 1852, "kn", [](int64_t m) { return static_cast<float>(m) * 0.005399568f < 100.0f; }},
};

// A unit system not in the table falls back to the first row, metric.
const SpeedRow& SpeedRowOf(UnitSystem units) {
    for (const SpeedRow& row : kSpeedRows)
        if (row.units == units) return row;
    return kSpeedRows[0];
}

}  // namespace

std::string InfoSpeedText(int32_t speedCmPerS, UnitSystem units, bool withUnit) {
    const SpeedRow& row = SpeedRowOf(units);
    // cm/s times 36 gives metres per hour, so 100 cm/s becomes 3600 m/h.
    const int64_t m = static_cast<int64_t>(speedCmPerS) * 36;
    std::string text;
    if (m < 0) {
        text = "0.0";
    } else if (row.below10(m)) {
        // Tenths are truncated: 3600 m/h metric gives 36 tenths, shown as "3.6".
        const int64_t tenths = m * 10 / row.metresPerUnit;
        text = ViewPrintf("%d.%d", static_cast<int>(tenths / 10), static_cast<int>(tenths % 10));
    } else {
        // Whole units are rounded to nearest: 18 000 m/h metric gives (18 000 + 500) / 1000 = 18.
        text = ViewPrintf("%d", static_cast<int>((m + row.metresPerUnit / 2) / row.metresPerUnit));
    }
    if (withUnit) text += std::string(" ") + row.label;
    return text;
}

std::string InfoCourseText(int32_t courseMrad) {
    // Multiplying by 573 / 10000 truncates to degrees, so 6283 mrad gives 360, which the wrap
    // below turns into 0.
    const int64_t degrees = static_cast<int64_t>(courseMrad) * 573 / 10000;
    // Averaged courses may lie outside 0..6283; bring any value into 0..359.
    int64_t d = (degrees + 720) % 360;
    // Adding 720 is not enough for large negative values. For -20 000 mrad, -1146 degrees gives
    // -426 % 360 = -66, corrected here to 294.
    if (d < 0) d += 360;
    return ViewPrintf("%d", static_cast<int>(d));
}

std::string InfoAltitudeText(int32_t altitudeCm, UnitSystem units) {
    return units == UnitSystem::Metric ? ViewPrintf("H %dm", altitudeCm / 100) : ViewPrintf("H %dft", altitudeCm / 30);
}

std::string InfoSatellitesText(int used, int inView) {
    if (used && inView) return ViewPrintf("S %d/%d", used, inView);
    if (used) return ViewPrintf("S %d/-", used);
    if (inView) return ViewPrintf("S -/%d", inView);
    return "S -/-";
}

std::string InfoCursorAltitudeText(int32_t altitudeCm, UnitSystem units) {
    // An altitude whose whole metres equal -32768 also counts as none, as does the strip's marker.
    const bool none = altitudeCm / 100 == -32768 || altitudeCm == kInfoNoCursorAltitude;
    if (units == UnitSystem::Metric) return none ? "-.-m" : ViewPrintf("%dm", altitudeCm / 100);
    return none ? "-.-ft" : ViewPrintf("%dft", altitudeCm / 30);
}

std::string InfoClockText(int hour, int minute) { return ViewPrintf("%d:%2.2d", hour, minute); }

std::string InfoRecordedLengthText(double metres, UnitSystem units, bool withUnit) {
    return FormatDistance(withUnit ? "%.3lfuu" : "%.3lf", metres, units);
}

std::string InfoDestinationDistanceText(double metres, UnitSystem units) {
    return FormatDistance(" %.3fuu ", metres, units);
}

std::string InfoHeightDifferenceText(int32_t cm, UnitSystem units) {
    if (cm == kInfoNoHeightDifference) return {};
    return FormatAltitude(cm / 100, units);
}

std::string InfoMeasuredLengthText(double metres, UnitSystem units) {
    const float m = static_cast<float>(metres);
    switch (units) {
        case UnitSystem::Imperial: return ViewPrintf(" %.3fmi ", static_cast<double>(m * 0.0006213712f));
        case UnitSystem::Nautical: return ViewPrintf(" %.3fnm ", static_cast<double>(m * 0.0005399568f));
        case UnitSystem::Metric: break;
    }
    return ViewPrintf(" %.3fkm ", static_cast<double>(m * 0.001f));
}

InfoPositionText InfoPosition(GeoPoint position, bool utm, CoordinateFormat format, char eastLetter,
                              std::optional<UtmGridOffset> gridOffset) {
    if (!utm) return {FormatLatitude(position.lat, 3, format), FormatLongitude(position.lon, 3, format, eastLetter)};
    cUTM u(position.lat, position.lon);
    int32_t easting = static_cast<int32_t>(u.easting);
    int32_t northing = static_cast<int32_t>(u.northing);
    // Easting and northing are truncated before the grid offset is added, and the second text
    // stays empty.
    if (gridOffset) {
        easting += gridOffset->easting;
        northing += gridOffset->northing;
    }
    return {ViewPrintf("%d%c, %d, %d", static_cast<int>(u.zone), u.band, easting, northing), {}};
}

}  // namespace trek
