/*
 * Builds the inputs and measuring tools of the view tests: a temporary folder deleted with its
 * contents on destruction, tour files written point by point through TourRecorder, a view
 * environment with fixed answers, pixel counters over clipped rectangles, and NMEA sentences with
 * their checksums. In MakeProfileTour the recorder lives in its own block, so it is flushed and
 * destroyed before setPoiTexts edits the tour at the offsets collected while recording. Every
 * pixel helper compares colours after PixelToColorRef, so the expected values are written in that
 * form.
 */
#include "tests/views/ViewsFixtures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tours/TourRecorder.h"

namespace trek::test {

ScratchFolder::ScratchFolder() {
    char tmpl[] = "/tmp/trek-views-XXXXXX";
    // mkdtemp replaces the six X with a unique suffix and creates the folder, so test runs side by
    // side get separate folders.
    path_ = mkdtemp(tmpl);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when the folder cannot be removed
    // or is already gone.
    std::filesystem::remove_all(path_, ec);
}

std::unique_ptr<Tour> MakeProfileTour(const ScratchFolder& dir, const std::string& name,
                                      const std::vector<ProfilePointSpec>& points) {
    auto tour = std::make_unique<Tour>(name, dir.file(name + ".TUR"));
    std::vector<std::pair<uint32_t, std::string>> names;
    {
        TourRecorder::Options options;
        options.timeMarks = false;
        options.periodicSync = false;
        TourRecorder recorder(*tour, options);
        if (!recorder.start()) return nullptr;
        // Points without their own time count up one second from the last time used; times 0, 0,
        // 5000000, 0 become 1000001, 1000002, 5000000, 5000001.
        uint32_t time = 1000000;
        for (const ProfilePointSpec& p : points) {
            TourPoint point;
            point.lon = p.lon;
            point.lat = p.lat;
            point.alt = p.altCm;
            point.speed = p.speed;
            time = p.time ? p.time : time + 1;
            point.time = time;
            // A point carries attached text when it has a POI symbol or a timestamp mark; only the
            // POI case sets the waypoint bit, and a timestamp attaches " TimeStamp" instead of a
            // symbol.
            const bool attach = !p.poiSymbol.empty() || p.timeStamp;
            if (!recorder.appendRecord(point, attach, attach && !p.timeStamp ? tourfile::kWaypointBit : 0, true)) return nullptr;
            if (p.timeStamp) recorder.appendAttached(" TimeStamp");
            else if (attach) recorder.appendAttached(p.poiSymbol);
            // The offset of the point just appended is kept so its name can be set once the
            // recording is closed.
            if (attach && !p.poiName.empty()) names.push_back({recorder.lastPointOffset(), p.poiName});
        }
        recorder.flush();
    }
    for (const auto& [offset, text] : names)
        if (!TourRecorder::setPoiTexts(*tour, offset, text, std::nullopt)) return nullptr;
    return tour;
}

std::vector<ProfilePointSpec> EastwardPoints(size_t n, int32_t (*alt)(size_t)) {
    std::vector<ProfilePointSpec> out(n);
    const int32_t lat = 83775804;  // 48° N
    for (size_t i = 0; i < n; ++i) {
        out[i].lat = lat;
        out[i].lon = 20943951 + static_cast<int32_t>(i) * 235;  // about 10 m at 48° N
        out[i].altCm = alt(i);
        out[i].speed = 50;
    }
    return out;
}

ViewEnvironment TestEnvironment(FlagWords& flags) {
    ViewEnvironment env;
    env.flags = &flags;
    env.displayScale = [] { return 1; };
    env.localTime = [] {
        platform::LocalTime t;
        t.hour = 9;
        t.minute = 5;
        t.second = 2;
        return t;
    };
    env.eastLetter = [] { return 'E'; };
    return env;
}

int CountPixels(const platform::Bitmap& bmp, uint32_t colorRef, platform::Rect area) {
    // An empty or inverted rectangle, such as the default {}, means the whole bitmap; any other
    // rectangle is clipped to the bitmap, with right and bottom excluded.
    if (area.width() <= 0 || area.height() <= 0) area = {0, 0, bmp.width(), bmp.height()};
    int n = 0;
    for (int y = std::max(0, area.top); y < std::min(bmp.height(), area.bottom); ++y)
        for (int x = std::max(0, area.left); x < std::min(bmp.width(), area.right); ++x)
            n += platform::PixelToColorRef(bmp.pixel(x, y)) == colorRef;
    return n;
}

int CountDark(const platform::Bitmap& bmp, platform::Rect area) {
    int n = 0;
    for (int y = std::max(0, area.top); y < std::min(bmp.height(), area.bottom); ++y)
        for (int x = std::max(0, area.left); x < std::min(bmp.width(), area.right); ++x) {
            const uint32_t c = platform::PixelToColorRef(bmp.pixel(x, y));
            // A pixel counts as dark only when each 8-bit channel is below 96, so saturated
            // colours such as 0x00DF00 or 0x0000C0 are not counted.
            n += (c & 0xFF) < 96 && (c >> 8 & 0xFF) < 96 && (c >> 16 & 0xFF) < 96;
        }
    return n;
}

uint32_t PixelAt(const platform::Bitmap& bmp, int x, int y) { return platform::PixelToColorRef(bmp.pixel(x, y)); }

void KeepShot(const platform::Bitmap& bmp, const std::string& name) {
    const std::string folder = std::string(TREK_BIN_DIR) + "/../view-shots";
    ::mkdir(folder.c_str(), 0755);
    bmp.writePng(folder + "/" + name + ".png");
}

std::string Sentence(const std::string& body) {
    unsigned sum = 0;
    // The NMEA checksum is the XOR of every byte between "$" and "*"; the body "AB" gives 0x41 ^
    // 0x42 = 0x03 and the sentence "$AB*03".
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    // %02X keeps the leading zero and uppercase hex digits, and masking with 0xFF keeps the value
    // to two digits.
    std::snprintf(tail, sizeof tail, "*%02X", sum & 0xFF);
    return "$" + body + tail;
}

}  // namespace trek::test
