/*
 * Turns import events into tour file records through the recorder. Track points are appended at
 * once, with the segment-start bit on the first point of each segment. Placemarks are appended
 * either at once by poi() or later by flushDeferred() after deferPoi() has queued them. Both paths
 * write a waypoint-flagged record and then its symbol and texts. The tour's name, description and
 * time are only collected here and are read back after the import through the header's accessors.
 */
#include "tours/exchange/TourSink.h"

#include "platform/core/Text.h"

namespace trek {

// Copies the position and receiver fields one to one; the import's altitude and satellites fields
// become alt and sats.
TourPoint TourSink::toRecord(const ImportPoint& p) {
    TourPoint r;
    r.lon = p.lon;
    r.lat = p.lat;
    r.alt = p.altitude;
    r.speed = p.speed;
    r.sats = p.satellites;
    r.fix = p.fix;
    r.time = p.time;
    return r;
}

void TourSink::trackPoint(const ImportPoint& point, bool segmentStart) {
    // Each point, whichever path it takes, may supply the fallback tour time.
    notePoint(point);
    recorder_.appendRecord(toRecord(point), false, segmentStart ? tourfile::kSegmentStartBit : 0, false);
}

void TourSink::poi(const ImportPoint& point, const ImportPoi& poi) {
    notePoint(point);
    // The symbol and texts are attached only when the record was appended; otherwise the placemark
    // ends here.
    if (!recorder_.appendRecord(toRecord(point), true, poi.waypoint ? tourfile::kWaypointBit : 0, true)) return;
    // Taken before appendAttached, so the offset is the one of the placemark's own record.
    const uint32_t offset = recorder_.lastPointOffset();
    recorder_.appendAttached(platform::Utf8ToCp1252(poi.symbol));
    // A placemark with neither text stops after its symbol; an empty text is passed as an absent
    // optional, not as an empty string.
    if (poi.name.empty() && poi.description.empty()) return;
    std::optional<std::string> name, description;
    if (!poi.name.empty()) name = poi.name;
    if (!poi.description.empty()) description = poi.description;
    TourRecorder::setPoiTexts(tour_, offset, name, description);
}

void TourSink::deferPoi(const ImportPoint& point, const ImportPoi& poi) {
    notePoint(point);
    Deferred d;
    d.point = point;
    d.symbol = platform::Utf8ToCp1252(poi.symbol);
    d.waypoint = poi.waypoint;
    // An offset of 0 means "no text" here, and flushDeferred relies on that when it computes the
    // relative offsets.
    if (!poi.name.empty()) d.nameOffset = recorder_.appendText(tourfile::kPrimaryData, poi.name).value_or(0);
    if (!poi.description.empty())
        d.descOffset = recorder_.appendText(tourfile::kSecondaryData, poi.description).value_or(0);
    deferred_.push_back(std::move(d));
}

void TourSink::flushDeferred() {
    for (const Deferred& d : deferred_) {
        // A record that cannot be appended drops that placemark, while the queue goes on with the
        // rest.
        if (!recorder_.appendRecord(toRecord(d.point), true, d.waypoint ? tourfile::kWaypointBit : 0, true)) continue;
        // For example, a name written at 100 and a point at 500 give 100 - 500, which wraps to
        // 4294966896, and a reader adding 500 modulo 2^32 gets 100 back.
        const uint32_t offset = recorder_.lastPointOffset();
        // The texts lie before the point: the relative offsets wrap around, as
        // readers add them in 32-bit arithmetic.
        recorder_.appendAttached(d.symbol, d.nameOffset ? d.nameOffset - offset : 0,
                                 d.descOffset ? d.descOffset - offset : 0);
    }
    deferred_.clear();
    // Releases the queue's storage as well, since it may have held every placemark of a large
    // file.
    deferred_.shrink_to_fit();
}

// Each call replaces the description, so the last one given is kept.
void TourSink::tourDescription(std::string_view text) { description_.assign(text); }

void TourSink::tourName(std::string_view text) {
    // The first non-empty name is kept and later ones are ignored.
    if (name_.empty()) name_.assign(text);
}

void TourSink::tourTime(uint32_t tourTime) {
    // The first non-zero time is kept; a time of 0 counts as not yet set.
    if (!time_) time_ = tourTime;
}

}  // namespace trek
