/*
 * Tests the backlight code at three levels: the pure mapping from a 0..6 level to a raw device
 * value, opening one device folder that holds max_brightness and brightness files, and picking a
 * system device under class/backlight by its type file. A fixture gives each folder test its own
 * temporary directory. Put and Get build and read the one-line files on disk before and after the
 * open and write calls.
 */
#include "platform/io/Backlight.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace trek::platform {
namespace {

namespace fs = std::filesystem;

void Put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // Parent folders are created first, so nested paths such as class/backlight/NAME/type can be
    // written in one call.
    std::ofstream(path) << text;
}

std::string Get(const fs::path& path) {
    std::ifstream in(path);
    std::string s;
    // Only the first line is read, so a trailing newline after the written value does not matter
    // to the comparison.
    std::getline(in, s);
    return s;
}

class BacklightFolders : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/backlight-test-XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, which is why the template is a writable array and
        // not a string literal.
        dir_ = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// Worked example with a minimum: level 3, max 100, 30 percent gives 30 + 70*3/6 = 65. Level 1 of
// 120000 gives 1 + 119999/6, truncated to 20000.
TEST(BacklightLevels, LevelsSpreadOverTheDeviceRangeAndNeverTurnThePanelOff) {
    struct Case {
        int level, max, minimumPercent, raw;
    } cases[] = {
        {6, 100, 0, 100}, {0, 100, 0, 1},   {3, 100, 0, 50},   // 1 + 99*3/6
        {0, 100, 30, 30}, {6, 100, 30, 100}, {3, 100, 30, 65},  // the Dastra profile's minimum
        {0, 7, 0, 1},     {6, 7, 0, 7},      {5, 7, 21, 6},     // a coarse panel
        {9, 255, 0, 255}, {-2, 255, 0, 1},                      // levels outside 0..6 are clamped
        {6, 120000, 0, 120000}, {1, 120000, 0, 20000},          // large ranges do not overflow
        {3, 0, 0, 0},                                           // no range: nothing to drive
    };
    for (const Case& c : cases)
        EXPECT_EQ(BacklightRawForLevel(c.level, c.max, c.minimumPercent), c.raw)
            << "level " << c.level << " max " << c.max << " min% " << c.minimumPercent;
}

TEST_F(BacklightFolders, AFolderIsReadAndWritten) {
    std::string error;
    EXPECT_EQ(OpenBacklightFolder((dir_ / "missing").string(), &error), nullptr);
    EXPECT_NE(error.find("max_brightness"), std::string::npos) << error;

    Put(dir_ / "dev/max_brightness", "937\n");
    Put(dir_ / "dev/brightness", "400\n");
    auto device = OpenBacklightFolder((dir_ / "dev").string());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->maxRaw(), 937);
    EXPECT_EQ(device->raw(), 400);
    EXPECT_TRUE(device->setRaw(12));
    EXPECT_EQ(Get(dir_ / "dev/brightness"), "12");
    EXPECT_TRUE(device->setRaw(5000));  // never beyond the device's maximum
    EXPECT_EQ(Get(dir_ / "dev/brightness"), "937");

    // A device whose maximum is 0 has no usable range, so opening it is refused just like a
    // missing folder.
    Put(dir_ / "zero/max_brightness", "0\n");
    Put(dir_ / "zero/brightness", "0\n");
    EXPECT_EQ(OpenBacklightFolder((dir_ / "zero").string()), nullptr);
}

TEST_F(BacklightFolders, TheSystemDeviceIsChosenByType) {
    std::string error;
    EXPECT_EQ(OpenSystemBacklight(dir_.string(), &error), nullptr);
    EXPECT_NE(error.find("no backlight device"), std::string::npos) << error;

    // A raw register interface sorts first by name, the firmware one wins.
    for (const char* name : {"amdgpu_bl0", "thinkpad_screen"}) {
        // Both devices get the same range and value, so only their type files decide which one is
        // chosen.
        Put(dir_ / "class/backlight" / name / "max_brightness", "255\n");
        Put(dir_ / "class/backlight" / name / "brightness", "100\n");
    }
    Put(dir_ / "class/backlight/amdgpu_bl0/type", "raw\n");
    Put(dir_ / "class/backlight/thinkpad_screen/type", "firmware\n");
    auto device = OpenSystemBacklight(dir_.string(), &error);
    ASSERT_NE(device, nullptr) << error;
    EXPECT_NE(device->describe().find("thinkpad_screen"), std::string::npos) << device->describe();
}

}  // namespace
}  // namespace trek::platform
