// The manager sheet on a headless screen with a catalogue of its own: what
// it does when the screen turns or changes its size while it is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/ManagerSheet.h"
#include "platform/core/MessageLoop.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/ListControls.h"
#include "platform/gui/headless/HeadlessBackend.h"

namespace trek {
namespace {

using manager::ListKind;

// Stands for a catalogue with no files: moves are refused, visibility changes are accepted, and no
// tour exists or is recording. The sheet's rows therefore come only from Environment::entries.
struct NoCatalogue final : manager::ManagerCatalogue {
    std::vector<std::string> entryFiles(ListKind, const std::string&) override { return {}; }
    bool entryRelocated(ListKind, const std::string&, const std::vector<std::string>&, const std::string&,
                        std::string*) override {
        return false;
    }
    void entryRemoved(ListKind, const std::string&) override {}
    bool setVisible(ListKind, const std::string&, bool) override { return true; }
    int stepColour(const std::string&) override { return -1; }
    Tour* tour(const std::string&) override { return nullptr; }
    bool isRecording(const std::string&) override { return false; }
};

// Gives the sheet a headless 480 x 640 screen at 96 dpi on its own message loop, one top folder,
// and two tour entries with empty maps and POIs. The state texts are kept per list, and the trace
// lines are collected so they can be counted.
struct Environment final : ManagerSheetEnvironment {
    platform::MessageLoop loop;
    platform::WindowSystem screen{loop, std::make_unique<platform::HeadlessBackend>(platform::Size{480, 640}, 96)};
    NoCatalogue store;
    // Filled by storeStateText and read back by stateText. The test clears it before the resize,
    // so the text checked afterwards can only have been stored while the sheet was laid out anew.
    std::map<ListKind, std::string> states;
    std::vector<std::string> traced;

    platform::WindowSystem& system() override { return screen; }
    std::vector<std::string> topFolders() override { return {"/data"}; }
    std::vector<manager::ManagerEntry> entries(ListKind kind) override {
        if (kind != ListKind::Tours) return {};
        return {{"walk", "/data/Tour/walk.TUR", "01/05/2024", true, 2}, {"ride", "/data/Tour/ride.TUR", "02/05/2024", true, 0}};
    }
    manager::ManagerCatalogue& catalogue() override { return store; }
    std::string stateText(ListKind kind) override { return states[kind]; }
    void storeStateText(ListKind kind, const std::string& text) override { states[kind] = text; }
    UnitSystem units() override { return UnitSystem::Metric; }
    void listsChanged() override {}
    std::vector<std::string> searchPathLines() override { return {"1: \\data"}; }
    void rescan() override {}
    void openSettingsPages() override {}
    void setModeless(platform::Dialog*) override {}
    // Ends the dialog with cancel at once, so a close request needs nothing beyond one more pump.
    void requestClose(platform::Dialog& dialog) override { dialog.end(platform::IDCANCEL); }
    void trace(const std::string& text) override { traced.push_back(text); }

    // Dispatches queued messages until the queue is empty. The guard stops after 10000 so that a
    // message that keeps posting another cannot hang the test.
    void pump() {
        platform::Message m;
        for (int guard = 0; guard < 10000 && screen.peekMessage(m); ++guard) {
            screen.translateMessage(m);
            screen.dispatch(m);
        }
    }
};

TEST(ManagerSheetTest, AScreenOfAnotherSizeLaysTheSheetOutAnewOnThePageItShowed) {
    Environment env;
    ManagerSheet sheet(env);
    ASSERT_TRUE(sheet.open(ManagerPage::Tours));
    env.pump();
    // Asks the sheet for its dialog on each call, because after a resize the list belongs to a new
    // window. The control IDC_MANAGER_LIST + 1 is the tour list.
    auto listRight = [&] {
        return sheet.dialog()->get<platform::ListViewControl>(IDC_MANAGER_LIST + 1)->window().screenRect().right;
    };
    // The list ends 4 pixels short of the 480-pixel screen edge; the same margin on a 240-wide
    // screen gives the 236 expected below.
    EXPECT_EQ(listRight(), 476);
    env.states.clear();
    env.screen.resize({240, 320});
    env.pump();
    ASSERT_NE(sheet.dialog(), nullptr);
    EXPECT_EQ(sheet.page(), ManagerPage::Tours);
    EXPECT_EQ(listRight(), 236);
    EXPECT_EQ(sheet.dialog()->window().screenRect().right, 240);
    EXPECT_EQ(std::count(env.traced.begin(), env.traced.end(), "manager laid out anew"), 1);
    EXPECT_EQ(env.states[ListKind::Tours], "/data;11(Tour;10") << "stored before the sheet went";
    // Only one sheet: the old window is gone.
    int dialogs = 0;
    // Destroyed windows may still be listed, so only live windows of class "Dialog" are counted.
    for (platform::Window* w : env.screen.topLevelWindows()) dialogs += w->className() == "Dialog" && !w->destroyed();
    EXPECT_EQ(dialogs, 1);

    // The same size again (a setting that changed nothing on the screen): the sheet stays as it is.
    platform::Dialog* before = sheet.dialog();
    // The screen size is unchanged here, so the setting change must not rebuild the sheet, and the
    // dialog pointer stays the same.
    sheet.dialog()->window().post(platform::WM_SETTINGCHANGE, platform::SETTINGCHANGE_RESET);
    env.pump();
    EXPECT_EQ(sheet.dialog(), before);
    sheet.close();
    env.pump();
    EXPECT_FALSE(sheet.isOpen());
}

}  // namespace
}  // namespace trek
