// trektool nmea / ports: the real receiver on any source, and the port list.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/SettingsValues.h"
#include "gps/GpsMessages.h"
#include "gps/GpsReceiver.h"
#include "gps/PortList.h"
#include "platform/core/MessageLoop.h"
#include "tools/trektool/Command.h"
#include "tools/trektool/Json.h"

namespace trek::tool {
namespace {

// Writes one JSON line holding the raw position together with its smoothed values; the unsigned
// fields are printed with %u and the signed ones with %d.
void PrintPosition(const GpsFix& f) {
    const GpsPosition& p = f.position;
    std::printf(
        "{\"time\": %u, \"fix\": %u, \"sats\": %u, \"lat\": %d, \"lon\": %d, \"alt_cm\": %d, \"speed_cms\": %u, "
        "\"course_mrad\": %u, \"slat\": %d, \"slon\": %d, \"salt_cm\": %d, \"sspeed_cms\": %d, \"course_avg\": %d}\n",
        f.gpsTime, p.fixMode, p.satellitesUsed, p.lat, p.lon, p.altitude, p.speed, p.course, f.smoothed.lat,
        f.smoothed.lon, f.smoothedAltitude, f.smoothedSpeed, f.smoothedCourse);
}

void PrintSky(const GpsFix& f) {
    std::string sky;
    // The loop is bounded both by the count in view and by the array size, so a reported count
    // above kGpsMaxSatellites reads no further than the array.
    for (int i = 0; i < f.sky.satellitesInView && i < kGpsMaxSatellites; ++i) {
        const GpsSatellite& s = f.sky.satellites[i];
        // snprintf truncates any item longer than the buffer rather than overrunning it.
        char item[48];
        std::snprintf(item, sizeof item, "%s[%u, %d, %d]", i ? ", " : "", s.prn, s.azimuth, s.elevation);
        sky += item;
    }
    std::printf("{\"sky\": [%s], \"pdop\": %u, \"hdop\": %u, \"vdop\": %u}\n", sky.c_str(), f.sky.pdop, f.sky.hdop,
                f.sky.vdop);
}

// Accepts only a complete, non-negative number: "9600" passes, "-1", "12x" and "" fail; because of
// this, seconds can only stay at its -1 default through the absence of the option.
bool ParseNumber(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && out >= 0;
}

// A plain path to a log is replayed at once, like "file:PATH@0"; "file:PATH"
// without a speed also replays at once here.
std::string SourceName(const std::string& arg) {
    // Examples: "file:a.nmea" becomes "file:a.nmea@0", "file:a.nmea@2" is kept as it is, a regular
    // file "a.nmea" becomes "file:a.nmea@0", and "/dev/ttyUSB0" is returned unchanged because a
    // device node is not a regular file.
    struct stat st;
    if (arg.rfind("file:", 0) == 0) return arg.find('@') == std::string::npos ? arg + "@0" : arg;
    if (::stat(arg.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return "file:" + arg + "@0";
    return arg;
}

int RunNmea(const std::vector<std::string>& args) {
    std::string source;
    // A negative seconds value means no time limit.
    double baud = 4800, seconds = -1;
    bool count = false, sirf = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--baud" || a == "--seconds") {
            if (i + 1 >= args.size()) return UsageError(a + " needs a number");
            // The reference selects which variable receives the parsed value, so both options
            // share one parse and one error path.
            double& target = a == "--baud" ? baud : seconds;
            if (!ParseNumber(args[++i], target)) return UsageError("bad number for " + a + ": " + args[i]);
        } else if (a == "--count") {
            count = true;
        } else if (a == "--sirf") {
            sirf = true;
        } else if (a.rfind("--", 0) == 0) {
            return UsageError("unknown option " + a);
        } else if (source.empty()) {
            source = a;
        } else {
            return UsageError("one source only");
        }
    }
    if (source.empty()) return UsageError("nmea needs a SOURCE (device, gpsd[:host[:port]], tcp:host:port, file:PATH[@SPEED])");

    platform::MessageLoop& loop = platform::MessageLoop::main();
    loop.bindToCurrentThread();
    // Starts from the user's receiver settings and then overrides the fields this command depends
    // on.
    GpsReceiverOptions options = GpsReceiverOptionsOf(Settings::instance());
    options.loop = &loop;
    options.attachSnapshots = !count;  // every position, not only the latest
    options.maxPending = count ? 0 : 8192;        // a log read at once must not outrun the printing
    options.sirfInput = sirf;
    // The cast drops any fractional part of the baud, so 4800.7 becomes 4800.
    GpsReceiver receiver(SourceName(source), 1, nullptr, static_cast<uint32_t>(baud), options);
    // Fails early, before the loop, when the source cannot be opened, and reports the receiver's
    // reason.
    if (!receiver.waitOpened()) return Failure("cannot open " + source + ": " + receiver.openError());

    auto start = std::chrono::steady_clock::now();
    uint64_t positions = 0, satellites = 0;
    platform::Message m;
    for (;;) {
        // Counting only: drain in bursts, so that the reader's posts need not
        // wake this thread once per message.
        bool got = count ? loop.peek(m) : loop.getFor(m, 50);
        if (got && (m.message == UM_POSITION || m.message == UM_SATELLITES)) {
            bool position = m.message == UM_POSITION;
            // Bumps whichever counter matches the message type.
            ++(position ? positions : satellites);
            if (!count) {
                GpsFix fix;
                // An attached snapshot gives exactly the fix that was posted; without one, the
                // receiver's current fix is read instead.
                if (m.payload) fix = *static_cast<const GpsFix*>(m.payload.get());
                else receiver.snapshotFix(fix);
                position ? PrintPosition(fix) : PrintSky(fix);
            }
            continue;
        }
        // Other messages are taken from the queue and ignored, so they cannot block the end check.
        if (got) continue;
        if (loop.quitting()) break;
        // Everything the source gave has been posted once it reports the end.
        if (receiver.sourceEnded() && loop.pending() == 0) break;
        // Elapsed time is checked only when no message was waiting; with --seconds 0 the loop
        // stops at the first empty poll.
        if (seconds >= 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds)
            break;
        // Only after the end checks, so that the last burst is not followed by a pause.
        if (count) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The receiver is closed before the totals are printed, and the counts are final by then.
    receiver.close();
    if (count) std::printf("{\"positions\": %llu, \"satellites\": %llu}\n", static_cast<unsigned long long>(positions),
                           static_cast<unsigned long long>(satellites));
    // Flushes stdout so that every JSON line is out before the command returns.
    std::fflush(stdout);
    return 0;
}

// Only "--verify" is accepted; any other argument is a usage error.
int RunPorts(const std::vector<std::string>& args) {
    bool verify = false;
    for (const auto& a : args) {
        if (a == "--verify") verify = true;
        else return UsageError("ports takes only --verify");
    }
    PortList list = EnumeratePorts(verify);
    // Prints one JSON line per port, with the name and key escaped by JsonString; an empty list
    // prints nothing and still succeeds.
    for (size_t i = 0; i < list.count(); ++i)
        std::printf("{\"number\": %d, \"name\": %s, \"key\": %s}\n", list.number(i), JsonString(list.name(i)).c_str(),
                    JsonString(list.key(i)).c_str());
    return 0;
}

}  // namespace

TREKTOOL_COMMAND("nmea",
                 "nmea SOURCE [--baud N] [--seconds S] [--count] [--sirf]\n"
                 "    read a receiver: a device, gpsd[:host[:port]], tcp:host:port, file:PATH[@SPEED]\n"
                 "    (a log file replays at once unless @SPEED says otherwise); prints one JSON line\n"
                 "    per position and per satellite update; --count prints only the numbers;\n"
                 "    --sirf reads SiRF binary messages instead of NMEA",
                 RunNmea);
TREKTOOL_COMMAND("ports", "ports [--verify]\n    list the GPS ports as JSON lines (--verify: only those that open now)",
                 RunPorts);

}  // namespace trek::tool
