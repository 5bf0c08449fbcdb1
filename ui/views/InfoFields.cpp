#include "ui/views/InfoFields.h"

#include <cstdio>

#include "geo/GeoText.h"
#include "geo/Units.h"
#include "geo/Utm.h"

namespace trek {

namespace {

std::string Printf(const char* format, auto... args) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// One row per unit system: the whole and tenths of the slow text, the rounded
// fast text and the label. m is metres per hour.
struct SpeedRow {
    UnitSystem units;
    const char* label;
    bool (*below10)(int64_t m);
    int64_t (*whole)(int64_t m);
    int64_t (*tenth)(int64_t m);
    int64_t (*rounded)(int64_t m);
};

constexpr SpeedRow kSpeedRows[] = {
    {UnitSystem::Metric, "km/h", [](int64_t m) { return m / 100 < 100; }, [](int64_t m) { return m / 1000; },
     [](int64_t m) { return (m / 100) % 10; }, [](int64_t m) { return (m + 500) / 1000; }},
    {UnitSystem::Imperial, "mph", [](int64_t m) { return static_cast<float>(m) * 0.006213712f < 100.0f; },
     [](int64_t m) { return m / 1609; }, [](int64_t m) { return m / 160 - (m / 1600) * 10; },
     [](int64_t m) { return (m + 804) / 1609; }},
    {UnitSystem::Nautical, "kn", [](int64_t m) { return static_cast<float>(m) * 0.005399568f < 100.0f; },
     [](int64_t m) { return m / 1852; }, [](int64_t m) { return m / 185 - (m / 1850) * 10; },
     [](int64_t m) { return (m + 926) / 1852; }},
};

const SpeedRow& SpeedRowOf(UnitSystem units) {
    for (const SpeedRow& row : kSpeedRows)
        if (row.units == units) return row;
    return kSpeedRows[0];
}

}  // namespace

std::string InfoSpeedText(int32_t speedCmPerS, UnitSystem units, bool withUnit) {
    const SpeedRow& row = SpeedRowOf(units);
    const int64_t m = static_cast<int64_t>(speedCmPerS) * 36;
    std::string text = row.below10(m) ? Printf("%d.%d", static_cast<int>(row.whole(m)), static_cast<int>(row.tenth(m)))
                                      : Printf("%d", static_cast<int>(row.rounded(m)));
    if (withUnit) text += std::string(" ") + row.label;
    return text;
}

std::string InfoCourseText(int32_t courseMrad) {
    const int64_t degrees = static_cast<int64_t>(courseMrad) * 573 / 10000;
    // Averaged courses may lie outside 0..6283; bring any value into 0..359.
    int64_t d = (degrees + 720) % 360;
    if (d < 0) d += 360;
    return Printf("%d", static_cast<int>(d));
}

std::string InfoAltitudeText(int32_t altitudeCm, UnitSystem units) {
    return units == UnitSystem::Metric ? Printf("H %dm", altitudeCm / 100) : Printf("H %dft", altitudeCm / 30);
}

std::string InfoSatellitesText(int used, int inView) {
    if (used && inView) return Printf("S %d/%d", used, inView);
    if (used) return Printf("S %d/-", used);
    if (inView) return Printf("S -/%d", inView);
    return "S -/-";
}

std::string InfoCursorAltitudeText(int32_t altitudeCm, UnitSystem units) {
    const bool none = altitudeCm / 100 == -32768 || altitudeCm == kInfoNoCursorAltitude;
    if (units == UnitSystem::Metric) return none ? "-.-m" : Printf("%dm", altitudeCm / 100);
    return none ? "-.-ft" : Printf("%dft", altitudeCm / 30);
}

std::string InfoClockText(int hour, int minute) { return Printf("%d:%2.2d", hour, minute); }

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
        case UnitSystem::Imperial: return Printf(" %.3fmi ", static_cast<double>(m * 0.0006213712f));
        case UnitSystem::Nautical: return Printf(" %.3fnm ", static_cast<double>(m * 0.0005399568f));
        case UnitSystem::Metric: break;
    }
    return Printf(" %.3fkm ", static_cast<double>(m * 0.001f));
}

InfoPositionText InfoPosition(GeoPoint position, bool utm, CoordinateFormat format, char eastLetter,
                              std::optional<UtmGridOffset> gridOffset) {
    if (!utm) return {FormatLatitude(position.lat, 3, format), FormatLongitude(position.lon, 3, format, eastLetter)};
    cUTM u(position.lat, position.lon);
    int32_t easting = static_cast<int32_t>(u.easting);
    int32_t northing = static_cast<int32_t>(u.northing);
    if (gridOffset) {
        easting += gridOffset->easting;
        northing += gridOffset->northing;
    }
    return {Printf("%d%c, %d, %d", static_cast<int>(u.zone), u.band, easting, northing), {}};
}

}  // namespace trek
