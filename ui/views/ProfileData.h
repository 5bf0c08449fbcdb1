#pragma once
// The profile of one tour, built once when the tour changes: per point the
// distance from the start, the altitude (or unknown), the time and the
// position, and the POIs and timestamp marks along it, with the totals the
// statistics line shows. Drawing reads only this.
#include <cstdint>
#include <string>
#include <vector>

#include "geo/GeoUnits.h"
#include "tours/Tour.h"

namespace trek {

// Altitudes at or below this (cm) are unknown: the program's "no altitude"
// marker (-99 999 cm) and the walker's extreme start values lie there, and no
// place on land does.
constexpr int32_t kProfileUnknownAltitude = -99999;
inline bool ProfileAltitudeKnown(int32_t cm) { return cm > kProfileUnknownAltitude; }

struct ProfileMark {
    size_t index = 0;       // the point it belongs to
    bool timeStamp = false; // a timestamp mark (else a named POI)
    uint32_t time = 0;      // tour time of the mark
    std::string symbol;     // 8-bit symbol name
    std::string name;
};

struct ProfileData {
    Tour* tour = nullptr;
    std::string name;
    TourColour colour;
    uint32_t version = 0;

    std::vector<double> distance;   // metres from the start
    std::vector<int32_t> altitude;  // cm; kProfileUnknownAltitude where unknown
    std::vector<uint32_t> time;     // tour time; tourfile::kNoTime where unknown
    std::vector<GeoPoint> position;
    std::vector<uint8_t> waypoint;  // 1 for waypoints and named POIs
    std::vector<ProfileMark> marks;

    bool haveAltitude = false;
    int32_t minAltitude = 0, maxAltitude = 0;  // cm, over the known altitudes
    int32_t ascent = 0, descent = 0;           // cm, 25 m hysteresis over the known altitudes
    int32_t minSpeed = 0, maxSpeed = 0;        // tenths of km/h
    uint32_t startTime = 0, endTime = 0;       // first and last known time (0: none)
    double length = 0;                         // metres

    size_t size() const { return distance.size(); }
    uint32_t duration() const { return endTime > startTime ? endTime - startTime : 0; }

    // Walks the tour (nothing when it is null or cannot be read).
    static ProfileData build(Tour* tour);
    // The point nearest to a distance (metres); -1 when empty.
    long nearestByDistance(double metres) const;
};

}  // namespace trek
