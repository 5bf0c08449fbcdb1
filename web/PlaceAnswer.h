#pragma once
// The answers of the place-search services, read into one list of places.
// Three forms are understood, whichever service sent them:
//   OpenStreetMap Nominatim: <place lat=".." lon=".." display_name=".."> with
//     an optional <country> child (addressdetails=1);
//   geonames: <geoname> with <name>, <countryName>, <lat>, <lng>;
//   the older placemark form: <Placemark> with <LocalityName>,
//     <ThoroughfareName>, <CountryName> and <coordinates>lon,lat,alt</coordinates>.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trek {

struct Place {
    std::string name;      // UTF-8, at most kPlaceTextCapacity bytes
    std::string country;
    int32_t lon = 0;       // geo units
    int32_t lat = 0;
    int32_t altitude = 0;  // centimetres
    friend bool operator==(const Place&, const Place&) = default;
};

// Name and country keep at most 259 characters each (cut at a character edge).
constexpr size_t kPlaceTextCapacity = 259 * 4;
constexpr size_t kPlaceTextCharacters = 259;

struct PlaceAnswer {
    bool wellFormed = false;   // parsed to the end without an XML error
    bool recognised = false;   // a service's answer (searchresults, geonames, kml), not some page
    std::vector<Place> places; // those read before an error, in the answer's order
    std::string error;         // the XML error, when not well formed
};

// Places without a readable position are left out: a place at 0, 0 would
// send the map (or an imported address) to the Gulf of Guinea.
PlaceAnswer ParsePlaceAnswer(std::string_view xml);

// "%s, %s" (name, country), as the result list shows a place; the name alone
// when the country is not known.
std::string PlaceLabel(const Place& place);

}  // namespace trek
