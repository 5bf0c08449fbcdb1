#pragma once
// The texts of the info strip, as pure functions of a value and the unit
// system, so that what the strip shows can be checked without drawing.
// Integer arithmetic where the strip has always used it (truncating
// divisions); the thresholds that were computed in single precision stay so.
#include <cstdint>
#include <optional>
#include <string>

#include "geo/GeoUnits.h"
#include "settings/FlagWords.h"

namespace trek {

// The strip's marker for "no height difference" and "no cursor altitude".
constexpr int32_t kInfoNoHeightDifference = 2147483647;
constexpr int32_t kInfoNoCursorAltitude = -99999;  // cm

// Speed in cm/s: "3.6 km/h", "12 km/h", "2.2 mph", "1.9 kn" ... With
// withUnit false the large field's bare number ("3.6", "12").
std::string InfoSpeedText(int32_t speedCmPerS, UnitSystem units, bool withUnit = true);
// Course in mrad, in whole degrees 0..359 (the degree circle is drawn).
std::string InfoCourseText(int32_t courseMrad);
// "H %dm" (cm / 100) or "H %dft" (cm / 30), truncated toward zero.
std::string InfoAltitudeText(int32_t altitudeCm, UnitSystem units);
// "S %d/%d", "S %d/-", "S -/%d", "S -/-".
std::string InfoSatellitesText(int used, int inView);
// Altitude at the map cursor: "%dm" / "%dft", "-.-m" / "-.-ft" without one.
std::string InfoCursorAltitudeText(int32_t altitudeCm, UnitSystem units);
// "%d:%2.2d".
std::string InfoClockText(int hour, int minute);
// The recorded length "%.3lfuu", or "%.3lf" where the unit would not fit.
std::string InfoRecordedLengthText(double metres, UnitSystem units, bool withUnit = true);
// " %.3fuu ".
std::string InfoDestinationDistanceText(double metres, UnitSystem units);
// Height difference to the destination (cm): FormatAltitude of cm / 100; empty when none.
std::string InfoHeightDifferenceText(int32_t cm, UnitSystem units);
// " %.3fkm ", " %.3fmi ", " %.3fnm " (single precision factors).
std::string InfoMeasuredLengthText(double metres, UnitSystem units);

// The position: two texts (latitude, longitude) or one UTM text in `first`.
struct InfoPositionText {
    std::string first;
    std::string second;  // empty for UTM
};
// The UTM grid offset of the current map (metres added to easting, northing).
struct UtmGridOffset {
    int32_t easting = 0;
    int32_t northing = 0;
};
// Latitude/longitude with precision 3 in the coordinate format, or
// "%d%C, %d, %d" (zone, band, easting, northing) plus the map's grid offset.
InfoPositionText InfoPosition(GeoPoint position, bool utm, CoordinateFormat format, char eastLetter,
                              std::optional<UtmGridOffset> gridOffset = std::nullopt);

// Whether the recorded-length field shows at this second: always while
// recording runs; while paused only on even seconds (it blinks).
inline bool InfoRecordedLengthVisible(bool paused, int localSecond) { return !paused || localSecond % 2 == 0; }

}  // namespace trek
