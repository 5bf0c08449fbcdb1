/*
 * Text and unit helpers shared by the importers, and GlobeCheckedSink, which forwards only
 * on-globe positions to the next sink and counts the rest.
 */
#include "tours/exchange/ImportSink.h"

#include <algorithm>
#include <cmath>

#include "geo/GeoUnits.h"

namespace trek {

// With out "abcd", capacity 5 and text "é" (two bytes), room is 1. text[1] is a continuation byte,
// so the cut falls back to 0 and nothing is appended. Once out has reached capacity, every later
// piece is dropped.
void AppendBounded(std::string& out, std::string_view text, size_t capacity) {
    if (out.size() >= capacity) return;
    size_t room = capacity - out.size();
    if (text.size() > room) {
        size_t cut = room;
        // Step back over continuation bytes so that the cut lands between characters.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text = text.substr(0, cut);
    }
    out.append(text);
}

void AppendTextPiece(std::string& out, std::string_view text, size_t capacity) {
    // Only the first byte is tested, so a piece is kept or dropped as a whole. A layout piece such
    // as "\n  " between elements is dropped.
    if (!text.empty() && static_cast<unsigned char>(text[0]) >= 0x14) AppendBounded(out, text, capacity);
}

bool DegreesToImportUnits(double degrees, int32_t& units) {
    // NaN becomes +360, which the clamp leaves in place.
    if (std::isnan(degrees)) degrees = 360.0;
    degrees = std::clamp(degrees, -360.0, 360.0);
    units = static_cast<int32_t>(std::lround(degrees * geo::kUnitsPerDegree));
    return true;
}

namespace {
// ±90° and ±180° as the importers round them.
const int32_t kMaxLatUnits = static_cast<int32_t>(std::lround(90.0 * geo::kUnitsPerDegree));
const int32_t kMaxLonUnits = static_cast<int32_t>(std::lround(180.0 * geo::kUnitsPerDegree));
}  // namespace

bool GlobeCheckedSink::onGlobe(const ImportPoint& p) {
    // The bounds are inclusive, so exactly ±90° and ±180° are kept.
    return p.lat >= -kMaxLatUnits && p.lat <= kMaxLatUnits && p.lon >= -kMaxLonUnits && p.lon <= kMaxLonUnits;
}

void GlobeCheckedSink::trackPoint(const ImportPoint& point, bool segmentStart) {
    // A refused point's segment start is remembered and sent with the next kept point.
    segmentPending_ = segmentPending_ || segmentStart;
    if (!onGlobe(point)) {
        ++refusedTrackPoints;
        return;
    }
    next_.trackPoint(point, segmentPending_);
    segmentPending_ = false;
}

void GlobeCheckedSink::poi(const ImportPoint& point, const ImportPoi& poi) {
    if (onGlobe(point)) next_.poi(point, poi);
    else ++refusedPois;
}

void GlobeCheckedSink::deferPoi(const ImportPoint& point, const ImportPoi& poi) {
    if (onGlobe(point)) next_.deferPoi(point, poi);
    else ++refusedPois;
}

int32_t MetresToCentimetres(double metres) {
    // A non-finite altitude gives 0, not kImportNoAltitude.
    if (!std::isfinite(metres)) return 0;
    double cm = std::round(metres * 100.0);
    if (cm > 2147483647.0) return 2147483647;
    if (cm < -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(cm);
}

uint16_t KmhToTenths(double kmh) {
    // Zero, negative or non-finite speeds give 0. 9 km/h gives 90, and 7000 km/h (70000 tenths)
    // saturates to 65535.
    if (!std::isfinite(kmh) || kmh <= 0) return 0;
    double tenths = std::round(kmh * 10.0);
    // Saturates: a wrapped speed would be a plausible but wrong value.
    return static_cast<uint16_t>(std::fmin(tenths, 65535.0));
}

}  // namespace trek
