#pragma once
// The geocoder of the address-list import: the first place-search service,
// worldwide, the first place it finds.
#include "tours/exchange/AddressListImporter.h"

namespace trek {

class PlaceSearch;

class PlaceSearchGeocoder : public AddressGeocoder {
public:
    // nullptr: the program's shared search, taken at the first address (after
    // the registry has been chosen).
    explicit PlaceSearchGeocoder(PlaceSearch* search = nullptr) : search_(search) {}
    std::optional<GeocodedPosition> geocode(const std::string& address) override;

private:
    PlaceSearch* search_;
};

// Registers the geocoder on the program's shared place search (once; at start).
void InstallAddressGeocoder();

}  // namespace trek
