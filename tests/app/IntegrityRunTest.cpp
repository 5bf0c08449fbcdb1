// The program and trektool as a person runs them: an import never takes the
// place of a recorded tour unasked, the same log recorded by either holds the
// same local times and exports to the receiver's UTC times, and failures end
// with a message and a non-zero status.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <regex>
#include <set>

#include "tests/app/TrekvaneRun.h"
#include "tours/TourRecorder.h"
#include "tours/exchange/TourImport.h"

namespace trek {
namespace {

using testing::ReadFile;
using testing::Trekvane;
using testing::WriteFile;
namespace fs = std::filesystem;

struct ToolRun {
    int status = -1;
    std::string out, err;
};

// trektool in the test's world, with extra environment entries.
ToolRun Tool(const Trekvane& t, std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), {std::string(TREK_BIN_DIR) + "/trektool", "--root", t.dir() + "/root", "--registry",
                               t.dir() + "/tool.reg"});
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        if (std::string(*e).rfind("TREKVANE_", 0) != 0) environment.push_back(*e);
    }
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out = t.dir() + "/tool.out", err = t.dir() + "/tool.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    ToolRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
}

// A recorded tour of a few points, as the recorder leaves it.
void RecordTour(const std::string& path, int points) {
    Tour tour("walk", path);
    TourRecorder::Options options;
    options.timeMarks = false;
    TourRecorder recorder(tour, options);
    ASSERT_TRUE(recorder.start());
    for (int i = 0; i < points; ++i) ASSERT_TRUE(recorder.appendPoint(20129588 + i * 300, 84009032, 51000, 50, false, 0, true));
}

const char* kGpx =
    "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"test\"><trk><name>Walk</name><trkseg>"
    "<trkpt lat=\"48.15\" lon=\"11.59\"><ele>515</ele></trkpt><trkpt lat=\"48.151\" lon=\"11.591\"><ele>516</ele></trkpt>"
    "</trkseg></trk></gpx>";

// The <time> values of a GPX file's track.
std::vector<std::string> TrackTimes(const std::string& gpx) {
    std::vector<std::string> times;
    const std::string track = gpx.substr(std::min(gpx.size(), gpx.find("<trk>")));
    static const std::regex time("<time>([^<]*)</time>");
    for (auto it = std::sregex_iterator(track.begin(), track.end(), time); it != std::sregex_iterator(); ++it)
        times.push_back((*it)[1]);
    return times;
}

// "2024-05-18T09:30:00Z" for every RMC sentence of an NMEA log.
std::set<std::string> LogTimes(const std::string& log) {
    std::set<std::string> times;
    static const std::regex rmc(R"(\$GPRMC,(\d\d)(\d\d)(\d\d)\.\d+,A,[^,]*,[NS],[^,]*,[EW],[^,]*,[^,]*,(\d\d)(\d\d)(\d\d))");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), rmc); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        times.insert("20" + m[6].str() + "-" + m[5].str() + "-" + m[4].str() + "T" + m[1].str() + ":" + m[2].str() +
                     ":" + m[3].str() + "Z");
    }
    return times;
}

long Seconds(const std::string& xmlTime) {
    return std::stol(xmlTime.substr(11, 2)) * 3600 + std::stol(xmlTime.substr(14, 2)) * 60 + std::stol(xmlTime.substr(17, 2));
}

TEST(IntegrityRun, TheSameLogRecordedByTheProgramAndByTrektoolExportsTheReceiversUtcTimes) {
    Trekvane t;
    // A minute of the walk, replayed by the program at ten times real speed.
    std::string log;
    {
        std::istringstream in(ReadFile(std::string(TREK_SOURCE_DIR) + "/samples/walk.nmea"));
        int n = 0;
        for (std::string line; std::getline(in, line) && n < 300; ++n) log += line + "\n";
    }
    const std::string logPath = t.dir() + "/minute.nmea";
    WriteFile(logPath, log);
    const std::set<std::string> logTimes = LogTimes(log);
    ASSERT_GE(logTimes.size(), 55u);
    const std::vector<std::string> berlin = {"TZ=Europe/Berlin"};

    // The program continues a recording (as after a restart) while the log plays.
    const std::string programTour = t.dir() + "/root/Program.TUR";
    RecordTour(programTour, 0);
    // Hours to UTC as some other zone would have it: the zone rules win.
    t.seed({"\"GPSSyncTime\"=\"-5.000000\"", "\"CurTour\"=\"" + programTour + "\""});
    t.start({"wait 9000"}, {"--gps", "file:" + logPath + "@10"}, berlin);
    ASSERT_EQ(t.wait(), 0) << t.errors();
    EXPECT_TRUE(t.waitForTrace("recording " + programTour, 100)) << ReadFile(t.trace());
    EXPECT_NE(ReadFile(t.registry()).find("\"GPSSyncTime\"=\"-2.000000\""), std::string::npos)
        << "the stored hours to UTC follow the zone";

    const std::string toolTour = t.dir() + "/root/Tool.TUR";
    ToolRun record = Tool(t, {"record", logPath, toolTour}, berlin);
    ASSERT_EQ(record.status, 0) << record.err;
    // trektool reports the points and distance that "tour info" reads from the file.
    ToolRun info = Tool(t, {"tour", "info", toolTour}, berlin);
    ASSERT_EQ(info.status, 0) << info.err;
    static const std::regex points("\"points\": (\\d+)"), distance("\"distance_m\": ([0-9.]+)");
    std::smatch a, b;
    ASSERT_TRUE(std::regex_search(record.out, a, points) && std::regex_search(info.out, b, points)) << record.out;
    EXPECT_EQ(a[1], b[1]);
    ASSERT_TRUE(std::regex_search(record.out, a, distance) && std::regex_search(info.out, b, distance)) << record.out;
    EXPECT_EQ(a[1], b[1]);

    for (const std::string& tour : {programTour, toolTour}) {
        SCOPED_TRACE(tour);
        ToolRun exported = Tool(t, {"export", tour, "-o", t.dir() + "/out"}, berlin);
        ASSERT_EQ(exported.status, 0) << exported.err;
        const std::string base = fs::path(tour).stem().string();
        const std::vector<std::string> times = TrackTimes(ReadFile(t.dir() + "/out/" + base + ".GPX"));
        ASSERT_GE(times.size(), 3u);
        for (const std::string& time : times)
            EXPECT_TRUE(logTimes.count(time)) << time << " is no time of the log\n" << Tool(t, {"tour", "points", tour}).out;
        // The walk's own pace, not the replay's: the points span most of the minute.
        EXPECT_GE(Seconds(times.back()) - Seconds(times.front()), 40) << times.front() << " .. " << times.back();
    }
}

// A log replayed as fast as it is read hands the window thread many positions
// at once: each still reaches the recording, as trektool records them.
TEST(IntegrityRun, AWalkReplayedAtOnceIsRecordedWhole) {
    Trekvane t;
    const std::string walk = std::string(TREK_SOURCE_DIR) + "/samples/walk.nmea";
    const std::string programTour = t.dir() + "/root/Program.TUR";
    RecordTour(programTour, 0);
    t.seed({"\"CurTour\"=\"" + programTour + "\""});
    t.start({"wait 3000"}, {"--gps", "file:" + walk + "@0"});
    ASSERT_EQ(t.wait(), 0) << t.errors();

    const std::string toolTour = t.dir() + "/root/Tool.TUR";
    ASSERT_EQ(Tool(t, {"record", walk, toolTour}).status, 0);
    static const std::regex points("\"points\": (\\d+)");
    std::smatch a, b;
    const std::string program = Tool(t, {"tour", "info", programTour}).out, tool = Tool(t, {"tour", "info", toolTour}).out;
    ASSERT_TRUE(std::regex_search(program, a, points) && std::regex_search(tool, b, points)) << program << tool;
    const int atOnce = std::stoi(a[1]), recorded = std::stoi(b[1]);
    EXPECT_GT(recorded, 20);
    EXPECT_GE(atOnce, recorded - recorded / 10) << "the program: " << atOnce << " points, trektool: " << recorded;
}

TEST(IntegrityRun, TheProgramAsksBeforeAnImportReplacesARecordedTour) {
    Trekvane t;
    t.seed({});
    // Outside the search folders, so that the catalogue does not know the tour.
    const std::string root = t.dir() + "/files";
    fs::create_directories(root);
    const std::string gpx = root + "/walk.gpx", tour = root + "/walk.TUR";
    WriteFile(gpx, kGpx);
    RecordTour(tour, 3);
    const std::string recorded = ReadFile(tour);

    // The file is handed to the running program, as a file manager would.
    auto open = [&](const std::string& answer, const std::string& file) {
        fs::remove(t.trace());
        // The key after the answer shows in the trace once the answer is in
        // place: only then is the file handed over (a loaded machine may run
        // the script's first line later than the start).
        t.start({"answer " + answer, "key 65", "wait 2500"});
        ASSERT_TRUE(t.waitForTrace("key 65 up"));
        EXPECT_EQ(t.runOnce({file}), 0);
        EXPECT_TRUE(t.waitForTrace("import finished"));
        ASSERT_EQ(t.wait(), 0) << t.errors();
    };
    // No: the recording stays, the import takes a free name.
    open("no", gpx);
    EXPECT_NE(t.errors().find("Replace it?"), std::string::npos) << t.errors();
    EXPECT_NE(t.errors().find("-> No (scripted)"), std::string::npos) << t.errors();
    EXPECT_EQ(ReadFile(tour), recorded);
    EXPECT_TRUE(IsEarlierImportOf(root + "/walk_2.TUR", gpx)) << ReadFile(t.trace());
    // No again: the import under the other name is renewed, not made a third time.
    open("no", gpx);
    EXPECT_EQ(ReadFile(tour), recorded);
    EXPECT_FALSE(fs::exists(root + "/walk_3.TUR"));

    // Yes: replaced; the next import of the same file replaces its import unasked.
    open("yes", gpx);
    EXPECT_TRUE(IsEarlierImportOf(tour, gpx)) << ReadFile(t.trace());
    EXPECT_FALSE(fs::exists(root + "/walk_3.TUR"));
    open("no", gpx);
    EXPECT_EQ(t.errors().find("Replace it?"), std::string::npos) << t.errors();
    EXPECT_FALSE(fs::exists(root + "/walk_3.TUR"));

    // The tour being recorded is never replaced, whatever the answer.
    RecordTour(root + "/rec.TUR", 2);
    const std::string recording = ReadFile(root + "/rec.TUR");
    WriteFile(root + "/rec.gpx", kGpx);
    t.seed({"\"CurTour\"=\"" + root + "/rec.TUR\""});
    open("yes", root + "/rec.gpx");
    EXPECT_EQ(ReadFile(root + "/rec.TUR").substr(0, recording.size()), recording);
    EXPECT_TRUE(IsEarlierImportOf(root + "/rec_2.TUR", root + "/rec.gpx")) << ReadFile(t.trace());
}

TEST(IntegrityRun, TheProgramReportsADamagedTourItIsGiven) {
    Trekvane t;
    t.seed({});
    fs::create_directories(t.dir() + "/files");
    const std::string tour = t.dir() + "/files/cut.TUR";
    RecordTour(tour, 4);
    const std::string whole = ReadFile(tour);
    WriteFile(tour, whole.substr(0, whole.size() - 10));
    t.start({"wait 1500"}, {tour});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    EXPECT_TRUE(t.waitForTrace("damaged tour " + tour, 100)) << ReadFile(t.trace());
    EXPECT_NE(t.errors().find("cut.TUR is damaged: it ends inside a record after 3 whole points"), std::string::npos)
        << t.errors();
}

TEST(IntegrityRun, TrektoolRefusesToReplaceARecordedTourUnlessForced) {
    Trekvane t;
    const std::string root = t.dir() + "/root";
    const std::string gpx = root + "/walk.gpx", tour = root + "/walk.TUR";
    WriteFile(gpx, kGpx);
    RecordTour(tour, 3);
    const std::string recorded = ReadFile(tour);

    ToolRun refused = Tool(t, {"import", gpx});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("not replacing it (--force replaces it"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(tour), recorded);

    ToolRun forced = Tool(t, {"import", gpx, "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(IsEarlierImportOf(tour, gpx));
    ToolRun again = Tool(t, {"import", gpx});
    EXPECT_EQ(again.status, 0) << again.err;
}

TEST(IntegrityRun, TrektoolFailuresEndWithAMessageAndStatusOne) {
    Trekvane t;
    const std::string root = t.dir() + "/root";
    const std::string tour = root + "/walk.TUR";
    RecordTour(tour, 6);
    const std::string whole = ReadFile(tour);
    WriteFile(root + "/cut.TUR", whole.substr(0, whole.size() - 10));
    WriteFile(root + "/tiny.TUR", whole.substr(0, 60));
    WriteFile(root + "/blocked", "a file where the export folder should be");

    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* message;  // part of stderr
    } cases[] = {
        {"export into a folder that cannot be made", {"export", tour, "--txt", "-o", root + "/blocked/out"},
         "cannot write"},
        {"a tour cut in a record", {"tour", "info", root + "/cut.TUR"}, "is damaged: it ends inside a record after 5 whole points"},
        {"a 60-byte file", {"tour", "info", root + "/tiny.TUR"}, "is damaged: 60 bytes are too short for a tour header"},
        {"converting a cut tour", {"tour", "convert", root + "/cut.TUR"}, "is damaged"},
        {"exporting a cut tour", {"export", root + "/cut.TUR"}, "is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolRun run = Tool(t, c.args);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("exported to"), std::string::npos) << run.out;
    }
    EXPECT_FALSE(fs::exists(root + "/cut.TUR_old"));
    // A POI in a data folder without its POI folder yet.
    ToolRun poi = Tool(t, {"poi", "new", "Home", "camping", "47.5", "11.2"}, {"TREKVANE_ROOT=" + t.dir() + "/data"});
    EXPECT_EQ(poi.status, 0) << poi.err;
    EXPECT_TRUE(fs::exists(fs::path(poi.out.substr(0, poi.out.find('\n'))))) << poi.out;
}

}  // namespace
}  // namespace trek
