#pragma once
// Queries to the Munich public-transport services, handed to the web browser:
// live departures of a stop and trip requests between two places or
// positions. The program builds the address; the browser shows the answer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geo/GeoUnits.h"

namespace trek::platform {
class Registry;
}

namespace trek {

// Registry values under "SOFTWARE\Ostrafen\Trekvane" (HKLM) with the services'
// base addresses; without one, its menu entry is disabled.
constexpr const char* kMvgHostValue = "MVGLiveHost";   // live departures
constexpr const char* kMvvHostValue = "MVVTripHost";   // trip requests

struct TransitServices {
    std::string departuresBase;  // ends with '/'
    std::string tripBase;
};
TransitServices ReadTransitServices(const platform::Registry& registry);

struct TransitDate {
    int day = 1, month = 1, year = 2000;
    int hour = 0, minute = 0;
};

// A place typed by name, or a position (a map point, or the GPS position
// taken when the query is sent).
struct TransitEndpoint {
    std::string name;
    std::optional<GeoPoint> position;
};

// "ims/dfi.svc?haltestelle=%s&fussweg=0&zeilen=7&verkehr=%d&auswahl=true" after the base.
std::string DeparturesUrl(std::string_view base, std::string_view stop, int kinds);
// "mobile/XSLT_TRIP_REQUEST2?language=de&name_origin=..." after the base.
std::string TripUrl(std::string_view base, const TransitEndpoint& origin, const TransitEndpoint& destination,
                    const TransitDate& when, bool arrival);
// "%ld:%ld:MVTT": Gauss-Krueger easting, then 6 160 000 minus the northing.
std::string TransitCoordinate(GeoPoint position);

// The date and time fields. A date is day, month and year, or day and month
// (the year stays); a time is hour and minute. Numbers are separated by any
// of " .,:;-_/\%". False leaves `date` unchanged.
bool ParseTransitDate(std::string_view text, TransitDate& date);
bool ParseTransitTime(std::string_view text, TransitDate& date);
std::string FormatTransitDate(const TransitDate& date);  // "%2.2d.%2.2d.%4.4d"
std::string FormatTransitTime(const TransitDate& date);  // "%2.2d:%2.2d"
// "DD.MM.YYYY HH:MM"
bool ParseTransitDateTime(std::string_view text, TransitDate& date);

// ---- the browser ----------------------------------------------------------------------------

// The program registered for web addresses: HKCR "http\Shell\Open\Command",
// default value, as an argument vector without its "%1" placeholder; xdg-open
// when none is registered.
std::vector<std::string> BrowserCommand(const platform::Registry& registry);
// Starts the browser with the address as its last argument (never a shell).
bool OpenInBrowser(const platform::Registry& registry, const std::string& url, std::string* error = nullptr);

}  // namespace trek
