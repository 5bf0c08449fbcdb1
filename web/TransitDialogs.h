#pragma once
// The departures and trip dialogs of the Munich transit queries. Each asks
// before connecting and then hands the query's address to the browser.
#include <functional>
#include <optional>
#include <string>

#include "geo/GeoUnits.h"
#include "web/TransitQuery.h"

namespace trek::platform {
class WindowSystem;
class Registry;
}  // namespace trek::platform

namespace trek {

enum : int {
    IDD_MVG_LIVE = 40269,
    IDD_MVV_TRIP = 40232,
    IDC_MVG_STOP = 1301,
    IDC_MVG_UBAHN = 1302,  // the transport kinds, one bit each (see kTransitKinds)
    IDC_MVG_BUS = 1303,
    IDC_MVG_TRAM = 1304,
    IDC_MVG_SBAHN = 1305,
    IDC_MVV_START = 1311,
    IDC_MVV_DEST = 1312,
    IDC_MVV_DATE = 1313,
    IDC_MVV_TIME = 1314,
    IDC_MVV_DEPARTURE = 1315,
    IDC_MVV_ARRIVAL = 1316,
};

constexpr const char* kConnectQuestion =
    "Do you want to connect to the internet?\r\nThis may incur costs with your cell phone provider.";
constexpr const char* kDeparturesCaption = "MVG live";
constexpr const char* kTripCaption = "MVV-Auskunft";
// The word in the Start and Ziel fields that means the current GPS position.
constexpr const char* kGpsWord = "GPS";

struct TransitEnvironment {
    platform::WindowSystem& system;
    const platform::Registry& registry;
    std::function<std::optional<GeoPoint>()> gpsPosition;  // nullopt without a fix
    // Opens the address; OpenInBrowser on the registry when not set.
    std::function<bool(const std::string& url)> open;
};

// The query record, remembered for the run.
struct TransitMemory {
    std::string stop;
    int kinds = 15;               // every kind
    std::string origin = kGpsWord;
    std::string destination;
    bool arrival = false;
};
TransitMemory& TransitRemembered();

// "MVV Start" and "MVV Ziel": a map position as the trip's origin or destination.
void SetTripOrigin(GeoPoint position);
void SetTripDestination(GeoPoint position);
// A field's text: "GPS", a position "lat, lon" in decimal degrees, else a place name.
std::optional<TransitEndpoint> ReadTransitEndpoint(const std::string& text,
                                                   const std::function<std::optional<GeoPoint>()>& gps);
std::string PositionFieldText(GeoPoint position);

// Whether the service's base address is configured (the menu entry is enabled).
bool DeparturesConfigured(const platform::Registry& registry);
bool TripConfigured(const platform::Registry& registry);

// The dialogs; the address opened, or nothing (cancelled, answered No, not configured).
std::optional<std::string> RunDeparturesQuery(TransitEnvironment& environment);
std::optional<std::string> RunTripQuery(TransitEnvironment& environment);

}  // namespace trek
