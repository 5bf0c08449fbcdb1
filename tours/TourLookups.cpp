/*
 * Three lookups over a tour, each done by a private TourWalker subclass. The walk calls onPoint
 * for each point and onAttachedRecord for the records that follow a point. Each walker collects
 * into a public member, which the free function moves out once walk returns. The timestamp and POI
 * walkers remember the last point seen, so every attached record is paired with the point it
 * follows.
 */
#include "tours/TourLookups.h"

#include "tours/TourWalker.h"

namespace trek {

namespace {

class TimeStampWalker : public TourWalker {
public:
    void onPoint(const TourPoint& point) override { last_ = point; }
    void onAttachedRecord(const AttachedRecord& record) override {
        if (!record.isTimeStamp() || record.removed()) return;
        auto mark = TimeStampRecord::from(record);
        if (!mark) return;
        // A mark whose own time is zero takes the time of the point it follows.
        marks.push_back({last_, mark->time ? mark->time : last_.time});
    }
    std::vector<TimeStampMark> marks;

private:
    TourPoint last_;
};

class NearestTimeWalker : public TourWalker {
public:
    explicit NearestTimeWalker(uint32_t time) : time_(time) {}
    void onPoint(const TourPoint& point) override {
        if (point.isWaypoint() || point.hasAttached() || point.time == tourfile::kNoTime) return;
        uint32_t gap = point.time > time_ ? point.time - time_ : time_ - point.time;
        // The first candidate always wins; after that only a strictly smaller gap replaces it, so
        // on a tie the earlier point in file order stays.
        if (!best || gap < bestGap_) {
            best = point;
            bestGap_ = gap;
        }
    }
    std::optional<TourPoint> best;

private:
    uint32_t time_;
    uint32_t bestGap_ = 0;
};

class NamedPoiWalker : public TourWalker {
public:
    explicit NamedPoiWalker(size_t limit) : limit_(limit) {}
    void onPoint(const TourPoint& point) override { last_ = point; }
    void onAttachedRecord(const AttachedRecord& record) override {
        // The limit is checked before parsing, so once `limit` POIs are held every later one is
        // passed over.
        if (!record.isNamedPoi() || record.removed() || pois.size() >= limit_) return;
        auto named = NamedPoiRecord::from(record);
        if (!named) return;
        NamedPoi poi{last_, {}, named->symbol};
        // The name offset is relative to the owning point's record, so it is added to
        // pointOffset(); an offset of 0 or an unreadable text leaves the name empty.
        if (named->nameOffset != 0 && tour())
            if (auto text = tour()->readText(pointOffset() + named->nameOffset)) poi.name = *text;
        pois.push_back(std::move(poi));
    }
    std::vector<NamedPoi> pois;

private:
    size_t limit_;
    TourPoint last_;
};

}  // namespace

std::vector<NamedPoi> CollectNamedPois(Tour& tour, size_t limit) {
    NamedPoiWalker w(limit);
    w.walk(&tour);
    return std::move(w.pois);
}

std::vector<TimeStampMark> CollectTimeStamps(Tour& tour) {
    TimeStampWalker w;
    w.walk(&tour);
    return std::move(w.marks);
}

std::optional<TourPoint> PointNearestTime(Tour& tour, uint32_t time) {
    NearestTimeWalker w(time);
    w.walk(&tour);
    return w.best;
}

}  // namespace trek
