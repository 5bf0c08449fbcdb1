// trektool as a person meets it: the command families listed, the version,
// folders that are not there, coordinate texts read whole or refused, and the
// points of a tour in degrees and UTC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TrekvaneRun.h"

namespace trek {
namespace {

using testing::ReadFile;

// rc stays -1 unless the child exits normally. out and err hold its whole stdout and stderr.
struct ToolRun {
    int rc = -1;
    std::string out, err;
};

// Runs trektool with its own device root and registry in `dir`.
ToolRun Tool(const std::string& dir, std::vector<std::string> args, std::vector<std::string> env = {}) {
    // The --root and --registry options come first and point into dir, so no run sees another
    // test's registry. The test's own arguments follow.
    std::vector<std::string> argv = {std::string(TREK_BIN_DIR) + "/trektool", "--root", dir, "--registry",
                                     dir + "/registry.reg"};
    argv.insert(argv.end(), args.begin(), args.end());
    // a and e hold pointers into argv and envText. Neither vector may change until the spawn is
    // done. Both lists end in nullptr, as posix_spawn requires.
    std::vector<char*> a, e;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    std::vector<std::string> envText;
    // The parent environment is copied except TREKVANE_* and TZ, so the host's settings cannot
    // change results. The test's own entries are then added.
    for (char** p = environ; *p; ++p)
        if (std::string(*p).rfind("TREKVANE_", 0) != 0 && std::string(*p).rfind("TZ=", 0) != 0) envText.push_back(*p);
    envText.insert(envText.end(), env.begin(), env.end());
    for (auto& s : envText) e.push_back(s.data());
    e.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both files are truncated on each run, so each ToolRun sees only its own output.
    const std::string out = dir + "/out.txt", err = dir + "/err.txt";
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ToolRun r;
    pid_t pid;
    // a[0] is a full path, so no PATH search is involved. If the spawn fails, rc stays -1 and the
    // files are still read.
    if (posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
}

class TrektoolCli : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder. TearDown removes it with an error_code, so a failed
    // removal does not throw.
    void SetUp() override {
        char tmpl[] = "/tmp/trektool-test-XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ToolRun run(std::vector<std::string> args, std::vector<std::string> env = {}) { return Tool(dir_, args, env); }
    std::string dir_;
};

// The exit codes checked here are 2 for a usage error, with the family's commands on stderr, and 0
// for --help, with them on stdout. A wrong subcommand also lists the family's commands.
TEST_F(TrektoolCli, EveryFamilyAloneListsItsCommands) {
    const struct {
        const char* family;
        const char* oneOfItsCommands;
    } families[] = {{"map", "map info FILE"},     {"tour", "tour points FILE"}, {"poi", "poi new NAME"},
                    {"tile", "tile addr LON LAT"}, {"registry", "registry export FILE"}};
    for (const auto& f : families) {
        ToolRun alone = run({f.family});
        EXPECT_EQ(alone.rc, 2) << f.family;
        EXPECT_NE(alone.err.find(f.oneOfItsCommands), std::string::npos) << f.family << ":\n" << alone.err;
        EXPECT_EQ(alone.err.find("unknown command"), std::string::npos) << f.family;

        ToolRun help = run({f.family, "--help"});
        EXPECT_EQ(help.rc, 0) << f.family;
        EXPECT_NE(help.out.find(f.oneOfItsCommands), std::string::npos) << f.family;

        ToolRun wrong = run({f.family, "nonsense"});
        EXPECT_EQ(wrong.rc, 2) << f.family;
        EXPECT_NE(wrong.err.find("unknown " + std::string(f.family) + " command 'nonsense'"), std::string::npos)
            << wrong.err;
        EXPECT_NE(wrong.err.find(f.oneOfItsCommands), std::string::npos) << f.family;
    }
    EXPECT_NE(run({"nonsense"}).err.find("unknown command 'nonsense'"), std::string::npos);
}

TEST_F(TrektoolCli, VersionAndCountsThatReadRight) {
    ToolRun v = run({"--version"});
    EXPECT_EQ(v.rc, 0);
    // The version output must begin with "trektool " and contain a dot.
    EXPECT_EQ(v.out.rfind("trektool ", 0), 0u) << v.out;
    EXPECT_NE(v.out.find('.'), std::string::npos) << v.out;

    ToolRun one = run({"geo", "parse"});
    EXPECT_EQ(one.rc, 2);
    // The trailing space makes the check match the singular "1 argument " and not "arguments".
    EXPECT_NE(one.err.find("takes 1 argument "), std::string::npos) << one.err;
    EXPECT_NE(run({"geo", "dist", "1"}).err.find("takes 4 arguments"), std::string::npos);
}

// A missing folder and a plain file both fail, each with its own message. The test's own folder
// lists fine.
TEST_F(TrektoolCli, CatalogOfAFolderThatIsNotThereFails) {
    ToolRun missing = run({"catalog", dir_ + "/no-such-folder"});
    EXPECT_EQ(missing.rc, 1);
    EXPECT_NE(missing.err.find("no such folder"), std::string::npos) << missing.err;
    testing::WriteFile(dir_ + "/plain.txt", "x");
    EXPECT_NE(run({"catalog", dir_ + "/plain.txt"}).err.find("not a folder"), std::string::npos);
    EXPECT_EQ(run({"catalog", dir_}).rc, 0);
}

// Parsed text prints geo units on stdout with exit code 0. A refusal gives exit code 1, an empty
// stdout, and a message that points at the part that failed. A comma is accepted as a decimal
// point.
TEST_F(TrektoolCli, CoordinateTextsAreReadWholeOrRefused) {
    const struct {
        const char* text;
        const char* value;    // printed geo units, when read
        const char* refused;  // a piece of the message, when refused
    } cases[] = {
        {"48 7 24.2", "83991158", nullptr},   // was cut to 48°
        {"11,5", "20071286", nullptr},        // was cut to 11°
        {"N 48 07.5", "83993970", nullptr},
        {"48\xC2\xB0" "30.5'N", "84663013", nullptr},
        {"48 7x", nullptr, "\"x\" (character 5)"},
        {"11,5,3", nullptr, "\",3\""},
        {"48.5 30", nullptr, "only the last part may have decimals"},
        {"48 75", nullptr, "minutes must be below 60"},
        {"-12.5W", nullptr, "a sign and a hemisphere letter"},
        {"abc", nullptr, "no number"},
    };
    for (const auto& c : cases) {
        ToolRun r = run({"geo", "parse", c.text});
        if (c.value) {
            EXPECT_EQ(r.rc, 0) << c.text << ": " << r.err;
            EXPECT_EQ(r.out, std::string(c.value) + "\n") << c.text;
        } else {
            EXPECT_EQ(r.rc, 1) << c.text << " gave " << r.out;
            EXPECT_NE(r.err.find(c.refused), std::string::npos) << c.text << ": " << r.err;
            EXPECT_EQ(r.out, "") << c.text;
        }
    }
    // POI positions are read the same way.
    ToolRun poi = run({"poi", "new", "Hut", "camping", "48 7x", "11.5"});
    // A bad position inside poi new is a usage error (2), and the message quotes the LAT text.
    EXPECT_EQ(poi.rc, 2);
    EXPECT_NE(poi.err.find("LAT \"48 7x\""), std::string::npos) << poi.err;
}

// The value 84663013 is the one "48°30.5'N" parses to above, so each format must print it back.
// The precision sets the digits after the point, and dms with 0 prints none.
TEST_F(TrektoolCli, PrecisionAppliesToEveryFormat) {
    const struct {
        const char* format;
        const char* precision;
        const char* text;
    } cases[] = {{"d", "2", "48.51\xC2\xB0N\n"},
                 {"dm", "1", "48\xC2\xB0" "30.5'N\n"},
                 {"dms", "2", "48\xC2\xB0" "30'30.00\"N\n"},
                 {"dms", "0", "48\xC2\xB0" "30'30\"N\n"}};
    for (const auto& c : cases) {
        ToolRun r = run({"geo", "format", "84663013", "--lat", "--format", c.format, "--precision", c.precision});
        EXPECT_EQ(r.out, c.text) << c.format << " " << c.precision << ": " << r.err;
    }
}

TEST_F(TrektoolCli, TourPointsInDegreesAndUtc) {
    // Ten seconds of a walk recorded where local time is UTC. A tour file holds
    // local time, so listed in summer Berlin the same file is two hours earlier in UTC.
    std::string log;
    // Only the first 40 lines of the sample are copied and recorded, under TZ=UTC.
    std::istringstream walk(ReadFile(std::string(TREK_SOURCE_DIR) + "/samples/walk.nmea"));
    int lines = 0;
    for (std::string l; std::getline(walk, l) && lines < 40; ++lines) log += l + "\n";
    testing::WriteFile(dir_ + "/walk.nmea", log);
    ASSERT_EQ(run({"record", dir_ + "/walk.nmea", dir_ + "/walk.TUR"}, {"TZ=UTC"}).rc, 0);
    ToolRun r = run({"tour", "points", dir_ + "/walk.TUR", "--degrees"}, {"TZ=UTC"});
    ASSERT_EQ(r.rc, 0) << r.err;
    // Each point is on its own line, so only the first line is checked.
    const std::string first = r.out.substr(0, r.out.find('\n'));
    EXPECT_NE(first.find("\"lon\": 11.59"), std::string::npos) << first;
    EXPECT_NE(first.find("\"lat\": 48.15"), std::string::npos) << first;
    EXPECT_NE(first.find("\"time\": \"2024-05-18T09:30:"), std::string::npos) << first;
    EXPECT_NE(first.find("Z\""), std::string::npos) << first;
    ToolRun berlin = run({"tour", "points", dir_ + "/walk.TUR", "--degrees"}, {"TZ=Europe/Berlin"});
    EXPECT_NE(berlin.out.find("\"time\": \"2024-05-18T07:30:"), std::string::npos) << berlin.out.substr(0, 300);
    // Without the option the stored numbers stay as they were.
    ToolRun plain = run({"tour", "points", dir_ + "/walk.TUR"}, {"TZ=Europe/Berlin"});
    // Without --degrees the stored values are printed as they are, not as degrees.
    EXPECT_NE(plain.out.find("\"lat\": 840"), std::string::npos) << plain.out.substr(0, 200);
}

}  // namespace
}  // namespace trek
