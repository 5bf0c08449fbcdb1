// The export options dialog, tapped as a finger would: what OK stores, what
// Cancel and a refused OK leave alone.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/ExportOptionsDialog.h"
#include "platform/core/MessageLoop.h"
#include "platform/gui/Script.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/headless/HeadlessBackend.h"

namespace trek {
namespace {

using platform::Point;

struct Screen {
    platform::MessageLoop loop;
    platform::WindowSystem system{loop, std::make_unique<platform::HeadlessBackend>(platform::Size{240, 320}, 96)};

    // The dialog (230 x 236 below a 26-pixel caption) is centred on the 240 x 320 screen.
    static Point at(int x, int y) { return {5 + x, 29 + 26 + y}; }
    void script(const std::vector<Point>& taps, const std::string& tail = {}) {
        std::string text;
        for (Point p : taps) text += "tap " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
        text += tail;
        std::string error;
        auto commands = platform::ScriptPlayer::parse(text, &error);
        ASSERT_TRUE(commands) << error;
        system.setScript(std::move(*commands));
    }
};

// Template positions (centres) of the dialog's boxes and buttons.
const Point kGpx{60, 44}, kKml{170, 44}, kLoc{60, 78}, kTxt{170, 78}, kSpeed{115, 116}, kGpx10{60, 152},
    kGpx11{170, 152}, kOk{60, 204}, kCancel{170, 204};

TEST(ExportOptionsDialogTest, OkStoresAllSixChoices) {
    Screen s;
    ExportOptions options;  // GPX 1.1 with speed, nothing else
    options.gpx10 = true;   // not one of the dialog's: left alone
    s.script({Screen::at(kKml.x, kKml.y), Screen::at(kTxt.x, kTxt.y), Screen::at(kSpeed.x, kSpeed.y),
              Screen::at(kGpx10.x, kGpx10.y), Screen::at(kOk.x, kOk.y)});
    ASSERT_TRUE(RunExportOptionsDialog(s.system, options));
    EXPECT_TRUE(options.gpx);
    EXPECT_TRUE(options.kml);
    EXPECT_FALSE(options.loc);
    EXPECT_TRUE(options.txt);
    EXPECT_FALSE(options.speedExtension);
    EXPECT_EQ(options.gpxVersion, '0');
    EXPECT_TRUE(options.gpx10);

    // The dialog opens with what was stored; the radio buttons exclude each other.
    s.script({Screen::at(kGpx.x, kGpx.y), Screen::at(kLoc.x, kLoc.y), Screen::at(kGpx11.x, kGpx11.y),
              Screen::at(kOk.x, kOk.y)});
    ASSERT_TRUE(RunExportOptionsDialog(s.system, options));
    EXPECT_FALSE(options.gpx);
    EXPECT_TRUE(options.kml);
    EXPECT_TRUE(options.loc);
    EXPECT_TRUE(options.txt);
    // The GPX choices were greyed out with GPX off: the tap on 1.1 did nothing.
    EXPECT_EQ(options.gpxVersion, '0');
}

TEST(ExportOptionsDialogTest, CancelAndARefusedOkStoreNothing) {
    Screen s;
    ExportOptions options;
    s.script({Screen::at(kKml.x, kKml.y), Screen::at(kCancel.x, kCancel.y)});
    EXPECT_FALSE(RunExportOptionsDialog(s.system, options));
    EXPECT_FALSE(options.kml);

    // No format at all: OK says so and the dialog stays open until cancelled.
    ::testing::internal::CaptureStderr();
    s.script({Screen::at(kGpx.x, kGpx.y), Screen::at(kOk.x, kOk.y), Screen::at(kKml.x, kKml.y)}, "answer cancel\n");
    EXPECT_FALSE(RunExportOptionsDialog(s.system, options));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("at least one format"), std::string::npos) << err;
    EXPECT_TRUE(options.gpx);
    EXPECT_FALSE(options.kml);
    EXPECT_TRUE(s.system.topLevelWindows().empty());
}

}  // namespace
}  // namespace trek
