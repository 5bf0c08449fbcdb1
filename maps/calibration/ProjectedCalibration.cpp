/*
 * Implements the arithmetic shared by the four projection kinds. Each reference point is projected
 * to unit-sphere coordinates, and SolveGrid fits those to the pixels, leaving fit_ to map between
 * the two in both directions. The projection is built from params_ in the constructor and again by
 * setParams, which also marks the calibration as not done. The conversions return an empty result
 * when the fit or the projection is missing. The four subclasses add only their kind and clone,
 * plus the auxiliary pair for Mercator.
 */
#include "maps/calibration/ProjectedCalibration.h"

#include <cmath>

#include "maps/calibration/CalibrationMath.h"

namespace trek {

namespace {

std::optional<Projection> MakeProjection(ProjectionKind kind, const ProjectionParams& p) {
    const int32_t angles[4] = {p.lon0, p.lat0, p.lat1, p.lat2};
    // Only the first angleCount angles are handed on, so a kind that needs fewer parameters
    // ignores the later ones.
    return Projection::makeGeo(kind, angles, size_t(ProjectionKindOf(kind).angleCount));
}

}  // namespace

ProjectedCalibration::ProjectedCalibration(ProjectionKind kind, const ProjectionParams& params)
    : params_(params), projection_(MakeProjection(kind, params)), projectionKind_(kind) {}

void ProjectedCalibration::setParams(const ProjectionParams& params) {
    params_ = params;
    projection_ = MakeProjection(projectionKind_, params);
    calibrated_ = false;
}

bool ProjectedCalibration::forward(double lonRad, double latRad, double& x, double& y) const {
    return projection_ && projection_->forward(lonRad, latRad, x, y);
}

bool ProjectedCalibration::inverse(double x, double y, double& lonRad, double& latRad) const {
    return projection_ && projection_->inverse(x, y, lonRad, latRad);
}

bool ProjectedCalibration::calibrate() {
    if (!projection_) return finish(false, "the projection parameters give no projection");
    // A single point cannot fix both scale and offset on each axis, so fewer than two points fail
    // before any projecting.
    if (points_.size() < 2) return finish(false, kGridBadPointsMessage);
    std::vector<GridSample> samples;
    samples.reserve(points_.size());
    for (const auto& p : points_) {
        GridSample s;
        s.px = p.x;
        s.py = p.y;
        // Positions are in units of 1e-8 radian, so these products are the radian values forward
        // expects.
        if (!forward(p.lon * 1e-8, p.lat * 1e-8, s.gx, s.gy))
            return finish(false, "a reference point lies where the projection has no value");
        samples.push_back(s);
    }
    const auto fit = SolveGrid(samples);
    if (!fit) return finish(false, kGridBadPointsMessage);
    fit_ = *fit;
    const ReferencePoint& p0 = points_[0];
    const ReferencePoint& p1 = points_[1];
    dx_ = p0.x - p1.x;
    dy_ = p0.y - p1.y;
    dEast_ = calib::TruncToInt32(double(p0.lon) - p1.lon);
    dNorth_ = calib::TruncToInt32(double(p0.lat) - p1.lat);
    // The grid is unit-sphere radians along y: one unit of y is R metres near the projection's origin.
    scale_ = std::fabs(geo::kEarthRadius / fit_.ay);
    // When the pair differs in both row and latitude, their spacing gives the scale. For example,
    // dNorth_ = 200000 units is 0.002 rad, which over dy_ = 20 px gives R * 0.0001 metres per
    // pixel.
    if (dy_ != 0 && dNorth_ != 0) scale_ = std::fabs(dNorth_ * geo::kEarthRadius * 1e-8 / dy_);
    return finish(true);
}

PixelPoint ProjectedCalibration::geoToPixel(const CalibrationPosition& position, bool subPixel) const {
    double gx, gy;
    // A position where the projection has no value, or a calibration with no valid fit, gives the
    // zero pixel.
    if (!fit_.valid || !forward(position.geo.lon * 1e-8, position.geo.lat * 1e-8, gx, gy)) return {};
    const double m = calib::SubPixelFactor(subPixel);
    return {calib::RoundToInt32(fit_.pixelX(gx) * m), calib::RoundToInt32(fit_.pixelY(gy) * m)};
}

CalibrationPosition ProjectedCalibration::pixelToGeo(int32_t x, int32_t y, bool subPixel) const {
    CalibrationPosition out;
    if (!fit_.valid || !projection_) return out;
    const double m = calib::SubPixelFactor(subPixel);
    GeoPoint g;
    // If the inverse fails, out keeps its default position.
    if (projection_->inverseGeo(fit_.gridX(x / m), fit_.gridY(y / m), g)) out.geo = g;
    return out;
}

void ProjectedCalibration::dump(std::ostream& out) const {
    MapCalibration::dump(out);
    out << "  params lon0=" << params_.lon0 << " lat0=" << params_.lat0 << " lat1=" << params_.lat1
        << " lat2=" << params_.lat2 << " fit x=" << fit_.ax << "*X+" << fit_.bx << " y=" << fit_.ay << "*Y+" << fit_.by
        << "\n";
}

std::array<double, 2> MercatorCalibration::auxiliaryPair() const {
    // Converted from geo units to degrees for the caller.
    return {params_.lon0 * geo::kDegreesPerUnit, params_.lat0 * geo::kDegreesPerUnit};
}

std::unique_ptr<MapCalibration> MercatorCalibration::clone() const {
    return std::make_unique<MercatorCalibration>(*this);
}
std::unique_ptr<MapCalibration> TransverseMercatorCalibration::clone() const {
    return std::make_unique<TransverseMercatorCalibration>(*this);
}
std::unique_ptr<MapCalibration> LambertConformalConicCalibration::clone() const {
    return std::make_unique<LambertConformalConicCalibration>(*this);
}
std::unique_ptr<MapCalibration> LambertAzimuthalCalibration::clone() const {
    return std::make_unique<LambertAzimuthalCalibration>(*this);
}

}  // namespace trek
