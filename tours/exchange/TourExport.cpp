#include "tours/exchange/TourExport.h"

#include <cstdio>

#include "tours/PoiSymbols.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "tours/exchange/ExchangeTime.h"
#include "tours/exchange/TourImport.h"

namespace trek {

ExportOptions& RunExportOptions() {
    static ExportOptions options;
    return options;
}

std::string ExportPath(const Tour& tour, const std::string& folder, const std::string& extension) {
    return platform::PathJoin(folder, platform::PathStem(tour.path()) + extension);
}

// The source's own name for an imported tour, else the file name.
const std::string& ExportWriter::title() {
    if (!title_) title_ = TourTitle(tour_);
    return *title_;
}

ExportWriter::PoiFields ExportWriter::readPoi(const AttachedRecord& record) {
    PoiFields f;
    if (auto stamp = TimeStampRecord::from(record)) {
        f.timeStamp = true;
        f.time = stamp->time;
        return f;
    }
    // Offsets are relative to the owning point and may point backwards (texts
    // written before their POI), hence the wrapping 32-bit sum.
    const uint32_t owner = ownerOffset();
    if ((record.codeWord & tourfile::kAttachedOffsetB) && record.length > 1 && record.words[1] != 0) {
        f.hasName = true;
        f.name = tour_.readText(owner + record.words[1]).value_or("");
    }
    if ((record.codeWord & tourfile::kAttachedOffsetA) && record.length > 2 && record.words[2] != 0) {
        f.hasDescription = true;
        f.description = tour_.readText(owner + record.words[2]).value_or("");
    }
    if (auto named = NamedPoiRecord::from(record)) {
        f.symbol = named->symbol;
    } else {
        f.symbol = std::string(NameForCode(record.code()));
    }
    return f;
}

namespace {

// Waypoints brought in by an import stand apart from the track: they would
// draw a line from the track to every cache of a pocket query. `head` is the
// point's first word as stored: a track point that got a POI later is handed
// out as its relocated copy (first word -9, all flag bits set) but stays a
// track point.
bool IsTrackPoint(uint32_t head) { return !(head & tourfile::kWaypointBit); }
bool IsSegmentStart(uint32_t head) { return head & tourfile::kSegmentStartBit; }

// The receiver said what fix and how many satellites it had: live points carry
// a fix dimension, or the no-satellites bit when it used none. Imports leave
// both 0 where the source file said nothing.
bool HasFix(const TourPoint& p, uint32_t head) { return p.fix != 0 || (head & tourfile::kNoSatellitesBit); }
bool HasSatellites(const TourPoint& p, uint32_t head) { return p.sats != 0 || (head & tourfile::kNoSatellitesBit); }

void AppendLonLatAlt(std::string& out, const TourPoint& p) {
    // KML tuples carry no blanks: "lon,lat,alt"; without a measured altitude
    // the tuple is "lon,lat", which KML reads as on the ground.
    AppendDegrees(out, p.lon, 14);
    out += ',';
    AppendDegrees(out, p.lat, 14);
    if (!p.hasAltitude()) return;
    out += ',';
    AppendAltitude(out, p.alt);
}

// GPX speeds are metres per second (GPX 1.0 <speed>, and the speed of the
// track point extension GPX 1.1 readers know).
void AppendMetresPerSecond(std::string& out, uint16_t tenthsKmh) {
    AppendFormat(out, "%.2f", tenthsKmh / 36.0);
}

constexpr const char* kTrackPointExtensionNs = "http://www.garmin.com/xmlschemas/TrackPointExtension/v2";

std::string Symbol8BitToUtf8(const std::string& symbol) { return platform::Decode8BitText(symbol); }

// TXT is one line per point: texts lose their line breaks there.
std::string OneLine8Bit(const std::string& utf8) {
    std::string s = platform::Utf8ToCp1252(utf8);
    for (char& c : s) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return s;
}

constexpr ExportPoiTags kGpxPoiTags = {"\t\t<name>", "</name>\r\n", "\t\t<desc>", "</desc>\r\n",
                                       "\t\t<sym>", "</sym>\r\n"};
constexpr ExportPoiTags kKmlPoiTags = {"\t\t\t<name>", "</name>\r\n", "\t\t\t<description>", "</description>\r\n",
                                       "\t\t\t<styleUrl>", "</styleUrl>\r\n"};
constexpr ExportPoiTags kLocPoiTags = {"\t\t<name id=\"\">", "</name>\r\n", "\t\t<link text =\"Cache Details\">",
                                       "</link>\r\n", "\t\t<type>", "</type>\r\n"};

}  // namespace

void ExportWriter::appendPoiTexts(std::string& t, const PoiFields& f, const ExportPoiTags& tags) {
    const auto element = [&t](const char* open, std::string_view text, const char* close) {
        t += open;
        AppendXmlEscaped(t, text);
        t += close;
    };
    if (f.hasName) element(tags.nameOpen, f.name, tags.nameClose);
    if (f.hasDescription) element(tags.descriptionOpen, f.description, tags.descriptionClose);
    if (!f.symbol.empty()) element(tags.symbolOpen, Symbol8BitToUtf8(f.symbol), tags.symbolClose);
}

// ---------------------------------------------------------------------- GPX

long GpxWriter::write() {
    const char v = options_.gpxVersion == '0' ? '0' : '1';
    const bool gpx11 = v == '1';
    std::string& t = text();
    t += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    AppendFormat(t, "<gpx version=\"1.%c\" creator=\"%s %s\" xmlns=\"http://www.topografix.com/GPX/1/%c\" ", v,
                 kProductName, kMakerAddress, v);
    // GPX 1.1 takes extension elements only from other namespaces.
    if (gpx11 && options_.speedExtension) AppendFormat(t, "xmlns:gpxtpx=\"%s\" ", kTrackPointExtensionNs);
    AppendFormat(t,
                 "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                 "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/%c http://www.topografix.com/GPX/1/%c/gpx.xsd\">\r\n",
                 v, v);
    // GPX 1.0 names the file at the top; 1.1 keeps name and description in <metadata>.
    const char* indent = gpx11 ? "\t\t" : "\t";
    if (gpx11) t += "\t<metadata>\r\n";
    t += indent;
    t += "<name>";
    AppendXmlEscaped(t, title());
    t += "</name>\r\n";
    t += indent;
    t += "<desc>";
    std::string description = tour_.description().value_or("");
    if (description.size() > 4096 * 3) description.resize(4096 * 3);
    AppendXmlEscaped(t, description);
    t += "</desc>\r\n";
    if (gpx11) t += "\t</metadata>\r\n";

    trackPass_ = false;
    if (!walk(&tour_)) failed_ = true;
    text() += "\t<trk>\r\n\t\t<name>";
    AppendXmlEscaped(text(), title());
    AppendFormat(text(), "</name>\r\n\t\t<src>%s %s</src>\r\n\t\t<trkseg>\r\n", kProductName, kMakerAddress);
    trackPass_ = true;
    firstTrackPoint_ = true;
    count_ = 0;
    if (!walk(&tour_)) failed_ = true;
    text() += "\t\t</trkseg>\r\n\t</trk>\r\n</gpx>\r\n";
    return count_;
}

void GpxWriter::onPoint(const TourPoint& p) {
    last_ = p;
    const uint32_t head = pointHead();
    if (!trackPass_ || !IsTrackPoint(head)) return;
    const bool gpx11 = options_.gpxVersion != '0';
    std::string& t = text();
    // A new segment of the tour is a new trkseg, so that other programs draw no
    // line across the gap.
    if (IsSegmentStart(head) && !firstTrackPoint_) t += "\t\t</trkseg>\r\n\t\t<trkseg>\r\n";
    firstTrackPoint_ = false;
    t += "\t\t\t<trkpt lat=\"";
    AppendDegrees(t, p.lat, 14);
    t += "\" lon=\"";
    AppendDegrees(t, p.lon, 14);
    t += "\">\r\n";
    // What the point does not have (an altitude, a time, the fix of a receiver)
    // is left out rather than made up. Element order as the schemas demand.
    if (p.hasAltitude()) {
        t += "\t\t\t\t<ele>";
        AppendAltitude(t, p.alt);
        t += "</ele>\r\n";
    }
    if (p.hasTime()) {
        t += "\t\t\t\t<time>";
        AppendUtcXmlTime(t, p.time);
        t += "</time>\r\n";
    }
    if (!gpx11 && options_.speedExtension) {
        t += "\t\t\t\t<speed>";
        AppendMetresPerSecond(t, p.speed);
        t += "</speed>\r\n";
    }
    if (HasFix(p, head)) {
        if (p.fix < 2) t += "\t\t\t\t<fix>none</fix>\r\n";
        else AppendFormat(t, "\t\t\t\t<fix>%dd</fix>\r\n", p.fix > 3 ? 3 : p.fix);
    }
    if (HasSatellites(p, head)) AppendFormat(t, "\t\t\t\t<sat>%d</sat>\r\n", p.sats);
    if (gpx11 && options_.speedExtension) {
        t += "\t\t\t\t<extensions><gpxtpx:TrackPointExtension><gpxtpx:speed>";
        AppendMetresPerSecond(t, p.speed);
        t += "</gpxtpx:speed></gpxtpx:TrackPointExtension></extensions>\r\n";
    }
    t += "\t\t\t</trkpt>\r\n";
    ++count_;
    flushMaybe();
}

void GpxWriter::onAttachedRecord(const AttachedRecord& record) {
    if (trackPass_ || !usable(record)) return;
    PoiFields f = readPoi(record);
    std::string& t = text();
    t += "\t<wpt lat=\"";
    AppendDegrees(t, last_.lat, 14);
    t += "\" lon=\"";
    AppendDegrees(t, last_.lon, 14);
    t += "\">\r\n";
    if (last_.hasAltitude()) {
        t += "\t\t<ele>";
        AppendAltitude(t, last_.alt);
        t += "</ele>\r\n";
    }
    if (f.timeStamp) {
        if (f.time != 0) {
            t += "\t\t<time>";
            AppendUtcXmlTime(t, f.time);
            t += "</time>\r\n";
        }
        t += "\t\t<sym>TimeStamp</sym>\r\n";
    } else if (last_.hasTime()) {
        // The waypoint's own time, so that it survives a round trip.
        t += "\t\t<time>";
        AppendUtcXmlTime(t, last_.time);
        t += "</time>\r\n";
    }
    appendPoiTexts(t, f, kGpxPoiTags);
    t += "\t</wpt>\r\n";
    ++count_;
    flushMaybe();
}

// ---------------------------------------------------------------------- KML

namespace {
const char* const kKmlStyles[] = {
    "\t<Style id=\"khStyle6482009246512\">\r\n",
    "\t\t<IconStyle id=\"khIconStyle650\">\r\n",
    "\t\t\t<Border id=\"khBorder651\">\r\n",
    "\t\t\t</Border>\r\n",
    "\t\t\t<Icon>\r\n",
    "\t\t\t</Icon>\r\n",
    "\t\t</IconStyle>\r\n",
    "\t\t<LineStyle id=\"khLineStyle653\">\r\n",
    "\t\t\t<antialias>0</antialias>\r\n",
    "\t\t</LineStyle>\r\n",
    "\t\t<PolyStyle id=\"khPolyStyle654\">\r\n",
    "\t\t\t<fill>0</fill>\r\n",
    "\t\t\t<outline>0</outline>\r\n",
    "\t\t</PolyStyle>\r\n",
    "\t</Style>\r\n",
    "\t<Style id=\"tour20960457\">\r\n",
    "\t\t<IconStyle>\r\n",
    "\t\t\t<Icon>\r\n",
    "\t\t\t</Icon>\r\n",
    "\t\t</IconStyle>\r\n",
    "\t</Style>\r\n",
    "\t<Style id=\"tutorial20960456\">\r\n",
    "\t\t<IconStyle>\r\n",
    "\t\t\t<Icon>\r\n",
    "\t\t\t</Icon>\r\n",
    "\t\t</IconStyle>\r\n",
    "\t</Style>\r\n",
};
}  // namespace

long KmlWriter::write() {
    std::string& t = text();
    t += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml xmlns=\"http://earth.google.com/kml/2.1\">\r\n<Document>\r\n";
    AppendFormat(t, "\t<name>%s</name>\r\n\t<description>%s</description>\r\n", kProductName, kMakerAddress);
    for (const char* line : kKmlStyles) t += line;
    t += "\t<Folder>\r\n\t\t<name>";
    AppendXmlEscaped(t, title());
    t += "</name>\r\n\t\t<description>";
    AppendXmlEscaped(t, tour_.description().value_or(""));
    t += "</description>\r\n\t\t<visibility>0</visibility>\r\n";
    t += "\t\t<Placemark>\r\n\t\t<name>Track: ";
    AppendXmlEscaped(t, title());
    t += "</name>\r\n\t\t<description>";
    AppendXmlEscaped(t, tour_.dateText());
    t += "</description>\r\n\t\t\t<Style>\r\n\t\t\t\t<LineStyle>\r\n";
    AppendFormat(t, "\t\t\t\t\t<color>ff%6.6x</color>\r\n", tour_.colour().colorRef() & 0xFFFFFF);
    t += "\t\t\t\t\t<width>3</width>\r\n\t\t\t\t</LineStyle>\r\n\t\t\t</Style>\r\n\t\t\t<LineString>\r\n"
         "\t\t\t\t<coordinates>\r\n";
    placemarkPass_ = false;
    if (!walk(&tour_)) failed_ = true;
    text() += "\t\t\t\t</coordinates>\r\n\t\t\t</LineString>\r\n\t\t</Placemark>\r\n";
    placemarkPass_ = true;
    count_ = 0;
    if (!walk(&tour_)) failed_ = true;
    text() += "\t</Folder>\r\n</Document>\r\n</kml>\r\n";
    return count_;
}

void KmlWriter::onPoint(const TourPoint& p) {
    last_ = p;
    if (placemarkPass_) {
        ++count_;
        return;
    }
    if (!IsTrackPoint(pointHead())) return;
    std::string& t = text();
    t += "\t\t\t\t";
    AppendLonLatAlt(t, p);
    t += "\r\n";
    ++count_;
    flushMaybe();
}

void KmlWriter::onAttachedRecord(const AttachedRecord& record) {
    if (!placemarkPass_ || !usable(record)) return;
    PoiFields f = readPoi(record);
    std::string& t = text();
    t += "\t\t<Placemark>\r\n";
    if (f.timeStamp) {
        ExchangeTime c = ExchangeTime::fromTourTime(f.time);
        AppendFormat(t, "\t\t\t<name>TimeStamp: %d:%2.2d %d/%d/%d</name>\r\n", c.hour, c.minute, c.day, c.month,
                     c.year);
    }
    appendPoiTexts(t, f, kKmlPoiTags);
    t += "\t\t\t<Point>\r\n\t\t\t\t<coordinates>\r\n\t\t\t\t";
    AppendLonLatAlt(t, last_);
    t += "\r\n\t\t\t\t</coordinates>\r\n\t\t\t</Point>\r\n\t\t</Placemark>\r\n";
    flushMaybe();
}

// ---------------------------------------------------------------------- LOC

long LocWriter::write() {
    AppendFormat(text(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><loc version=\"1.0\" src=\"%s\">\r\n",
                 kMakerDomain);
    if (!walk(&tour_)) failed_ = true;
    text() += "</loc>\r\n";
    return count_;
}

// LOC holds waypoints only: the count is the waypoints written.
void LocWriter::onPoint(const TourPoint& p) { last_ = p; }

void LocWriter::onAttachedRecord(const AttachedRecord& record) {
    if (!usable(record)) return;
    PoiFields f = readPoi(record);
    std::string& t = text();
    t += "\t<waypoint>\r\n\t\t<coord lat=\"";
    AppendDegrees(t, last_.lat, 14);
    t += "\" lon=\"";
    AppendDegrees(t, last_.lon, 14);
    t += "\"/>\r\n";
    appendPoiTexts(t, f, kLocPoiTags);
    t += "\t</waypoint>\r\n";
    ++count_;
    flushMaybe();
}

// ---------------------------------------------------------------------- TXT

long TxtWriter::write() {
    std::string& t = text();
    t += "# Exported Tour\r\n# Name: ";
    t += OneLine8Bit(title());
    t += "\r\n# Date: ";
    t += OneLine8Bit(tour_.dateText());
    t += "\r\n\r\n";
    if (!walk(&tour_)) failed_ = true;
    text() += "\r\n";
    return count_;
}

void TxtWriter::onPoint(const TourPoint& p) {
    last_ = p;
    const uint32_t head = pointHead();
    std::string& t = text();
    // Readers skip lines that begin with '#'; ours takes this one as a segment start.
    if (IsSegmentStart(head)) t += "\r\n# segment";
    t += "\r\n";
    AppendDegrees(t, p.lat, 7);
    t += ", ";
    AppendDegrees(t, p.lon, 7);
    t += ", ";
    // The columns are positional: an unknown altitude or time keeps its place
    // with a value that no reader takes for a measurement ("-" ends the line for
    // the text import; the zero date reads back as no time).
    if (p.hasAltitude()) AppendAltitude(t, p.alt);
    else t += "-";
    t += ", ";
    AppendSpeed(t, p.speed);
    if (p.hasTime()) {
        ExchangeTime c = ExchangeTime::fromTourTime(p.time);
        AppendFormat(t, ", %4.4d/%2.2d/%2.2d, %2.2d:%2.2d:%2.2d", c.year, c.month, c.day, c.hour, c.minute, c.second);
    } else if (head & (tourfile::kAttachedBit | tourfile::kRelocatedBit)) {
        t += ", 0000/00/00, 00:00:00";  // the POI columns follow
    }
    ++count_;
    flushMaybe();
}

void TxtWriter::onAttachedRecord(const AttachedRecord& record) {
    if (!usable(record)) return;
    PoiFields f = readPoi(record);
    std::string& t = text();
    t += ", ";
    t += OneLine8Bit(Symbol8BitToUtf8(f.symbol));
    t += ", ";
    t += OneLine8Bit(f.name);
    t += ", ";
    t += OneLine8Bit(f.description);
}

// ------------------------------------------------------------------- export

std::string ExportReportText(const ExportReport& report) {
    char text[1200];
    if (!report.written) {
        std::snprintf(text, sizeof text, "Error while writing file %s!", report.path.c_str());
    } else if (report.waypointsOnly && report.points == 0) {
        std::snprintf(text, sizeof text, "No waypoint exported to %s: the tour has no POIs!", report.path.c_str());
    } else if (report.waypointsOnly) {
        std::snprintf(text, sizeof text, "%ld waypoints exported to %s!", report.points, report.path.c_str());
    } else {
        std::snprintf(text, sizeof text, "%ld points exported to %s!", report.points, report.path.c_str());
    }
    return text;
}

std::vector<ExportReport> ExportTour(Tour& tour, const std::string& folder, const ExportOptions& options,
                                     const ExportMessage& message) {
    struct Row {
        bool selected;
        const char* extension;
        bool waypointsOnly;
        std::function<std::unique_ptr<ExportWriter>(const std::string&)> make;
    };
    ExportOptions gpx10 = options;
    gpx10.gpxVersion = '0';
    const Row rows[] = {
        {options.gpx, ".GPX", false,
         [&](const std::string& p) { return std::make_unique<GpxWriter>(tour, p, options); }},
        // GPX 1.0 beside the GPX file of the chosen version, under a name of its own.
        {options.gpx10 && !(options.gpx && options.gpxVersion == '0'), options.gpx ? "_gpx10.GPX" : ".GPX", false,
         [&](const std::string& p) { return std::make_unique<GpxWriter>(tour, p, gpx10); }},
        {options.kml, ".KML", false, [&](const std::string& p) { return std::make_unique<KmlWriter>(tour, p); }},
        {options.loc, ".LOC", true, [&](const std::string& p) { return std::make_unique<LocWriter>(tour, p); }},
        {options.txt, ".TXT", false, [&](const std::string& p) { return std::make_unique<TxtWriter>(tour, p); }},
    };
    std::vector<ExportReport> reports;
    for (const Row& row : rows) {
        if (!row.selected) continue;
        ExportReport report;
        report.path = ExportPath(tour, folder, row.extension);
        report.waypointsOnly = row.waypointsOnly;
        std::unique_ptr<ExportWriter> writer = row.make(report.path);
        report.points = writer->write();
        report.written = writer->commit();
        if (message) message(ExportReportText(report), report.written ? "Tour Export" : "Error");
        reports.push_back(report);
    }
    return reports;
}

}  // namespace trek
