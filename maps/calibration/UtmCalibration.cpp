/*
 * Fits the UTM calibration to the first two reference points and converts between pixels and
 * positions through it. calibrate() puts P0 and P1 into P0's zone, keeps P0's easting and a
 * northing made continuous across the equator in e0_ and n0_, and derives one scale and one
 * rotation angle from the two points. geoToPixel() and pixelToGeo() read e0_, n0_, scale_,
 * utmRefs_[0].zone and the inherited rotation terms, so their results only mean something once
 * calibrate() has run.
 */
#include "maps/calibration/UtmCalibration.h"

#include <cmath>
#include <cstdlib>

#include "geo/Utm.h"
#include "maps/calibration/CalibrationMath.h"

namespace trek {

namespace {

// The false northing of the southern hemisphere, 10,000,000 m. For example, a southern northing of
// 9,990,000 becomes -10,000, so northings keep rising across the equator.
constexpr double kSouthShift = 10000000.0;

// Northing made continuous across the equator: south of it the false northing is taken off again.
double ContinuousNorthing(const cUTM& u) { return u.latitude < 0 ? u.northing - kSouthShift : u.northing; }

// Records a reference point's pixel together with its UTM values for dump() and for the zone the
// conversions use. Easting and northing are stored as 32-bit integers through TruncToInt32.
UtmReference MakeRef(const ReferencePoint& p, const cUTM& u) {
    UtmReference r;
    r.x = p.x;
    r.y = p.y;
    r.easting = calib::TruncToInt32(u.easting);
    r.northing = calib::TruncToInt32(ContinuousNorthing(u));
    r.zone = u.zone;
    r.band = u.band;
    return r;
}

}  // namespace

bool UtmCalibration::calibrate() {
    // Only points_[0] and points_[1] take part here; any further points do not change the fit.
    if (points_.size() < 2) return finish(false, "fewer than two reference points");
    const ReferencePoint& p0 = points_[0];
    const ReferencePoint& p1 = points_[1];
    const cUTM u0(p0.lat, p0.lon);
    // u1own is P1 in its own zone and serves only the zone-distance test. For example, zones 32
    // and 33 pass, but 31 and 33 fail.
    const cUTM u1own(p1.lat, p1.lon);
    if (std::abs(int(u0.zone) - int(u1own.zone)) >= 2)
        return finish(false, "reference points are more than one UTM zone apart");
    // P1 is converted again, this time forced into P0's zone, so that both points lie on one grid
    // even when they sit on either side of a zone border.
    const cUTM u1(p1.lat, p1.lon, u0.zone);

    utmRefs_[0] = MakeRef(p0, u0);
    utmRefs_[1] = MakeRef(p1, u1);
    e0_ = u0.easting;
    n0_ = ContinuousNorthing(u0);
    // Both differences are P0 minus P1, the same as dx_ and dy_ below, so the signs agree inside
    // each arctangent quotient.
    const double dE = e0_ - u1.easting;
    const double dN = n0_ - ContinuousNorthing(u1);

    dx_ = p0.x - p1.x;
    dy_ = p0.y - p1.y;
    dEast_ = calib::TruncToInt32(dE);
    dNorth_ = calib::TruncToInt32(dN);
    // The test uses the integer differences, so grid differences of under a metre count as zero.
    // It keeps dE and dx_ away from zero, because each is a divisor in the rotation below.
    if (dx_ == 0 || dy_ == 0 || dEast_ == 0 || dNorth_ == 0)
        return finish(false, "reference points share a pixel row or column, or a grid line");

    const double ddx = dx_, ddy = dy_;
    // The scale is metres per pixel: the grid distance divided by the pixel distance. For example,
    // dE 300 and dN 400 give 500 m; dx 30 and dy 40 give 50 px; the scale is 10.
    scale_ = std::sqrt((dE * dE + dN * dN) / (ddx * ddx + ddy * ddy));
    // Plain arctangents of the quotients: the pixel grid and the UTM grid are
    // taken to point the same way (x east, y north), so quadrants cancel.
    setRotation(std::atan(dN / dE) - std::atan(ddy / ddx));
    return finish(true);
}

PixelPoint UtmCalibration::geoToPixel(const CalibrationPosition& position, bool subPixel) const {
    // With no points, a default-constructed point serves as the origin.
    const ReferencePoint& p0 = points_.empty() ? ReferencePoint{} : points_[0];
    const uint8_t zone0 = utmRefs_[0].zone;
    double e, n;
    // A cached UTM position is used only when it lies in the calibration's zone. Any other
    // position is converted again, forced into zone0, so that its offset from P0 is measured on
    // the same grid.
    if (position.utm.known() && position.utm.zone == zone0) {
        e = position.utm.easting;
        n = position.utm.northing;
        if (position.geo.lat < 0) n -= kSouthShift;  // cached positions carry the false northing
    } else {
        // A zone0 of 0 means nothing has been calibrated yet, so cUTM is left to choose the zone.
        const cUTM u(position.geo.lat, position.geo.lon, zone0 ? zone0 : utm::kAutoZone);
        e = u.easting;
        n = ContinuousNorthing(u);
    }
    // The grid offset from P0 is rotated by minus theta and divided by the scale, which gives the
    // pixel offset from P0. With a scale of 10, an offset of 100 m east at zero rotation is 10 px.
    const double de = e - e0_, dn = n - n0_;
    const int32_t m = calib::SubPixelFactor(subPixel);
    // A zero scale, before calibration, is treated as 1 so that the division stays defined.
    const double s = scale_ != 0 ? scale_ : 1.0;
    const double px = (cosMinusTheta_ * de - sinMinusTheta_ * dn) / s;
    const double py = (sinMinusTheta_ * de + cosMinusTheta_ * dn) / s;
    return {calib::RoundToInt32((p0.x + px) * m), calib::RoundToInt32((p0.y + py) * m)};
}

CalibrationPosition UtmCalibration::pixelToGeo(int32_t x, int32_t y, bool subPixel) const {
    const ReferencePoint& p0 = points_.empty() ? ReferencePoint{} : points_[0];
    const double m = calib::SubPixelFactor(subPixel);
    // This is the inverse of geoToPixel: the pixel offset from P0 is scaled to metres, rotated by
    // theta and added to P0's easting and northing.
    const double ox = (x / m - p0.x) * scale_;
    const double oy = (y / m - p0.y) * scale_;
    const double e = e0_ + cosTheta_ * ox - sinTheta_ * oy;
    double n = n0_ + sinTheta_ * ox + cosTheta_ * oy;
    // A negative continuous northing means the southern hemisphere. The false northing is added
    // back, and the band letter 'M' or 'N' passed to SetUtm marks the hemisphere.
    const bool south = n < 0;
    if (south) n += kSouthShift;
    // Without a calibrated zone the conversion falls back to zone 31.
    const uint8_t zone = utmRefs_[0].zone ? utmRefs_[0].zone : 31;
    // The forward conversion adds half a metre to both (so that truncation
    // rounds); take it off again before going back.
    cUTM u;
    u.SetUtm(zone, south ? 'M' : 'N', e - 0.5, n - 0.5);
    CalibrationPosition out;
    // Longitude and latitude are stored in fixed geo units per degree through TruncToInt32.
    out.geo.lon = calib::TruncToInt32(u.longitude * geo::kUnitsPerDegree);
    out.geo.lat = calib::TruncToInt32(u.latitude * geo::kUnitsPerDegree);
    out.utm.easting = e;
    // South of the equator this northing carries the false northing again, which is what
    // geoToPixel subtracts from cached positions whose latitude is negative.
    out.utm.northing = n;
    out.utm.zone = zone;
    out.utm.band = u.band;
    return out;
}

void UtmCalibration::dump(std::ostream& out) const {
    MapCalibration::dump(out);
    for (const auto& r : utmRefs_)
        out << "  utm (" << r.x << "," << r.y << ") " << int(r.zone) << (r.band ? r.band : '?') << " " << r.easting
            << " " << r.northing << "\n";
}

// The copy constructor carries e0_, n0_ and the fitted values into the clone.
std::unique_ptr<MapCalibration> UtmCalibration::clone() const { return std::make_unique<UtmCalibration>(*this); }

}  // namespace trek
