#pragma once
// Coordinate text: reading what the user (or a map description file) wrote, and
// the latitude/longitude forms shown on screen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "geo/DisplayFormat.h"

namespace trek {

// Reads one latitude or longitude and returns it in geo units, or -1 when no
// number could be read. Accepted forms, tried in this order (first complete
// match wins; separators are any run of the listed characters):
//   1. D <deg-mark> M <min-mark> H       degrees, decimal minutes, hemisphere
//   2. D <deg-mark> M <min-mark> S <sec-mark> H
//   3. D <deg-mark> H                     decimal degrees with a degree mark
//   4. D H                                decimal degrees, hemisphere
//   5. D                                  a bare number of degrees (sign kept)
// deg-mark: space, degree sign, d D g G. min-mark: space, ' and (text from the
// user only) m M. sec-mark: space, ". Hemisphere letters E O N keep the value,
// W S negate it (either case; only the first letter counts). Leading white
// space before a number is skipped. The minus sign belongs to the degrees only:
// "-12°30'S" is -12° + 30' = -11.5°, negated by S.
// This variant reads UTF-8 (degree sign U+00B0).
int32_t ParseGeoAngle(std::string_view utf8);
// The same for 8-bit text from map description files: the degree sign is the
// single byte 0xB0 and only space and ' mark minutes.
int32_t ParseGeoAngle8(std::string_view bytes);

// A coordinate a person typed, read whole or refused. Unlike ParseGeoAngle,
// which keeps what a stored file's prefix says, this takes every part or names
// the one it could not read: "48 7 24.2" is 48°07'24.2", "11,5" is 11.5°, and
// "48 7x" is refused at "x".
// Form: [H] [+|-] D [deg-mark] [M [min-mark] [S [sec-mark]]] [H], blanks
// anywhere between parts. Only the last part may have decimals (point or
// comma); minutes and seconds lie below 60, degrees at most 180. H is one of
// N S E O W (either case; S and W negate), before or after, not both; a sign
// and S or W together are refused as contradictory.
// deg-mark: degree sign, d D g G (and U+00BA); min-mark: ' m M (and U+2032);
// sec-mark: " or '' (and U+2033). The 8-bit variant reads the degree sign as
// byte 0xB0 and only ' and " as marks.
struct GeoAngleRead {
    bool ok = false;
    int32_t value = 0;       // geo units, when ok
    size_t errorAt = 0;      // byte offset of the part that could not be read
    std::string problem;     // e.g. "cannot read \"x\" (character 6)"
};
GeoAngleRead ReadGeoAngle(std::string_view utf8);
GeoAngleRead ReadGeoAngle8(std::string_view bytes);

// Longest text FormatLatitude/FormatLongitude produce, with the terminating NUL.
constexpr size_t kGeoTextCapacity = 32;

// Formats a geo-unit latitude ("48°30.500'N") or longitude in the given format.
// precision: dm -> minute decimals (2, 3, otherwise 4); d -> 6 decimals below 4,
// 7 from 4 on; dms ignores it. The degree sign is written as UTF-8.
// These write into `out` (at least kGeoTextCapacity bytes, NUL-terminated) and
// return the length, so that drawing code needs no allocation.
size_t FormatLatitude(char* out, int32_t value, int precision, CoordinateFormat format);
size_t FormatLongitude(char* out, int32_t value, int precision, CoordinateFormat format, char eastLetter);

std::string FormatLatitude(int32_t value, int precision, CoordinateFormat format);
std::string FormatLongitude(int32_t value, int precision, CoordinateFormat format, char eastLetter);

// The same three forms with `decimals` (0..9) digits on their last part:
// degrees in d, minutes in dm, seconds in dms, rounded (59.99995' becomes the
// next whole degree). For tools that let the user choose the precision.
std::string FormatLatitudeDecimals(int32_t value, int decimals, CoordinateFormat format);
std::string FormatLongitudeDecimals(int32_t value, int decimals, CoordinateFormat format, char eastLetter);

// The same in the user's display format (its coordinate form and east letter).
std::string FormatLatitude(int32_t value, int precision, const DisplayFormat& display);
std::string FormatLongitude(int32_t value, int precision, const DisplayFormat& display);

}  // namespace trek
