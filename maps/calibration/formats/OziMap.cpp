/*
 * Reads an OziExplorer .MAP file in two passes. ReadFile collects the title, image name,
 * projection name, projection setup, point lines and IWH size without checking them.
 * OziMapFormat::read then builds the map: the projection name chooses the calibration kind by
 * prefix, and each point line becomes a reference point, with rows flipped to count from the
 * bottom, or a message for its line. The setup fills the projection parameters, and for OSM the
 * first two points give the pixel size before CreateCalibration builds the calibration.
 */
#include "maps/calibration/formats/OziMap.h"

#include <cmath>
#include <optional>

#include "geo/Utm.h"
#include "maps/calibration/OsmCalibration.h"
#include "maps/calibration/TextScan.h"
#include "maps/calibration/formats/ReaderSupport.h"
#include "platform/core/Paths.h"

namespace trek {

namespace {

using calib::LineScan;

struct ProjectionRow {
    const char* prefix;  // compared with the start of the "Map Projection" name
    CalibrationKind kind;
};

// In this order; the first prefix that matches wins, anything else is UTM.
constexpr ProjectionRow kProjections[] = {
    {"OSM", CalibrationKind::Osm},
    {"Lambert Azimuthual Equal Area", CalibrationKind::LambertAzimuthalEqualArea},
    {"Lambert Conformal Conic", CalibrationKind::LambertConformalConic},
    {"WGS84", CalibrationKind::Linear},
    {"Transverse Mercator", CalibrationKind::TransverseMercator},
    {"Mercator", CalibrationKind::Mercator},
    // A plain latitude/longitude grid is exactly what the linear kind describes.
    {"Latitude/Longitude", CalibrationKind::Linear},
};

// The match is by prefix, so "Lambert Conformal Conic (2SP)" gives LambertConformalConic. An empty
// name matches no row and gives UTM.
CalibrationKind KindForProjection(std::string_view name) {
    for (const auto& row : kProjections)
        if (name.starts_with(row.prefix)) return row.kind;
    return CalibrationKind::Utm;
}

// "Projection Setup," as OziExplorer writes it: latitude origin, longitude
// origin, scale factor, false easting, false northing, standard parallels 1 and 2.
struct ProjectionSetup {
    // The indices follow the field order above; the scale factor and false easting/northing (2 to
    // 4) are kept but have no accessor.
    double value[7] = {0, 0, 0, 0, 0, 0, 0};
    bool given = false;
    double latOrigin() const { return value[0]; }
    double lonOrigin() const { return value[1]; }
    double parallel1() const { return value[5]; }
    double parallel2() const { return value[6]; }
};

// The text is split at commas, and each piece is trimmed and parsed. For example,
// "0,9,0.9996,500000,0" sets value[1]=9 and value[2]=0.9996. given is set even when every field is
// empty.
ProjectionSetup ReadSetup(std::string_view rest) {
    ProjectionSetup setup;
    setup.given = true;
    for (int field = 0; field < 7 && !rest.empty(); ++field) {
        const size_t comma = rest.find(',');
        const std::string_view item = calib::TrimBlanks(rest.substr(0, comma));
        LineScan s(item);
        double v;
        // A field that does not start with a number stays 0; any text after a number is ignored.
        if (s.number(v)) setup.value[field] = v;  // empty fields stay 0
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return setup;
}

// One "Point" line in one of its layouts.
struct OziPoint {
    // Empty is a point slot without pixel values, and Unknown is a line that fits none of the
    // layouts.
    enum Kind { Empty, Geographic, Grid, Unknown } kind = Unknown;
    int32_t x = 0, y = 0;
    double lat = 0, lon = 0;  // degrees, Geographic
    int32_t zone = 0, easting = 0, northing = 0;
    bool south = false;
    bool hasZone = false;
};

// Only the S and W hemisphere letters, in either case, negate a value.
bool IsNegativeLetter(char c) { return c == 'S' || c == 's' || c == 'W' || c == 'w'; }

OziPoint ReadPoint(LineScan& s) {
    OziPoint p;
    int32_t number;
    // The run skips separators and the letters x and y between the point number and the pixel
    // values. A line whose start does not match stays Unknown.
    if (!(s.literal("Point") && s.integer(number) && s.run(" ,xy"))) return p;
    if (!s.integer(p.x)) {
        // Slots without pixel values are how OziExplorer writes unused points.
        p.kind = OziPoint::Empty;
        return p;
    }
    if (!(s.run(" ,") && s.integer(p.y))) return p;
    // Remembers the position after the pixel values so that each grid layout can retry from there
    // once the geographic layout has failed.
    const size_t afterPixel = s.pos();

    double latDeg, latMin, lonDeg, lonMin;
    char latH, lonH;
    // For example, latitude 47, 30.0, N gives 47.5, and longitude 8, 15.0, W gives -8.25.
    if (s.run(" ,indeg") && s.number(latDeg) && s.run(" ,") && s.number(latMin) && s.run(" ,") && s.character(latH) &&
        s.run(" ,") && s.number(lonDeg) && s.run(" ,") && s.number(lonMin) && s.run(" ,") && s.character(lonH)) {
        p.lat = latDeg + latMin / 60.0;
        p.lon = lonDeg + lonMin / 60.0;
        if (IsNegativeLetter(latH)) p.lat = -p.lat;
        if (IsNegativeLetter(lonH)) p.lon = -p.lon;
        p.kind = OziPoint::Geographic;
        return p;
    }
    constexpr std::string_view kGridLead = " ,indegrNSWEOswo";
    char h;
    s.reset(afterPixel);
    // The layout with a zone is tried first. On a line without a zone, the easting is read as the
    // zone and the northing as the easting; the integer read then fails on the hemisphere letter,
    // so the zoneless layout below gets its turn.
    if (s.run(kGridLead) && s.integer(p.zone) && s.run(" ,") && s.integer(p.easting) && s.run(" ,") &&
        s.integer(p.northing) && s.run(" ,") && s.character(h)) {
        p.hasZone = true;
        // Only S or s marks the south; any other letter counts as north.
        p.south = h == 'S' || h == 's';
        p.kind = OziPoint::Grid;
        return p;
    }
    s.reset(afterPixel);
    if (s.run(kGridLead) && s.integer(p.easting) && s.run(" ,") && s.integer(p.northing) && s.run(" ,") &&
        s.character(h)) {
        p.south = h == 'S' || h == 's';
        p.kind = OziPoint::Grid;
        return p;
    }
    p.kind = OziPoint::Unknown;
    return p;
}

// The lines of a .MAP file as read, before anything is checked or converted.
struct OziMapFile {
    // Tells a file with no lines apart from one whose lines held nothing usable.
    bool empty = true;  // no line at all
    std::string title, imageField, projectionName;
    ProjectionSetup setup;
    // Each point keeps its line number so that messages can point at its line.
    std::vector<std::pair<OziPoint, int>> points;  // with their line numbers
    int32_t iwhWidth = 0, iwhHeight = 0;
};

OziMapFile ReadFile(std::string_view text) {
    OziMapFile f;
    calib::LineReader lines(calib::CutToReadLimit(text));
    std::string_view line;
    int textLine = 0;  // title and image name: the first lines after the optional header
    bool headerSeen = false;
    while (lines.next(line)) {
        f.empty = false;
        LineScan s(line);
        s.skipBlanks();
        const std::string_view rest = s.rest();
        if (lines.lineNumber() == 1 && rest.starts_with("OziExplorer Map Data File")) {
            headerSeen = true;
            continue;
        }
        if (textLine < 2 && lines.lineNumber() <= (headerSeen ? 3 : 2)) {
            (textLine == 0 ? f.title : f.imageField) = calib::EightBitToUtf8(calib::TrimBlanks(rest));
            ++textLine;
            continue;
        }
        // Comment lines are skipped only after the two text lines.
        if (rest.starts_with(";")) continue;
        if (s.literal("Map Projection")) {
            s.run(" ,");
            std::string_view name;
            // The projection name runs up to the next comma and is trimmed, so "Map
            // Projection,Mercator,PolyCal" gives "Mercator".
            if (s.runExcept(",", &name)) f.projectionName = std::string(calib::TrimBlanks(name));
        } else if (s.literal("Projection Setup,")) {
            f.setup = ReadSetup(s.rest());
        } else if (rest.starts_with("Point")) {
            f.points.push_back({ReadPoint(s), lines.lineNumber()});
        } else if (s.literal("IWH,")) {
            // Skips the label field before the width and height.
            s.runExcept(",");  // "Map Image Width/Height"
            int32_t w, h;
            if (s.run(",") && s.integer(w) && s.run(" ,") && s.integer(h)) f.iwhWidth = w, f.iwhHeight = h;
        }
    }
    return f;
}

// The reference point of a point line with pixel values, or the reason it has none.
std::optional<std::string> ToReference(const OziPoint& p, CalibrationKind kind, const ProjectionSetup& setup,
                                       int64_t height, ReferencePoint& r) {
    r.x = p.x;
    // For example, height 1000 turns file row 0 into 999. Unlike the .KAL reader, this one
    // subtracts one more.
    r.y = int32_t(height - 1 - int64_t(p.y));  // rows counted from the top in the file
    switch (p.kind) {
        // An empty slot yields neither a message nor a point; the caller leaves it out.
        case OziPoint::Empty: return std::nullopt;
        case OziPoint::Unknown: return "Unknown point format";
        case OziPoint::Geographic:
            if (!calib::LatitudeDegrees(p.lat, r.lat)) return "latitude beyond 90 degrees";
            if (!calib::LongitudeDegrees(p.lon, r.lon)) return "longitude beyond 180 degrees";
            return std::nullopt;
        case OziPoint::Grid: break;
    }
    int32_t zone = p.zone;
    if (!p.hasZone && kind == CalibrationKind::TransverseMercator && setup.given)
        zone = int32_t(std::floor((setup.lonOrigin() + 180.0) / 6.0)) + 1;  // the zone of the central meridian
    // The two messages tell a zone that was never given apart from a given zone that is out of
    // range.
    if (!p.hasZone && (zone < 1 || zone > 60)) return "grid point without a UTM zone";
    if (zone < 1 || zone > 60) return "UTM zone " + std::to_string(zone) + " outside 1..60";
    const cUTM u = cUTM::FromUtm(p.easting, zone, p.northing, p.south ? 'M' : 'N');
    // A grid point is accepted only if its converted position fits the longitude and latitude
    // ranges.
    if (!calib::LongitudeDegrees(u.longitude, r.lon) || !calib::LatitudeDegrees(u.latitude, r.lat))
        return "grid point outside the globe";
    return std::nullopt;
}

}  // namespace

const char* OziMapFormat::name() const { return "OZI Explorer (.MAP)"; }

CalibrationReadResult OziMapFormat::read(std::string_view text, const std::string& path,
                                         const CalibrationReadContext& context, MapDescription& map) const {
    const OziMapFile file = ReadFile(text);
    if (file.empty) return calib::Failed("empty file");
    if (file.imageField.empty()) return calib::Failed("the image file name is missing");

    CalibrationReadResult result;
    calib::InitForeignMap(map, context);
    map.setName(file.title);
    // Image names are usually full Windows paths; the image is looked for beside the .MAP file.
    map.setImagePath(platform::PathJoin(platform::PathFolder(path), platform::PathFileName(file.imageField)));
    map.setDescriptionPath(platform::PathWithoutExtension(path) + ".CAL");
    result.image = calib::ProbeImage(context, map.imagePath);
    // The IWH size is used only when the image probe yields no width.
    if (result.image.width <= 0 && file.iwhWidth > 0 && file.iwhHeight > 0) {
        result.image.width = file.iwhWidth;
        result.image.height = file.iwhHeight;
    }

    const CalibrationKind kind = KindForProjection(file.projectionName);
    const ProjectionSetup& setup = file.setup;
    std::vector<ReferencePoint> refs;
    for (const auto& [p, lineNo] : file.points) {
        ReferencePoint r;
        // ToReference fills r even when it reports a problem; only points without a problem, and
        // not Empty, go into refs.
        if (auto problem = ToReference(p, kind, setup, result.image.height, r))
            result.messages.push_back({lineNo, 0, std::move(*problem)});
        else if (p.kind != OziPoint::Empty)
            refs.push_back(r);
    }

    ProjectionParams params;
    if (setup.given) {
        // The setup values are clamped first, so an out-of-range origin or parallel is pinned to
        // the edge of the globe.
        params.lat0 = DegreesToGeo(std::clamp(setup.latOrigin(), -90.0, 90.0));
        params.lon0 = DegreesToGeo(std::clamp(setup.lonOrigin(), -180.0, 180.0));
        params.lat1 = DegreesToGeo(std::clamp(setup.parallel1(), -90.0, 90.0));
        params.lat2 = DegreesToGeo(std::clamp(setup.parallel2(), -90.0, 90.0));
    }
    double osmDx = 0, osmDy = 0;
    // Both pixel differences must be non-zero because each is a divisor below. osmDx is metres per
    // pixel column, and osmDy is the Mercator-y difference per pixel row times the radius.
    if (kind == CalibrationKind::Osm && refs.size() >= 2 && refs[0].x != refs[1].x && refs[0].y != refs[1].y) {
        // A .MAP carries no pixel size; the first two points give it.
        auto mercY = [](int32_t lat) { return std::log(std::tan(M_PI / 4 + lat * 0.5e-8)); };
        osmDx = (double(refs[1].lon) - refs[0].lon) * OsmCalibration::kMetresPerGeoUnit / (refs[1].x - refs[0].x);
        osmDy = (mercY(refs[0].lat) - mercY(refs[1].lat)) * OsmCalibration::kRadius / (refs[1].y - refs[0].y);
    }
    // For kinds other than OSM, and when there are too few usable points, osmDx and osmDy stay 0.
    auto cal = CreateCalibration(kind, params, osmDx, osmDy);
    cal->setReferencePoints(std::move(refs));
    map.setCalibration(std::move(cal));
    // The read succeeds even with point messages or too few points; calibrating later is where too
    // few points would fail.
    result.ok = true;
    return result;
}

}  // namespace trek
