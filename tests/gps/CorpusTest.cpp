// Real logs recorded from receivers, decoded here and compared with what gpsd
// decoded from them (the .chk files: each sentence gpsd read, followed by the
// reports it made from it as JSON lines). Both directions are checked, epoch
// by epoch: the positions we report must be gpsd's, and every epoch of
// gpsd's that comes from a source we read (a GGA with a fix, a SiRF MID 41)
// must be among ours, with the same position, altitude, speed and course.
//
// Legitimate differences, which the comparison leaves out on purpose:
// - gpsd reports one epoch several times (after GGA, GNS, GLL and RMC of the
//   same second; after MID 2 and MID 41 of SiRF, whose positions differ by up
//   to a metre on older firmware). One epoch counts once.
// - Positions come from GGA alone (RMC only brings time, speed and course), so
//   an epoch gpsd took from an RMC, GLL or GNS without a GGA fix of that second
//   is not ours. Such epochs are counted and printed, not compared.
// - Of the SiRF binary protocol only MID 41 carries a position here; logs in
//   other binary protocols (Garmin, TSIP, UBX, SiRF MID 2 alone) give nothing,
//   and are listed below with the reason.
//
// Skips when the corpus is absent, except in CI, which always has it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "gps/GpsDecoder.h"
#include "gps/GpsMessages.h"
#include "gps/GpsRing.h"
#include "gps/Sirf.h"

namespace trek {
namespace {
namespace fs = std::filesystem;

fs::path CorpusDir() { return fs::path(TREK_SOURCE_DIR) / "../shared/corpus"; }

// Logs from which gpsd decoded fixes that we do not read, and why.
struct Unread {
    const char* log;
    const char* reason;
};
constexpr Unread kUnreadLogs[] = {
    {"garmin18x-bin.log", "Garmin binary protocol"},
    {"trimble-lassen_iq-3dfix.log", "Trimble TSIP binary protocol"},
    {"ublox-neo-m8n.log", "u-blox UBX binary positions; its NMEA part is RMC and GSA only, no GGA"},
    {"ublox-sirf1.log", "SiRF binary with MID 2 (ECEF) positions only, no MID 41"},
};

const char* UnreadReason(const std::string& name) {
    for (const Unread& u : kUnreadLogs)
        if (name == u.log) return u.reason;
    return nullptr;
}

// ---- gpsd's side, read from the .chk file ----

// One report (TPV with a position).
struct Report {
    double lat = NAN, lon = NAN, alt = NAN, speed = NAN, track = NAN;
    std::string sentence;  // the NMEA sentence type it followed ("RMC"), empty after binary input
};

double Field(const std::string& line, const char* name) {
    std::string key = std::string("\"") + name + "\":";
    size_t at = line.find(key);
    return at == std::string::npos ? NAN : std::strtod(line.c_str() + at + key.size(), nullptr);
}

// "hhmmss.sss" (NMEA) to milliseconds of the day; -1 when it is no time.
long NmeaTimeMs(const std::string& field) {
    if (field.size() < 6) return -1;
    for (int i = 0; i < 6; ++i)
        if (!std::isdigit(static_cast<unsigned char>(field[i]))) return -1;
    const double seconds = std::strtod(field.c_str() + 4, nullptr);
    return (std::stol(field.substr(0, 2)) * 3600 + std::stol(field.substr(2, 2)) * 60) * 1000 +
           std::lround(seconds * 1000);
}

// The comma-separated fields of a sentence (the checksum cut off).
std::vector<std::string> Split(const std::string& sentence) {
    std::vector<std::string> out;
    std::string body = sentence.substr(0, sentence.find('*'));
    std::istringstream in(body);
    for (std::string f; std::getline(in, f, ',');) out.push_back(f);
    if (!body.empty() && body.back() == ',') out.emplace_back();
    return out;
}

// The epoch time of a position sentence: field 1 of GGA, GNS and RMC, field 5 of GLL.
long SentenceTimeMs(const std::string& sentence) {
    auto f = Split(sentence);
    if (f.empty() || f[0].size() < 6) return -1;
    const std::string type = f[0].substr(3);
    size_t at = type == "GLL" ? 5 : 1;
    return at < f.size() ? NmeaTimeMs(f[at]) : -1;
}

// "...T07:41:56.799Z" to milliseconds of the day; -1 without a time.
long ReportTimeMs(const std::string& json) {
    size_t at = json.find("\"time\":\"");
    if (at == std::string::npos) return -1;
    size_t t = json.find('T', at + 8);
    if (t == std::string::npos || t + 9 > json.size()) return -1;
    std::string hms = json.substr(t + 1, 2) + json.substr(t + 4, 2) + json.substr(t + 7);
    return NmeaTimeMs(hms.substr(0, hms.find('Z')));
}

// gpsd's reports grouped by epoch (milliseconds of the day).
std::map<long, std::vector<Report>> ReadChk(const fs::path& path) {
    std::map<long, std::vector<Report>> epochs;
    std::ifstream in(path);
    std::string line, sentence;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '$') {
            sentence = line;
            continue;
        }
        if (line.find("\"class\":\"TPV\"") == std::string::npos) continue;
        Report r;
        r.lat = Field(line, "lat");
        r.lon = Field(line, "lon");
        r.alt = Field(line, "altMSL");
        r.speed = Field(line, "speed");
        r.track = Field(line, "track");
        if (std::isnan(r.lat)) continue;
        if (std::isnan(r.alt)) r.alt = Field(line, "alt");
        long time = ReportTimeMs(line);
        if (!sentence.empty()) {
            r.sentence = sentence.substr(3, 3);
            if (time < 0) time = SentenceTimeMs(sentence);
        }
        if (time >= 0) epochs[time].push_back(r);
    }
    return epochs;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---- the log itself, read here without the decoder ----

bool ChecksumOk(const std::string& sentence) {
    size_t star = sentence.find('*');
    if (sentence.empty() || sentence[0] != '$' || star == std::string::npos || star + 3 > sentence.size()) return false;
    unsigned sum = 0;
    for (size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(sentence[i]);
    return sum == std::strtoul(sentence.substr(star + 1, 2).c_str(), nullptr, 16);
}

// The seconds (milliseconds of the day) of the GGA sentences that report a
// fix (quality 1 or more) with a position.
std::set<long> GgaFixTimes(const std::string& bytes) {
    std::set<long> out;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        size_t dollar = line.find('$');
        if (dollar == std::string::npos) continue;
        line = line.substr(dollar);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.size() < 7 || line.compare(3, 4, "GGA,") != 0 || !ChecksumOk(line)) continue;
        auto f = Split(line);
        if (f.size() > 6 && !f[2].empty() && !f[4].empty() && std::atoi(f[6].c_str()) >= 1)
            out.insert(NmeaTimeMs(f[1]));
    }
    return out;
}

// The number of SiRF frames with MID 41 (start, length, MID, end checked)
// whose navigation-valid word is 0: a fix.
int SirfGeodeticFrames(const std::string& bytes) {
    int n = 0;
    for (size_t at = bytes.find("\xA0\xA2"); at != std::string::npos; at = bytes.find("\xA0\xA2", at + 2)) {
        if (at + 5 > bytes.size()) break;
        size_t length = static_cast<unsigned char>(bytes[at + 2]) << 8 | static_cast<unsigned char>(bytes[at + 3]);
        size_t end = at + 4 + length + 2;
        if (end + 2 <= bytes.size() && bytes.compare(end, 2, "\xB0\xB3") == 0 &&
            static_cast<unsigned char>(bytes[at + 4]) == kSirfMidGeodeticNavigation && length > 3 &&
            bytes[at + 5] == 0 && bytes[at + 6] == 0)
            ++n;
    }
    return n;
}

// ---- our side ----

// One of our positions (at a GGA or a MID 41), or one RMC's speed and course.
struct Ours {
    long time = -1;  // milliseconds of the day
    GpsPosition position;
};

// Every UM_POSITION with the records at that moment, only fixes, as gpsd
// reports only those: NMEA positions when their GGA reports a fix, SiRF ones
// when MID 41 says the navigation is valid.
struct Collector : GpsDecoderEvents {
    GpsDecoder* decoder = nullptr;
    const char* line = nullptr;  // the NMEA line being parsed
    bool fix = true;
    std::vector<Ours> positions;
    void post(uint32_t message) override {
        const GpsPosition& p = decoder->position;
        if (message != UM_POSITION || !fix) return;
        long time = line ? SentenceTimeMs(line) : ((p.hour * 60 + p.minute) * 60 + p.second) * 1000L;
        positions.push_back({time, p});
    }
};

// GGA field 6, the fix quality: 0 is no fix.
bool GgaHasFix(const char* line) {
    const char* p = line;
    for (int commas = 0; *p && commas < 6; ++p) commas += *p == ',';
    return *p >= '1' && *p <= '9';
}

struct Decoded {
    std::vector<Ours> positions;
    std::vector<Ours> rmcs;  // the records after each valid RMC
};

// Runs a log through the ring and the parsers the way the reader thread does.
Decoded Decode(const std::string& bytes, bool binary) {
    Collector c;
    GpsRunState run;
    GpsDecoder d({}, &c, &run);
    c.decoder = &d;
    Decoded out;
    GpsRing ring;
    std::vector<char> line(kGpsLineBufferSize);
    std::vector<uint8_t> frame(kGpsRingSize);
    size_t at = 0;
    while (at < bytes.size() || ring.fill() > 0) {
        at += ring.put(bytes.data() + at, std::min<size_t>(16, bytes.size() - at));
        if (binary) {
            size_t length;
            while (ring.extractSirfFrame(frame.data(), &length)) {
                c.fix = length > 6 && frame[5] == 0 && frame[6] == 0;  // MID 41: navigation valid
                DecodeSirfFrame(d, frame.data(), length);
            }
        } else {
            while (ring.extractLine(line.data())) {
                c.fix = GgaHasFix(line.data());
                c.line = line.data();
                d.parseLine(line.data());
                const std::string text = line.data();
                if (text.size() > 6 && text.compare(3, 3, "RMC") == 0 && Split(text).size() > 2 &&
                    Split(text)[2] == "A")
                    out.rmcs.push_back({SentenceTimeMs(text), d.position});
            }
        }
        if (at >= bytes.size()) break;
    }
    out.positions = std::move(c.positions);
    return out;
}

// ---- comparison ----

bool Near(double ours, double theirs, double tolerance) { return std::fabs(ours - theirs) <= tolerance; }

// Position within `units` geo units (3 are about 2 cm), and the altitude
// within a centimetre when asked.
bool SamePlace(const GpsPosition& p, const Report& r, int units, bool altitude) {
    const double tol = units * geo::kDegreesPerUnit;
    return Near(GeoToDegrees(p.lat), r.lat, tol) && Near(GeoToDegrees(p.lon), r.lon, tol) &&
           (!altitude || std::isnan(r.alt) || Near(p.altitude, r.alt * 100, 1.01));
}

// Speed (cm/s against m/s) within 1 cm/s, course (mrad against degrees)
// within 1 mrad; a course of 0 is "none" on our side.
bool SameMotion(const GpsPosition& p, const Report& r) {
    bool speed = std::isnan(r.speed) || Near(p.speed, r.speed * 100, 1.01);
    bool track = std::isnan(r.track) || p.course == 0 || Near(p.course, r.track * 17.4532925199, 1.01);
    return speed && track;
}

struct Tally {
    size_t ours = 0, oursAsGpsd = 0;             // our positions, and those gpsd has
    size_t epochs = 0, readable = 0, found = 0;  // gpsd's epochs, those from a source we read, of them ours
    size_t motions = 0, motionsSame = 0;         // speeds and courses compared, and equal
    bool timed = false;                          // we have speeds and courses to compare
    std::vector<std::string> problems;
};

// NMEA epochs are matched by the sentence time and the position. SiRF ones
// by the position alone: older firmware leaves the time of MID 41 empty, and
// gpsd stamps a MID 41 fix with the time of the MID 2 epoch it arrived in,
// a second after the time the frame itself carries.
Tally Compare(const Decoded& ours, const std::map<long, std::vector<Report>>& gpsd,
              const std::set<long>& readableEpochs, bool binary, int units, bool altitude) {
    Tally t;
    auto matches = [&](const Ours& o, const std::vector<Report>& reports) {
        if (!binary && o.time != -1 && gpsd.count(o.time) && &gpsd.at(o.time) != &reports) return false;
        for (const Report& r : reports)
            if (SamePlace(o.position, r, units, altitude)) return true;
        return false;
    };
    std::vector<const Ours*> mine;
    for (const Ours& o : ours.positions)
        if (o.position.lat != 0 || o.position.lon != 0) mine.push_back(&o);

    // Ours -> gpsd.
    for (const Ours* o : mine) {
        ++t.ours;
        bool same = false;
        for (const auto& [time, reports] : gpsd) same = same || ((binary || time == o->time) && matches(*o, reports));
        t.oursAsGpsd += same;
    }
    // gpsd -> ours, for the epochs whose source we read.
    for (const auto& [time, reports] : gpsd) {
        ++t.epochs;
        if (!binary && !readableEpochs.count(time)) continue;
        ++t.readable;
        bool same = false;
        for (const Ours* o : mine) same = same || ((binary || time == o->time) && matches(*o, reports));
        if (same) ++t.found;
        else t.problems.push_back("gpsd's epoch at " + std::to_string(time) + " ms is not among ours");
    }
    // Speed and course: NMEA from each valid RMC against gpsd's report after
    // that RMC; SiRF from each MID 41 against gpsd's report of that very
    // frame (the same position to 3 units). Older SiRF firmware leaves the
    // time, speed and course block of MID 41 empty: nothing to compare then.
    auto compareMotion = [&](const Ours& o, const Report& r) {
        ++t.motions;
        if (SameMotion(o.position, r)) {
            ++t.motionsSame;
            return;
        }
        t.problems.push_back("speed " + std::to_string(o.position.speed) + " cm/s, course " +
                             std::to_string(o.position.course) + " mrad at " + std::to_string(o.time) +
                             " ms, gpsd " + std::to_string(r.speed) + " m/s, " + std::to_string(r.track) + " deg");
    };
    if (binary) {
        for (const Ours* o : mine) {
            if (o->position.year == 0) continue;
            t.timed = true;
            // The frame's own report lies within 3 units; so may a MID 2 fix of
            // a neighbouring second, while the receiver hardly moves. Any of
            // them with the same speed and course is this frame's.
            const Report* near = nullptr;
            for (const auto& [time, reports] : gpsd)
                for (const Report& r : reports)
                    if (SamePlace(o->position, r, 3, false) && (!near || SameMotion(o->position, r))) near = &r;
            if (near) compareMotion(*o, *near);
        }
    } else {
        t.timed = !ours.rmcs.empty();
        for (const Ours& o : ours.rmcs) {
            auto it = gpsd.find(o.time);
            if (it == gpsd.end()) continue;
            for (const Report& r : it->second)
                if (r.sentence == "RMC") {
                    compareMotion(o, r);
                    break;
                }
        }
    }
    return t;
}

class Corpus : public ::testing::Test {
protected:
    void SetUp() override {
        if (fs::exists(CorpusDir() / "gpsd")) return;
        if (std::getenv("CI")) FAIL() << "CI has the corpus, but it is not at " << CorpusDir();
        GTEST_SKIP() << "no corpus at " << CorpusDir();
    }
};

TEST_F(Corpus, LogsGiveTheFixesGpsdDecoded) {
    size_t nmeaLogs = 0, sirfLogs = 0;
    for (const auto& entry : fs::directory_iterator(CorpusDir() / "gpsd")) {
        const fs::path log = entry.path();
        const std::string name = log.filename().string();
        if (log.extension() != ".log" || !fs::exists(log.string() + ".chk")) continue;
        SCOPED_TRACE(name);
        const std::string bytes = ReadAll(log);
        const auto chk = ReadChk(log.string() + ".chk");
        const std::set<long> ggaFixes = GgaFixTimes(bytes);
        const int geodetic = SirfGeodeticFrames(bytes);
        const bool binary = geodetic > 0;
        if (ggaFixes.empty() && geodetic == 0) {
            // Nothing we read: gpsd must have nothing either, unless the log is
            // one of the known other protocols.
            const char* reason = UnreadReason(name);
            if (reason) std::printf("%-30s not read: %s (gpsd: %zu epochs)\n", name.c_str(), reason, chk.size());
            else EXPECT_EQ(chk.size(), 0u) << "gpsd decoded fixes from a log without GGA fixes or MID 41";
            continue;
        }
        EXPECT_EQ(UnreadReason(name), nullptr) << "listed as unread, but it has GGA fixes or MID 41 frames";
        const Decoded ours = Decode(bytes, binary);
        // gpsd takes its SiRF fixes from MID 2 (ECEF) as well; the two differ
        // by up to a metre or so on older firmware, so the altitude is left
        // out and the position compared to 20 units there.
        const Tally t = binary ? Compare(ours, chk, {}, true, 20, false) : Compare(ours, chk, ggaFixes, false, 3, true);
        std::printf("%-30s ours %3zu (%3zu as gpsd) | gpsd %3zu epochs, %3zu from %s, %3zu of them ours | "
                    "speed+course %zu of %zu\n",
                    name.c_str(), t.ours, t.oursAsGpsd, t.epochs, t.readable, binary ? "MID 41" : "GGA fixes",
                    t.found, t.motionsSame, t.motions);
        // The log has fixes we read: a decoder that gives nothing fails here.
        EXPECT_GT(t.ours, 0u);
        if (!binary) EXPECT_EQ(t.ours, ggaFixes.size()) << "one position per GGA fix";
        else EXPECT_EQ(static_cast<int>(ours.positions.size()), geodetic) << "one position per valid MID 41";
        // gpsd leaves out an epoch now and then (the first GGA of tn204, before
        // it has seen the receiver's cycle): one, or a tenth, may be missing.
        EXPECT_LE(t.ours - t.oursAsGpsd, std::max<size_t>(1, t.ours / 10));
        EXPECT_EQ(t.found, t.readable);
        if (t.timed) {
            EXPECT_GT(t.motions, 0u);
        }
        EXPECT_EQ(t.motionsSame, t.motions);
        for (size_t i = 0; i < t.problems.size() && i < 5; ++i) ADD_FAILURE() << t.problems[i];
        ++(binary ? sirfLogs : nmeaLogs);
    }
    EXPECT_GT(nmeaLogs, 5u);
    EXPECT_GT(sirfLogs, 0u);
}

}  // namespace
}  // namespace trek
