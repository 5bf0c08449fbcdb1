#include "gps/NmeaRecords.h"

#include <limits>

#include "geo/GeoUnits.h"
#include "gps/NmeaFields.h"

namespace trek {

const char kNmeaTalkers[kNmeaTalkerCount][3] = {"GP", "GL", "GA", "GB", "BD", "GN"};

namespace {

// Satellite angles: 1e-4 radian per unit.
constexpr double kSatUnitsPerDegree = 174.532925199;
constexpr double kCourseUnitsPerDegree = 17.4532925199;  // mrad
constexpr double kCmsPerKnot = 1852.0 / 36.0;            // 51.444 cm/s

struct SentenceRow {
    char name[4];
    NmeaType type;
};
constexpr SentenceRow kSentences[] = {
    {"GGA", NmeaType::GGA},
    {"GSV", NmeaType::GSV},
    {"GSA", NmeaType::GSA},
    {"RMC", NmeaType::RMC},
};

// The field cursor of one sentence, counting the fields it reaches.
class FieldWalk {
public:
    explicit FieldWalk(const char* line) : f_(line) {}
    bool next() {
        if (!f_.next()) return false;
        ++count_;
        return true;
    }
    int count() const { return count_; }
    const NmeaFields& operator*() const { return f_; }
    const NmeaFields* operator->() const { return &f_; }

private:
    NmeaFields f_;
    int count_ = 0;
};

// An integer field clamped to T; nullopt when empty. (The same value as
// truncating the number read, without the detour through double.)
template <typename T>
inline std::optional<T> Whole(const NmeaFields& f) {
    if (f.empty()) return std::nullopt;
    const int64_t v = f.toInt();
    if (v <= std::numeric_limits<T>::min()) return std::numeric_limits<T>::min();
    if (v >= std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

// The same for satellite numbers, counts and signal strengths, which
// receivers write as two digits: that case needs no general conversion.
inline std::optional<uint16_t> TwoDigits(const NmeaFields& f) {
    if (f.size() == 2) {
        const unsigned hi = static_cast<unsigned char>(f.data()[0]) - unsigned('0');
        const unsigned lo = static_cast<unsigned char>(f.data()[1]) - unsigned('0');
        if (hi <= 9 && lo <= 9) return static_cast<uint16_t>(hi * 10 + lo);
    }
    return Whole<uint16_t>(f);
}

// "hhmmss" or "ddmmyy": three pairs of digits (fewer when the field is short).
inline uint16_t Pair(const NmeaFields& f, size_t at) { return static_cast<uint16_t>(f.intAt(at, 2)); }

// "DDMM.mmm" (or "DDDMM.mmm") and its hemisphere letter; an empty value
// stays nullopt. False when the sentence ended.
inline bool ReadAngle(FieldWalk& f, size_t degreeChars, char negative, std::optional<int32_t>& out) {
    if (!f.next()) return false;
    const bool have = !f->empty();
    int64_t v = 0;
    if (have) {
        v = TruncToInt32(static_cast<double>(f->intAt(0, degreeChars)) * geo::kUnitsPerDegree);
        v += TruncToInt32(f->doubleFrom(degreeChars) * geo::kUnitsPerMinute);
    }
    const bool more = f.next();
    if (have) {
        if (more && f->first() == negative) v = -v;
        out = TruncToInt32(static_cast<double>(v));
    }
    return more;
}

// The fields of each sentence, read until the sentence ends.

void ReadFields(FieldWalk& f, GgaRecord& r) {
    if (!f.next()) return;  // time
    if (!ReadAngle(f, 2, 'S', r.lat) || !ReadAngle(f, 3, 'W', r.lon)) return;
    if (!f.next()) return;
    r.quality = Whole<uint16_t>(*f);
    if (!f.next()) return;
    r.satellitesUsed = TwoDigits(*f);
    if (!f.next() || !f.next()) return;  // HDOP, altitude
    if (!f->empty()) r.altitude = TruncToInt32(f->toDouble() * 100.0);
}

// Fills `s` up to its SNR field; false when the sentence ended before.
inline bool ReadSatellite(FieldWalk& f, GsvSatelliteRecord& s) {
    if (!f.next()) return false;
    s.prn = TwoDigits(*f);
    if (!f.next()) return false;
    if (!f->empty()) s.elevation = TruncToInt16(f->toDouble() * kSatUnitsPerDegree);
    if (!f.next()) return false;
    if (!f->empty()) {
        const double degrees = f->toDouble();
        s.azimuth = f->toInt() <= 180 ? TruncToInt16(degrees * kSatUnitsPerDegree)
                                      : TruncToInt16((360.0 - degrees) * -kSatUnitsPerDegree);
    }
    if (!f.next()) return false;
    s.snr = TwoDigits(*f);
    return true;
}

void ReadFields(FieldWalk& f, GsvRecord& r) {
    if (!f.next()) return;
    if (!f->empty()) r.total = f->toInt();
    if (!f.next()) return;
    if (!f->empty()) r.number = f->toInt();
    if (!f.next()) return;
    if (!f->empty()) r.inView = f->toInt();
    for (GsvSatelliteRecord& s : r.satellites) {
        if (!ReadSatellite(f, s)) {
            s = {};  // a satellite without its SNR field is not one
            return;
        }
        ++r.satelliteCount;
    }
}

void ReadFields(FieldWalk& f, GsaRecord& r) {
    if (!f.next() || !f.next()) return;  // mode, fix type
    r.fixType = Whole<uint16_t>(*f);
    for (std::optional<uint16_t>& prn : r.prn) {
        if (!f.next()) return;
        prn = TwoDigits(*f);
    }
    for (std::optional<uint16_t>* dop : {&r.pdop, &r.hdop, &r.vdop}) {
        if (!f.next()) return;
        if (!f->empty()) *dop = TruncToUint16(f->toDouble() * 10.0);
    }
}

void ReadFields(FieldWalk& f, RmcRecord& r) {
    if (!f.next()) return;
    if (!f->empty()) r.time = NmeaClock{Pair(*f, 0), Pair(*f, 2), Pair(*f, 4)};
    if (!f.next()) return;
    if (!f->empty()) r.status = f->first();
    // latitude, N/S, longitude, E/W, speed
    if (!f.next() || !f.next() || !f.next() || !f.next() || !f.next()) return;
    if (!f->empty()) r.speed = TruncToUint32(f->toDouble() * kCmsPerKnot);
    if (!f.next()) return;
    if (!f->empty()) r.course = TruncToUint16(f->toDouble() * kCourseUnitsPerDegree);
    if (!f.next()) return;
    if (!f->empty()) r.date = NmeaDate{Pair(*f, 0), Pair(*f, 2), static_cast<uint16_t>(Pair(*f, 4) + 2000)};
}

template <typename Record>
Record ReadRecord(const char* line) {
    Record r;
    FieldWalk f(line);
    ReadFields(f, r);
    r.fields = f.count();
    return r;
}

}  // namespace

NmeaId ClassifyNmea(const char* line) {
    NmeaId id;
    if (line[0] != '$' || line[1] == '\0' || line[2] == '\0') return id;
    int talker = -1;
    for (int i = 0; i < kNmeaTalkerCount; ++i) {
        if (line[1] == kNmeaTalkers[i][0] && line[2] == kNmeaTalkers[i][1]) {
            talker = i;
            break;
        }
    }
    if (talker < 0) return id;
    for (const auto& row : kSentences) {
        // A NUL in the line differs from every name, so nothing past it is read.
        if (line[3] == row.name[0] && line[4] == row.name[1] && line[5] == row.name[2]) {
            id.type = row.type;
            id.talker = talker;
            return id;
        }
    }
    return id;
}

GgaRecord ReadGga(const char* line) { return ReadRecord<GgaRecord>(line); }
GsvRecord ReadGsv(const char* line) { return ReadRecord<GsvRecord>(line); }
GsaRecord ReadGsa(const char* line) { return ReadRecord<GsaRecord>(line); }
RmcRecord ReadRmc(const char* line) { return ReadRecord<RmcRecord>(line); }

NmeaRecord ReadNmeaRecord(const char* line) {
    NmeaRecord r;
    const NmeaId id = ClassifyNmea(line);
    if (id.type == NmeaType::Other || !NmeaChecksumOk(line)) return r;
    r.talker = id.talker;
    switch (id.type) {
        case NmeaType::GGA: r.sentence = ReadGga(line); break;
        case NmeaType::GSV: r.sentence = ReadGsv(line); break;
        case NmeaType::GSA: r.sentence = ReadGsa(line); break;
        case NmeaType::RMC: r.sentence = ReadRmc(line); break;
        case NmeaType::Other: break;
    }
    return r;
}

}  // namespace trek
