// trektool's tile commands as a person runs them, against a loopback tile
// server: sources in the registry, one tile through the caches, region saves
// and their refusal.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/core/Bitmap.h"
#include "platform/core/Files.h"
#include "tests/tiles/LoopbackTileServer.h"

namespace trek {
namespace {

namespace fs = std::filesystem;

// code is the exit status, or -1 when the tool did not exit normally.
struct ToolRun {
    int code = -1;
    std::string out;  // stdout and stderr
};

// Wraps s in single quotes for the shell, and a quote inside becomes '\'' — so a'b gives 'a'\''b'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class TileCommands : public ::testing::Test {
protected:
    // mkdtemp gives each test a folder of its own; png_ holds the exact PNG the server sends, so
    // files the tool writes can be compared with it.
    void SetUp() override {
        char name[] = "/tmp/trek-tilecmd-XXXXXX";
        dir_ = ::mkdtemp(name);
        platform::Bitmap b(256, 256, 0xFF123456);
        b.writePng(dir_ + "/tile.png");
        png_ = platform::ReadWholeFile(dir_ + "/tile.png").value_or("");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Every run points trektool at a root and a registry file inside the test folder, so state
    // carries over between runs within one test. 2>&1 puts the error text into out.
    ToolRun trektool(const std::string& args) {
        const std::string command = std::string(TREK_BIN_DIR) + "/trektool --root " + Quote(dir_ + "/root") +
                                    " --registry " + Quote(dir_ + "/registry.reg") + " " + args + " 2>&1";
        ToolRun r;
        FILE* p = ::popen(command.c_str(), "r");
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        const int status = ::pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

    std::string dir_, png_;
    // Declared after dir_ and png_, so the server is destroyed first and its workers stop before
    // png_ goes. Paths under /page get an HTML page instead of a tile.
    testing::LoopbackTileServer server_{[this](const testing::LoopbackRequest& q) {
        testing::LoopbackResponse r;
        r.body = q.path.starts_with("/page") ? "<html>login</html>" : png_;
        return r;
    }};
};

TEST_F(TileCommands, SourcesTilesAndRegions) {
    const std::string tmpl = server_.base() + "/%d/%d/%d.png";
    ToolRun r = trektool("tile source add Loop " + Quote(tmpl) + " --bulk-allowed");
    ASSERT_EQ(r.code, 0) << r.out;
    // A template needs three %d; this one has two, so it is refused with exit 1.
    r = trektool("tile source add Bad " + Quote(server_.base() + "/%d/%d.png"));
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("three times"), std::string::npos) << r.out;
    r = trektool("tile source list");
    EXPECT_NE(r.out.find("\"name\": \"Loop\", \"template\": \"" + tmpl + "\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"bulk_allowed\": true"), std::string::npos) << r.out;

    // One tile: from the server, then from the disk cache.
    r = trektool("tile get Loop 5 1 2 -o " + Quote(dir_ + "/a.png"));
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("network"), std::string::npos) << r.out;
    EXPECT_EQ(platform::ReadWholeFile(dir_ + "/a.png"), png_);
    r = trektool("tile get Loop 5 1 2 -o " + Quote(dir_ + "/b.png"));
    EXPECT_NE(r.out.find("disk"), std::string::npos) << r.out;
    // Only the first get reached the server; the tile was stored under root/CacheLoop/z/x/y.png.
    EXPECT_EQ(server_.requests(), 1);
    EXPECT_TRUE(fs::exists(dir_ + "/root/CacheLoop/5/1/2.png"));
    // At zoom 5 the grid is 2^5 = 32 tiles wide, so x 99 does not exist and the tool exits 2.
    r = trektool("tile get Loop 5 99 2 -o " + Quote(dir_ + "/c.png"));
    EXPECT_EQ(r.code, 2) << r.out;  // outside the zoom's grid

    // With the cache turned off nothing more is written.
    ASSERT_EQ(trektool("tile source cache Loop off").code, 0);
    // With caching off the tile still comes from the server, but 3.png is not written.
    r = trektool("tile get Loop 5 1 3 -o " + Quote(dir_ + "/d.png"));
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(fs::exists(dir_ + "/root/CacheLoop/5/1/3.png"));

    // A region: refused from the OpenStreetMap servers, saved from our own.
    r = trektool("tiles save " + Quote("OpenStreetMap (online)") + " --area 48.15,11.55,48.12,11.60 --zoom 10-12");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("forbids bulk downloads"), std::string::npos) << r.out;
    const std::string folder = dir_ + "/root/OSMWalk";
    r = trektool("tiles save Loop --area 48.15,11.55,48.12,11.60 --zoom 10-12 --region Walk -o " + Quote(folder));
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("0 failed"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(folder + "/Walk.xml"));
    // The same save again finds every tile on disk and saves none.
    r = trektool("tiles save Loop --area 48.15,11.55,48.12,11.60 --zoom 10-12 --region Walk -o " + Quote(folder));
    EXPECT_NE(r.out.find("0 tiles saved"), std::string::npos) << r.out;  // all there already
    // An area with two numbers instead of four is a usage error, exit 2.
    r = trektool("tiles save Loop --area 48.15,11.55 --zoom 10-12");
    EXPECT_EQ(r.code, 2) << r.out;

    ASSERT_EQ(trektool("tile source remove Loop").code, 0);
    // After removal the list no longer names Loop.
    EXPECT_EQ(trektool("tile source list").out.find("\"Loop\""), std::string::npos);
}

}  // namespace
}  // namespace trek
