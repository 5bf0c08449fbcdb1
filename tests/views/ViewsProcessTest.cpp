// The views in the real program, headless: a replayed receiver with several
// satellite systems and a bad sentence, a selected tour and a destination;
// each view is chosen by its layout command and its screenshot checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/core/Bitmap.h"
#include "tests/app/TrekvaneRun.h"
#include "tests/views/ViewsFixtures.h"
#include "tours/TourRecorder.h"

namespace trek {
namespace {

using test::CountPixels;
using test::Sentence;
namespace fs = std::filesystem;

// 150 s of fixes (15 s at ten times real time) walking north-east from 48.1300 N, 11.5600 E, one a second, each
// followed by the sky of four systems and a sentence with a wrong checksum.
std::string ReplayLog(int seconds) {
    std::string log;
    for (int i = 0; i < seconds; ++i) {
        char body[160];
        const double minLat = 7.8 + i * 0.0002, minLon = 33.6 + i * 0.0002;
        std::snprintf(body, sizeof body, "GPGGA,10%02d%02d.00,48%07.4f,N,011%07.4f,E,1,08,0.9,%.1f,M,47.0,M,,", i / 60,
                      i % 60, minLat, minLon, 515.0 + i * 0.05);
        log += Sentence(body) + "\r\n";
        log += Sentence("GPGSA,A,3,02,05,09,13,,,,,,,,,1.6,0.9,1.3") + "\r\n";
        std::snprintf(body, sizeof body, "GPRMC,10%02d%02d.00,A,48%07.4f,N,011%07.4f,E,3.5,45.0,150624,,,A", i / 60, i % 60,
                      minLat, minLon);
        log += Sentence(body) + "\r\n";
        for (const char* sky : {"GPGSV,2,1,06,02,62,272,44,05,45,058,41,07,12,320,30,09,33,140,38",
                                "GPGSV,2,2,06,13,71,101,46,44,30,198,36", "GLGSV,1,1,02,66,40,300,37,67,75,020,43",
                                "GAGSV,1,1,02,03,48,085,42,08,20,160,33", "GBGSV,1,1,01,19,58,230,41",
                                "GNGSA,A,3,66,67,,,,,,,,,,,1.6,0.9,1.3,2"})
            log += Sentence(sky) + "\r\n";
        log += "$GPTXT,01,01,02,checksum wrong*00\r\n";
    }
    return log;
}

int32_t Hill(size_t i) { return 50000 + static_cast<int32_t>(i < 50 ? i : 100 - i) * 200; }

TEST(ViewsProcess, EveryViewDrawsTheReplayedReceiver) {
    testing::Trekvane t;
    const std::string root = t.dir() + "/root";
    fs::create_directories(root + "/Trekvane/Tour");
    {
        Tour tour("Hill", root + "/Trekvane/Tour/Hill.TUR");
        TourRecorder::Options options;
        options.timeMarks = false;
        TourRecorder recorder(tour, options);
        ASSERT_TRUE(recorder.start());
        for (const test::ProfilePointSpec& p : test::EastwardPoints(101, Hill)) {
            TourPoint point;
            point.lon = p.lon;
            point.lat = p.lat;
            point.alt = p.altCm;
            point.time = 1000000;
            ASSERT_TRUE(recorder.appendRecord(point, false, 0, true));
        }
        ASSERT_TRUE(recorder.flush());
    }
    const std::string log = t.dir() + "/sky.nmea";
    testing::WriteFile(log, ReplayLog(150));
    // Destination 48.1450 N, 11.5875 E; the tour selected; the receiver is
    // "external/virtual" (cfg4 bit 22), so a read batch is a whole second of
    // sentences and the raw text the views read holds complete cycles.
    t.seed({"\"cfg4\"=dword:00465800", "\"Folders\"=\"\\\\Trekvane\"", "\"SelTour\"=\"Hill\"", "\"DestLat\"=dword:05022dcd",
            "\"DestLon\"=dword:01349803", "\"GPSSyncTime\"=\"-2.000000\""});
    const std::string shots = t.dir();
    t.start({"wait 1500", "command 40004", "wait 700", "screenshot " + shots + "/profile.png", "command 40007",
             "wait 700", "screenshot " + shots + "/satellites.png", "command 40008", "wait 700",
             "screenshot " + shots + "/nmea.png", "command 40006", "wait 700", "screenshot " + shots + "/geocaching.png",
             "command 40005", "wait 700", "screenshot " + shots + "/roadbook.png", "command 40003", "wait 100"},
            {"--gps", "file:" + log + "@10"});
    ASSERT_EQ(t.wait(), 0) << t.errors();

    auto load = [&](const std::string& name) {
        platform::Bitmap bmp;
        EXPECT_TRUE(bmp.readPng(shots + "/" + name + ".png")) << name;
        test::KeepShot(bmp, "process-" + name);
        return bmp;
    };
    const platform::Rect pane{0, 40, 480, 600};

    const platform::Bitmap profile = load("profile");
    EXPECT_GT(CountPixels(profile, 0xE0E0E0, pane), 20000) << "the ProfileCurves child";
    EXPECT_GT(CountPixels(profile, 0x305000, pane), 300) << "the curve";

    const platform::Bitmap sky = load("satellites");
    EXPECT_GT(CountPixels(sky, 0x00DF00, pane), 1000) << "used satellites";
    EXPECT_GT(CountPixels(sky, 0x0000C0, pane), 30) << "GLONASS";
    EXPECT_GT(CountPixels(sky, 0xC00000, pane), 30) << "Galileo";
    EXPECT_GT(CountPixels(sky, 0x0070E0, pane), 30) << "BeiDou";

    const platform::Bitmap nmea = load("nmea");
    EXPECT_GT(CountPixels(nmea, 0x0000FF, pane), 3000) << "the red row of the bad sentence";
    EXPECT_GT(CountPixels(nmea, 0xFFFFFF, pane), 20000) << "white rows";

    const platform::Bitmap geocaching = load("geocaching");
    EXPECT_GT(test::CountDark(geocaching, pane), 1500) << "compass and distance";
    EXPECT_GT(CountPixels(geocaching, 0x008000, {0, 0, 480, 40}), 100) << "distance to the destination in the strip";

    const platform::Bitmap roadbook = load("roadbook");
    EXPECT_GT(CountPixels(roadbook, 0xD8D8D8, pane), 3000) << "the header";
    EXPECT_GT(CountPixels(roadbook, 0x80FFFF, pane), 1000) << "the current row";
}

}  // namespace
}  // namespace trek
