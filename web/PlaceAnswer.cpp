/*
 * Reads a place-search answer with a streaming XML reader into a list of places. AnswerHandler
 * builds one Place at a time: an opening place, geoname or placemark element begins it, child
 * elements fill name, country and position as they close, and closing the place element adds it
 * only when both coordinates were read. The root element alone decides whether the answer counts
 * as recognised, and all names are cut to kPlaceTextCharacters characters.
 */
#include "web/PlaceAnswer.h"

#include <cmath>
#include <strings.h>

#include "geo/GeoUnits.h"
#include "tours/exchange/Importer.h"
#include "tours/exchange/XmlStreamReader.h"

namespace trek {

namespace {

// Keeps at most kPlaceTextCharacters characters of UTF-8 text.
std::string Bounded(std::string_view text) {
    size_t characters = 0, i = 0;
    for (; i < text.size(); ++i) {
        // A byte not of the form 10xxxxxx starts a character, so the loop stops at the first byte
        // of character 260 and never splits a multi-byte sequence; "Zürich" counts 6 characters in
        // 7 bytes.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++characters > kPlaceTextCharacters) break;
    }
    return std::string(text.substr(0, i));
}

std::string_view Trimmed(std::string_view text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool ReadDegrees(std::string_view text, size_t& pos, double& degrees) {
    // Rejects NaN and infinities, which would otherwise slip past the fabs range checks in
    // setLatitude and setLongitude.
    return ScanDouble(text, pos, degrees) && std::isfinite(degrees);
}

class AnswerHandler : public XmlHandler {
public:
    std::vector<Place> places;
    bool recognised = false;

    void startElement(std::string_view name, const char** attributes) override {
        // Each start clears the text and each end stops collecting, so at an end text_ holds only
        // text gathered since the latest start.
        text_.clear();
        // Only the root element is checked; a page with any other root, such as html, leaves
        // recognised false.
        if (depth_++ == 0)
            recognised = name == "searchresults" || name == "geonames" || name == "kml" || name == "Response";
        if (name == "place") {
            // Nominatim: everything but the country is in the attributes.
            begin(Kind::Nominatim);
            const char* lat = FindXmlAttribute(attributes, "lat");
            const char* lon = FindXmlAttribute(attributes, "lon");
            const char* display = FindXmlAttribute(attributes, "display_name");
            if (lat) setLatitude(lat);
            if (lon) setLongitude(lon);
            if (display) place().name = Bounded(Trimmed(display));
        } else if (name == "geoname") {
            begin(Kind::Geonames);
        } else if (strcasecmp(std::string(name).c_str(), "placemark") == 0) {
            begin(Kind::Placemark);
        }
        collecting_ = true;
    }

    void endElement(std::string_view name) override {
        --depth_;
        const std::string_view text = Trimmed(text_);
        collecting_ = false;
        // Closing one of the three place elements hands the place to finish; the other elements
        // below only fill a place that is open.
        if (name == "place" || name == "geoname" || strcasecmp(std::string(name).c_str(), "placemark") == 0) {
            finish();
            return;
        }
        if (!open_) return;
        Place& p = place();
        if (name == "name" || name == "LocalityName") {
            if (!text.empty()) p.name = Bounded(text);
        } else if (name == "ThoroughfareName") {
            // Example: name "Berlin" and thoroughfare "Unter den Linden" give "Berlin, Unter den
            // Linden"; a LocalityName closing later would replace it.
            if (!text.empty()) p.name = Bounded(p.name.empty() ? std::string(text) : p.name + ", " + std::string(text));
        } else if (name == "address") {
            address_ = text;
        } else if (name == "countryName" || name == "CountryName" || (name == "country" && kind_ == Kind::Nominatim)) {
            p.country = Bounded(text);
        } else if (name == "lat") {
            setLatitude(text);
        } else if (name == "lng") {
            setLongitude(text);
        } else if (name == "coordinates") {
            // "lon,lat[,alt]" with the altitude in metres.
            size_t pos = 0;
            double lon, lat, alt = 0;
            // Example: "11.576,48.137,519" gives longitude 11.576, latitude 48.137 and altitude
            // 51900 cm; ++pos steps over the comma before the latitude.
            if (ReadDegrees(text, pos, lon) && pos < text.size() && text[pos] == ',' && ReadDegrees(text, ++pos, lat)) {
                if (pos < text.size() && text[pos] == ',') {
                    ++pos;
                    // An unreadable altitude, or one beyond 20 000 km, becomes 0 while the
                    // position is still kept.
                    if (!ReadDegrees(text, pos, alt) || std::fabs(alt) > 20e6) alt = 0;
                }
                setLongitude(lon);
                setLatitude(lat);
                p.altitude = static_cast<int32_t>(alt * 100);
            }
        }
    }

    // Appending stops once the buffer reaches four times the capacity, which bounds memory for
    // oversized text; Bounded trims it later.
    void characters(std::string_view text) override {
        // Several pieces make one text (expat splits at entities and line ends).
        if (collecting_ && text_.size() < 4 * kPlaceTextCapacity) text_.append(text);
    }

private:
    enum class Kind { Nominatim, Geonames, Placemark };

    Place& place() { return current_; }

    // Beginning a new place discards any place still open without adding it.
    void begin(Kind kind) {
        current_ = Place{};
        kind_ = kind;
        open_ = true;
        haveLat_ = haveLon_ = false;
        address_.clear();
    }

    void finish() {
        if (!open_) return;
        open_ = false;
        Place& p = current_;
        if (p.name.empty() && !address_.empty()) p.name = Bounded(address_);
        if (kind_ == Kind::Nominatim && !p.country.empty()) {
            // display_name ends with the country, which the list shows anyway.
            const std::string tail = ", " + p.country;
            // Example: "Marienplatz, München, Bayern, Deutschland" with country "Deutschland"
            // becomes "Marienplatz, München, Bayern"; a name equal to the tail alone stays whole.
            if (p.name.size() > tail.size() && p.name.ends_with(tail)) p.name.resize(p.name.size() - tail.size());
        }
        if (haveLat_ && haveLon_) places.push_back(std::move(p));
    }

    void setLatitude(std::string_view text) {
        size_t pos = 0;
        double d;
        if (ReadDegrees(text, pos, d)) setLatitude(d);
    }
    void setLongitude(std::string_view text) {
        size_t pos = 0;
        double d;
        if (ReadDegrees(text, pos, d)) setLongitude(d);
    }
    void setLatitude(double degrees) {
        // Values out of range, or arriving when no place is open, are ignored and leave the flag
        // unset.
        if (!open_ || std::fabs(degrees) > 90.0) return;
        current_.lat = DegreesToGeo(degrees);
        haveLat_ = true;
    }
    void setLongitude(double degrees) {
        if (!open_ || std::fabs(degrees) > 180.0) return;
        current_.lon = DegreesToGeo(degrees);
        haveLon_ = true;
    }

    Place current_;
    Kind kind_ = Kind::Nominatim;
    bool open_ = false;
    bool haveLat_ = false, haveLon_ = false;
    bool collecting_ = false;
    int depth_ = 0;
    std::string text_;
    std::string address_;
};

}  // namespace

PlaceAnswer ParsePlaceAnswer(std::string_view xml) {
    PlaceAnswer answer;
    AnswerHandler handler;
    MemoryInput input(xml);
    auto error = XmlStreamReader().parse(input, handler);
    // Places gathered before an XML error are kept even though wellFormed is then false.
    answer.places = std::move(handler.places);
    answer.wellFormed = !error;
    answer.recognised = handler.recognised;
    if (error) answer.error = XmlErrorMessage("Error XML answer!", *error);
    return answer;
}

std::string PlaceLabel(const Place& place) {
    return place.country.empty() ? place.name : place.name + ", " + place.country;
}

}  // namespace trek
