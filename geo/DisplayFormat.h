#pragma once
// How numbers are shown to the user: the unit system of distances, speeds and
// altitudes, and the form of coordinates. The settings keep the user's choice
// (flag words cfg1 and cfg4, the UI language); the formatting calls take it as
// a value, so that they need no settings and tests hand in their own.
#include <cstdint>

namespace trek {

// The stored values of the flag words (see settings/FlagWords.h).
enum class UnitSystem : uint32_t { Metric = 0, Imperial = 1, Nautical = 2 };
enum class CoordinateFormat : uint32_t { DegMin = 0, DegMinSec = 1, Degrees = 2 };

struct DisplayFormat {
    UnitSystem units = UnitSystem::Metric;
    CoordinateFormat coordinates = CoordinateFormat::DegMin;
    char eastLetter = 'E';  // the UI language's letter for east ('O' in German)
    friend bool operator==(const DisplayFormat&, const DisplayFormat&) = default;
};

}  // namespace trek
