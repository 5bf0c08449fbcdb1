#pragma once
// Offline regions: a named rectangle with a zoom range whose tiles were saved
// into an offline tile folder, recorded in an XML file in that folder.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "geo/GeoUnits.h"

namespace trek {

struct TileRegion {
    std::string name;
    int32_t north = 0, west = 0, south = 0, east = 0;  // geo units
    int zoomFrom = 13, zoomTo = 13;
    int height = 0;                                     // "center" height
    std::vector<GeoPoint> points;
};

// The file's text, CR LF line ends, one <region> per entry.
std::string RegionFileText(const std::vector<TileRegion>& regions);
// Appends the regions of an XML text; a parse error stops there and keeps
// what was read before it. False on a parse error.
bool ReadRegionText(std::string_view xml, std::vector<TileRegion>& regions, std::string* error = nullptr);
// Every "*.xml" in the folder (in name order), read in pieces of 4096 bytes.
std::vector<TileRegion> ReadRegionFolder(const std::string& folder);

// Writes "<folder>/<name>.xml". When the file exists, overwrite() decides
// (the question "File %s already exists. Overwrite it?"); false when it said
// no or writing failed ("File already existing or could not be written").
constexpr const char* kRegionFileExistsQuestion = "File %s already exists. Overwrite it?";
constexpr const char* kRegionFileWriteFailed = "File already existing or could not be written";
std::string RegionFilePath(const std::string& folder, std::string_view regionName);
bool WriteRegionFile(const std::string& folder, const TileRegion& region, const std::function<bool(const std::string& path)>& overwrite,
                     std::string* error = nullptr);

}  // namespace trek
