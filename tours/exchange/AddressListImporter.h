#pragma once
// Address lists exported from a FileMaker database as XML: every row becomes a
// POI. Rows that carry coordinates are placed as they are; the others are
// looked up by their address text through the geocoder the web services
// register. A copy of the list with the positions in an added column is
// written beside it ("<name>_geocoded.xml"), so that importing that copy
// again needs no network.
//
// The roles of the columns come from "geocode.xml" in the list's folder:
//   <geocode>
//     <gcaddress>Strasse</gcaddress> <gcaddress>PLZ</gcaddress> <gcaddress>Ort</gcaddress>
//     <gcname>Name</gcname> <category>Kategorie</category> <geocode>Koordinaten</geocode>
//   </geocode>
// Each element names a FileMaker field; gcaddress may repeat or list several
// names separated by ';'. The `geocode` column holds "latitude, longitude" in
// decimal degrees; the added column takes its name.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tours/exchange/Importer.h"

namespace trek {

struct GeocodedPosition {
    int32_t lon = 0;       // geo units
    int32_t lat = 0;
    int32_t altitude = 0;  // centimetres
};

// Looks an address up; runs on the import's worker thread and may block.
class AddressGeocoder {
public:
    virtual ~AddressGeocoder() = default;
    virtual std::optional<GeocodedPosition> geocode(const std::string& address) = 0;
};

// The program's geocoder, registered at start by the web services; without
// one, addresses without coordinates count as not found.
void SetAddressGeocoder(AddressGeocoder* geocoder);
AddressGeocoder* CurrentAddressGeocoder();

constexpr const char* kGeocodeControlFile = "geocode.xml";
constexpr const char* kDefaultAddressColumns = "Strasse;PLZ;Ort;";

struct GeocodeRoles {
    std::vector<std::string> address;  // field names, in order
    std::string name;
    std::string category;
    std::string geocode;
};

class AddressListImporter : public Importer {
public:
    AddressListImporter(std::string sourcePath, AddressGeocoder* geocoder);
    ImportOutcome run(InputSource& input, ImportSink& sink, ProgressMeter* progress) override;

    // What the last run did (for trektool and tests).
    long placedFromColumn() const { return fromColumn_; }
    long geocoded() const { return geocoded_; }
    long notFound() const { return notFound_; }
    int requests() const { return requests_; }
    static std::string geocodedPathFor(const std::string& source);  // "<base>_geocoded.xml"
    static std::string temporaryPathFor(const std::string& source); // "<base>_tmp.xml"

private:
    std::string source_;
    AddressGeocoder* geocoder_;
    long fromColumn_ = 0, geocoded_ = 0, notFound_ = 0;
    int requests_ = 0;
};

}  // namespace trek
