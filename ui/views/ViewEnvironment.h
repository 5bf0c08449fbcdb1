#pragma once
// What the profile, satellites, NMEA, guidance views and the info strip read
// from the rest of the program, handed in so that tests give their own. The
// process-wide one (ProcessViewEnvironment) reads the current fix, the
// receiver's text buffer and the catalogue; what only the shell knows (the
// settings, the UI strings, the recording, the map cursor) it takes from
// ViewHooks(), which the shell fills at start.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "geo/DisplayFormat.h"
#include "geo/GeoUnits.h"
#include "gps/GpsFix.h"
#include "platform/core/Clock.h"
#include "settings/FlagWords.h"
#include "ui/views/InfoFields.h"

namespace trek {

class PoiSymbolLibrary;
class Tour;

// The destination of the guidance views.
struct NavigationTarget {
    GeoPoint position;
    int32_t altitudeCm = 0;  // 0 or -99999: none
    std::string name;
};

struct ViewEnvironment {
    FlagWords* flags = nullptr;
    PoiSymbolLibrary* symbols = nullptr;              // POI symbols in the profile (optional)
    std::function<int()> displayScale;                // 1 or 2
    std::function<GpsFix()> fix;                      // the current fix
    std::function<bool()> receiverPresent;            // a receiver exists
    std::function<std::vector<std::string>()> nmeaLines;  // the receiver's latest text batch
    std::function<Tour*()> selectedTour;
    std::function<std::optional<NavigationTarget>()> destination;
    std::function<void(GeoPoint)> showOnMap;          // the profile cursor handed to the map
    std::function<std::optional<double>()> recordedLength;  // metres; nullopt: not recording
    std::function<std::optional<double>()> measuredLength;  // metres; nullopt: no measurement
    std::function<std::optional<GeoPoint>()> mapCursor;     // map in cursor mode
    std::function<int32_t()> cursorAltitude;                 // cm, kInfoNoCursorAltitude = none
    std::function<std::optional<UtmGridOffset>()> gridOffset;
    std::function<platform::LocalTime()> localTime;
    std::function<char()> eastLetter;

    int scale() const { return displayScale ? std::max(1, displayScale()) : 1; }
    UnitSystem units() const { return flags ? flags->unitSystem() : UnitSystem::Metric; }
    // Units, coordinate form and east letter, as the formatting calls take them.
    DisplayFormat display() const {
        DisplayFormat d;
        d.units = units();
        if (flags) d.coordinates = flags->coordinateFormat();
        if (eastLetter) d.eastLetter = eastLetter();
        return d;
    }
};

// What the shell registers at start (all optional).
struct ViewHookTable {
    // From the settings record, which the views do not read themselves.
    std::function<std::string()> selectedTourName;               // "" none
    std::function<std::optional<GeoPoint>()> storedDestination;  // the destination saved last
    std::function<char()> eastLetter;                            // of the UI language
    std::function<std::string(uint32_t)> text;                   // UI string; "" when the language has none
    std::function<std::optional<double>()> recordedLength;
    std::function<Tour*()> recordedTour;
    std::function<std::optional<double>()> measuredLength;
    std::function<void(GeoPoint)> showOnMap;
};
ViewHookTable& ViewHooks();

// The process-wide environment.
ViewEnvironment ProcessViewEnvironment();

// A UI string (ViewHooks().text), or the English text when there is none.
std::string ViewString(uint32_t id, const char* english);

}  // namespace trek
