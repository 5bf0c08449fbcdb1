/*
 * Turns checksummed NMEA sentences into the receiver's fix records, smoothing filters and merged
 * satellite view. parseLine classifies a line, reads it into a typed record and hands it to one
 * apply method; ParseGGA and its siblings do the same for a single sentence type. GGA updates
 * position and runs the moving averages. GSV builds per-talker satellite cycles that are merged
 * into the sky view. GSA fills channels and DOPs, and RMC sets time, speed, course and the GPS
 * time. Each apply calls markReceived first; position and satellite changes are announced through
 * post, so the owner must hold its lock around every call.
 */
#include "gps/GpsDecoder.h"

#include <algorithm>
#include <cstring>

#include "gps/GpsMessages.h"
#include "gps/GpsTime.h"
#include "gps/NmeaFields.h"

namespace trek {

// A function-local static, so every decoder constructed without its own GpsRunState shares one RMC
// run count for the life of the process.
GpsRunState& GpsRunState::process() {
    static GpsRunState state;
    return state;
}

// The four position filters all take positionWindow; only the course filter uses courseWindow. A
// null run falls back to the process-wide state.
GpsDecoder::GpsDecoder(const GpsFilterSettings& settings, GpsDecoderEvents* events, GpsRunState* run)
    : lonFilter(settings.positionWindow),
      latFilter(settings.positionWindow),
      altFilter(settings.positionWindow),
      speedFilter(settings.positionWindow),
      courseFilter(settings.courseWindow),
      settings_(settings),
      events_(events),
      run_(run ? run : &GpsRunState::process()) {}

// The windows are restored after the copy because the filters were sized with them in the
// constructor and are never resized.
void GpsDecoder::setFilterSettings(const GpsFilterSettings& settings) {
    unsigned pw = settings_.positionWindow, cw = settings_.courseWindow;
    settings_ = settings;
    settings_.positionWindow = pw;
    settings_.courseWindow = cw;
}

void GpsDecoder::clearRecords() {
    position = {};
    sky = {};
    channels = {};
    smoothed = {};
    smoothedAltitude = smoothedSpeed = 0;
    gpsTime = 0;
}

void GpsDecoder::markReceived() {
    dataReceived = true;
    if (events_) events_->received();
}

void GpsDecoder::post(uint32_t message) {
    if (events_) events_->post(message);
}

int32_t GpsDecoder::courseAverage() const {
    return settings_.courseOn ? courseFilter.average() : position.course;
}

void GpsDecoder::snapshot(GpsFix& fix) const {
    fix.position = position;
    fix.sky = sky;
    fix.channels = channels;
    fix.smoothed = smoothed;
    fix.smoothedAltitude = smoothedAltitude;
    fix.smoothedSpeed = smoothedSpeed;
    fix.smoothedCourse = courseAverage();
    fix.gpsTime = gpsTime;
}

bool GpsDecoder::parseLine(const char* line) {
    const NmeaId id = ClassifyNmea(line);
    // Unknown types are rejected before the checksum is tested; the Other case in the switch is
    // never reached.
    if (id.type == NmeaType::Other || !NmeaChecksumOk(line)) return false;
    switch (id.type) {
        case NmeaType::GSV: applyGsv(ReadGsv(line), id.talker); break;
        case NmeaType::GSA: applyGsa(ReadGsa(line)); break;
        case NmeaType::GGA: applyGga(ReadGga(line)); break;
        case NmeaType::RMC: applyRmc(ReadRmc(line)); break;
        case NmeaType::Other: break;
    }
    return true;
}

// Course is in mrad, so 3142 and 6283 are half and full turns. A course of 0 is never pushed.
// Below courseMinSpeed a course only seeds an empty filter. Example: lastCourse 6200 and course
// 100 give 6200 - 3142 = 3058 > 100, so the history is shifted by -6283 before 100 is pushed and
// the average stays near north.
void GpsDecoder::pushCourse(uint16_t course, uint32_t speedCms) {
    if (course == 0) return;
    // SpeedKmh truncates: 56 cm/s gives 2016 / 1000 = 2 km/h, but 55 cm/s gives 1 km/h.
    bool slow = SpeedKmh(speedCms) < static_cast<int64_t>(settings_.courseMinSpeed);
    if (slow && !courseFilter.empty()) return;
    int32_t c = course;
    if (lastCourse - 3142 > c) courseFilter.shift(-6283);
    else if (lastCourse + 3142 < c) courseFilter.shift(6283);
    courseFilter.push(c);
    lastCourse = c;
}

void GpsDecoder::applyGga(const GgaRecord& r) {
    using namespace nmea_field;
    markReceived();
    // Empty fields keep the old position and altitude.
    if (r.lat) position.lat = *r.lat;
    if (r.lon) position.lon = *r.lon;
    // A quality field that is present but empty marks the fix mode as having no quality; a
    // sentence too short to reach that field leaves fixMode alone.
    if (r.fields >= kGgaQuality && !r.quality) position.fixMode = kFixModeNoQuality;
    if (r.fields >= kGgaSatellites) position.satellitesUsed = r.satellitesUsed.value_or(0);
    if (r.altitude) position.altitude = *r.altitude;
    runPositionFilters();
    post(UM_POSITION);
}

// Clearing is decided before pushing, from the previous smoothed speed. After pushing, the current
// raw speed decides whether the raw values replace the averages. A pending reset request clears
// all five filters once.
void GpsDecoder::runPositionFilters() {
    const GpsFilterSettings& s = settings_;
    // Clearing goes by the smoothed speed of the fix before.
    const int64_t previousKmh = SpeedKmh(smoothedSpeed);
    if (s.positionOn && previousKmh >= s.positionSpeedLimit) {
        lonFilter.clear();
        latFilter.clear();
        altFilter.clear();
        speedFilter.clear();
    }
    if (s.courseOn && previousKmh >= s.courseClearSpeed) courseFilter.clear();
    if (filtersResetRequest) {
        lonFilter.clear();
        latFilter.clear();
        altFilter.clear();
        speedFilter.clear();
        courseFilter.clear();
        filtersResetRequest = false;
    }

    // A zero longitude is taken as no position, so neither longitude nor altitude is averaged in.
    if (position.lon != 0) {
        lonFilter.push(position.lon);
        altFilter.push(position.altitude);
    }
    if (position.lat != 0) latFilter.push(position.lat);
    // Clamped so a huge unsigned speed cannot wrap negative in the 32-bit filter.
    const int32_t speed = static_cast<int32_t>(position.speed > 0x7FFFFFFFu ? 0x7FFFFFFFu : position.speed);
    speedFilter.push(speed);
    pushCourse(position.course, position.speed);

    smoothed.lon = static_cast<int32_t>(lonFilter.average());
    smoothed.lat = static_cast<int32_t>(latFilter.average());
    smoothedAltitude = altFilter.average();
    smoothedSpeed = speedFilter.average();
    if (!s.positionOn || SpeedKmh(speed) >= s.positionSpeedLimit) {
        smoothed = {position.lon, position.lat};
        smoothedAltitude = position.altitude;
        smoothedSpeed = speed;
    }
}

void GpsDecoder::applyGsv(const GsvRecord& r, int talker) {
    using namespace nmea_field;
    markReceived();
    if (r.fields < kGsvNumber) return;
    GsvTalker& t = gsv_[talker];
    // An empty number counts as 1 without starting a new cycle.
    const int64_t number = r.number.value_or(1);
    if (r.number && (number == 1 || number > 8)) t.index = 0;
    if (r.fields < kGsvInView) return;
    if (!r.inView) sky.satellitesInView = 0;

    // Empty fields repeat the previous satellite's value of this sentence.
    GpsSatellite last;
    // Only satellites with an SNR take a slot and advance the index. An untracked one clears the
    // PRN of the slot that the next satellite will fill.
    for (int i = 0; i < r.satelliteCount && t.index < kGpsMaxSatellites; ++i) {
        const GsvSatelliteRecord& s = r.satellites[i];
        last = {s.prn.value_or(last.prn), s.azimuth.value_or(last.azimuth), s.elevation.value_or(last.elevation)};
        if (s.snr) t.cycle[t.index++] = last;
        else t.cycle[t.index].prn = 0;  // not tracked: no signal-to-noise value
    }
    // The cycle completes when the sentence number equals the total; an empty total counts as 0.
    if (number == r.total.value_or(0)) completeGsvCycle(talker);
}

// Saves this talker's cycle and ages every other present talker. A talker drops out after more
// than kGsvStaleCycles completions by other talkers. The kept lists are then concatenated in
// talker order, capped at kGpsMaxSatellites, and UM_SATELLITES is posted only when the count or
// any entry differs.
void GpsDecoder::completeGsvCycle(int talker) {
    GsvTalker& t = gsv_[talker];
    t.present = true;
    t.staleness = 0;
    t.count = t.index;
    std::memcpy(t.kept, t.cycle, sizeof t.kept);
    for (int i = 0; i < kNmeaTalkerCount; ++i) {
        if (i != talker && gsv_[i].present && ++gsv_[i].staleness > kGsvStaleCycles) gsv_[i].present = false;
    }

    GpsSatellite list[kGpsMaxSatellites] = {};
    int count = 0;
    for (const GsvTalker& each : gsv_) {
        if (!each.present) continue;
        for (int i = 0; i < each.count && count < kGpsMaxSatellites; ++i) list[count++] = each.kept[i];
    }
    bool changed = count != sky.satellitesInView;
    for (int i = 0; i < count && !changed; ++i) changed = !(list[i] == sky.satellites[i]);
    if (!changed) return;
    sky.satellitesInView = static_cast<uint16_t>(count);
    for (int i = 0; i < kGpsMaxSatellites; ++i) sky.satellites[i] = list[i];
    post(UM_SATELLITES);
}

void GpsDecoder::applyGsa(const GsaRecord& r) {
    using namespace nmea_field;
    markReceived();
    gsaSeen = true;
    if (r.fields < kGsaFixType) return;
    position.fixMode = r.fixType.value_or(0);
    // The number of PRN fields actually present, capped at the record's channel count; a sentence
    // ending before the first PRN gives zero or less and no channel is touched.
    const int read = std::min(r.fields - kGsaFirstPrn + 1, GsaRecord::kChannels);
    for (int i = 0; i < read; ++i) {
        GpsChannel& ch = channels.channel[i];
        ch.status = r.prn[i] ? kChannelUsed : kChannelEmpty;
        if (r.prn[i]) ch.prn = *r.prn[i];  // an empty field keeps the PRN
    }
    const std::optional<uint16_t>* dops[] = {&r.pdop, &r.hdop, &r.vdop};
    uint16_t* targets[] = {&sky.pdop, &sky.hdop, &sky.vdop};
    // PDOP, HDOP and VDOP are taken in order and stop at the first field the sentence does not
    // reach; a present but empty one becomes 0.
    for (int i = 0; i < 3; ++i) {
        if (r.fields < kGsaPdop + i) return;
        *targets[i] = dops[i]->value_or(0);
    }
}

// Ten valid statuses in a row only build the run. The eleventh and later ones return true, and any
// status other than 'A' restarts the count from 0.
bool GpsDecoder::countRmcStatus(std::optional<char> status) {
    if (!status) return false;  // an empty status leaves the run as it is
    if (*status != 'A') {
        run_->rmcValidRun = 0;
        return false;
    }
    if (run_->rmcValidRun < 10) {
        ++run_->rmcValidRun;
        return false;
    }
    return true;
}

void GpsDecoder::applyRmc(const RmcRecord& r) {
    using namespace nmea_field;
    markReceived();
    const bool valid = r.fields >= kRmcStatus && countRmcStatus(r.status);
    // An empty time, speed, course or date gives 0; a missing one keeps the old value.
    if (r.fields >= kRmcTime) {
        const NmeaClock time = r.time.value_or(NmeaClock{});
        position.hour = time.hour;
        position.minute = time.minute;
        position.second = time.second;
    }
    if (r.fields >= kRmcSpeed) position.speed = r.speed.value_or(0);
    if (r.fields >= kRmcCourse) position.course = r.course.value_or(0);
    if (r.fields >= kRmcDate) {
        const NmeaDate date = r.date.value_or(NmeaDate{});
        position.day = date.day;
        position.month = date.month;
        position.year = date.year;
    }
    // gpsTime stays 0 until the RMC run is long enough, so consumers never see a time from the
    // first valid sentences after an invalid one.
    gpsTime = valid ? GpsSecondsSince1980(position.year, position.month, position.day, position.hour,
                                          position.minute, position.second)
                    : 0;
}

// The stand-alone parsers accept only their own sentence type; parseLine dispatches on any of the
// four.
bool ParseGGA(GpsDecoder& d, const char* line) {
    if (ClassifyNmea(line).type != NmeaType::GGA || !NmeaChecksumOk(line)) return false;
    d.applyGga(ReadGga(line));
    return true;
}

bool ParseGSV(GpsDecoder& d, const char* line) {
    NmeaId id = ClassifyNmea(line);
    if (id.type != NmeaType::GSV || !NmeaChecksumOk(line)) return false;
    d.applyGsv(ReadGsv(line), id.talker);
    return true;
}

bool ParseGSA(GpsDecoder& d, const char* line) {
    if (ClassifyNmea(line).type != NmeaType::GSA || !NmeaChecksumOk(line)) return false;
    d.applyGsa(ReadGsa(line));
    return true;
}

bool ParseRMC(GpsDecoder& d, const char* line) {
    if (ClassifyNmea(line).type != NmeaType::RMC || !NmeaChecksumOk(line)) return false;
    d.applyRmc(ReadRmc(line));
    return true;
}

}  // namespace trek
