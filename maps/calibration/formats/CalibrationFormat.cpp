/*
 * Builds the default read context, whose image probe resolves the file name's letter case before
 * it reads the image headers, and holds two helpers every foreign reader shares.
 */
#include "maps/calibration/formats/CalibrationFormat.h"

#include "maps/calibration/TextScan.h"
#include "maps/calibration/formats/ReaderSupport.h"

namespace trek {

CalibrationReadContext DefaultReadContext() {
    CalibrationReadContext c;
    c.imageInfo = [](const std::string& path) { return ReadImageInfoFile(calib::ResolveFileName(path)); };
    c.today = TodayDateText();
    return c;
}

namespace calib {

ImageInfo ProbeImage(const CalibrationReadContext& context, const std::string& imagePath) {
    // When the context has no probe, or the probe returns nullopt, the result is a default
    // ImageInfo.
    if (context.imageInfo)
        if (auto info = context.imageInfo(imagePath)) return *info;
    return {};
}

void InitForeignMap(MapDescription& map, const CalibrationReadContext& context) {
    map.type = kMapTypeRaster;
    map.setDate(context.today.empty() ? TodayDateText() : context.today);
    map.setVisible(true, true, 0);
}

}  // namespace calib

}  // namespace trek
