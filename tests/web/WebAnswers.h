/*
 * Fixed service answers that the web tests hand to the program as response bodies. There are two
 * place-search lists, one with two results and one with none, a list in a second service's form,
 * an error answer from that service, an older placemark answer carrying a street and an altitude,
 * and a page that is not XML at all.
 */
#pragma once
// Canned answers of the place-search services, as they send them.
#include <string>

namespace trek::testing {

// Two places in two countries. The first is a relation carrying a bounding box and address ranks.
// The second is a node without either, and its display name also holds a county, a state and a
// postcode. A parser has to handle both shapes. The loopback handler in the program tests serves
// this list for any path containing "q=Berlin".
inline const std::string kNominatimBerlin = R"(<?xml version="1.0" encoding="UTF-8" ?>
<searchresults timestamp="Sun, 13 Dec 26 06:00:00 +0000" attribution="Data © OpenStreetMap contributors, ODbL 1.0. http://osm.org/copyright" querystring="Berlin" exclude_place_ids="240109189" more_url="https://nominatim.openstreetmap.org/search/?q=Berlin">
<place place_id="240109189" osm_type="relation" osm_id="62422" place_rank="8" address_rank="8" boundingbox="52.3382448,52.6755087,13.088345,13.7611609" lat="52.5170365" lon="13.3888599" display_name="Berlin, Deutschland" class="boundary" type="administrative" importance="0.8875390282491362"><city>Berlin</city><ISO3166-2-lvl4>DE-BE</ISO3166-2-lvl4><country>Deutschland</country><country_code>de</country_code></place>
<place place_id="1" osm_type="node" osm_id="2" place_rank="16" lat="44.4686700" lon="-71.1850800" display_name="Berlin, Coös County, New Hampshire, 03570, United States" class="place" type="town"><town>Berlin</town><county>Coös County</county><state>New Hampshire</state><postcode>03570</postcode><country>United States</country><country_code>us</country_code></place>
</searchresults>)";

// A searchresults element with no place children. trektool answers it with "Nothing found!" and
// exit code 1.
inline const std::string kNominatimEmpty = R"(<?xml version="1.0" encoding="UTF-8" ?>
<searchresults timestamp="Sun, 13 Dec 26 06:00:00 +0000" querystring="Xyzzy"></searchresults>)";

// totalResultsCount matches the two geoname elements. In the second entry, name differs from
// toponymName and holds an escaped ampersand, so a reader must choose a field and unescape
// entities.
inline const std::string kGeonamesBerlin = R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<geonames style="MEDIUM">
<totalResultsCount>2</totalResultsCount>
<geoname>
<toponymName>Berlin</toponymName>
<name>Berlin</name>
<lat>52.52437</lat>
<lng>13.41053</lng>
<geonameId>2950159</geonameId>
<countryCode>DE</countryCode>
<countryName>Germany</countryName>
<fcl>P</fcl>
<fcode>PPLC</fcode>
</geoname>
<geoname>
<toponymName>Berlin-Mitte</toponymName>
<name>Mitte &amp; Tiergarten</name>
<lat>52.5233</lat>
<lng>13.40324</lng>
<geonameId>6545310</geonameId>
<countryCode>DE</countryCode>
<countryName>Germany</countryName>
<fcl>P</fcl>
<fcode>PPLX</fcode>
</geoname>
</geonames>)";

// No geoname elements at all, only a status element whose message and value attributes stand in
// place of results.
inline const std::string kGeonamesError = R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<geonames>
<status message="user account not enabled to use the free webservice. Please enable it on your account page: https://www.geonames.org/manageaccount " value="10"/>
</geonames>)";

// The older placemark form: a locality with a street, and the altitude.
inline const std::string kPlacemarkAnswer = R"(<?xml version="1.0" encoding="UTF-8" ?>
<kml xmlns="http://earth.google.com/kml/2.0"><Response>
  <name>Marienplatz 1, München</name>
  <Status><code>200</code><request>geocode</request></Status>
  <Placemark id="p1">
    <address>Marienplatz 1, 80331 München, Deutschland</address>
    <AddressDetails Accuracy="8" xmlns="urn:oasis:names:tc:ciq:xsdschema:xAL:2.0"><Country><CountryNameCode>DE</CountryNameCode><CountryName>Deutschland</CountryName><AdministrativeArea><AdministrativeAreaName>Bayern</AdministrativeAreaName><Locality><LocalityName>München</LocalityName><Thoroughfare><ThoroughfareName>Marienplatz 1</ThoroughfareName></Thoroughfare><PostalCode><PostalCodeNumber>80331</PostalCodeNumber></PostalCode></Locality></AdministrativeArea></Country></AddressDetails>
    <ExtendedData><LatLonBox north="48.1403" south="48.1340" east="11.5787" west="11.5724" /></ExtendedData>
    <Point><coordinates>11.5755470,48.1371460,519</coordinates></Point>
  </Placemark>
</Response></kml>)";

// An HTML error page rather than XML, with an unclosed br tag, for answers from a service that is
// down.
inline const std::string kHtmlPage =
    "<!DOCTYPE html>\n<html><head><title>Service Unavailable</title></head><body><h1>503</h1><p>Try later.<br>"
    "</body></html>";

}  // namespace trek::testing
