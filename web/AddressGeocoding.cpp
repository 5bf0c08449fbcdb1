/*
 * Resolves an address to a position for the address-list import by asking only the first
 * configured place-search service, worldwide, and taking the first place it returns.
 */
#include "web/AddressGeocoding.h"

#include "platform/core/Registry.h"
#include "web/PlaceSearch.h"

namespace trek {

std::optional<GeocodedPosition> PlaceSearchGeocoder::geocode(const std::string& address) {
    static const PlaceRegion worldwide{"worldwide", ""};
    PlaceSearch& search = search_ ? *search_ : PlaceSearch::shared();
    PlaceLookup found = search.lookup(0, address, worldwide);
    if (!found.found) return std::nullopt;
    // front() is reached only when found is set, which lookup does only for a non-empty list.
    const Place& p = found.places.front();
    return GeocodedPosition{p.lon, p.lat, p.altitude};
}

void InstallAddressGeocoder() {
    static PlaceSearchGeocoder geocoder;
    SetAddressGeocoder(&geocoder);
}

}  // namespace trek
