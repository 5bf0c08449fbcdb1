#pragma once
// "WGS84": a linear mapping per axis between pixels and longitude/latitude.
#include "maps/calibration/MapCalibration.h"

namespace trek {

class LinearCalibration : public MapCalibration {
public:
    LinearCalibration() = default;

    PixelPoint geoToPixel(const CalibrationPosition& position, bool subPixel = false) const override;
    using MapCalibration::geoToPixel;
    CalibrationPosition pixelToGeo(int32_t x, int32_t y, bool subPixel = false) const override;
    // Usable when P0 - P1 is non-zero in x, y, longitude and latitude.
    bool calibrate() override;
    std::unique_ptr<MapCalibration> clone() const override;
    CalibrationKind kind() const override { return CalibrationKind::Linear; }
};

}  // namespace trek
