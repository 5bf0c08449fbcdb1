// The program and trektool as a person uses them: Ctrl+F's place search moves
// the map to a place served from 127.0.0.1 (headless and in a real window
// under Xvfb), the trip query opens a stand-in browser, and trektool prints
// places and query addresses.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "WebAnswers.h"
#include "geo/GeoUnits.h"
#include "platform/core/Bitmap.h"
#include "platform/core/Registry.h"
#include "tests/app/TrekvaneRun.h"
#include "tests/gui/ProcessSupport.h"
#include "tests/tiles/LoopbackTileServer.h"

namespace trek {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackRequest;
using testing::LoopbackResponse;
using testing::LoopbackTileServer;
using testing::ReadFile;

// Every request gets an answer: the Berlin list when the path contains "q=Berlin", otherwise the
// empty list. Other parameters are ignored, so region codes and limits show up only in the
// server's request log.
LoopbackTileServer::Handler Nominatim() {
    return [](const LoopbackRequest& r) {
        LoopbackResponse answer;
        answer.contentType = "text/xml";
        answer.body = r.path.find("q=Berlin") != std::string::npos ? testing::kNominatimBerlin : testing::kNominatimEmpty;
        return answer;
    };
}

// Red arrow pixels around the middle of the map (480 x 640: the map lies
// between the info strip and the menu bar).
int RedAround(const platform::Bitmap& b, int cx, int cy) {
    int red = 0;
    // Scans an 80 x 80 square centred on (cx, cy), and the caller must keep that square inside the
    // bitmap. At (240, 310) on 480 x 640 it covers x 200..279 and y 270..349.
    for (int y = cy - 40; y < cy + 40; ++y)
        for (int x = cx - 40; x < cx + 40; ++x) {
            const uint32_t p = b.pixel(x, y);
            // A pixel counts as red when its bits 16..23 exceed 200 and its two lower bytes are
            // each below 80. The bool adds 0 or 1.
            red += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80;
        }
    return red;
}

// Screenshots stay in the build folder for a person to look at.
void Keep(const std::string& shot, const std::string& name) {
    const std::string folder = std::string(TREK_BIN_DIR) + "/../test-screenshots";
    std::error_code ec;
    // The error_code overloads swallow failures, so a missing folder or a failed copy never fails
    // a test.
    fs::create_directories(folder, ec);
    fs::copy_file(shot, folder + "/" + name, fs::copy_options::overwrite_existing, ec);
}

// Ctrl+F, the place typed, Return, the first place tapped (the dialog stands at 10, 10).
std::vector<std::string> SearchScript(const std::string& shot) {
    // Control is pressed and released around F to give Ctrl+F. The waits are in milliseconds and
    // leave time for the search answer to arrive before the tap. The tap at 70, 138 relies on the
    // dialog standing at 10, 10.
    return {"wait 300",      "key CONTROL down", "key F",     "key CONTROL up", "wait 300", "text \"Berlin\"",
            "key RETURN",    "wait 1500",        "tap 70 138", "wait 500",      "screenshot " + shot};
}

TEST(WebProgram, FindALocationMovesTheMapToThePlace) {
    LoopbackTileServer server(Nominatim());
    testing::Trekvane t;
    // The seeded registry line points the place search at the loopback server. The trailing slash
    // is part of the value.
    t.seed({"\"PlaceSearchHost\"=\"" + server.base() + "/\""});
    const std::string shot = t.dir() + "/found.png";
    t.start(SearchScript(shot), {"--gps", "file:/dev/null@1"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    // Ctrl+F must show up in the trace as command 1151.
    EXPECT_TRUE(t.waitForTrace("command 1151", 100));
    EXPECT_TRUE(t.waitForTrace("places listed 2: Berlin, Deutschland", 100)) << ReadFile(t.trace());
    EXPECT_TRUE(t.waitForTrace("place Berlin, Deutschland", 100)) << ReadFile(t.trace());
    // Exactly one request is allowed: listing the places and tapping one must not query again.
    ASSERT_EQ(server.requests(), 1);
    // rfind with position 0 is a starts-with test. The header must begin with "Trekvane/".
    EXPECT_EQ(server.log()[0].header("User-Agent").rfind("Trekvane/", 0), 0u);
    platform::Bitmap b;
    std::string error;
    ASSERT_TRUE(b.readPng(shot, &error)) << error;
    EXPECT_GT(RedAround(b, 240, 310), 100) << "no marker in the middle of the map";
    Keep(shot, "web-place-found-headless.png");
    // The map position stored at exit is Berlin's.
    platform::Registry registry(t.registry());
    // The map position is read back from the registry the program wrote at exit. The values are
    // DWORDs, and the cast to int32_t lets negative coordinates compare. The tolerance is 2 units.
    auto lat = registry.getDword(platform::HKey::LocalMachine, "SOFTWARE\\Ostrafen\\Trekvane", "latitude");
    auto lon = registry.getDword(platform::HKey::LocalMachine, "SOFTWARE\\Ostrafen\\Trekvane", "longitude");
    ASSERT_TRUE(lat && lon);
    EXPECT_NEAR(int32_t(*lat), 52.5170365 * geo::kUnitsPerDegree, 2);
    EXPECT_NEAR(int32_t(*lon), 13.3888599 * geo::kUnitsPerDegree, 2);
}

TEST(WebProgram, FindALocationInARealWindowUnderXvfb) {
    std::string xvfb;
    // If both paths exist, the later one wins.
    for (const char* p : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"})
        if (fs::exists(p)) xvfb = p;
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb): window test skipped";
    std::string display;
    platform::testing::Child server;
    // Tries display numbers 150..189 and skips any whose socket or lock file already exists. The
    // loop stops at the first server whose socket appears within 5000 ms. A server that fails to
    // come up is stopped before the next number is tried.
    for (int n = 150; n < 190 && display.empty(); ++n) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (fs::exists(socket) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
        server = platform::testing::Spawn({xvfb, ":" + std::to_string(n), "-screen", "0", "800x700x24", "-nolisten", "tcp"},
                                          {}, "/dev/null", "/dev/null");
        if (server.pid > 0 && platform::testing::WaitForPath(socket, 5000)) display = ":" + std::to_string(n);
        else server.stop();
    }
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";

    LoopbackTileServer places(Nominatim());
    testing::Trekvane t;
    t.seed({"\"PlaceSearchHost\"=\"" + places.base() + "/\""});
    const std::string shot = t.dir() + "/window.png";
    std::string script;
    // The script goes to a file, one command per line. "quit" is appended so that the windowed
    // program ends by itself and run.wait can return.
    for (const std::string& line : SearchScript(shot)) script += line + "\n";
    script += "quit\n";
    testing::WriteFile(t.dir() + "/window.txt", script);
    // SDL_VIDEODRIVER=x11 and DISPLAY send the program to the new Xvfb. XDG_RUNTIME_DIR is set to
    // a folder inside the test directory.
    auto run = platform::testing::Spawn(
        {std::string(TREK_BIN_DIR) + "/trekvane", "--size", "480x640", "--root", t.dir() + "/root", "--registry",
         t.registry(), "--trace", t.trace(), "--gps", "file:/dev/null@1", "--script", t.dir() + "/window.txt"},
        {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "XDG_RUNTIME_DIR=" + t.dir() + "/run"}, t.dir() + "/w.out",
        t.dir() + "/w.err");
    const int rc = run.wait(30000);
    // Xvfb is stopped before any assertion, so a failing check does not leave it running.
    server.stop();
    ASSERT_EQ(rc, 0) << ReadFile(t.dir() + "/w.err");
    // "running headless" on stderr would mean no window was opened even though the run succeeded.
    EXPECT_EQ(ReadFile(t.dir() + "/w.err").find("running headless"), std::string::npos) << "no window was opened";
    EXPECT_TRUE(t.waitForTrace("place Berlin, Deutschland", 100)) << ReadFile(t.trace());
    platform::Bitmap b;
    std::string error;
    ASSERT_TRUE(b.readPng(shot, &error)) << error;
    EXPECT_GT(RedAround(b, 240, 310), 100) << "no marker in the middle of the map";
    Keep(shot, "web-place-found-xvfb.png");
}

TEST(WebProgram, TripQueryOpensTheBrowserAndDeparturesStayOffWithoutAService) {
    testing::Trekvane t;
    const std::string browser = t.dir() + "/browser.sh", args = t.dir() + "/browser.txt";
    testing::WriteFile(browser, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + args + "\n");
    // owner_all replaces the file's permissions with read, write and execute for the owner only.
    fs::permissions(browser, fs::perms::owner_all);
    t.seed({"\"MVVTripHost\"=\"http://mvv.example/\"", "",
            "[HKEY_CLASSES_ROOT\\http\\Shell\\Open\\Command]", "@=\"" + browser + " \\\"%1\\\"\""});
    // The trip dialog stands in the middle of 480 x 640: Start at 60..230 x 6..40 of its client area.
    const int left = (480 - 236) / 2, top = (640 - 316) / 2 + 26;
    // With left = (480 - 236) / 2 = 122 and top = (640 - 316) / 2 + 26 = 188, the tap lands at
    // 242, 210. That is 120, 22 inside the client area, within Start's 60..230 x 6..40.
    const std::string start = "tap " + std::to_string(left + 120) + " " + std::to_string(top + 22);
    // 40269 is sent first and is expected to do nothing. 40232 opens the trip dialog. The tap
    // moves to Start, where END and three BACKs edit the field before "Marienplatz" is typed.
    // "answer yes" replies to the question the program asks after Return.
    t.start({"command 40269", "wait 200", "command 40232", "wait 300", "text \"Ostbahnhof\"", start, "key END",
             "key BACK", "key BACK", "key BACK", "text \"Marienplatz\"", "key RETURN", "wait 300", "answer yes",
             "wait 800"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    // The browser runs apart from the program, so the test polls for its file for up to 100 x 20
    // ms = 2 s.
    for (int i = 0; i < 100 && !fs::exists(args); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string url = ReadFile(args);
    // The date fields come from the current time, so only the fixed prefix up to itdDateYear= is
    // compared.
    EXPECT_EQ(url.rfind("http://mvv.example/mobile/XSLT_TRIP_REQUEST2?language=de&name_origin=Marienplatz"
                        "&type_origin=place_origin&name_destination=Ostbahnhof&type_destination=place_origin"
                        "&itdDateYear=",
                        0),
              0u)
        << url;
    EXPECT_NE(url.find("&itdTripDateTimeDepArr=dep&sessionID=0\n"), std::string::npos) << url;
    // 40269 has no service: it opened nothing and asked nothing.
    EXPECT_EQ(t.errors().find("MVG live"), std::string::npos) << t.errors();
}

// Runs trektool through the shell with each argument in single quotes, and merges stderr into the
// returned text. If popen fails, *rc is left as the caller set it and the output is empty.
std::string Tool(const std::vector<std::string>& args, int* rc) {
    std::string command = std::string(TREK_BIN_DIR) + "/trektool";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        *rc = WEXITSTATUS(pclose(p));
    }
    return out;
}

TEST(WebProgram, TrektoolSearchAndTransit) {
    LoopbackTileServer server(Nominatim());
    testing::Trekvane t;
    t.seed({});
    int rc = -1;
    std::string out = Tool({"--registry", t.registry(), "search", "Berlin", "--region", "Germany", "--service", server.base()}, &rc);
    EXPECT_EQ(rc, 0) << out;
    // One JSON object per line. The name is the display name without the country. The longitudes
    // differ from the answer's in the last digits (13.3888599 becomes 13.3888594), so the printed
    // value is not the answer's text passed through.
    EXPECT_EQ(out,
              "{\"name\":\"Berlin\",\"country\":\"Deutschland\",\"lat\":52.5170365,\"lon\":13.3888594}\n"
              "{\"name\":\"Berlin, Coös County, New Hampshire, 03570\",\"country\":\"United States\",\"lat\":44.4686697,"
              "\"lon\":-71.1850798}\n");
    ASSERT_EQ(server.requests(), 1);
    EXPECT_EQ(server.log()[0].path, "/search?q=Berlin&countrycodes=de&format=xml&addressdetails=1&limit=50");
    out = Tool({"--registry", t.registry(), "search", "Xyzzy", "--service", server.base()}, &rc);
    // An empty list gives exit code 1.
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find("Nothing found!"), std::string::npos) << out;
    out = Tool({"--registry", t.registry(), "search", "Berlin", "--region", "Mars"}, &rc);
    // An unknown region gives exit code 2. No --service is passed here.
    EXPECT_EQ(rc, 2) << out;

    // "departures" only prints the address it would query. --kind 5 appears as verkehr=5.
    out = Tool({"--registry", t.registry(), "transit", "departures", "Odeonsplatz", "--kind", "5", "--service",
                "http://mvg.example"},
               &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "http://mvg.example/ims/dfi.svc?haltestelle=Odeonsplatz&fussweg=0&zeilen=7&verkehr=5&auswahl=true\n");
    out = Tool({"--registry", t.registry(), "transit", "trip", "--from", "Marienplatz", "--to", "Ostbahnhof", "--time",
                "24.12.2026 17:45", "--arrival"},
               &rc);
    // With no --service and none in the registry, a trip gives exit code 1.
    EXPECT_EQ(rc, 1) << "no trip service configured: " << out;
    // A "lon,lat" origin becomes type_origin=coord. Only the start and the ":MVTT" tail of its
    // name_origin are checked, not the digits in between.
    out = Tool({"--registry", t.registry(), "transit", "trip", "--from", "11.575547,48.137146", "--to", "Ostbahnhof",
                "--time", "24.12.2026 17:45", "--arrival", "--service", "http://v/"},
               &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out.rfind("http://v/mobile/XSLT_TRIP_REQUEST2?language=de&name_origin=446", 0), 0u) << out;
    EXPECT_NE(out.find(":MVTT&type_origin=coord&name_destination=Ostbahnhof&type_destination=place_origin&itdDateYear=2026"
                       "&itdDateMonth=12&itdDateDay=24&itdTimeHour=17&itdTimeMinute=45&itdTripDateTimeDepArr=arr"
                       "&sessionID=0\n"),
              std::string::npos)
        << out;
    // A time without a clock part gives exit code 2.
    out = Tool({"--registry", t.registry(), "transit", "trip", "--from", "a", "--to", "b", "--time", "24.12.2026"}, &rc);
    EXPECT_EQ(rc, 2) << out;
}

}  // namespace
}  // namespace trek
