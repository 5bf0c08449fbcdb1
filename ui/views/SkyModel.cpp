#include "ui/views/SkyModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace trek {

namespace {

// Talkers of one system; "GN" and unknown talkers are decided by the number.
struct TalkerRow {
    const char* talker;
    SatelliteSystem system;
};
constexpr TalkerRow kTalkers[] = {
    {"GP", SatelliteSystem::Gps},     // GPS (and, by number, SBAS and QZSS)
    {"GL", SatelliteSystem::Glonass},
    {"GA", SatelliteSystem::Galileo},
    {"GB", SatelliteSystem::BeiDou},
    {"BD", SatelliteSystem::BeiDou},  // older BeiDou talker
    {"GQ", SatelliteSystem::Qzss},
    {"QZ", SatelliteSystem::Qzss},
};

// Number ranges shared by talkers of mixed output.
struct RangeRow {
    int first, last;
    SatelliteSystem system;
};
constexpr RangeRow kRanges[] = {
    {1, 32, SatelliteSystem::Gps},       {33, 64, SatelliteSystem::Sbas},
    {65, 96, SatelliteSystem::Glonass},  {120, 158, SatelliteSystem::Sbas},
    {193, 200, SatelliteSystem::Qzss},   {201, 263, SatelliteSystem::BeiDou},
    {301, 336, SatelliteSystem::Galileo}, {401, 463, SatelliteSystem::BeiDou},
};

// The system id field of NMEA 4.10 GSA sentences.
constexpr SatelliteSystem kSystemIds[] = {SatelliteSystem::Unknown, SatelliteSystem::Gps,
                                          SatelliteSystem::Glonass, SatelliteSystem::Galileo,
                                          SatelliteSystem::BeiDou,  SatelliteSystem::Qzss};

SatelliteSystem ByRange(int prn) {
    for (const RangeRow& r : kRanges)
        if (prn >= r.first && prn <= r.last) return r.system;
    return SatelliteSystem::Unknown;
}

int ToInt(std::string_view s, int fallback) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    if (s.empty()) return fallback;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || !std::isfinite(v) || std::fabs(v) > 1e6) return fallback;
    (void)p;
    return static_cast<int>(v);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

constexpr double kSatUnitsPerDegree = 15708.0 / 90.0;
constexpr size_t kMaxSatellites = 256;  // more than all systems together have in view
constexpr size_t kMaxCycles = 64;

}  // namespace

const char* SatelliteSystemLetter(SatelliteSystem system) {
    static const char* const letters[] = {"G", "R", "E", "C", "J", "S", "?"};
    return letters[static_cast<int>(system)];
}

SatelliteSystem SatelliteSystemOf(std::string_view talker, int prn) {
    const SatelliteSystem range = ByRange(prn);
    for (const TalkerRow& row : kTalkers) {
        if (talker != row.talker) continue;
        // A single-system talker numbers its own satellites from 1; numbers
        // beyond its own range follow the shared ranges (SBAS in GP, ...).
        if (row.system == SatelliteSystem::Gps) return range == SatelliteSystem::Unknown ? row.system : range;
        if (prn >= 1 && prn <= 64) return row.system;
        return range == SatelliteSystem::Unknown ? row.system : range;
    }
    return range;
}

bool NmeaChecksumOk(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.size() < 4 || line.front() != '$') return false;
    unsigned sum = 0;
    size_t i = 1;
    for (; i < line.size() && line[i] != '*' && line[i] != '\r'; ++i) sum ^= static_cast<unsigned char>(line[i]);
    const int hi = HexDigit(line[line.size() - 2]), lo = HexDigit(line[line.size() - 1]);
    return hi >= 0 && lo >= 0 && static_cast<unsigned>(hi * 16 + lo) == (sum & 0xFF);
}

void SkyModel::clear() {
    sats_.clear();
    cycles_.clear();
    gsaSeen_ = false;
}

SkyModel::Cycle& SkyModel::cycleOf(uint32_t key) {
    for (Cycle& c : cycles_)
        if (c.key == key) return c;
    if (cycles_.size() >= kMaxCycles) cycles_.erase(cycles_.begin());
    cycles_.push_back({key, 1});
    return cycles_.back();
}

bool SkyModel::addLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.size() < 7 || line[0] != '$' || !NmeaChecksumOk(line)) return false;
    const size_t star = line.rfind('*');
    std::string_view body = line.substr(1, star == std::string_view::npos ? line.size() - 1 : star - 1);
    std::vector<std::string_view> f;
    size_t start = 0;
    for (size_t i = 0; i <= body.size(); ++i) {
        if (i == body.size() || body[i] == ',') {
            f.push_back(body.substr(start, i - start));
            start = i + 1;
        }
    }
    if (f.empty() || f[0].size() != 5) return false;
    const std::string_view talker = f[0].substr(0, 2), type = f[0].substr(2);
    if (type == "GSV") return addGsv(talker, f);
    if (type == "GSA") return addGsa(talker, f);
    return false;
}

bool SkyModel::addGsv(std::string_view talker, const std::vector<std::string_view>& f) {
    if (f.size() < 4) return false;
    const int total = ToInt(f[1], 0), number = ToInt(f[2], 0);
    if (total < 1 || number < 1 || number > total) return false;
    // NMEA 4.10 appends a signal id after the groups: one cycle per signal.
    const size_t groups = (f.size() - 4) / 4;
    const int signal = (f.size() - 4) % 4 == 1 ? ToInt(f.back(), 0) & 0xF : 0;
    const uint32_t key = static_cast<uint32_t>(talker[0]) << 16 | static_cast<uint32_t>(talker[1]) << 8 |
                         static_cast<uint32_t>(signal);
    Cycle& cycle = cycleOf(key);
    bool changed = false;
    for (size_t g = 0; g < groups; ++g) {
        const size_t at = 4 + 4 * g;
        const int prn = ToInt(f[at], 0);
        if (prn <= 0) continue;
        SkySatellite s;
        s.system = SatelliteSystemOf(talker, prn);
        s.prn = prn;
        const int elevation = ToInt(f[at + 1], -1000), azimuth = ToInt(f[at + 2], -1000);
        // Receivers report 00,000 for satellites whose place they do not know yet.
        s.hasPosition = elevation >= -90 && elevation <= 90 && azimuth >= 0 && azimuth <= 360 &&
                        !(elevation == 0 && azimuth == 0);
        if (s.hasPosition) {
            s.elevation = static_cast<int>(std::clamp(elevation, 0, 90) * kSatUnitsPerDegree);
            s.azimuth = azimuth <= 180 ? static_cast<int>(azimuth * kSatUnitsPerDegree)
                                       : static_cast<int>((360 - azimuth) * -kSatUnitsPerDegree);
        }
        s.snr = std::clamp(ToInt(f[at + 3], -1), -1, 99);
        auto it = std::find_if(sats_.begin(), sats_.end(),
                               [&](const Entry& e) { return e.sat.system == s.system && e.sat.prn == prn; });
        if (it == sats_.end()) {
            // A stream of cycles that never complete must not grow the sky without end.
            if (sats_.size() >= kMaxSatellites) continue;
            sats_.push_back({s, key, cycle.count});
            changed = true;
            continue;
        }
        // A satellite heard on two signals shows its stronger one.
        if (it->cycle == cycle.count && it->source != key && it->sat.snr > s.snr) s.snr = it->sat.snr;
        s.used = it->sat.used;
        if (!s.hasPosition && it->sat.hasPosition) {
            s.hasPosition = true;
            s.elevation = it->sat.elevation;
            s.azimuth = it->sat.azimuth;
        }
        changed |= s.snr != it->sat.snr || s.elevation != it->sat.elevation || s.azimuth != it->sat.azimuth;
        it->sat = s;
        it->source = key;
        it->cycle = cycle.count;
    }
    if (number == total) {
        // The cycle is complete: what it no longer reports has set.
        const size_t before = sats_.size();
        std::erase_if(sats_, [&](const Entry& e) { return e.source == key && e.cycle != cycle.count; });
        changed |= sats_.size() != before;
        ++cycle.count;
    }
    return changed;
}

bool SkyModel::addGsa(std::string_view talker, const std::vector<std::string_view>& f) {
    gsaSeen_ = true;
    if (f.size() < 15) return false;
    // The system id (NMEA 4.10) decides; else the talker and the numbers.
    SatelliteSystem declared = SatelliteSystem::Unknown;
    if (f.size() >= 19) {
        const int id = ToInt(f[18], 0);
        if (id > 0 && id < static_cast<int>(std::size(kSystemIds))) declared = kSystemIds[id];
    }
    std::vector<std::pair<SatelliteSystem, int>> used;
    for (size_t i = 3; i < 15; ++i) {
        const int prn = ToInt(f[i], 0);
        if (prn <= 0) continue;
        const SatelliteSystem system = declared != SatelliteSystem::Unknown && prn <= 64 ? declared
                                                                                          : SatelliteSystemOf(talker, prn);
        used.push_back({system, prn});
    }
    // Every GSA tells the used satellites of the systems it names; receivers
    // with several systems send one GSA per system.
    std::vector<SatelliteSystem> systems;
    if (declared != SatelliteSystem::Unknown) systems.push_back(declared);
    for (const auto& u : used)
        if (std::find(systems.begin(), systems.end(), u.first) == systems.end()) systems.push_back(u.first);
    if (systems.empty() && talker != "GN") systems.push_back(SatelliteSystemOf(talker, 1));
    bool changed = false;
    for (Entry& e : sats_) {
        if (std::find(systems.begin(), systems.end(), e.sat.system) == systems.end()) continue;
        const bool now = std::find(used.begin(), used.end(), std::make_pair(e.sat.system, e.sat.prn)) != used.end();
        changed |= now != e.sat.used;
        e.sat.used = now;
    }
    return changed;
}

std::vector<SkySatellite> SkyModel::satellites() const {
    std::vector<SkySatellite> out;
    out.reserve(sats_.size());
    for (const Entry& e : sats_) out.push_back(e.sat);
    std::sort(out.begin(), out.end(), [](const SkySatellite& a, const SkySatellite& b) {
        return a.system != b.system ? a.system < b.system : a.prn < b.prn;
    });
    return out;
}

std::vector<SkySatellite> SkyModel::FromFix(const GpsFix& fix) {
    std::vector<SkySatellite> out;
    const int n = std::min<int>(fix.sky.satellitesInView, kGpsMaxSatellites);
    for (int i = 0; i < n; ++i) {
        const GpsSatellite& g = fix.sky.satellites[i];
        SkySatellite s;
        s.prn = g.prn;
        s.system = SatelliteSystemOf("", g.prn);
        s.elevation = g.elevation;
        s.azimuth = g.azimuth;
        for (const GpsChannel& ch : fix.channels.channel)
            if ((ch.status & 5) == 5 && ch.prn == g.prn) s.used = true;
        out.push_back(s);
    }
    return out;
}

}  // namespace trek
