/*
 * Reads and writes the map description text. ParseDescription resets the map, then passes each
 * line to the handler of the first keyword in kKeywords that begins it; ReadState carries the map,
 * the file path and pending DX/DY values between lines. Line order matters. PROJECTION replaces
 * the calibration but keeps the reference points read above it, and PROJECTION_PARAMS only applies
 * to a projected calibration already in place. FormatDescription writes lines in an order that
 * meets these rules, and WriteDescriptionFileTo stores its text through a temporary file that is
 * renamed over the target.
 */
#include "maps/calibration/DescriptionFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "geo/GeoText.h"
#include "maps/calibration/OsmCalibration.h"
#include "maps/calibration/ProjectedCalibration.h"
#include "maps/calibration/TextScan.h"
#include "maps/calibration/UtmCalibration.h"
#include "maps/calibration/LinearCalibration.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"

namespace trek {

namespace {

using calib::LineScan;

// Written only for OSM calibrations; on reading, both lines start with "#" and are ignored.
constexpr const char* kOsmLicenceLine =
    "# OpenStreetMap License    (http://wiki.openstreetmap.org/wiki/OpenStreetMap_License)\r\n";
constexpr const char* kCcLicenceLine = "# Creative Commons         (http://creativecommons.org/licenses/by-sa/2.0/)\r\n";

// The parameters of the projection kinds do not fit the classic keywords; this
// line carries them (degrees: origin longitude, origin latitude, standard
// parallels 1 and 2). Readers that do not know it skip it as an unknown line.
constexpr const char* kProjectionParamsKeyword = "PROJECTION_PARAMS:";

// State of one read: the map being filled and the DX/DY values waiting for an OSM projection.
struct ReadState {
    // These are references, so the map and path given to ParseDescription must outlive the read.
    MapDescription& map;
    const std::string& path;
    // Kept even when the current calibration is not OSM, so a later "PROJECTION: OSM" line still
    // receives the DX and DY read above it.
    double dx = 0.0;
    double dy = 0.0;
};

using LineHandler = void (*)(ReadState&, LineScan&);

void Ignore(ReadState&, LineScan&) {}

void ReadType(ReadState& st, LineScan& s) {
    if (auto code = MapTypeFromText(s.skipBlanks().rest())) st.map.type = *code;
}

void ReadName(ReadState& st, LineScan& s) {
    std::string_view v;
    // The name runs to the line end, so blanks inside a name are kept.
    if (s.skipBlanks().runExcept("\r\n", &v)) st.map.setName(calib::EightBitToUtf8(v));
}

void ReadDate(ReadState& st, LineScan& s) {
    std::string_view v;
    // Stops at the first blank or tab, so only the first word of the date is kept.
    if (s.skipBlanks().runExcept(" \t\r\n", &v)) st.map.setDate(calib::EightBitToUtf8(v));
}

// A case-sensitive prefix test: "YES" counts, "yes" does not.
bool IsYes(LineScan& s) { return s.skipBlanks().rest().starts_with("YES"); }

void ReadVisible(ReadState& st, LineScan& s) { st.map.setVisible(IsYes(s), true, 0); }

void ReadBackground(ReadState& st, LineScan& s) { st.map.background = IsYes(s); }

void ReadReferencePoint(ReadState& st, LineScan& s) {
    // "(x,y) ==> (longitude,latitude)"
    ReferencePoint p;
    std::string_view lon, lat;
    s.skipBlanks();
    // Every step of the pattern must match, or the whole line is dropped and no point is added.
    // The longitude text runs to the comma and the latitude text to the closing parenthesis.
    if (!(s.run(" (") && s.integer(p.x) && s.run(" ,") && s.integer(p.y) && s.run(" )=>(") && s.runExcept(",", &lon) &&
          s.run(" ,") && s.runExcept(")", &lat)))
        return;
    p.lon = ParseGeoAngle8(lon);
    p.lat = ParseGeoAngle8(lat);
    // Points are appended in file order, so the order of the REFERENCE_POINT lines sets P0, P1 and
    // so on.
    st.map.calibration().mutableReferencePoints().push_back(p);
}

void ReadReferenceType(ReadState& st, LineScan& s) {
    if (auto index = ReferenceTypeFromText(s.skipBlanks().rest())) st.map.calibration().setReferenceType(*index);
}

void ReadFileName(ReadState& st, LineScan& s) {
    std::string_view v;
    // Stops only at a tab or line end, so spaces in file names survive. The name is taken relative
    // to the description's folder: "/maps/a.CAL" naming "a.jpg" gives an image in "/maps".
    if (s.skipBlanks().runExcept("\t\r\n", &v))
        st.map.setImagePath(platform::PathJoin(platform::PathFolder(st.path), calib::NativeRelative(calib::EightBitToUtf8(v))));
}

void ReadProjection(ReadState& st, LineScan& s) {
    s.skipBlanks();
    const size_t start = s.pos();
    // Copied before any replacement, because setCalibration swaps out the old calibration. Only
    // points from lines above PROJECTION: are carried over.
    std::vector<ReferencePoint> points = st.map.calibration().referencePoints();
    std::unique_ptr<MapCalibration> next;
    // Each later test resets to the value's first character, whatever a failed test consumed.
    if (s.literalNoCase("OSM")) {
        next = std::make_unique<OsmCalibration>(st.dx, st.dy);
    } else if (s.reset(start), s.literalNoCase("WGS84")) {
        next = std::make_unique<LinearCalibration>();
    } else if (s.reset(start), s.literalNoCase("Mercator")) {
        ProjectionParams params;
        // The Mercator origin is the first reference point known at this moment, which matches the
        // writer emitting no PROJECTION_PARAMS for Mercator.
        if (!points.empty()) {
            params.lon0 = points[0].lon;
            params.lat0 = points[0].lat;
        }
        next = std::make_unique<MercatorCalibration>(params);
    } else {
        // The other projection kinds are only told apart by their full names.
        s.reset(start);
        // Here the whole trimmed rest must be the kind's full name; any other kind or an unknown
        // name leaves next empty.
        const std::string_view value = calib::TrimBlanks(s.rest());
        const auto kind = CalibrationKindFromName(value);
        if (kind == CalibrationKind::TransverseMercator || kind == CalibrationKind::LambertConformalConic ||
            kind == CalibrationKind::LambertAzimuthalEqualArea)
            next = CreateCalibration(*kind);
    }
    if (!next) return;  // any other value keeps the current calibration
    next->setReferencePoints(std::move(points));
    st.map.setCalibration(std::move(next));
}

void ReadProjectionParams(ReadState& st, LineScan& s) {
    // Takes effect only when a projected calibration is already set, so this line must come after
    // PROJECTION:.
    auto* projected = dynamic_cast<ProjectedCalibration*>(&st.map.calibration());
    if (!projected) return;
    double v[4] = {0, 0, 0, 0};
    if (!s.number(v[0])) return;
    // Exactly four comma-separated numbers are required; a shorter list drops the line.
    for (int i = 1; i < 4; ++i)
        if (!(s.run(" ,") && s.number(v[i]))) return;
    // Any value beyond ±360 degrees discards all four values.
    for (double d : v)
        if (std::fabs(d) > 360.0) return;
    projected->setParams({DegreesToGeo(v[0]), DegreesToGeo(v[1]), DegreesToGeo(v[2]), DegreesToGeo(v[3])});
}

void ReadDx(ReadState& st, LineScan& s) {
    double v;
    if (!s.number(v)) return;
    st.dx = v;
    // Applied at once when the calibration is already OSM; otherwise the value is only remembered
    // in st.
    if (auto* osm = dynamic_cast<OsmCalibration*>(&st.map.calibration())) osm->setDx(v);
}

void ReadDy(ReadState& st, LineScan& s) {
    double v;
    if (!s.number(v)) return;
    st.dy = v;
    if (auto* osm = dynamic_cast<OsmCalibration*>(&st.map.calibration())) osm->setDy(v);
}

struct Keyword {
    const char* word;
    LineHandler handler;
};

// In table order; the first keyword that begins the line is taken.
constexpr Keyword kKeywords[] = {
    {"#", Ignore},
    {"TYPE:", ReadType},
    {"NAME:", ReadName},
    {"DATE:", ReadDate},
    {"VISIBLE:", ReadVisible},
    {"SCALE:", Ignore},
    {"DPI:", Ignore},
    {"COVERED_AREA:", Ignore},
    {"REFERENCE_POINT:", ReadReferencePoint},
    {"REFERENCE_SCALE:", Ignore},
    {"REFERENCE_TYPE:", ReadReferenceType},
    {"UTM_REF:", Ignore},
    {"FILENAME:", ReadFileName},
    {"PROJECTION:", ReadProjection},
    {"ELLIPSOID:", Ignore},
    {"DX:", ReadDx},
    {"DY:", ReadDy},
    {"BACKGROUND:", ReadBackground},
    {kProjectionParamsKeyword, ReadProjectionParams},
};

// The sign is dropped and the hemisphere letter carries it. Half a geo unit is added to the
// absolute value before it is scaled to degrees, printed with seven decimals and followed by the
// 0xB0 byte.
std::string FormatCoordinate(int32_t value, char letter) {
    const double a = std::fabs(double(value)) + 0.5;
    char text[48];
    std::snprintf(text, sizeof text, "%.7f\xB0%c", a * geo::kDegreesPerUnit, letter);
    return text;
}

// Text fields go out in the 8-bit code page; a line end inside one would start a new keyword line.
std::string FieldText(std::string_view utf8) {
    // The text is converted to the 8-bit code page first; each CR or LF is then replaced by a
    // blank.
    std::string out = calib::Utf8ToEightBit(utf8);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

void AppendLine(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendLine(std::string& out, const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the full length it wanted. A longer line is cut to the 1023 bytes that
    // fit, and a negative result appends nothing.
    if (n > 0) out.append(line, std::min<size_t>(size_t(n), sizeof line - 1));
}

}  // namespace

// Case-sensitive, and only the first five bytes matter.
bool IsDescriptionText(std::string_view bytes) { return bytes.starts_with("TYPE:"); }

bool IsDescriptionFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[5] = {};
    // A file shorter than five bytes fails the read and counts as no description.
    return in && in.read(head, 5) && IsDescriptionText(std::string_view(head, 5));
}

void ParseDescription(std::string_view text, const std::string& path, MapDescription& map) {
    // Text beyond 4096 bytes is dropped before parsing, even in the middle of a line.
    if (text.size() > kDescriptionReadLimit) text = text.substr(0, kDescriptionReadLimit);
    map.type = kMapTypeRaster;
    map.setVisible(false, true, 0);
    map.background = false;
    // The map is reset before reading, so fields missing from the file do not keep values from an
    // earlier map.
    map.setCalibration(nullptr);
    map.setDescriptionPath(path);
    ReadState st{map, path};
    calib::LineReader lines(text);
    std::string_view line;
    while (lines.next(line)) {
        LineScan s(line);
        s.skipBlanks();
        // Keywords are matched after leading blanks, and the first match ends the search. A line
        // starting with no listed keyword, such as HEIGHTDIFF:, is skipped.
        for (const auto& kw : kKeywords) {
            if (s.literal(kw.word)) {
                kw.handler(st, s);
                break;
            }
        }
    }
}

bool ReadDescriptionFile(const std::string& path, MapDescription& map) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Reads at most the limit, and gcount trims the buffer to the bytes that arrived. A short file
    // or a read error still parses what was read and returns true.
    std::string text(kDescriptionReadLimit, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    ParseDescription(text, path, map);
    return true;
}

std::string FormatDescriptionLatitude(int32_t lat) { return FormatCoordinate(lat, lat < 0 ? 'S' : 'N'); }

std::string FormatDescriptionLongitude(int32_t lon, char eastLetter) {
    return FormatCoordinate(lon, lon < 0 ? 'W' : eastLetter);
}

std::string FormatDescription(const MapDescription& map, char eastLetter) {
    const MapCalibration& cal = map.calibration();
    const auto* osm = dynamic_cast<const OsmCalibration*>(&cal);
    const auto* projected = dynamic_cast<const ProjectedCalibration*>(&cal);
    std::string out;
    // Always written as RASTERMAP, whatever map.type holds.
    out += "TYPE:      RASTERMAP\r\n";
    AppendLine(out, "NAME:      %s\r\n", FieldText(map.name).c_str());
    AppendLine(out, "DATE:      %s\r\n", FieldText(map.date).c_str());
    out += map.visible ? "VISIBLE:    YES\r\n" : "VISIBLE:    NO\r\n";
    if (map.background) out += "BACKGROUND: YES\r\n";
    // Reference points come before PROJECTION so the reader carries them into the new calibration.
    for (const auto& p : cal.referencePoints())
        AppendLine(out, "REFERENCE_POINT: (%d,%d) ==> (%s,%s)\r\n", p.x, p.y,
                   FormatDescriptionLongitude(p.lon, eastLetter).c_str(), FormatDescriptionLatitude(p.lat).c_str());
    // DX and DY come before PROJECTION so ReadState holds them when the reader creates the OSM
    // calibration.
    if (osm) {
        AppendLine(out, "DX:        %f\r\n", osm->dx());
        AppendLine(out, "DY:        %f\r\n", osm->dy());
    }
    AppendLine(out, "HEIGHTDIFF:\t    %d\r\n", map.heightDiff);
    AppendLine(out, "PROJECTION:\t    %s\r\n", cal.kindName());
    // Mercator is excluded because the reader takes its origin from the first reference point.
    if (projected && cal.kind() != CalibrationKind::Mercator) {
        const ProjectionParams& p = projected->params();
        AppendLine(out, "%s %.9f,%.9f,%.9f,%.9f\r\n", kProjectionParamsKeyword, GeoToDegrees(p.lon0),
                   GeoToDegrees(p.lat0), GeoToDegrees(p.lat1), GeoToDegrees(p.lat2));
    }
    out += "ELLIPSOID:\t    WGS84\r\n";
    // Only the leaf name is written, since the reader rebuilds the image path from the
    // description's folder.
    AppendLine(out, "FILENAME:  %s\r\n", FieldText(platform::PathFileName(map.imagePath)).c_str());
    if (osm) {
        out += kOsmLicenceLine;
        out += kCcLicenceLine;
    }
    return out;
}

std::string DescriptionTargetPath(const MapDescription& map) {
    // Falls back to the image path when no description path is set. "/maps/a.jpg" gives
    // "/maps/a.CAL"; when neither path is set the result is empty.
    const std::string& base = map.descriptionPath.empty() ? map.imagePath : map.descriptionPath;
    if (base.empty()) return {};
    return platform::PathWithoutExtension(base) + ".CAL";
}

std::string OwnDescriptionPathFor(const std::string& foreignPath) {
    // For example, "/maps/a.CAL" gives "/maps/a_Trekvane.CAL".
    return platform::PathWithoutExtension(foreignPath) + kOwnDescriptionSuffix;
}

bool WriteDescriptionFile(const MapDescription& map, char eastLetter, std::string* error) {
    const std::string target = DescriptionTargetPath(map);
    if (target.empty()) {
        if (error) *error = "the map has no description path";
        return false;
    }
    return WriteDescriptionFileTo(map, target, eastLetter, error);
}

bool WriteDescriptionFileTo(const MapDescription& map, const std::string& target, char eastLetter,
                            std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    // These checks run before any file is touched; each failure fills error only when a pointer
    // was given.
    if (map.isTileMap()) return fail("tile maps have no description file");
    if (platform::EqualsNoCase(platform::PathExtension(map.imagePath), "TVM")) return fail("the map is a .tvm container");
    if (target.empty()) return fail("no file name");
    const std::string text = FormatDescription(map, eastLetter);

    // Written beside the target and renamed over it, so that a crash never leaves half a file.
    std::string temp = target + ".XXXXXX";
    // mkstemp replaces the six X characters in place with a unique name and opens the new file.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return fail(std::string(kCalWriteErrorMessage) + " (" + std::strerror(errno) + ")");
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // Interrupted writes are retried. A zero-length write or any other error ends the loop
        // early, which leaves written false.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    // fsync flushes the data before the rename makes it visible under the target name.
    const bool written = done == text.size() && ::fsync(fd) == 0;
    // Saved because close may change errno before the error is reported.
    const int savedErrno = errno;
    ::close(fd);
    if (!written || ::rename(temp.c_str(), target.c_str()) != 0) {
        // If the data was written, the failure came from rename and its errno is used; otherwise
        // the errno saved after the write or fsync is used.
        const int why = written ? errno : savedErrno;
        ::unlink(temp.c_str());
        return fail(std::string(kCalWriteErrorMessage) + " (" + std::strerror(why) + ")");
    }
    ::chmod(target.c_str(), 0644);
    return true;
}

}  // namespace trek
