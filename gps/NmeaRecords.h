#pragma once
// Reading NMEA sentences into plain records, before they meet the receiver's
// state (GpsDecoder applies them). A record holds what one sentence says, in
// the units of the fix; it knows nothing of earlier sentences, filters or
// settings, so that tests compare whole records.
//
// An empty field is std::nullopt. `fields` counts the fields read after the
// name: all up to the last one the record keeps, fewer when the sentence
// ended early. A missing field ends the reading while an empty one does not,
// and the two mean different things (an empty GGA quality sets fix mode 100,
// a missing one leaves it).
#include <cstdint>
#include <optional>
#include <variant>

namespace trek {

// Talkers whose GGA, RMC and GSA sentences are read; each one's GSV cycles
// are kept apart. The sky view lists their satellites in this order.
constexpr int kNmeaTalkerCount = 6;
extern const char kNmeaTalkers[kNmeaTalkerCount][3];  // "GP", "GL", "GA", "GB", "BD", "GN"

enum class NmeaType : uint8_t { Other, GGA, GSV, GSA, RMC };
struct NmeaId {
    NmeaType type = NmeaType::Other;
    int talker = -1;  // index into kNmeaTalkers
};
// Looks at the first six characters only.
NmeaId ClassifyNmea(const char* line);

// GGA: time, latitude, N/S, longitude, E/W, quality, satellites, HDOP,
// altitude, ... Time and HDOP are not kept.
struct GgaRecord {
    int fields = 0;
    std::optional<int32_t> lat{};       // geo units, negated by 'S'
    std::optional<int32_t> lon{};       // geo units, negated by 'W'
    std::optional<uint16_t> quality{};  // 0 no fix, 1 GPS, 2 differential, ...
    std::optional<uint16_t> satellitesUsed{};
    std::optional<int32_t> altitude{};  // cm
    friend bool operator==(const GgaRecord&, const GgaRecord&) = default;
};

// One satellite of a GSV sentence. Angles in 1e-4 radian; an azimuth above
// 180 degrees is stored as azimuth - 360 degrees.
struct GsvSatelliteRecord {
    std::optional<uint16_t> prn{};
    std::optional<int16_t> elevation{};
    std::optional<int16_t> azimuth{};
    std::optional<uint16_t> snr{};  // dB-Hz; empty: not tracked
    friend bool operator==(const GsvSatelliteRecord&, const GsvSatelliteRecord&) = default;
};

// GSV: total sentences of the cycle, number of this one, satellites in view,
// then up to four satellites. A satellite counts when the sentence reaches
// its SNR field (empty or not).
struct GsvRecord {
    static constexpr int kSatellites = 4;
    int fields = 0;
    std::optional<int64_t> total{};
    std::optional<int64_t> number{};
    std::optional<int64_t> inView{};
    int satelliteCount = 0;
    GsvSatelliteRecord satellites[kSatellites]{};
    friend bool operator==(const GsvRecord&, const GsvRecord&) = default;
};

// GSA: mode, fix type, 12 channel PRNs, PDOP, HDOP, VDOP. The mode is not kept.
struct GsaRecord {
    static constexpr int kChannels = 12;
    int fields = 0;
    std::optional<uint16_t> fixType{};               // 1 no fix, 2 2D, 3 3D
    std::optional<uint16_t> prn[kChannels]{};        // empty: channel not used in the fix
    std::optional<uint16_t> pdop{}, hdop{}, vdop{};  // x 10
    friend bool operator==(const GsaRecord&, const GsaRecord&) = default;
};

struct NmeaClock {
    uint16_t hour = 0, minute = 0, second = 0;
    friend bool operator==(const NmeaClock&, const NmeaClock&) = default;
};
struct NmeaDate {
    uint16_t day = 0, month = 0, year = 0;  // four-digit year: 20yy
    friend bool operator==(const NmeaDate&, const NmeaDate&) = default;
};

// RMC: time, status, latitude, N/S, longitude, E/W, speed, course, date, ...
// The position is not kept (GGA gives it).
struct RmcRecord {
    int fields = 0;
    std::optional<NmeaClock> time{};   // UTC
    std::optional<char> status{};      // first character: 'A' valid, 'V' warning
    std::optional<uint32_t> speed{};   // cm/s
    std::optional<uint16_t> course{};  // mrad
    std::optional<NmeaDate> date{};    // UTC
    friend bool operator==(const RmcRecord&, const RmcRecord&) = default;
};

// Field positions after the sentence name, where the meaning of a sentence
// depends on how far it reached.
namespace nmea_field {
constexpr int kGgaQuality = 6, kGgaSatellites = 7;
constexpr int kGsvTotal = 1, kGsvNumber = 2, kGsvInView = 3;
constexpr int kGsaFixType = 2, kGsaFirstPrn = 3, kGsaPdop = 15;
constexpr int kRmcTime = 1, kRmcStatus = 2, kRmcSpeed = 7, kRmcCourse = 8, kRmcDate = 9;
}  // namespace nmea_field

// Read the fields of a line already classified and checksummed (NUL-terminated,
// starting with '$'). They never read past the NUL.
GgaRecord ReadGga(const char* line);
GsvRecord ReadGsv(const char* line);
GsaRecord ReadGsa(const char* line);
RmcRecord ReadRmc(const char* line);

// Any line: its talker and the record of its kind; monostate for another
// sentence, another talker or a checksum that does not match.
using NmeaSentence = std::variant<std::monostate, GgaRecord, GsvRecord, GsaRecord, RmcRecord>;
struct NmeaRecord {
    int talker = -1;  // index into kNmeaTalkers
    NmeaSentence sentence;
    friend bool operator==(const NmeaRecord&, const NmeaRecord&) = default;
};
NmeaRecord ReadNmeaRecord(const char* line);

}  // namespace trek
