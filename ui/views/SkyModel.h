#pragma once
// What the satellites view knows about the sky: every satellite the receiver
// reports, of every system, with its signal strength and whether it is used
// in the fix. The decoder's fix keeps only twelve satellites without signal
// strengths; this model reads the raw GSV and GSA sentences of all talkers
// instead, and falls back to the fix when no raw text is captured.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gps/GpsFix.h"
#include "gps/NmeaFields.h"  // NmeaChecksumOk, which the rows of the NMEA view use too
#include "gps/NmeaRecords.h"

namespace trek {

enum class SatelliteSystem : uint8_t { Gps, Glonass, Galileo, BeiDou, Qzss, Sbas, Unknown };

// One letter and a name per system, for the legend.
const char* SatelliteSystemLetter(SatelliteSystem system);

// The system of a satellite from the sentence's talker ("GP", "GL", "GA",
// "GB", "BD", "GQ", "GN", ...) and its number, by the number ranges the
// receivers use when several systems share a talker: 1..32 GPS, 33..64 and
// 120..158 SBAS, 65..96 GLONASS, 193..202 QZSS, 201..263 and 401..463 BeiDou,
// 301..336 Galileo. A talker of a single system decides for low numbers.
SatelliteSystem SatelliteSystemOf(std::string_view talker, int prn);

struct SkySatellite {
    SatelliteSystem system = SatelliteSystem::Unknown;
    int prn = 0;
    int elevation = 0;  // 1e-4 rad (0..15708)
    int azimuth = 0;    // 1e-4 rad; above 180 degrees stored as azimuth - 360 degrees, as the fix does
    int snr = -1;       // dB-Hz, -1 = not tracked
    bool used = false;
    bool hasPosition = true;  // false when the sentence left elevation or azimuth empty
};

class SkyModel {
public:
    // One NMEA line (with or without CR LF). Lines with a bad checksum and
    // sentences other than GSV and GSA are ignored. True when the sky changed.
    bool addLine(std::string_view line);
    // The satellites: by system, then by number.
    std::vector<SkySatellite> satellites() const;
    bool empty() const { return sats_.empty(); }
    bool gsaSeen() const { return gsaSeen_; }
    void clear();

    // The fix's twelve satellites as a sky (when nothing raw is known).
    static std::vector<SkySatellite> fromFix(const GpsFix& fix);

private:
    struct Entry {
        SkySatellite sat;
        uint32_t source = 0;  // the cycle that updated it last (talker and signal)
        uint32_t cycle = 0;   // that cycle's count when it did
    };
    struct Cycle {
        uint32_t key = 0;
        uint32_t count = 0;
    };
    // signal: the NMEA 4.10 signal id (0 none); systemId: the NMEA 4.10 system id (0 none).
    bool addGsv(std::string_view talker, const GsvRecord& record, int signal);
    bool addGsa(std::string_view talker, const GsaRecord& record, int64_t systemId);
    Cycle& cycleOf(uint32_t key);

    std::vector<Entry> sats_;
    std::vector<Cycle> cycles_;
    bool gsaSeen_ = false;
};

}  // namespace trek
