/*
 * Reads a Glopus .KAL file line by line. A "[Calibration Point N" header selects point N, and the
 * Longitude, Latitude and Pixel lines after it fill that point; a Bitmap line names the image.
 * Points 1 and 2 must be complete and become P0 and P1, followed by any other complete points.
 * Pixel rows are flipped to count from the bottom, using the probed image height.
 */
#include "maps/calibration/formats/GlopusKal.h"

#include <map>

#include "maps/calibration/TextScan.h"
#include "maps/calibration/formats/ReaderSupport.h"
#include "platform/core/Paths.h"

namespace trek {

namespace {

using calib::LineScan;

struct KalPoint {
    double lon = 0, lat = 0;
    int32_t x = 0, y = 0;
    // Separate flags record which keys were seen, because 0 is a valid coordinate and cannot mark
    // a missing value.
    bool hasLon = false, hasLat = false, hasPixel = false;
    bool complete() const { return hasLon && hasLat && hasPixel; }
};

}  // namespace

const char* GlopusKalFormat::name() const { return "Glopus (.KAL)"; }

CalibrationReadResult GlopusKalFormat::read(std::string_view text, const std::string& path,
                                            const CalibrationReadContext& context, MapDescription& map) const {
    // Keyed by point number, so a repeated section number refills the same entry and points come
    // out in ascending order. Pointers into a std::map stay valid while later sections insert new
    // entries.
    std::map<int32_t, KalPoint> points;
    KalPoint* current = nullptr;
    std::string imageName;
    calib::LineReader lines(calib::CutToReadLimit(text));
    std::string_view line;
    while (lines.next(line)) {
        LineScan s(line);
        s.skipBlanks();
        const size_t start = s.pos();
        int32_t number;
        double d;
        int32_t x, y;
        std::string_view v;
        // A chain can fail after some of its steps have already consumed text, so each following
        // alternative first resets the cursor to start through the comma operator.
        if (s.literal("[Calibration Point") && s.run(" ") && s.integer(number)) {
            current = &points[number];
        } else if (s.reset(start), s.literal("Longitude") && s.run(" =") && s.number(d)) {
            // Key lines that come before any section header are ignored.
            if (current) current->lon = d, current->hasLon = true;
        } else if (s.reset(start), s.literal("Latitude") && s.run(" =") && s.number(d)) {
            if (current) current->lat = d, current->hasLat = true;
        } else if (s.reset(start), s.literal("Pixel") && s.run(" =") && s.literal("POINT") && s.run(" (") &&
                                       s.integer(x) && s.run(" ,") && s.integer(y)) {
            if (current) current->x = x, current->y = y, current->hasPixel = true;
        } else if (s.reset(start), s.literal("Bitmap") && s.run(" =") && s.runExcept("\r\n", &v)) {
            imageName = calib::NativeRelative(calib::EightBitToUtf8(v));
        }
    }
    for (int32_t needed : {1, 2}) {
        auto it = points.find(needed);
        if (it == points.end() || !it->second.complete())
            return calib::Failed("calibration point " + std::to_string(needed) + " is missing or incomplete");
    }
    CalibrationReadResult result;
    calib::InitForeignMap(map, context);
    map.setName(platform::PathStem(path));
    map.setImagePath(platform::PathJoin(platform::PathFolder(path), imageName));
    map.setDescriptionPath(platform::PathWithoutExtension(path) + ".CAL");
    result.image = calib::ProbeImage(context, map.imagePath);

    // Points 1 and 2 first (P0, P1), any further complete points after them.
    std::vector<ReferencePoint> refs;
    auto add = [&](const KalPoint& k) {
        ReferencePoint p;
        if (!calib::LongitudeDegrees(k.lon, p.lon) || !calib::LatitudeDegrees(k.lat, p.lat)) return false;
        p.x = k.x;
        // For example, height 1000 and file row 250 give 750. When the image could not be read,
        // the height is 0 and the row is simply negated.
        p.y = int32_t(int64_t(result.image.height) - k.y);  // rows counted from the top in the file
        refs.push_back(p);
        return true;
    };
    // A point beyond the globe fails the read only for points 1 and 2; for later points the result
    // of add is ignored, so such a point is just left out.
    if (!add(points[1]) || !add(points[2])) return calib::Failed("a calibration point lies outside the globe");
    for (const auto& [number, k] : points)
        if (number != 1 && number != 2 && k.complete()) add(k);
    map.calibration().setReferencePoints(std::move(refs));
    result.ok = true;
    return result;
}

}  // namespace trek
