#pragma once
// The last map centre and scale ("latitude", "longitude", "scale"): a plain
// value, so that the views can hand it on without the settings record.
#include <cstdint>

namespace trek {

struct MapPosition {
    int32_t latitude = 84014881;  // geo units
    int32_t longitude = 20204016;
    int32_t scale = 8600;
};

}  // namespace trek
