#pragma once
// Looking things up in a tour by walking it: its timestamp marks, and the
// track point nearest to a moment.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tours/Tour.h"

namespace trek {

struct TimeStampMark {
    TourPoint point;    // where the mark stands
    uint32_t time = 0;  // tour time of the mark
};

// In file order; removed marks are left out.
std::vector<TimeStampMark> CollectTimeStamps(Tour& tour);

// The track point whose time is nearest to `time` (waypoints, POI points and
// points without a time are passed over); nothing for a tour without one.
std::optional<TourPoint> PointNearestTime(Tour& tour, uint32_t time);

struct NamedPoi {
    TourPoint point;
    std::string name;    // UTF-8, empty when the POI has none
    std::string symbol;  // 8-bit symbol name
};

// The named POIs of a tour (removed ones left out), at most `limit`.
std::vector<NamedPoi> CollectNamedPois(Tour& tour, size_t limit = 10000);

}  // namespace trek
