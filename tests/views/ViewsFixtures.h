#pragma once
// Shared pieces of the view tests: tours written on the fly, an environment
// on test flag words, pixel counting and a folder that keeps the pictures.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Bitmap.h"
#include "platform/gui/Geometry.h"
#include "settings/FlagWords.h"
#include "tours/Tour.h"
#include "ui/views/ViewEnvironment.h"

namespace trek::test {

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct ProfilePointSpec {
    int32_t lon = 0, lat = 0;
    int32_t altCm = 0;
    uint16_t speed = 0;            // 0.1 km/h
    uint32_t time = 0;             // 0: one second after the previous
    std::string poiSymbol;         // a named POI at this point
    std::string poiName;
    bool timeStamp = false;        // a timestamp mark at this point
};
// A tour file of these points (version 9, altitudes in cm).
std::unique_ptr<Tour> MakeProfileTour(const ScratchFolder& dir, const std::string& name,
                                      const std::vector<ProfilePointSpec>& points);
// n points going east along 48° N about 10 m apart, the altitude from alt(i).
std::vector<ProfilePointSpec> EastwardPoints(size_t n, int32_t (*alt)(size_t));

// An environment on the given flag words (scale 1, no receiver, fixed clock).
ViewEnvironment TestEnvironment(FlagWords& flags);

int CountPixels(const platform::Bitmap& bmp, uint32_t colorRef, platform::Rect area = {});
// Pixels of text and lines: dark in all three channels.
int CountDark(const platform::Bitmap& bmp, platform::Rect area);
uint32_t PixelAt(const platform::Bitmap& bmp, int x, int y);
// Keeps a picture in build/view-shots for looking at.
void KeepShot(const platform::Bitmap& bmp, const std::string& name);

// An NMEA sentence with its checksum: "$" + body + "*" + two hex digits.
std::string Sentence(const std::string& body);

}  // namespace trek::test
