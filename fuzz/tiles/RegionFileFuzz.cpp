// Region files lie in tile folders copied from anywhere: the reader must
// survive any bytes, and what it read must write and read back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "maps/tiles/RegionFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<trek::TileRegion> regions;
    trek::ReadRegionText(std::string_view(reinterpret_cast<const char*>(data), size), regions);
    if (regions.empty()) return 0;
    std::vector<trek::TileRegion> back;
    if (!trek::ReadRegionText(trek::RegionFileText(regions), back)) std::abort();
    if (back.size() != regions.size()) std::abort();
    for (size_t i = 0; i < back.size(); ++i)
        if (back[i].name != regions[i].name || back[i].zoomFrom != regions[i].zoomFrom ||
            back[i].points.size() != regions[i].points.size())
            std::abort();
    return 0;
}
