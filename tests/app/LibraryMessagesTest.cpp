// What the libraries tell the person reaches the running program's message
// boxes (headless: said on stderr), not only the terminal it was started from.
#include <gtest/gtest.h>

#include <filesystem>

#include "TrekvaneRun.h"

namespace trek {
namespace {

using testing::ReadFile;
using testing::Trekvane;
using testing::WriteFile;

TEST(LibraryMessages, ATourThatCannotBeWrittenIsToldInAMessageBox) {
    Trekvane t;
    t.seed({});
    const std::string gpx = t.dir() + "/root/Walk.gpx";
    WriteFile(gpx,
              "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"test\"><trk><trkseg>"
              "<trkpt lat=\"48.15\" lon=\"11.59\"></trkpt><trkpt lat=\"48.151\" lon=\"11.591\"></trkpt>"
              "</trkseg></trk></gpx>");
    // The tour is written under a temporary name first; a folder that is not
    // empty stands there, which not even root can open as a file.
    const std::string part = t.dir() + "/root/Walk.TUR.part";
    std::filesystem::create_directories(part + "/kept");
    t.start({"wait 2500"}, {"--gps", "file:/dev/null@1", gpx});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    EXPECT_TRUE(t.waitForTrace("import finished failed"));
    EXPECT_NE(t.errors().find("message box \"Tour file\": Error while writing file " + part + "!"), std::string::npos)
        << t.errors();
    // Said once, as a box, and no count of points that were not stored.
    EXPECT_EQ(t.errors().find("Tour file: Error while writing"), std::string::npos) << t.errors();
    EXPECT_EQ(t.errors().find("imported!"), std::string::npos) << t.errors();
    EXPECT_FALSE(std::filesystem::exists(t.dir() + "/root/Walk.TUR"));
}

}  // namespace
}  // namespace trek
