// trektool tour / record / poi: inspect, edit and convert tour files, record a
// tour from a GPS source, and create single POIs.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/SettingsValues.h"
#include "geo/GeoText.h"
#include "gps/GpsMessages.h"
#include "gps/GpsReceiver.h"
#include "platform/core/MessageLoop.h"
#include "platform/core/Paths.h"
#include "settings/Settings.h"
#include "tools/trektool/Command.h"
#include "tools/trektool/Json.h"
#include "tours/PoiSymbols.h"
#include "tours/PointStatistics.h"
#include "tours/TourRecorder.h"
#include "tours/TourRecording.h"
#include "tours/TourTime.h"
#include "tours/TourWalker.h"
#include "tours/exchange/TourImport.h"
#include "tours/exchange/ExchangeTime.h"
#include "geo/GeoUnits.h"

namespace trek::tool {
namespace {

using namespace tourfile;

// Reads a point offset in decimal, hex ("0x1A" is 26) or octal ("010" is 8), as strtoull with base
// 0 does. A leading '-' is rejected first, because strtoull would wrap it to a huge value.
// Trailing text, ERANGE and values above UINT32_MAX also give nullopt.
std::optional<uint32_t> ParseOffset(const std::string& text) {
    if (text.empty() || text[0] == '-') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (*end != '\0' || errno != 0 || v > UINT32_MAX) return std::nullopt;
    return uint32_t(v);
}

// The whole string must be one finite double: "12.5" passes, while "12.5m", an empty text and
// "1e400" (infinite) give nullopt.
std::optional<double> ParseDouble(const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A tour whose header has been read; a file without one still walks.
// Null (errno set) when the file cannot be read at all.
std::unique_ptr<Tour> OpenTour(const std::string& path) {
    if (::access(path.c_str(), R_OK) != 0) return nullptr;
    auto tour = std::make_unique<Tour>(platform::PathStem(path), path);
    tour->readHeader();
    return tour;
}

// ---- tour info

struct InfoWalker : TourWalker {
    // Counts points with any POI bit set, relocated copies included.
    uint32_t waypoints = 0;
    // The times of the first and last timed track points. Both stay empty when no track point has
    // a time.
    std::optional<uint32_t> start, end;
    void onPoint(const TourPoint& p) override {
        // The base class's handling runs for every point, before the POI and time filters below.
        TourWalker::onPoint(p);
        // The flags as stored: a track point that got a POI later (relocated to
        // a copy whose first word is -9) is still a track point.
        const uint32_t head = pointHead();
        if (head & (kWaypointBit | kAttachedBit | kRelocatedBit)) ++waypoints;  // every POI
        if (head & (kWaypointBit | kAttachedBit)) return;
        if (!p.hasTime()) return;
        if (!start) start = p.time;
        end = p.time;
    }
};

// An empty optional prints as JSON null.
std::string OptionalNumber(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "null"; }

int RunTourInfo(const std::vector<std::string>& args) {
    if (args.size() != 1) return UsageError("tour info FILE");
    auto tour = OpenTour(args[0]);
    if (!tour) return Failure("cannot open " + args[0] + ": " + std::strerror(errno));
    // A damaged file fails with its check text before any walking; every other check state goes
    // on.
    const TourCheck check = CheckTourFile(*tour);
    if (check.state == TourCheck::State::Damaged) return Failure(TourCheckText(check, args[0]));
    InfoWalker w;
    // walk returns false for a file that is not a tour, and the header-only fields are then never
    // printed.
    if (!w.walk(tour.get())) return Failure("not a tour file: " + args[0]);
    const WalkStatistics& s = w.statistics();
    const bool any = s.points > 0;
    const TourBounds& b = tour->bounds();
    const auto desc = tour->description();
    // opt hides the speeds when no point was walked, and altitude hides the altitudes unless the
    // walk found a reference. This way, values from an empty walk never appear as real ones.
    auto opt = [&](int64_t v) { return any ? std::optional<int64_t>(v) : std::nullopt; };
    auto altitude = [&](int64_t v) { return s.haveReference ? std::optional<int64_t>(v) : std::nullopt; };
    // The bbox is printed in the order west, north, east, south. The description prints null when
    // the tour has none.
    std::printf(
        "{\"name\": %s, \"date\": %s, \"kind\": %d, \"visible\": %d, \"colour\": %u, \"version\": %u, "
        "\"bbox\": [%d, %d, %d, %d], \"points\": %u, \"waypoints\": %u, \"distance_m\": %.3f, \"ascent\": %d, "
        "\"descent\": %d, \"min_alt\": %s, \"max_alt\": %s, \"min_speed\": %s, \"max_speed\": %s, "
        "\"start_time\": %s, \"end_time\": %s, \"description\": %s}\n",
        JsonString(TourTitle(*tour)).c_str(), JsonString(tour->dateText()).c_str(), tour->kind(), tour->visible(),
        tour->colour().colorRef(), w.version(), b.west, b.north, b.east, b.south, s.points, w.waypoints, s.distance,
        s.ascent, s.descent, OptionalNumber(altitude(s.minAltitude)).c_str(), OptionalNumber(altitude(s.maxAltitude)).c_str(),
        OptionalNumber(opt(s.minSpeed)).c_str(), OptionalNumber(opt(s.maxSpeed)).c_str(),
        OptionalNumber(w.start ? std::optional<int64_t>(*w.start) : std::nullopt).c_str(),
        OptionalNumber(w.end ? std::optional<int64_t>(*w.end) : std::nullopt).c_str(),
        desc ? JsonString(*desc).c_str() : "null");
    return 0;
}

// ---- tour points

struct PointsWalker : TourWalker {
    bool degrees = false;  // --degrees: positions in degrees, times as ISO 8601 UTC
    std::string line;      // the point waiting for its attached record
    // Without --degrees the raw number is printed, kNoTime included. With --degrees it is a quoted
    // ISO time, or null for kNoTime.
    std::string time(uint32_t t) const {
        if (!degrees) return std::to_string(t);
        if (t == kNoTime) return "null";
        std::string iso = "\"";
        AppendUtcXmlTime(iso, t);
        return iso + "\"";
    }
    // Closes and prints the pending object. It does nothing when none is pending, so a second call
    // is harmless.
    void print() {
        if (!line.empty()) std::printf("%s}\n", line.c_str());
        line.clear();
    }
    // A new point first prints the previous one, since no record can attach to it any more. The
    // new object is kept without its closing brace so that an attached record can still add
    // fields.
    void onPoint(const TourPoint& p) override {
        print();
        char position[96];
        if (degrees)
            std::snprintf(position, sizeof position, "\"lon\": %.7f, \"lat\": %.7f", GeoToDegrees(p.lon),
                          GeoToDegrees(p.lat));
        else
            std::snprintf(position, sizeof position, "\"lon\": %d, \"lat\": %d", p.lon, p.lat);
        char text[512];
        std::snprintf(text, sizeof text,
                      "{\"offset\": %u, \"flags\": %u, %s, \"alt\": %s, \"speed\": %u, "
                      "\"fix\": %u, \"sats\": %u, \"easting\": %d, \"northing\": %d, \"zone\": %u, \"time\": %s",
                      pointOffset(), p.head, position, p.hasAltitude() ? std::to_string(p.alt).c_str() : "null",
                      p.speed, p.fix, p.sats, p.easting, p.northing, p.zone(), time(p.time).c_str());
        line = text;
    }
    // A record with no pending point is ignored, for example a second record after the first one
    // has already printed its point. Each handled record closes and prints its point.
    void onAttachedRecord(const AttachedRecord& r) override {
        if (line.empty()) return;
        if (const auto stamp = TimeStampRecord::from(r)) {
            line += ", \"timestamp\": " + time(stamp->time);
        } else if (const auto named = NamedPoiRecord::from(r)) {
            // Text offsets are relative to the owning record: owner 1000 with nameOffset 24 reads
            // at 1024. An offset of 0 means there is no text.
            const uint32_t owner = ownerOffset();
            auto textAt = [&](uint32_t rel) -> std::string {
                if (rel == 0) return "null";
                const auto t = tour()->readText(owner + rel);
                return t ? JsonString(*t) : "null";
            };
            line += ", \"symbol\": " + JsonString(named->symbol) + ", \"name\": " + textAt(named->nameOffset) +
                    ", \"desc\": " + textAt(named->descOffset);
        } else {
            // Record kinds other than a timestamp or a named POI show the symbol name for their
            // code, with a null name and description.
            line += ", \"symbol\": " + JsonString(std::string(NameForCode(r.code()))) + ", \"name\": null, \"desc\": null";
        }
        print();
    }
};

int RunTourPoints(const std::vector<std::string>& argsIn) {
    std::vector<std::string> args;
    PointsWalker w;
    // --degrees may stand before or after FILE.
    for (const std::string& a : argsIn) {
        if (a == "--degrees") w.degrees = true;
        else args.push_back(a);
    }
    if (args.size() != 1) return UsageError("tour points FILE [--degrees]");
    auto tour = OpenTour(args[0]);
    if (!tour) return Failure("cannot open " + args[0] + ": " + std::strerror(errno));
    if (!w.walk(tour.get())) return Failure("not a tour file: " + args[0]);
    // The last point has no following point to print it, so it is flushed here.
    w.print();
    return 0;
}

// ---- tour stats / convert / delete / attach

int RunTourStats(const std::vector<std::string>& args) {
    if (args.size() != 2) return UsageError("tour stats FILE OFFSET");
    // The offset is checked before the file is opened, so a bad number fails without touching the
    // file.
    const auto offset = ParseOffset(args[1]);
    if (!offset) return UsageError("bad offset: " + args[1]);
    auto tour = OpenTour(args[0]);
    if (!tour) return Failure("cannot open " + args[0] + ": " + std::strerror(errno));
    const auto s = ComputePointStatistics(*tour, *offset);
    if (!s) return Failure("no point at offset " + args[1] + " in " + args[0]);
    // Units and the coordinate format follow the settings.
    const DisplayFormat display = DisplayFormatOf(Settings::instance());
    const std::string text = FormatPointStatistics(*s, display.units, FormatLatitude(s->point.lat, 3, display),
                                                   FormatLongitude(s->point.lon, 3, display));
    std::printf("%s\n", text.c_str());
    return 0;
}

int RunTourConvert(const std::vector<std::string>& args) {
    if (args.size() != 1) return UsageError("tour convert FILE");
    struct stat st;
    // According to the help text, the conversion keeps the old file as FILE_old. If that file
    // already exists, nothing is converted.
    if (::stat((args[0] + "_old").c_str(), &st) == 0) return Failure(args[0] + "_old exists; not converting again");
    // A converted copy of a damaged file would look like a good tour of fewer points.
    if (auto tour = OpenTour(args[0])) {
        const TourCheck check = CheckTourFile(*tour);
        if (check.state == TourCheck::State::Damaged) return Failure(TourCheckText(check, args[0]) + " Not converted.");
    }
    // For an unreadable file the damage check above is skipped, and the failure comes from
    // convert.
    if (!TourRecorder::convert(args[0])) return Failure("cannot convert " + args[0]);
    return 0;
}

int RunTourDelete(const std::vector<std::string>& args) {
    if (args.size() != 2) return UsageError("tour delete FILE OFFSET");
    const auto offset = ParseOffset(args[1]);
    if (!offset) return UsageError("bad offset: " + args[1]);
    auto tour = OpenTour(args[0]);
    if (!tour) return Failure("cannot open " + args[0] + ": " + std::strerror(errno));
    // Fails when deletePoint finds no point to delete at that offset.
    if (!TourRecorder::deletePoint(*tour, *offset)) return Failure("no point to delete at offset " + args[1]);
    return 0;
}

int RunTourAttach(const std::vector<std::string>& args) {
    if (args.size() != 3) return UsageError("tour attach FILE OFFSET SYMBOL");
    const auto offset = ParseOffset(args[1]);
    if (!offset) return UsageError("bad offset: " + args[1]);
    auto tour = OpenTour(args[0]);
    if (!tour) return Failure("cannot open " + args[0] + ": " + std::strerror(errno));
    // Refused when there is no track point at the offset, or when that point already carries a
    // POI.
    if (!TourRecorder::attachPoiToPoint(*tour, *offset, args[2])) {
        return Failure("cannot attach a POI at offset " + args[1] + " (no track point there, or it has one)");
    }
    return 0;
}

// ---- poi new

int RunPoiNew(const std::vector<std::string>& args) {
    std::vector<std::string> pos;
    std::string desc;
    // --desc may stand anywhere and takes the next word as the description text.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--desc") {
            if (i + 1 >= args.size()) return UsageError("--desc needs a text");
            desc = args[++i];
        } else {
            pos.push_back(args[i]);
        }
    }
    if (pos.size() != 4) return UsageError("poi new NAME SYMBOL LAT LON [--desc TEXT]");
    const GeoAngleRead latRead = ReadGeoAngle(pos[2]);
    const GeoAngleRead lonRead = ReadGeoAngle(pos[3]);
    if (!latRead.ok) return UsageError("LAT \"" + pos[2] + "\": " + latRead.problem);
    if (!lonRead.ok) return UsageError("LON \"" + pos[3] + "\": " + lonRead.problem);
    // ReadGeoAngle returns geo units, the same units as the turn constants below.
    const int32_t lat = latRead.value, lon = lonRead.value;
    // The values are compared in 64 bits so that std::abs of the smallest int32 cannot overflow.
    // Latitude may reach a quarter turn, longitude a half turn.
    if (std::abs(int64_t(lat)) > geo::kQuarterTurn || std::abs(int64_t(lon)) > geo::kHalfTurn) {
        return UsageError("coordinates out of range: " + pos[2] + " " + pos[3]);
    }
    TourPoint p;
    p.lon = lon;
    p.lat = lat;
    // A fresh data folder has no POI folder yet: the first POI makes it.
    std::string folder = platform::DataFolder();
    // A trailing '/' is ensured so that "POIs" is appended as a subfolder, not glued onto the last
    // name.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::error_code ec;
    std::filesystem::create_directories(folder + "POIs", ec);
    if (ec) return Failure("cannot create the POI folder " + folder + "POIs: " + ec.message());
    // An existing POI of the same name is refused before anything is written.
    if (std::filesystem::exists(folder + "POIs/" + pos[0] + ".TUR", ec))
        return Failure("a POI named " + pos[0] + " exists already in " + folder + "POIs");
    // createSinglePoi returns the path it wrote, or nullopt on failure.
    const auto path = TourRecorder::createSinglePoi(platform::DataFolder(), pos[0], pos[1], desc, p);
    if (!path) return Failure("cannot create the POI " + pos[0]);
    std::printf("%s\n", path->c_str());
    return 0;
}

// ---- record

struct ModeName {
    // The word accepted after --mode, and the recording profile it selects.
    const char* name;
    FilterMode mode;
};
// Searched linearly by RunRecord. A word matching no entry leaves the mode unset, which is
// reported as an unknown mode.
constexpr ModeName kModeNames[] = {{"motor", FilterMode::Motorised},
                                   {"bike", FilterMode::BikeShip},
                                   {"hike", FilterMode::OnFoot},
                                   {"fly", FilterMode::Flying},
                                   {"dist", FilterMode::ManualDistance}};

// A "file:" argument without '@' gets "@0" appended. An existing regular file such as "log.nmea"
// becomes "file:log.nmea@0". Anything else, such as a device name, passes unchanged.
std::string SourceName(const std::string& arg) {
    struct stat st;
    if (arg.rfind("file:", 0) == 0) return arg.find('@') == std::string::npos ? arg + "@0" : arg;
    if (::stat(arg.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return "file:" + arg + "@0";
    return arg;
}

int RunRecord(const std::vector<std::string>& args) {
    std::vector<std::string> pos;
    std::optional<FilterMode> mode;
    std::optional<double> dist;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--mode") {
            if (i + 1 >= args.size()) return UsageError("--mode needs motor, bike, hike, fly or dist");
            const std::string name = args[++i];
            for (const ModeName& m : kModeNames) {
                if (name == m.name) mode = m.mode;
            }
            if (!mode) return UsageError("unknown mode " + name + " (motor, bike, hike, fly, dist)");
        } else if (a == "--dist") {
            if (i + 1 >= args.size()) return UsageError("--dist needs metres");
            dist = ParseDouble(args[++i]);
            // The distance must be finite and lie within 1..8000000 metres.
            if (!dist || *dist < 1 || *dist > 8000000) return UsageError("bad distance: " + args[i]);
        } else if (a.rfind("--", 0) == 0) {
            return UsageError("unknown option " + a);
        } else {
            pos.push_back(a);
        }
    }
    if (pos.size() != 2) return UsageError("record SOURCE OUT.TUR [--mode motor|bike|hike|fly|dist] [--dist M]");
    struct stat st;
    // If stat succeeds, the path already exists, so an earlier tour is never overwritten.
    if (::stat(pos[1].c_str(), &st) == 0) return Failure(pos[1] + " exists; choose a new file");

    // These changes go into the shared settings, from which the receiver options and the recording
    // environment are built below.
    FlagWords& flags = Settings::instance().flags;
    if (mode) flags.set_recordingProfile(uint32_t(*mode));
    if (dist) {
        // The distance is stored truncated to whole metres (12.7 becomes 12). Given alone, --dist
        // selects ManualDistance; together with --mode, the given mode stays.
        flags.set_fltDistSel(uint32_t(*dist));
        if (!mode) flags.set_recordingProfile(uint32_t(FilterMode::ManualDistance));
    }
    // Recording starts unpaused.
    flags.set_recordingPaused(0);
    // The recording state goes to the settings, as the program's own recording does.
    SettingsTourStatsStore stats(Settings::instance());

    // The program clock follows the GPS time of the fixes, in local time by the
    // system's zone rules (the fixes count UTC).
    uint32_t gpsNow = 0;
    // The clock lambda holds gpsNow by reference, so every exit path below resets the clock to
    // null before that local goes away.
    SetTourClock([&gpsNow] { return TourTimeFromGpsTime(gpsNow); });

    platform::MessageLoop& loop = platform::MessageLoop::main();
    // The receiver posts its messages to this loop, which is drained on the current thread below.
    loop.bindToCurrentThread();
    GpsReceiverOptions options = GpsReceiverOptionsOf(Settings::instance());
    options.loop = &loop;
    options.attachSnapshots = true;  // every position, as the main window would have seen it
    options.maxPending = 8192;
    // Positions arrive as UM_POSITION messages on the loop.
    GpsReceiver receiver(SourceName(pos[0]), 1, nullptr, 4800, options);
    // On an open failure the clock is reset before returning, as on every other exit.
    if (!receiver.waitOpened()) {
        SetTourClock(nullptr);
        return Failure("cannot open " + pos[0] + ": " + receiver.openError());
    }

    GpsFix fix;
    auto tour = std::make_shared<Tour>(platform::PathStem(pos[1]), pos[1]);
    gpsNow = 0;
    std::unique_ptr<TourRecording> recording;
    uint64_t positions = 0, recorded = 0;
    platform::Message m;
    for (;;) {
        // Waits a bounded time for a message. A timeout falls through to the end checks, so a
        // finished source is noticed even when nothing arrives.
        const bool got = loop.getFor(m, 50);
        if (got && m.message == UM_POSITION) {
            ++positions;
            if (m.payload) {
                // A message carries its own fix when the receiver attached a snapshot; otherwise
                // the receiver's current fix is read.
                fix = *static_cast<const GpsFix*>(m.payload.get());
            } else {
                receiver.snapshotFix(fix);
            }
            // Until the receiver reports a valid time there is no clock to stamp points with.
            if (fix.gpsTime == 0) continue;
            gpsNow = fix.gpsTime;
            // The recording is created on the first fix that has a time, so the tour's first point
            // already has a clock to be stamped with.
            if (!recording) {
                recording = std::make_unique<TourRecording>(tour, &fix, RecordingEnvironmentOf(Settings::instance(), stats));
                if (!recording->startNew(int(flags.tourDefColourNew()))) {
                    receiver.close();
                    SetTourClock(nullptr);
                    return Failure("cannot write " + pos[1]);
                }
            }
            // onPosition returns true when it recorded the position, which is counted as recorded.
            recorded += recording->onPosition() ? 1 : 0;
            continue;
        }
        // Messages other than positions are dropped.
        if (got) continue;
        if (loop.quitting()) break;
        // A replayed log ends only after every queued position has been handled, because the
        // pending count must first reach 0.
        if (receiver.sourceEnded() && loop.pending() == 0) break;
    }
    receiver.close();
    int result = 0;
    if (recording) {
        recording->close();
        recording.reset();  // writes out and releases the file
        // Points and distance as every reader of the file sees them (the run's
        // last point and kilometre marks included), the same as "tour info".
        TourWalker file;
        // The file is walked again so that points and distance match what any reader of the file
        // sees.
        if (!file.walk(tour.get())) {
            SetTourClock(nullptr);
            return Failure("cannot read back " + pos[1]);
        }
        std::printf("{\"positions\": %llu, \"recorded\": %llu, \"points\": %u, \"distance_m\": %.3f}\n",
                    static_cast<unsigned long long>(positions), static_cast<unsigned long long>(recorded),
                    file.statistics().points, file.statistics().distance);
    } else {
        // Without any timed fix, no recording and no file were created.
        result = Failure("no position with a valid GPS time in " + pos[0]);
    }
    SetTourClock(nullptr);
    return result;
}

}  // namespace

TREKTOOL_COMMAND("tour info", "tour info FILE                 one JSON object: header, statistics, times", RunTourInfo);
TREKTOOL_COMMAND("tour points",
                 "tour points FILE [--degrees]   one JSON line per point (POIs with symbol, name, desc);\n"
                 "                               --degrees: lon/lat in degrees, times as ISO 8601 UTC",
                 RunTourPoints);
TREKTOOL_COMMAND("tour stats", "tour stats FILE OFFSET         statistics of/to the point at OFFSET", RunTourStats);
TREKTOOL_COMMAND("tour convert", "tour convert FILE              rewrite an older tour file as version 9 (keeps FILE_old)",
                 RunTourConvert);
TREKTOOL_COMMAND("tour delete", "tour delete FILE OFFSET        mark the point at OFFSET deleted", RunTourDelete);
TREKTOOL_COMMAND("tour attach", "tour attach FILE OFFSET SYMBOL attach a POI to the track point at OFFSET",
                 RunTourAttach);
TREKTOOL_COMMAND("poi new", "poi new NAME SYMBOL LAT LON [--desc TEXT]   create DATA/POIs/NAME.TUR", RunPoiNew);
TREKTOOL_COMMAND("record",
                 "record SOURCE OUT.TUR [--mode motor|bike|hike|fly|dist] [--dist M]\n"
                 "                               record a tour from a GPS source (a log replays at once;\n"
                 "                               the clock follows the GPS time of each fix)",
                 RunRecord);

}  // namespace trek::tool
