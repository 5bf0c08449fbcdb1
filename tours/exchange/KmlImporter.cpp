/*
 * Turns a KML document into ImportSink calls. Coordinates of LineString, Polygon and LinearRing
 * become untimed track points. gx:Track when and coord pairs become timed track points, matched by
 * order. Point coordinates of a Placemark become POIs that share the placemark's name, symbol and
 * description. Those POIs are passed to deferPoi and appended by flushDeferred after the whole
 * document, even after an error. KmlTupleReader gathers the numbers of coordinate text into
 * tuples, KmlStyleToSymbol turns a styleUrl into a symbol name, and CleanKmlDescription replaces
 * line-break tags and some typographic characters. The name of the Document or of a Folder becomes
 * the tour name.
 */
#include "tours/exchange/KmlImporter.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <strings.h>
#include <vector>

#include "tours/exchange/ExchangeTime.h"
#include "tours/exchange/XmlStreamReader.h"

namespace trek {

// The whole collected text must be one number, so "12.5x" fails. When three values are already
// held, the current tuple is closed and handed out through done, and this value starts the next
// one: "1,2,3,4" yields (1,2,3) and begins a tuple with 4.
bool KmlTupleReader::endNumber(Tuple& done, bool& have) {
    double value = 0;
    size_t pos = 0;
    bool ok = ScanDouble(number_, pos, value) && pos == number_.size();
    number_.clear();
    if (!ok) return false;
    if (count_ == 3 && !endTuple(done, have)) return false;
    values_[count_++] = value;
    return true;
}

// No values is not an error, and a lone value (longitude without latitude) is. Two values give an
// altitude of 0.
bool KmlTupleReader::endTuple(Tuple& done, bool& have) {
    int count = count_;
    count_ = 0;
    afterComma_ = false;
    if (count == 0) return true;
    if (count == 1) return false;
    done = Tuple{values_[0], values_[1], count == 3 ? values_[2] : 0.0};
    have = true;
    return true;
}

// For example, "#msn_Camp_x" becomes "Camp", "#12345_a" becomes "12", "#H2_x" becomes "H", and any
// style containing "ylw-pushpin" in any case becomes "ylw-pushpin". The "#msn_" test is
// case-sensitive, and a style without '_' keeps all of its remaining text.
std::string KmlStyleToSymbol(std::string_view style) {
    std::string lower(style);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("ylw-pushpin") != std::string::npos) return "ylw-pushpin";
    if (style.substr(0, 5) == "#msn_") style.remove_prefix(5);
    else if (style.substr(0, 1) == "#") style.remove_prefix(1);
    std::string name(style.substr(0, style.find('_')));
    if (name.size() > 2 && name[0] >= '1' && name[0] <= '9') name.resize(2);
    // Numbered hut styles ("H1", "H2_x") share one symbol; "Hotel" keeps its name.
    else if (name.size() >= 2 && name[0] == 'H' && name[1] >= '0' && name[1] <= '9') name.resize(1);
    return name;
}

namespace {

struct Replacement {
    std::string_view from;
    std::string_view to;
    bool ignoreCase;
};

// Tags are matched ignoring case. The entries without case folding are the multi-byte sequences,
// each replaced by its ASCII text. Other HTML passes unchanged.
constexpr Replacement kDescriptionReplacements[] = {
    {"<br>", "  \r\n", true},   {"<br/>", "  \r\n", true},     {"<br />", "  \r\n", true},
    {"<p>", " \r\n", true},     {"\xE2\x80\x9C", "\"", false}, {"\xE2\x80\x9E", "\"", false},
    {"\xE2\x80\xA6", ".", false}, {"\xE2\x80\x93", "-", false},
};

bool StartsWith(std::string_view text, std::string_view prefix, bool ignoreCase) {
    // The length check keeps strncasecmp from reading past the end of text.
    if (text.size() < prefix.size()) return false;
    if (!ignoreCase) return text.substr(0, prefix.size()) == prefix;
    return strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::string CleanKmlDescription(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const Replacement* hit = nullptr;
        // The table is tried only at '<' or at the lead byte of the multi-byte entries, and the
        // first matching entry in table order wins. "<BR>x" becomes "  \r\nx", and "</p>" is
        // copied unchanged.
        if (text[pos] == '<' || text[pos] == '\xE2') {
            for (const Replacement& r : kDescriptionReplacements) {
                if (StartsWith(text.substr(pos), r.from, r.ignoreCase)) {
                    hit = &r;
                    break;
                }
            }
        }
        if (hit) {
            out.append(hit->to);
            pos += hit->from.size();
        } else {
            out.push_back(text[pos++]);
        }
    }
    return out;
}

namespace {

enum class Tag { Other, Placemark, Name, StyleUrl, Description, Point, Line, Coordinates, Track, When, TrackCoord };

struct TagRow {
    std::string_view name;
    Tag tag;
};

constexpr TagRow kTags[] = {
    {"coordinates", Tag::Coordinates}, {"Placemark", Tag::Placemark}, {"name", Tag::Name},
    {"styleUrl", Tag::StyleUrl},       {"description", Tag::Description}, {"Point", Tag::Point},
    // Every line and every ring of a polygon, outer or inner, is a segment of its own.
    {"LineString", Tag::Line},         {"Polygon", Tag::Line},        {"LinearRing", Tag::Line},
    {"gx:Track", Tag::Track},          {"when", Tag::When},           {"gx:coord", Tag::TrackCoord},
    {"Track", Tag::Track},             {"coord", Tag::TrackCoord},  // KML 2.3 took them in unprefixed
};

// Only a "kml:" prefix is stripped. Any other prefix must match a table entry as written, as
// "gx:Track" does.
Tag LookUp(std::string_view name) {
    // Some GIS programs write the KML namespace with a prefix.
    if (name.substr(0, 4) == "kml:") name.remove_prefix(4);
    for (const TagRow& row : kTags) {
        if (row.name == name) return row.tag;
    }
    return Tag::Other;
}

enum class Field { None, Name, Style, Description, Coordinates, When, TrackCoord };

// Times of a gx:Track wait here until their coordinates arrive; bounded so that
// a track with times but no coordinates cannot grow memory without end.
constexpr size_t kMaxPendingTimes = 1 << 20;
// At most this many positions per placemark become POIs; later ones are ignored.
constexpr size_t kMaxPlacemarkPoints = 64;

class KmlParse : public XmlHandler {
public:
    explicit KmlParse(ImportSink& sink) : sink_(sink) {}
    void startElement(std::string_view name, const char** attributes) override;
    void endElement(std::string_view name) override;
    void characters(std::string_view text) override;

    long trackPoints = 0;
    long waypoints = 0;

private:
    void appendTrackPoint(const KmlTupleReader::Tuple& t, uint32_t time);
    void pointTuple(const KmlTupleReader::Tuple& t);
    void endPlacemark();

    ImportSink& sink_;
    // Begins a line, ring or track: a new segment, and the repeated-point
    // rule starts afresh (a line may start where the one before ended).
    void beginSegment();

    bool inPlacemark_ = false, inPoint_ = false, inTrack_ = false;
    // A counter, since a Polygon's rings are nested inside it and each of them opens a line again.
    int inLine_ = 0;  // LineString, LinearRing and Polygon nest
    Field field_ = Field::None;
    // text_ holds the text of the current when or coord.
    std::string name_, style_, description_, text_;
    KmlTupleReader tuples_;
    bool segmentPending_ = false;
    bool havePrevious_ = false;
    KmlTupleReader::Tuple previous_;
    std::vector<ImportPoint> placemarkPoints_;
    // Queued times, taken front first by coord elements in order of appearance.
    std::deque<uint32_t> times_;
    // Element names from the root, for the name of the document.
    std::vector<std::string> open_;
    bool haveTourName_ = false;
};

void KmlParse::startElement(std::string_view name, const char**) {
    open_.emplace_back(name);
    Tag tag = LookUp(name);
    switch (tag) {
    case Tag::Placemark:
        inPlacemark_ = true;
        // Clears the placemark texts, so a placemark never inherits a name, style or description
        // from the one before.
        name_.clear();
        style_.clear();
        description_.clear();
        placemarkPoints_.clear();
        break;
    case Tag::Name:
        field_ = Field::Name;
        name_.clear();
        break;
    case Tag::StyleUrl:
        field_ = Field::Style;
        style_.clear();
        break;
    case Tag::Description:
        field_ = Field::Description;
        description_.clear();
        break;
    case Tag::Point: inPoint_ = true; break;
    case Tag::Line:
        ++inLine_;
        beginSegment();
        break;
    case Tag::Track:
        inTrack_ = true;
        beginSegment();
        // Times left over from an earlier track are dropped.
        times_.clear();
        break;
    case Tag::Coordinates:
        // Coordinates outside a line or a Point, e.g. of a Model, are not read.
        if (inLine_ || inPoint_) {
            field_ = Field::Coordinates;
            tuples_.reset();
        }
        break;
    case Tag::When:
        if (inTrack_) {
            field_ = Field::When;
            text_.clear();
        }
        break;
    case Tag::TrackCoord:
        if (inTrack_) {
            field_ = Field::TrackCoord;
            text_.clear();
        }
        break;
    case Tag::Other: break;
    }
}

void KmlParse::beginSegment() {
    segmentPending_ = true;
    havePrevious_ = false;
}

void KmlParse::appendTrackPoint(const KmlTupleReader::Tuple& t, uint32_t time) {
    // A repeated triple adds nothing to a line; Google Earth writes closing points twice.
    if (havePrevious_ && t.lon == previous_.lon && t.lat == previous_.lat && t.alt == previous_.alt) return;
    ImportPoint p;
    if (!DegreesToImportUnits(t.lon, p.lon) || !DegreesToImportUnits(t.lat, p.lat)) return;
    p.altitude = MetresToCentimetres(t.alt);
    p.time = time;
    // Only the first point sent after beginSegment carries the segment start.
    sink_.trackPoint(p, segmentPending_);
    segmentPending_ = false;
    previous_ = t;
    havePrevious_ = true;
    ++trackPoints;
}

void KmlParse::pointTuple(const KmlTupleReader::Tuple& t) {
    // Points outside a Placemark, and any beyond kMaxPlacemarkPoints, are ignored.
    if (!inPlacemark_ || placemarkPoints_.size() >= kMaxPlacemarkPoints) return;
    ImportPoint p;
    if (!DegreesToImportUnits(t.lon, p.lon) || !DegreesToImportUnits(t.lat, p.lat)) return;
    p.altitude = MetresToCentimetres(t.alt);
    placemarkPoints_.push_back(p);
}

void KmlParse::endPlacemark() {
    inPlacemark_ = false;
    // A placemark without Point coordinates (e.g. one holding only lines) gives no POI.
    if (placemarkPoints_.empty()) return;
    ImportPoi poi{KmlStyleToSymbol(style_), name_, CleanKmlDescription(description_), true};
    for (const ImportPoint& p : placemarkPoints_) {
        sink_.deferPoi(p, poi);
        ++waypoints;
    }
    placemarkPoints_.clear();
}

void KmlParse::endElement(std::string_view name) {
    // open_'s last entry is the element now closing, so the entry before it is its parent.
    const std::string parent = open_.size() >= 2 ? open_[open_.size() - 2] : std::string();
    if (!open_.empty()) open_.pop_back();
    Tag tag = LookUp(name);
    switch (tag) {
    case Tag::Placemark: endPlacemark(); break;
    case Tag::Name:
        field_ = Field::None;
        // The document's name names the tour; where it is only the writing
        // program's title (ours writes it so), the first folder's name does.
        if (!haveTourName_ && !inPlacemark_ && !name_.empty() &&
            ((parent == "Document" && name_ != "Trekvane") || parent == "Folder")) {
            sink_.tourName(name_);
            haveTourName_ = true;
        }
        break;
    case Tag::StyleUrl: field_ = Field::None; break;
    case Tag::Description:
        field_ = Field::None;
        // Each description outside a placemark is sent, not only the first.
        if (!inPlacemark_ && !description_.empty()) sink_.tourDescription(CleanKmlDescription(description_));
        break;
    case Tag::Point: inPoint_ = false; break;
    case Tag::Line:
        if (inLine_ > 0) --inLine_;
        break;
    case Tag::Track: inTrack_ = false; break;
    case Tag::Coordinates:
        if (field_ == Field::Coordinates) {
            if (inPoint_) {
                // finish gets the same kind of callback that characters gave to feed, chosen the
                // same way by inPoint_.
                tuples_.finish([&](const KmlTupleReader::Tuple& t) { pointTuple(t); });
            } else {
                tuples_.finish([&](const KmlTupleReader::Tuple& t) { appendTrackPoint(t, 0); });
            }
        }
        field_ = Field::None;
        break;
    case Tag::When:
        if (field_ == Field::When && times_.size() < kMaxPendingTimes) {
            // An unparsable time is queued as 0, so later times still pair with the right coord.
            // Once the cap is reached, further times are not queued.
            times_.push_back(ParseXmlTimeToTourTime(text_).value_or(0));
        }
        field_ = Field::None;
        break;
    case Tag::TrackCoord:
        if (field_ == Field::TrackCoord) {
            // gx:coord separates its values by blanks: "lon lat alt"; some
            // writers put commas as in coordinates.
            KmlTupleReader::Tuple t;
            std::string_view s = text_;
            size_t pos = 0;
            // Skips blanks and tabs, then at most one comma, so "8.5 47.2 410" and "8.5,47.2,410"
            // both read as longitude, latitude and altitude.
            auto comma = [&] {
                while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
                if (pos < s.size() && s[pos] == ',') ++pos;
            };
            // Every coord takes its time, also one that holds no position.
            uint32_t time = 0;
            if (!times_.empty()) {
                time = times_.front();
                times_.pop_front();
            }
            // The comma operator runs comma() only after the longitude parsed. The altitude is
            // optional.
            if (ScanDouble(s, pos, t.lon) && (comma(), ScanDouble(s, pos, t.lat))) {
                comma();
                ScanDouble(s, pos, t.alt);
                appendTrackPoint(t, time);
            } else {
                // An empty coord marks a pause (OpenTracks): the track goes on
                // in a new segment, not with a line across the pause.
                beginSegment();
            }
        }
        field_ = Field::None;
        break;
    default: break;
    }
}

void KmlParse::characters(std::string_view text) {
    if (text.empty()) return;
    switch (field_) {
    case Field::None: return;
    case Field::Name:
        AppendTextPiece(name_, text, kImportNameCapacity);
        return;
    case Field::Style:
        AppendTextPiece(style_, text, kImportSymbolCapacity);
        return;
    case Field::Description:
        AppendBounded(description_, text == "\n" ? std::string_view("\r\n") : text, kImportDescriptionCapacity);
        return;
    case Field::Coordinates:
        if (inPoint_) {
            tuples_.feed(text, [&](const KmlTupleReader::Tuple& t) { pointTuple(t); });
        } else {
            tuples_.feed(text, [&](const KmlTupleReader::Tuple& t) { appendTrackPoint(t, 0); });
        }
        return;
    case Field::When:
    // When and coord text is cut at 128 bytes.
    case Field::TrackCoord: AppendBounded(text_, text, 128); return;
    }
}

}  // namespace

ImportOutcome KmlImporter::run(InputSource& input, ImportSink& sink, ProgressMeter* progress) {
    KmlParse parse(sink);
    XmlStreamReader reader;
    std::optional<XmlError> error = reader.parse(input, parse, progress);
    // Placemarks read before an error are kept, as the track points are.
    sink.flushDeferred();
    ImportOutcome outcome;
    outcome.trackPoints = parse.trackPoints;
    outcome.waypoints = parse.waypoints;
    if (error) {
        char text[256];
        // The message gives the reader's error code in hex, its line and its byte index; snprintf
        // cuts it to fit the buffer.
        std::snprintf(text, sizeof text, "Error 0x%X, line %d, byte %llu", static_cast<unsigned>(error->code),
                      error->line, static_cast<unsigned long long>(error->byteIndex));
        outcome.ok = false;
        outcome.error = text;
        outcome.errorCaption = "KML Import";
    }
    return outcome;
}

}  // namespace trek
