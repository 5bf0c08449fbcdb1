// trektool search, trektool transit: the place search and the transit query
// addresses, as the program's dialogs use them.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geo/GeoUnits.h"
#include "platform/core/Registry.h"
#include "tools/trektool/Command.h"
#include "tools/trektool/Json.h"
#include "tours/exchange/Importer.h"
#include "web/AddressGeocoding.h"
#include "web/PlaceSearch.h"
#include "web/PlaceSearchDialog.h"
#include "web/TransitDialogs.h"
#include "web/TransitQuery.h"

namespace trek::tool {

namespace {

// Address lists imported by "trektool import" are geocoded like the program's.
[[maybe_unused]] const bool kGeocoderInstalled = (InstallAddressGeocoder(), true);

int RunSearch(const std::vector<std::string>& args) {
    const char* usage = "usage: search TEXT [--region NAME] [--service URL]";
    std::string text, service;
    // The default region is the last entry of PlaceRegions().
    const PlaceRegion* region = &PlaceRegions().back();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--region" || a == "--service") {
            if (i + 1 >= args.size()) return UsageError(a + " needs a value");
            const std::string& v = args[++i];
            if (a == "--service") {
                service = v;
                continue;
            }
            // FindPlaceRegion returns null for an unknown name, and the error then lists every
            // region label.
            region = FindPlaceRegion(v);
            if (!region) {
                std::string names;
                for (const PlaceRegion& r : PlaceRegions()) names += (names.empty() ? "" : ", ") + r.label;
                return UsageError("unknown region " + v + " (" + names + ")");
            }
        } else if (a.starts_with("--")) {
            return UsageError("unknown option " + a);
        } else if (text.empty()) {
            // The first plain word is the search text, and a second plain word is a usage error.
            text = a;
        } else {
            return UsageError(usage);
        }
    }
    if (text.empty()) return UsageError(usage);
    // The services and their settings come from the registry.
    PlaceSearchConfig config = ReadPlaceSearchConfig(platform::Registry::instance());
    if (!service.empty()) {
        // The given address stands for the first service; the second is not asked.
        PlaceService first = config.services.empty() ? PlaceService{} : config.services.front();
        // A first service of Geonames form is replaced by a default one, so its settings do not
        // carry over to the given address.
        if (first.form == PlaceServiceForm::Geonames) first = PlaceService{};
        first.base = service.back() == '/' ? service : service + "/";
        config.services = {first};
    }
    PlaceSearch search(config);
    PlaceLookup found = search.search(text, *region);
    // The failure message is kNothingFound, followed by the search error in parentheses when there
    // is one.
    if (!found.found) return Failure(std::string(kNothingFound) + (found.error.empty() ? "" : " (" + found.error + ")"));
    for (const Place& p : found.places)
        std::printf("{\"name\":%s,\"country\":%s,\"lat\":%.7f,\"lon\":%.7f}\n", JsonString(p.name).c_str(),
                    JsonString(p.country).c_str(), GeoToDegrees(p.lat), GeoToDegrees(p.lon));
    return 0;
}

// "LON,LAT" in degrees is a position; anything else a place name.
TransitEndpoint Endpoint(const std::string& text) {
    // ScanDouble advances pos past each number. "11.58,48.14" gives lon 11.58 and lat 48.14.
    // "11.58,48.14 x" leaves pos short of the end, and "11.58,95" has a latitude beyond 90, so
    // both are taken as place names.
    size_t pos = 0;
    double lon, lat;
    if (ScanDouble(text, pos, lon) && pos < text.size() && text[pos] == ',' && ScanDouble(text, ++pos, lat) &&
        pos == text.size() && std::fabs(lat) <= 90 && std::fabs(lon) <= 180)
        return TransitEndpoint{{}, GeoPoint{DegreesToGeoRounded(lon), DegreesToGeoRounded(lat)}};
    return TransitEndpoint{text, std::nullopt};
}

int RunTransit(const std::vector<std::string>& args) {
    const char* usage =
        "usage: transit trip --from LON,LAT|NAME --to LON,LAT|NAME --time \"DD.MM.YYYY HH:MM\" [--arrival] "
        "[--service URL] | transit departures STOP [--kind N] [--service URL]";
    // The first word picks the query, and every option is checked against it.
    if (args.empty() || (args[0] != "trip" && args[0] != "departures")) return UsageError(usage);
    const bool trip = args[0] == "trip";
    std::string from, to, time, service, stop;
    bool arrival = false;
    int kinds = 15;
    // For departures, the first plain word is the stop; a second plain word is a usage error.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // value takes the next word and advances i. It returns false when no word follows.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string kindText;
        // An option that belongs to the other query falls through to the usage error, for example
        // --kind with trip.
        if (a == "--arrival" && trip) arrival = true;
        else if (a == "--from" && trip) { if (!value(from)) return UsageError("--from needs a value"); }
        else if (a == "--to" && trip) { if (!value(to)) return UsageError("--to needs a value"); }
        else if (a == "--time" && trip) { if (!value(time)) return UsageError("--time needs a value"); }
        else if (a == "--service") { if (!value(service)) return UsageError("--service needs a value"); }
        else if (a == "--kind" && !trip) {
            if (!value(kindText)) return UsageError("--kind needs a number");
            size_t pos = 0;
            long k;
            // The whole word must be a decimal number within 0..0xFFFF.
            if (!ScanInt(kindText, pos, k) || pos != kindText.size() || k < 0 || k > 0xFFFF)
                return UsageError("--kind needs a number, not " + kindText);
            kinds = int(k);
        } else if (!trip && !a.starts_with("--") && stop.empty()) stop = a;
        else return UsageError(usage);
    }
    const TransitServices services = ReadTransitServices(platform::Registry::instance());
    // A given address gets a trailing '/', while the registry bases are used as stored.
    if (!service.empty() && service.back() != '/') service += '/';
    if (trip) {
        if (from.empty() || to.empty() || time.empty()) return UsageError(usage);
        TransitDate when;
        if (!ParseTransitDateTime(time, when)) return UsageError("--time wants \"DD.MM.YYYY HH:MM\", not " + time);
        if (service.empty()) service = services.tripBase;
        if (service.empty())
            return Failure(std::string("no trip service: set the registry value ") + kMvvHostValue + " or give --service");
        // Each endpoint is read by Endpoint, so a position and a place name can be mixed.
        std::printf("%s\n", TripUrl(service, Endpoint(from), Endpoint(to), when, arrival).c_str());
    } else {
        if (stop.empty()) return UsageError(usage);
        if (service.empty()) service = services.departuresBase;
        if (service.empty())
            return Failure(std::string("no departures service: set the registry value ") + kMvgHostValue +
                           " or give --service");
        std::printf("%s\n", DeparturesUrl(service, stop, kinds).c_str());
    }
    return 0;
}

}  // namespace

TREKTOOL_COMMAND("search",
                 "search TEXT [--region NAME] [--service URL]\n"
                 "                                   find places by name; JSON lines (name, country, lat, lon);\n"
                 "                                   --service replaces the first service, the second is not asked",
                 RunSearch);
TREKTOOL_COMMAND("transit",
                 "transit trip --from LON,LAT|NAME --to LON,LAT|NAME --time \"DD.MM.YYYY HH:MM\" [--arrival]\n"
                 "transit departures STOP [--kind N]\n"
                 "                                   print the transit query address ([--service URL] for the base)",
                 RunTransit);

}  // namespace trek::tool
