#include "ui/views/SkyModel.h"

#include <algorithm>
#include <cstdlib>

#include "gps/NmeaFields.h"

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

// What the records leave out of NMEA 4.10: the signal id after the
// satellites of a GSV sentence and the system id in field 18 of a GSA one.
struct Extras {
    int fields = 0;        // after the sentence name
    int64_t last = 0;      // the number in the last field
    int64_t field18 = 0;   // 0 when the sentence is shorter
};
Extras ExtrasOf(const char* line) {
    Extras e;
    NmeaFields f(line);
    while (f.next())
        if (++e.fields == 18) e.field18 = f.toInt();
    e.last = f.toInt();  // the cursor stays on the last field
    return e;
}

constexpr int kSatQuarter = 15708;  // 90 degrees in 1e-4 rad
constexpr int kSatHalf = 31416;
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
    // The readers want the text NUL-terminated.
    const std::string text(line);
    const char* c = text.c_str();
    if (text.size() < 7 || !NmeaChecksumOk(c)) return false;
    // Any talker: the numbers decide where it is not one of a single system.
    if (NmeaFields(c).size() != 6) return false;
    const std::string_view talker(c + 1, 2), type(c + 3, 3);
    if (type == "GSV") {
        // The signal id follows the last group of four.
        const Extras extras = ExtrasOf(c);
        return addGsv(talker, ReadGsv(c), (extras.fields - 3) % 4 == 1 ? static_cast<int>(extras.last & 0xF) : 0);
    }
    if (type == "GSA") return addGsa(talker, ReadGsa(c), ExtrasOf(c).field18);
    return false;
}

bool SkyModel::addGsv(std::string_view talker, const GsvRecord& r, int signal) {
    if (r.fields < 3) return false;
    const int64_t total = r.total.value_or(0), number = r.number.value_or(0);
    if (total < 1 || number < 1 || number > total) return false;
    // One cycle per talker and signal.
    const uint32_t key = static_cast<uint32_t>(talker[0]) << 16 | static_cast<uint32_t>(talker[1]) << 8 |
                         static_cast<uint32_t>(signal);
    Cycle& cycle = cycleOf(key);
    bool changed = false;
    for (int g = 0; g < r.satelliteCount; ++g) {
        const GsvSatelliteRecord& read = r.satellites[g];
        const int prn = read.prn.value_or(0);
        if (prn <= 0) continue;
        SkySatellite s;
        s.system = SatelliteSystemOf(talker, prn);
        s.prn = prn;
        // Receivers report 00,000 for satellites whose place they do not know yet.
        s.hasPosition = read.elevation && read.azimuth && std::abs(*read.elevation) <= kSatQuarter &&
                        std::abs(*read.azimuth) <= kSatHalf && !(*read.elevation == 0 && *read.azimuth == 0);
        if (s.hasPosition) {
            s.elevation = std::clamp<int>(*read.elevation, 0, kSatQuarter);
            s.azimuth = *read.azimuth;
        }
        s.snr = read.snr ? std::min<int>(*read.snr, 99) : -1;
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

bool SkyModel::addGsa(std::string_view talker, const GsaRecord& r, int64_t systemId) {
    gsaSeen_ = true;
    if (r.fields < 2 + GsaRecord::kChannels) return false;
    // The system id (NMEA 4.10) decides; else the talker and the numbers.
    SatelliteSystem declared = SatelliteSystem::Unknown;
    if (systemId > 0 && systemId < static_cast<int64_t>(std::size(kSystemIds))) declared = kSystemIds[systemId];
    std::vector<std::pair<SatelliteSystem, int>> used;
    for (const std::optional<uint16_t>& channel : r.prn) {
        const int prn = channel.value_or(0);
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

std::vector<SkySatellite> SkyModel::fromFix(const GpsFix& fix) {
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
