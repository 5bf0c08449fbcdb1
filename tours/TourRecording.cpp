/*
 * Decides which GPS positions become track points and feeds them to a TourRecorder. onPosition
 * reads the fix, raw or smoothed as the settings say, and derives the speed and the squared step
 * from the last recorded point. It also keeps a running course average and applies a per-mode
 * filter. record() appends the point and any kilometre timestamp mark, then adds the step to the
 * run distance. startNew or resume must succeed before positions are fed, and close ends the run
 * once.
 */
#include "tours/TourRecording.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "geo/GeoDistance.h"
#include "platform/core/UserMessage.h"
#include "tours/TourTime.h"

namespace trek {

namespace {

constexpr int32_t kMinCourseSpeed = 20;       // 2.0 km/h
constexpr int32_t kSpeedCap = 1200;           // 120 km/h
constexpr int32_t kClimb = 500;               // 5 m in cm
constexpr int32_t kBendDegrees = 18;
// The cos call below treats coordinates as 1e-8 radians, so one unit spans 6378137e-8 m at the
// equator and this factor turns squared units into squared metres.
constexpr double kSquaredUnitsToMetres = 0.0040680631590769;  // (6 378 137 m x 1e-8)^2
constexpr double kMarkSpacing = 1000.0;

// Minimum distances of the profiles, a row per mode (-1: the manual value).
struct ModeRow {
    FilterMode mode;
    int32_t loaded;
    int32_t dialog;
};
// loaded is used for settings read at construction and dialog for a choice made in the dialog; -1
// defers to the manual distance. A mode missing from the table also gets the manual value.
constexpr ModeRow kModes[] = {
    {FilterMode::Motorised, 0, 0},        {FilterMode::BikeShip, 50, 50},       {FilterMode::OnFoot, 25, 25},
    {FilterMode::Flying, -1, 2500},       {FilterMode::ManualDistance, -1, -1},
};

}  // namespace

int32_t RecordingMinimumDistance(FilterMode mode, uint32_t manual, bool fromDialog) {
    for (const ModeRow& row : kModes) {
        if (row.mode == mode) {
            const int32_t v = fromDialog ? row.dialog : row.loaded;
            return v < 0 ? int32_t(manual) : v;
        }
    }
    return int32_t(manual);
}

void CourseAverager::add(int32_t c) {
    int32_t shift = 0;
    // A jump of more than 180 degrees from the previous sample is a wrap, so all stored samples
    // move by 360 into the new sample's frame. With last 350 and new 10, the shift of -360 turns
    // 350 into -10, and the average stays near 0 instead of 180.
    if (c < last_ - 180) shift = -360;
    if (c > last_ + 180) shift = 360;
    if (shift) {
        // Walks back from the newest sample; adding 2 * kSamples keeps the index non-negative.
        for (int i = 0; i < count_; ++i) samples_[(next_ - 1 - i + 2 * kSamples) % kSamples] += shift;
        sum_ += shift * count_;
        // The average at the last recorded point lives in the same frame.
        atRecorded_ += shift;
    }
    // Once the ring is full, the oldest sample at next_ leaves the sum before it is overwritten.
    if (count_ == kSamples) {
        sum_ -= samples_[next_];
    } else {
        ++count_;
    }
    samples_[next_] = c;
    sum_ += c;
    next_ = (next_ + 1) % kSamples;
    last_ = c;
}

TourRecording::TourRecording(std::shared_ptr<Tour> tour, const GpsFix* fix, Environment environment)
    : tour_(std::move(tour)), fix_(fix), env_(std::move(environment)) {
    TourRecorder::Options options;
    options.fix = fix;
    options.timeMarks = true;
    options.statsStore = env_.stats;
    // This recorder is not started: resume starts it, while startNew replaces it with one that
    // carries the colour.
    recorder_ = std::make_unique<TourRecorder>(*tour_, options);
    const RecordingSettings now = settings();
    minimumDistance_ = RecordingMinimumDistance(now.mode, now.manualDistance, false);
}

TourRecording::~TourRecording() = default;

bool TourRecording::startNew(int colour) {
    TourRecorder::Options options;
    options.fix = fix_;
    options.statsStore = env_.stats;
    options.colour = colour;
    options.kind = Tour::kTour;
    recorder_ = std::make_unique<TourRecorder>(*tour_, options);
    if (!recorder_->start()) return false;
    TourStats& stats = recorder_->stats();
    // A new recording begins from empty stats (distance 0, active, start time from the recorder's
    // clock), and they are saved at once.
    stats = TourStats{};
    stats.active = 1;
    stats.startTime = recorder_->now();
    stats.path = tour_->path();
    if (env_.stats) env_.stats->save(stats);
    distance_ = stats.distance;
    return true;
}

bool TourRecording::resume() {
    if (!env_.stats) return false;
    const TourStats saved = env_.stats->load();
    // Only a saved, active recording of this very file is resumed.
    if (!saved.active || saved.path.empty() || saved.path != tour_->path()) return false;
    if (!recorder_->start()) return false;
    // The saved distance and start time carry on, so the duration in closeRun counts from the
    // original start.
    recorder_->stats() = saved;
    recorder_->stats().active = 1;
    distance_ = saved.distance;
    return true;
}

bool TourRecording::close() {
    // A second close does nothing and reports success.
    if (closed_) return true;
    const bool paused = settings().paused;
    // The run ends with a last point at the fix: its step belongs to the distance,
    // as it does for every reader of the file.
    if (!paused && fix_ && (fix_->position.lon != 0 || fix_->position.lat != 0)) {
        const GeoPoint here{fix_->position.lon, fix_->position.lat};
        if (havePrevious_) distance_ += GeoDistance(here, previous_);
        previous_ = here;
        havePrevious_ = true;
    }
    recorder_->setRunDistance(uint32_t(distance_));
    const bool ok = recorder_->closeRun(paused);
    closed_ = true;
    return ok;
}

void TourRecording::setKilometreMarks(bool on) {
    if (on && !kilometreMarks_) {
        platform::ShowUserMessage("Es wird alle 1000m ein Zeitstempel aufgezeichnet.", "Trekvane");
        // The next recorded point gets the first mark.
        nextMark_ = distance_;
    }
    kilometreMarks_ = on;
}

bool TourRecording::onPosition() {
    if (closed_ || !fix_) return false;
    const RecordingSettings now = settings();
    if (now.paused) return false;
    const GpsPosition& pos = fix_->position;
    const bool smoothed = now.smoothed;
    const int32_t lon = smoothed ? fix_->smoothed.lon : pos.lon;
    const int32_t lat = smoothed ? fix_->smoothed.lat : pos.lat;
    const int32_t alt = smoothed ? fix_->smoothedAltitude : pos.altitude;
    const int64_t rawSpeed = smoothed ? int64_t(fix_->smoothedSpeed) : int64_t(pos.speed);
    if (lon == 0 && lat == 0) return false;

    // The speed is scaled by 36/100, so 1000 gives 360; zero or negative speed means no point.
    const int32_t v = int32_t(std::clamp<int64_t>(rawSpeed * 36 / 100, INT32_MIN, INT32_MAX));
    lastSpeed_ = v;
    if (v <= 0) return false;
    const int32_t vcap = std::min(v, kSpeedCap);
    // The x difference is shrunk by cos(latitude) so both axes count equal ground distance.
    const double dx = double(int64_t(lon) - last_.lon) * std::cos(lat * 1e-8);
    const double dy = double(int64_t(lat) - last_.lat);
    const double d2 = dx * dx + dy * dy;

    // Course samples are taken only at 2.0 km/h or more; the factor 573/10000 turns 1000 into 57.
    if (v >= kMinCourseSpeed) course_.add(int32_t(pos.course) * 573 / 10000);

    const FilterMode mode = now.mode;
    bool take = false;
    if (mode == FilterMode::Motorised) {
        // The allowed step grows with speed, and speeds above 120 km/h count as 120. At 100 km/h
        // (1000), d2 must pass 2,000,000, about 1414 units or 90 m. A climb or drop of 5 m takes a
        // point regardless.
        take = d2 > 2.0 * double(vcap) * double(vcap) || std::abs(int64_t(alt) - last_.alt) >= kClimb;
    } else {
        const double m2 = d2 * kSquaredUnitsToMetres;
        if (m2 >= double(minimumDistance_) * double(minimumDistance_)) {
            take = true;
        } else if (v >= kMinCourseSpeed) {
            // A bend of 18 degrees between the average at the last recorded point and the current
            // average takes a point short of the minimum distance.
            take = std::abs(course_.recordedAverage() - course_.average()) >= kBendDegrees;
        }
    }
    if (!take) return false;
    record(lon, lat, alt, v);
    return true;
}

void TourRecording::record(int32_t lon, int32_t lat, int32_t alt, int32_t v) {
    const uint16_t speed = uint16_t(std::min<int32_t>(v, 0xFFFF));
    last_.lon = lon;
    last_.lat = lat;
    last_.alt = alt;
    last_.speed = speed;
    // last_ is the reference for the next step, so it is set before the append, whether or not the
    // append succeeds.
    last_.time = recorder_->now();
    haveLast_ = true;
    course_.markRecorded();
    recorder_->appendPoint(lon, lat, alt, speed, false, 0, true);

    if (kilometreMarks_) {
        const GpsPosition& pos = fix_->position;
        // distance_ here does not yet include this point's step, which is added below.
        if (distance_ >= nextMark_ && (pos.lon != 0 || pos.lat != 0)) {
            // The mark is a second, attached point at the same position, followed by its timestamp
            // record.
            if (recorder_->appendPoint(lon, lat, alt, speed, true, 0, true)) {
                recorder_->appendAttached(tourfile::kTimeStampName);
            }
            // One mark per 1000 m, also when the distance ran ahead of the marks.
            nextMark_ += kMarkSpacing;
            // With a mark due at 1000 and the distance at 3500, 2000 is still behind, so the next
            // mark is due at 4500.
            if (nextMark_ <= distance_) nextMark_ = distance_ + kMarkSpacing;
            if (onViewsChanged) onViewsChanged();
        }
    }
    if (onPointRecorded) onPointRecorded();

    const GeoPoint here{lon, lat};
    // The first point sets previous_ to itself, so its step is 0.
    if (!havePrevious_) {
        previous_ = here;
        havePrevious_ = true;
    }
    distance_ += GeoDistance(here, previous_);
    previous_ = here;
    recorder_->setRunDistance(uint32_t(distance_));
}

}  // namespace trek
