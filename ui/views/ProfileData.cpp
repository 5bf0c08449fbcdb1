/*
 * Builds the profile of one tour in a single walk. A ProfileWalker, derived from TourWalker,
 * appends one entry per point to the parallel vectors of ProfileData. Each POI or timestamp record
 * is attached to the point walked last, and the walker keeps the file offsets of POI names. After
 * the walk, build reads those names, then makes one more pass over the points for the altitude
 * range, the hysteresis ascent and descent, and the first and last known time. nearestByDistance
 * depends on distance never falling from one point to the next.
 */
#include "ui/views/ProfileData.h"

#include <algorithm>
#include <filesystem>

#include "tours/TourWalker.h"

namespace trek {

namespace {

// Ascent and descent only count once the altitude leaves a 25 m band around the last reference
// altitude, so a few metres of noise between points add nothing.
constexpr int32_t kHysteresisCm = 2500;

class ProfileWalker : public TourWalker {
public:
    explicit ProfileWalker(ProfileData& data) : d_(data) {}

    void onPoint(const TourPoint& point) override {
        // The base call must come first, because statistics().distance then already includes this
        // point. Versions below 7 store whole metres, and -1000 or less means none, so 350 becomes
        // 35000 cm.
        TourWalker::onPoint(point);  // the distance
        const bool centimetres = version() >= 7;
        int32_t cm = point.alt;
        if (!centimetres) cm = point.alt <= -1000 ? kProfileUnknownAltitude : point.alt * 100;
        if (cm < kProfileUnknownAltitude) cm = kProfileUnknownAltitude;
        d_.distance.push_back(statistics().distance);
        d_.altitude.push_back(cm);
        d_.time.push_back(point.time);
        d_.position.push_back({point.lon, point.lat});
        // A relocated copy (word 0 = -9) has every flag bit set; its POI record tells.
        d_.waypoint.push_back(!point.isRelocatedCopy() && point.isWaypoint() ? 1 : 0);
        // Speeds from older versions are scaled by ten to the newer unit. minSpeed is set from the
        // first point because it starts at 0, which would otherwise always be the minimum.
        const int32_t speed = centimetres ? point.speed : point.speed * 10;
        if (d_.size() == 1 || speed < d_.minSpeed) d_.minSpeed = speed;
        d_.maxSpeed = std::max(d_.maxSpeed, speed);
        // Name offsets in later attached records are relative to this point's offset.
        lastOwner_ = pointOffset();
    }

    void onAttachedRecord(const AttachedRecord& record) override {
        // A record belongs to the point walked last. Records seen before any point, removed
        // records and record kinds other than POI and timestamp add no mark.
        if (d_.distance.empty() || record.removed()) return;
        ProfileMark mark;
        mark.index = d_.distance.size() - 1;
        if (auto poi = NamedPoiRecord::from(record)) {
            mark.symbol = poi->symbol;
            d_.waypoint.back() = 1;  // a named POI is a roadbook point; a timestamp mark is not
            // The name is read after the walk, at the owning point's offset plus the record's
            // offset, and stored into the mark at this index in marks.
            if (poi->nameOffset) textOffsets_.push_back({d_.marks.size(), lastOwner_ + poi->nameOffset});
        } else if (auto stamp = TimeStampRecord::from(record)) {
            mark.timeStamp = true;
            mark.time = stamp->time;
        } else {
            return;
        }
        d_.marks.push_back(std::move(mark));
    }

    // Pairs of (index into marks, absolute file offset of the name), consumed by build once the
    // walk has ended.
    std::vector<std::pair<size_t, uint32_t>> textOffsets_;

private:
    ProfileData& d_;
    uint32_t lastOwner_ = 0;
};

}  // namespace

ProfileData ProfileData::build(Tour* tour) {
    ProfileData d;
    d.tour = tour;
    if (!tour) return d;
    d.name = tour->displayName();
    d.colour = tour->colour();
    // Room for every point the file can hold (nine words a point), so that
    // a long tour is not copied while it grows.
    std::error_code ec;
    // A 3.6 MB file reserves 3600000 / 36 + 16 = 100016 points, and the reserve is capped at fifty
    // million. If the size cannot be read, nothing is reserved and the vectors simply grow.
    const uintmax_t bytes = std::filesystem::file_size(tour->path(), ec);
    if (!ec) {
        const size_t points = static_cast<size_t>(std::min<uintmax_t>(bytes / 36 + 16, 50000000));
        d.distance.reserve(points);
        d.altitude.reserve(points);
        d.time.reserve(points);
        d.position.reserve(points);
        d.waypoint.reserve(points);
    }
    ProfileWalker walker(d);
    // When the walk fails, the profile keeps its tour, name and colour but has no points, so
    // drawing shows no curve.
    if (!walker.walk(tour)) {
        d.distance.clear();
        d.altitude.clear();
        d.time.clear();
        d.position.clear();
        d.waypoint.clear();
        d.marks.clear();
        return d;
    }
    d.version = walker.version();
    for (const auto& [mark, offset] : walker.textOffsets_)
        if (auto text = tour->readText(offset)) d.marks[mark].name = *text;
    d.length = d.distance.empty() ? 0 : d.distance.back();

    // The reference starts at the first known altitude. For 100 m, 110 m, 130 m: 11000 is not
    // above 10000 + 2500, but 13000 is, so ascent gains 3000 cm and the reference becomes 13000.
    int32_t reference = 0;
    for (size_t i = 0; i < d.size(); ++i) {
        const int32_t a = d.altitude[i];
        if (ProfileAltitudeKnown(a)) {
            if (!d.haveAltitude) {
                d.haveAltitude = true;
                d.minAltitude = d.maxAltitude = reference = a;
            }
            d.minAltitude = std::min(d.minAltitude, a);
            d.maxAltitude = std::max(d.maxAltitude, a);
            if (a > reference + kHysteresisCm) {
                d.ascent += a - reference;
                reference = a;
            } else if (a < reference - kHysteresisCm) {
                d.descent += reference - a;
                reference = a;
            }
        }
        const uint32_t t = d.time[i];
        // Times of 0 and kNoTime are both skipped. startTime stays 0 when no point has a time, and
        // duration() then returns 0.
        if (t != tourfile::kNoTime && t != 0) {
            if (!d.startTime) d.startTime = t;
            d.endTime = t;
        }
    }
    return d;
}

long ProfileData::nearestByDistance(double metres) const {
    // lower_bound needs ascending distances. The result is the nearer of the two neighbours, and a
    // tie goes to the later one. With distances 0, 100, 250 and 180 m: 250 is found, 180 - 100 =
    // 80 is not below 70, so the result is index 2. A distance past the end gives the last point.
    if (distance.empty()) return -1;
    auto it = std::lower_bound(distance.begin(), distance.end(), metres);
    if (it == distance.end()) return static_cast<long>(distance.size() - 1);
    long i = static_cast<long>(it - distance.begin());
    if (i > 0 && metres - distance[i - 1] < *it - metres) --i;
    return i;
}

}  // namespace trek
