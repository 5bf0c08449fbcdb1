/*
 * Turns a GPX document, read element by element through XmlStreamReader, into ImportSink calls:
 * track and route points become trackPoint calls, waypoints (with any Groundspeak cache texts)
 * become poi calls, and the file's own name, time and description go to tourName, tourTime and
 * tourDescription. GpxParse keeps flags for the elements it is inside and a Field that says where
 * character data goes. Numeric values gather in one buffer and are converted only when the element
 * that began them closes. run() reports the point counts, and a message if the reader stops on an
 * error.
 */
#include "tours/exchange/GpxImporter.h"

#include <cstdio>

#include "tours/exchange/ExchangeTime.h"
#include "tours/exchange/XmlStreamReader.h"

namespace trek {

namespace {

enum class Tag {
    Other, Gpx, Wpt, Trk, Trkseg, Trkpt, Rte, Rtept, Name, Sym, Desc, Time, Sat, Fix, Ele, Speed, Extensions,
    Cache, CacheName, ShortDescription, LongDescription, Hints, Author
};

struct TagRow {
    std::string_view name;
    Tag tag;
};

// Names are compared exactly, namespace prefix included.
constexpr TagRow kTags[] = {
    {"trkpt", Tag::Trkpt},
    {"ele", Tag::Ele},
    {"time", Tag::Time},
    {"speed", Tag::Speed},
    {"sat", Tag::Sat},
    {"fix", Tag::Fix},
    {"author", Tag::Author},
    {"extensions", Tag::Extensions},
    {"trkseg", Tag::Trkseg},
    {"trk", Tag::Trk},
    {"rtept", Tag::Rtept},
    {"rte", Tag::Rte},
    {"wpt", Tag::Wpt},
    {"name", Tag::Name},
    {"sym", Tag::Sym},
    {"desc", Tag::Desc},
    {"gpx", Tag::Gpx},
    {"groundspeak:cache", Tag::Cache},
    {"groundspeak:name", Tag::CacheName},
    {"groundspeak:short_description", Tag::ShortDescription},
    {"groundspeak:long_description", Tag::LongDescription},
    {"groundspeak:encoded_hints", Tag::Hints},
};

// A linear scan over kTags. Any name not in the table yields Other, which the handlers ignore;
// this includes prefixed forms such as "gpx:trkpt".
Tag LookUp(std::string_view name) {
    for (const TagRow& row : kTags) {
        if (row.name == name) return row.tag;
    }
    return Tag::Other;
}

// A speed of an extension namespace ("gpxtpx:speed" of the track point
// extension, any prefix): metres per second.
bool IsPrefixedSpeed(std::string_view name) {
    // Only the text after the first colon is compared. "gpxtpx:speed" matches, but "speed" (no
    // colon) and "a:b:speed" do not.
    const size_t colon = name.find(':');
    return colon != std::string_view::npos && name.substr(colon + 1) == "speed";
}

// What the character data currently goes into.
enum class Field { None, Name, Symbol, Description, Hint, Number };

class GpxParse : public XmlHandler {
public:
    explicit GpxParse(ImportSink& sink) : sink_(sink) {}

    void startElement(std::string_view name, const char** attributes) override;
    void endElement(std::string_view name) override;
    void characters(std::string_view text) override;

    // Counts of points actually handed to the sink; run() reads them after parsing.
    long trackPoints = 0;
    long waypoints = 0;

private:
    void beginPoint(const char** attributes);
    void endTrackPoint();
    void endWaypoint();
    void collectNumber(Tag tag) {
        field_ = Field::Number;
        numberTag_ = tag;
        number_.clear();
    }
    void takeNumber();
    void resetPoint();

    ImportSink& sink_;
    // inPoint_ is true from beginPoint until the point's end tag. authorDepth_ keeps author names
    // from becoming the tour name. haveTourName_ makes the first qualifying name win.
    // extensionsDepth_ and prefixedSpeed_ decide the unit of a speed.
    bool inGpx_ = false, inTrk_ = false, inSeg_ = false, inRte_ = false, inWpt_ = false, inCache_ = false;
    bool inPoint_ = false;
    int authorDepth_ = 0;
    bool haveTourName_ = false;
    bool prefixedSpeed_ = false;
    int extensionsDepth_ = 0;
    Field field_ = Field::None;
    // The tag whose end tag finishes the number in number_; a different end tag leaves the
    // collection open.
    Tag numberTag_ = Tag::Other;
    std::string number_;

    // Set when a trkseg or rte opens, and cleared only when a valid point is sent. The first point
    // that survives after that start therefore carries the segment flag, even if invalid points
    // came before it.
    bool segmentPending_ = false;
    bool pointValid_ = false;
    ImportPoint point_;
    bool hintStarted_ = false;
    bool cacheDescriptionStarted_ = false;
    std::string name_;
    // "!" is the symbol a waypoint gets when it has no sym, or an empty one.
    std::string symbol_ = "!";
    std::string description_;
};

// A fresh point is invalid until beginPoint parses both coordinates.
void GpxParse::resetPoint() {
    point_ = ImportPoint{};
    point_.altitude = kImportNoAltitude;  // until an <ele> says otherwise
    pointValid_ = false;
}

// Also clears the waypoint texts and the cache-description state. This lets a new wpt, trkpt or
// rtept start from "!" with an empty name and description.
void GpxParse::beginPoint(const char** attributes) {
    // Values seen outside this point (metadata time, track name) must not leak into it.
    resetPoint();
    name_.clear();
    description_.clear();
    symbol_ = "!";
    cacheDescriptionStarted_ = false;
    inPoint_ = true;
    const char* lat = FindXmlAttribute(attributes, "lat");
    const char* lon = FindXmlAttribute(attributes, "lon");
    // Without both attributes the point stays invalid, and its end tag sends nothing.
    if (!lat || !lon) return;
    double latDeg = 0, lonDeg = 0;
    size_t p = 0, q = 0;
    // Text after the number is not checked here, so only a value that does not parse at all leaves
    // the point invalid.
    if (!ScanDouble(lat, p, latDeg) || !ScanDouble(lon, q, lonDeg)) return;
    pointValid_ = DegreesToImportUnits(latDeg, point_.lat) && DegreesToImportUnits(lonDeg, point_.lon);
}

void GpxParse::startElement(std::string_view name, const char** attributes) {
    // Checked before LookUp, because a prefixed speed element would otherwise be Other. Outside
    // gpx it is ignored.
    if (IsPrefixedSpeed(name)) {
        if (inGpx_) {
            collectNumber(Tag::Speed);
            prefixedSpeed_ = true;
        }
        return;
    }
    switch (LookUp(name)) {
    case Tag::Gpx: inGpx_ = true; break;
    // A waypoint starts a point wherever it appears. A trkpt starts one only inside a trkseg of a
    // trk.
    case Tag::Wpt:
        inWpt_ = true;
        beginPoint(attributes);
        break;
    case Tag::Trk:
        if (inGpx_) inTrk_ = true;
        break;
    case Tag::Trkseg:
        if (inTrk_) {
            inSeg_ = true;
            segmentPending_ = true;
        }
        break;
    case Tag::Rte:
        inRte_ = true;
        // Every route is one segment of its own.
        segmentPending_ = true;
        break;
    case Tag::Trkpt:
        if (inSeg_) beginPoint(attributes);
        break;
    case Tag::Rtept: beginPoint(attributes); break;
    case Tag::Name:
        field_ = Field::Name;
        name_.clear();
        break;
    case Tag::Sym:
        field_ = Field::Symbol;
        symbol_.clear();
        break;
    case Tag::Desc:
        field_ = Field::Description;
        description_.clear();
        break;
    case Tag::Cache: inCache_ = true; break;
    case Tag::CacheName:
        if (inCache_) {
            field_ = Field::Name;
            name_.clear();
        }
        break;
    case Tag::ShortDescription:
    case Tag::LongDescription:
        // The first cache description clears the waypoint's desc text. A later one is appended
        // after CRLF when text exists, so short "A" then long "B" gives "A\r\nB".
        if (inCache_) {
            // The cache's own descriptions replace the waypoint's one-line summary.
            if (!cacheDescriptionStarted_) description_.clear();
            else if (!description_.empty()) AppendBounded(description_, "\r\n", kImportDescriptionCapacity);
            cacheDescriptionStarted_ = true;
            field_ = Field::Description;
        }
        break;
    case Tag::Hints:
        if (inCache_) {
            field_ = Field::Hint;
            // A new hint block gets its "HINT:" heading again on its first text.
            hintStarted_ = false;
        }
        break;
    case Tag::Time:
    case Tag::Sat:
    // Unlike ele and speed, these are collected even outside gpx. takeNumber still drops them
    // outside a point, except a file-level time.
    case Tag::Fix: collectNumber(LookUp(name)); break;
    case Tag::Author: ++authorDepth_; break;
    case Tag::Ele:
    case Tag::Speed:
        if (inGpx_) {
            collectNumber(LookUp(name));
            prefixedSpeed_ = false;
        }
        break;
    case Tag::Extensions: ++extensionsDepth_; break;
    case Tag::Other: break;
    }
}

// Called from endElement when the end tag matches numberTag_. Parsing failures leave the point's
// field as it was.
void GpxParse::takeNumber() {
    field_ = Field::None;
    std::string_view text = number_;
    // Outside a point, only a time outside trk, rte and wpt is used: it goes to tourTime. Every
    // other value is dropped.
    if (!inPoint_) {
        // The file's own time (GPX 1.1 metadata, GPX 1.0 top level) dates the tour.
        if (numberTag_ == Tag::Time && !inTrk_ && !inRte_ && !inWpt_) {
            if (auto t = ParseXmlTimeToTourTime(text)) sink_.tourTime(*t);
        }
        return;
    }
    size_t pos = 0;
    double value = 0;
    long whole = 0;
    switch (numberTag_) {
    case Tag::Time:
        if (auto t = ParseXmlTimeToTourTime(text)) point_.time = *t;
        break;
    case Tag::Sat:
        // Only the low 8 bits are kept, so 300 becomes 44.
        if (ScanInt(text, pos, whole)) point_.satellites = static_cast<uint8_t>(whole & 0xFF);
        break;
    case Tag::Ele:
        if (ScanDouble(text, pos, value)) point_.altitude = MetresToCentimetres(value);
        break;
    case Tag::Speed: {
        // Metres per second: GPX 1.0 <speed> in the point itself, and the
        // namespaced speed of the extensions. A bare <speed> inside <extensions>
        // is what older versions of our own export wrote, in km/h.
        const bool kmh = extensionsDepth_ > 0 && !prefixedSpeed_;
        // For example, 2.5 m/s becomes 9.0 km/h, stored as 90 tenths; a bare 9 inside extensions
        // is taken as 9 km/h directly.
        if (ScanDouble(text, pos, value)) point_.speed = KmhToTenths(kmh ? value : value * 3.6);
        break;
    }
    case Tag::Fix:
        // Matching is case-sensitive. A value matching none of the cases leaves fix at 0.
        if (text.find("3d") != std::string_view::npos || text == "dgps" || text == "pps") point_.fix = 3;
        else if (text.find("2d") != std::string_view::npos) point_.fix = 2;
        else if (text.find("none") != std::string_view::npos) point_.fix = 1;
        break;
    default: break;
    }
}

void GpxParse::endTrackPoint() {
    // A trkpt outside a segment never began a point, so its end tag is ignored here.
    if (!inPoint_) return;
    inPoint_ = false;
    if (pointValid_) {
        // An invalid point is dropped without clearing segmentPending_, so the segment start
        // passes to the next valid point.
        sink_.trackPoint(point_, segmentPending_);
        segmentPending_ = false;
        ++trackPoints;
    }
    resetPoint();
}

void GpxParse::endWaypoint() {
    inWpt_ = false;
    inPoint_ = false;
    if (pointValid_) {
        // An emptied symbol (e.g. <sym/>) falls back to "!". GPX waypoints always carry the
        // waypoint bit.
        ImportPoi poi{symbol_.empty() ? "!" : symbol_, name_, description_, true};
        sink_.poi(point_, poi);
        ++waypoints;
    }
    symbol_ = "!";
    name_.clear();
    description_.clear();
    resetPoint();
}

void GpxParse::endElement(std::string_view name) {
    // Maps a prefixed speed end tag to Speed so that it can close the number begun in
    // startElement.
    Tag tag = IsPrefixedSpeed(name) ? Tag::Speed : LookUp(name);
    // A number ends before any other handling. The number tags have no other case below, so
    // returning loses nothing.
    if (field_ == Field::Number && tag == numberTag_) {
        takeNumber();
        return;
    }
    switch (tag) {
    case Tag::Gpx: inGpx_ = false; break;
    case Tag::Trk: inTrk_ = false; break;
    case Tag::Trkseg: inSeg_ = false; break;
    case Tag::Rte: inRte_ = false; break;
    case Tag::Trkpt:
    case Tag::Rtept: endTrackPoint(); break;
    case Tag::Wpt: endWaypoint(); break;
    case Tag::Desc:
        field_ = Field::None;
        // Only a description outside wpt, rte and trk (metadata or GPX 1.0 top level) is the
        // tour's. It is cleared after sending, so each such desc is sent separately.
        if (!inWpt_ && !inRte_ && !inTrk_ && !description_.empty()) {
            sink_.tourDescription(description_);
            description_.clear();
        }
        break;
    case Tag::Cache: inCache_ = false; break;
    case Tag::Extensions:
        if (extensionsDepth_ > 0) --extensionsDepth_;
        break;
    case Tag::Author:
        if (authorDepth_ > 0) --authorDepth_;
        break;
    case Tag::Name:
        field_ = Field::None;
        // Outside the points: the file's (metadata, GPX 1.0 top level) or the
        // track's or route's name names the tour; an author's name does not.
        if (!inPoint_ && !inWpt_ && authorDepth_ == 0 && !haveTourName_ && !name_.empty()) {
            sink_.tourName(name_);
            haveTourName_ = true;
        }
        break;
    case Tag::Sym:
    case Tag::CacheName:
    case Tag::ShortDescription:
    case Tag::LongDescription:
    case Tag::Hints: field_ = Field::None; break;
    default: break;
    }
}

void GpxParse::characters(std::string_view text) {
    if (text.empty()) return;
    switch (field_) {
    case Field::None: return;
    case Field::Name:
        AppendTextPiece(name_, text, kImportNameCapacity);
        return;
    case Field::Symbol:
        AppendTextPiece(symbol_, text, kImportSymbolCapacity);
        return;
    case Field::Hint:
        // The heading goes in once per hint element, before its first text; the text then falls
        // through to the description.
        if (!hintStarted_) {
            AppendBounded(description_, "\r\n\r\nHINT: ", kImportDescriptionCapacity);
            hintStarted_ = true;
        }
        [[fallthrough]];
    case Field::Description:
        // A piece that is only "\n" becomes CRLF; other line breaks pass unchanged.
        AppendBounded(description_, text == "\n" ? std::string_view("\r\n") : text, kImportDescriptionCapacity);
        return;
    // Numeric text is cut at 64 bytes.
    case Field::Number: AppendBounded(number_, text, 64); return;
    }
}

}  // namespace

ImportOutcome GpxImporter::run(InputSource& input, ImportSink& sink, ProgressMeter* progress) {
    GpxParse parse(sink);
    XmlStreamReader reader;
    // The parse is not rolled back on error; counts still report what reached the sink.
    std::optional<XmlError> error = reader.parse(input, parse, progress);
    ImportOutcome outcome;
    outcome.trackPoints = parse.trackPoints;
    outcome.waypoints = parse.waypoints;
    if (error) {
        outcome.ok = false;
        outcome.error = XmlErrorMessage("Error GPS file!", *error);
        outcome.errorCaption = "Tour Import";
    }
    return outcome;
}

}  // namespace trek
