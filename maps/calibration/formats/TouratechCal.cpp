/*
 * Reads Touratech-style calibration text into a map with two reference points. Each line that is
 * not a ";" comment is tried against the name, image-file and four edge keys in turn. Every
 * matcher rewinds the scan when it fails, so the next key is tried from the same position. After
 * the scan, all four edges must be present and lie on the globe. The image path is resolved beside
 * the calibration file, and the image is probed so the edges can be placed on its corner pixels.
 */
#include "maps/calibration/formats/TouratechCal.h"

#include <optional>

#include "maps/calibration/DescriptionFile.h"
#include "maps/calibration/TextScan.h"
#include "maps/calibration/formats/ReaderSupport.h"
#include "platform/core/Paths.h"

namespace trek {

namespace {

using calib::LineScan;

// "key = type = value": the key, a run of blanks and '=', the type number, another run, the value.
bool TextField(LineScan& s, std::string_view key, std::string_view& value) {
    // The saved position lets a failed match rewind, so the caller's chain of else-ifs can try
    // each key from the start of the line.
    const size_t start = s.pos();
    // The value runs to the first tab or line end, so blanks inside it, and any after it, stay
    // part of the value.
    if (s.literal(key) && s.run(" =") && s.run(" 0123456789") && s.run(" =") && s.runExcept("\t\r\n", &value))
        return true;
    s.reset(start);
    return false;
}

// "key = 6 = number": the map edges are type 6 (a double).
bool EdgeField(LineScan& s, std::string_view key, double& value) {
    const size_t start = s.pos();
    // Only type 6 is accepted; a line with any other type rewinds and falls through to the next
    // key.
    if (s.literal(key) && s.skipSpace().literal("=") && s.skipSpace().literal("6") && s.run(" =") && s.number(value))
        return true;
    s.reset(start);
    return false;
}

}  // namespace

const char* TouratechCalFormat::name() const { return "Touratech (.CAL)"; }

CalibrationReadResult TouratechCalFormat::read(std::string_view text, const std::string& path,
                                               const CalibrationReadContext& context, MapDescription& map) const {
    std::string mapName, imageName;
    std::optional<double> west, east, north, south;
    calib::LineReader lines(calib::CutToReadLimit(text));
    std::string_view line;
    while (lines.next(line)) {
        LineScan s(line);
        s.skipBlanks();
        // Tested after skipBlanks, so indented comment lines are skipped too.
        if (s.rest().starts_with(";")) continue;
        std::string_view v;
        double d;
        // The assignments run inside the loop, so a key that appears twice keeps its last value.
        if (TextField(s, "name", v))
            mapName = calib::EightBitToUtf8(v);
        else if (TextField(s, "fname", v) || TextField(s, "bitmapfile", v))
            imageName = calib::NativeRelative(calib::EightBitToUtf8(v));
        else if (EdgeField(s, "west", d))
            west = d;
        else if (EdgeField(s, "ost", d))
            east = d;
        else if (EdgeField(s, "nord", d))
            north = d;
        else if (EdgeField(s, "sued", d))
            south = d;
    }
    ReferencePoint p0, p1;
    if (!west || !east || !north || !south) return calib::Failed("the map edges west, ost, nord and sued are not all given");
    // West and south go to the first point, and east and north to the second; any edge that fails
    // its range check rejects the whole file.
    if (!calib::LongitudeDegrees(*west, p0.lon) || !calib::LongitudeDegrees(*east, p1.lon) ||
        !calib::LatitudeDegrees(*south, p0.lat) || !calib::LatitudeDegrees(*north, p1.lat))
        return calib::Failed("a map edge lies outside the globe");

    if (imageName.empty()) {
        // Without a file name the map name names the image, its last "_" standing for the dot.
        imageName = mapName;
        // For example, map name "alps_png" becomes image "alps.png"; a name without "_" is used
        // unchanged, and an empty map name leaves the image name empty.
        const size_t underscore = imageName.find_last_of('_');
        if (underscore != std::string::npos) imageName[underscore] = '.';
    }
    CalibrationReadResult result;
    calib::InitForeignMap(map, context);
    map.setName(mapName);
    map.setImagePath(platform::PathJoin(platform::PathFolder(path), imageName));
    map.setDescriptionPath(OwnDescriptionPathFor(path));
    // The probed size is needed before the corner pixels can be set.
    result.image = calib::ProbeImage(context, map.imagePath);
    // P0 is the bottom-left corner, P1 the top-right one.
    p0.x = 0;
    p0.y = 0;
    // The last pixel index is used, so an image 1000 wide puts the east edge at x 999.
    p1.x = result.image.width - 1;
    p1.y = result.image.height - 1;
    map.calibration().setReferencePoints({p0, p1});
    result.ok = true;
    return result;
}

}  // namespace trek
