// The start-screen host and the item library together, in one process: the
// real libtrektoday.so loaded by TodayScreen on a headless screen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "TodayTestSupport.h"
#include "tests/gui/GuiTestSupport.h"
#include "today/TodayScreen.h"

namespace trek::today {
namespace {

using platform::Size;
using platform::testing::ReadText;
using platform::testing::TempDir;
using platform::testing::WaitForPath;
using namespace testing;

// SetUp points the device root and the registry file into the temporary folder and registers the
// item with "programs" as its installation folder. TearDown undoes both settings for the tests
// that follow.
class TodayItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetDeviceRoot(dir_.file("root"));
        platform::SetRegistryFile(dir_.file("registry.reg"));
        // `registry_` uses the same file the platform was pointed to, so the test's writes and the
        // screen's reads meet there.
        registry_.bindFile(dir_.file("registry.reg"));
        RegisterItem(registry_, LibraryPath(), dir_.file("programs"));
    }
    void TearDown() override {
        platform::SetDeviceRoot("");
        platform::SetRegistryFile("");
    }

    // A screen with the item loaded (and its library attached at this screen size).
    struct Screen {
        // `headless` is declared before `screen`, and members are built in that order, so
        // `&headless.system` already exists when the screen gets it.
        Screen(Size size, int dpi, platform::Registry& registry)
            : headless(size, dpi), screen({&headless.system, &registry}) {
            // `shown` counts the items loaded, and `problems` collects one message for each item
            // that could not be loaded.
            shown = screen.loadItems(&problems);
            headless.pump();
        }
        // Callers check `shown` first, because this takes the first item without any test of its
        // own.
        const TodayScreen::Item& item() const { return *screen.items().at(0); }
        platform::Window* window() const { return screen.itemWindow(item()); }
        platform::testing::Headless headless;
        TodayScreen screen;
        std::vector<std::string> problems;
        int shown = 0;
    };

    // A press and a release at the same point make one tap, and the pump lets the item handle it
    // before the test looks.
    void tap(Screen& s, int x, int y) {
        s.headless.system.mouseDown({x, y});
        s.headless.system.mouseUp({x, y});
        s.headless.pump();
    }

    TempDir dir_{"trek_today_item"};
    platform::Registry registry_;
};

// The height comes from the screen width alone: below 480 pixels it is 20, from 480 on it is 40.
// So 479x640 gives 20, while 480x640 and the landscape 640x480 both give 40.
TEST_F(TodayItemTest, RefreshQueriesSizeTheItemOnceAfterTheReadyEventByScreenWidth) {
    const struct {
        Size size;
        int dpi;
        uint32_t height;  // the height the item asks for
    } cases[] = {
        {{240, 320}, 96, 20},
        {{240, 320}, 192, 20},  // the width decides, not the resolution
        {{479, 640}, 96, 20},
        {{480, 640}, 96, 40},
        {{640, 480}, 96, 40},
    };
    for (const auto& c : cases) {
        const std::string label = std::to_string(c.size.width) + "x" + std::to_string(c.size.height) + " at " +
                                  std::to_string(c.dpi) + " dpi";
        Screen s(c.size, c.dpi, registry_);
        ASSERT_EQ(s.shown, 1) << label << ": " << (s.problems.empty() ? "" : s.problems[0]);
        ASSERT_NE(s.window(), nullptr) << label;
        EXPECT_EQ(s.window()->className(), "Trektoday") << label;
        EXPECT_EQ(s.window()->parent(), s.screen.window()) << label;

        // Before the screen is ready: no answer, no height.
        EXPECT_EQ(s.screen.refresh(), 0) << label;
        EXPECT_EQ(s.screen.refresh(), 0) << label;
        EXPECT_EQ(s.item().record.cyp, 0u) << label;
        EXPECT_EQ(s.window()->rect().height(), 0) << label;

        s.screen.signalReady();
        // The first query after the ready event sizes the item across the full width at row 0, for
        // example 240x20.
        EXPECT_EQ(s.screen.refresh(), 1) << label;
        EXPECT_EQ(s.item().record.cyp, c.height) << label;
        EXPECT_EQ(s.window()->rect(), platform::Rect::fromSize(0, 0, c.size.width, static_cast<int>(c.height))) << label;
        // Sized once: later queries answer FALSE and keep the height.
        EXPECT_EQ(s.screen.refresh(), 0) << label;
        EXPECT_EQ(s.item().record.cyp, c.height) << label;
    }
}

TEST_F(TodayItemTest, ItemShowsIconAndBannerOverTheHostsWatermark) {
    for (Size size : {Size{240, 320}, Size{480, 640}}) {
        // The scale `s` is 1 below 480 pixels and 2 from 480 on: a 16- or 32-pixel icon at (2s,
        // 2s), and the banner at 28s, enlarged s times.
        const int s = size.width < 480 ? 1 : 2;
        Screen screen(size, 96, registry_);
        ASSERT_EQ(screen.shown, 1);
        screen.screen.signalReady();
        screen.screen.refresh();
        screen.headless.pump();
        std::string where;
        auto watermark = [&](int x, int y) { return screen.screen.watermarkPixel(x, y); };
        // The top is 0 because the only item sits at row 0, as the sizing test shows.
        EXPECT_EQ(ItemDifferences(screen.headless.system.backBuffer(), 0, s, NormalArt(), watermark, &where), 0)
            << size.width << " px wide: " << where;

        // Repainting the item alone asks the host for the background again.
        screen.window()->invalidate();
        // The back buffer is filled with opaque black first, so any pixel under the banner's
        // transparent parts that the host does not redraw from its watermark shows up as a
        // difference.
        screen.headless.system.backBuffer().fill(0xFF000000u);
        screen.headless.pump();
        EXPECT_EQ(ItemDifferences(screen.headless.system.backBuffer(), 0, s, NormalArt(), watermark, &where), 0)
            << size.width << " px wide, item repainted alone: " << where;
    }
}

// Only the name Pathwick.lnk, in "Windows/Startmenü/Programme" or "Windows/Startup/Program Files",
// selects the sibling art. Another name, or another folder, keeps the normal art.
TEST_F(TodayItemTest, APathwickShortcutInEitherFolderSelectsTheSiblingIconAndBanner) {
    const struct {
        const char* shortcut;  // below the device root, "" for none
        bool sibling;
    } cases[] = {
        {"", false},
        {"Windows/Startmenü/Programme/Pathwick.lnk", true},
        {"Windows/Startup/Program Files/Pathwick.lnk", true},
        {"Windows/Startmenü/Programme/Other.lnk", false},
        {"Windows/Pathwick.lnk", false},
    };
    for (const auto& c : cases) {
        // The root is cleared for each case, so an earlier case's shortcut cannot change the art
        // of the next.
        std::filesystem::remove_all(dir_.file("root"));
        // An empty shortcut creates no file.
        if (*c.shortcut) {
            const std::string path = dir_.file("root") + "/" + c.shortcut;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            std::ofstream(path) << "shortcut";
        }
        Screen screen({240, 320}, 96, registry_);
        ASSERT_EQ(screen.shown, 1) << c.shortcut;
        screen.screen.signalReady();
        screen.screen.refresh();
        screen.headless.pump();
        std::string where;
        auto watermark = [&](int x, int y) { return screen.screen.watermarkPixel(x, y); };
        const Art art = c.sibling ? SiblingArt() : NormalArt();
        EXPECT_EQ(ItemDifferences(screen.headless.system.backBuffer(), 0, 1, art, watermark, &where), 0)
            << "shortcut \"" << c.shortcut << "\": " << where;

        // A tap still starts the program from the installation folder.
        const std::string marker = dir_.file("started");
        std::filesystem::remove(marker);
        WriteStandIn(dir_.file("programs"), marker);
        // The tap at (100, 10) lands inside the item row, whichever art is drawn.
        tap(screen, 100, 10);
        EXPECT_TRUE(WaitForPath(marker, 5000)) << "shortcut \"" << c.shortcut << "\": tap started nothing";
    }
}

// The first two cases give the same folder with and without a trailing slash. The third is a
// backslash path starting at the root, which must be found below the device root, in
// Programme/Trekvane.
TEST_F(TodayItemTest, ATapStartsTrekvaneFromTheInstallationFolderWithoutArguments) {
    const std::string marker = dir_.file("started");
    const struct {
        std::string installFolder;  // the "InsDir" value
        std::string programFolder;  // where the stand-in lies
    } cases[] = {
        {dir_.file("programs"), dir_.file("programs")},
        {dir_.file("programs") + "/", dir_.file("programs")},
        {"\\Programme\\Trekvane\\", dir_.file("root") + "/Programme/Trekvane"},  // below the device root
    };
    for (const auto& c : cases) {
        std::filesystem::remove(marker);
        WriteStandIn(c.programFolder, marker);
        registry_.setString(platform::HKey::LocalMachine, kSettingsKey, "InsDir", c.installFolder);
        Screen screen({240, 320}, 96, registry_);
        ASSERT_EQ(screen.shown, 1) << c.installFolder;
        screen.screen.signalReady();
        screen.screen.refresh();
        tap(screen, 10, 10);
        ASSERT_TRUE(WaitForPath(marker, 5000)) << "InsDir \"" << c.installFolder << "\": nothing started";
        const std::string seen = ReadText(marker);
        EXPECT_NE(seen.find("args:0"), std::string::npos) << c.installFolder << ": " << seen;
    }
}

TEST_F(TodayItemTest, ATapWithoutAUsableInstallationFolderStartsNothing) {
    const std::string marker = dir_.file("started");
    // The stand-in waits in a folder with a 300-character name: a value that
    // long does not fit the folder buffer and must not be cut into another path.
    std::string longFolder = dir_.file(std::string(120, 'a')) + "/" + std::string(120, 'b');
    // The count of c's makes the total exactly 300. After the b's the length is L + 121, where L
    // is the length of `dir_.file(...)`, and 300 - (L + 121) - 1 c's plus their slash give 300.
    longFolder += "/" + std::string(300 - longFolder.size() - 1, 'c');
    ASSERT_EQ(longFolder.size(), 300u);
    WriteStandIn(longFolder, marker);
    WriteStandIn(dir_.file("programs"), marker);
    const struct {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"no InsDir", [&] { registry_.deleteValue(platform::HKey::LocalMachine, kSettingsKey, "InsDir"); }},
        {"no settings key", [&] { registry_.deleteKey(platform::HKey::LocalMachine, kSettingsKey); }},
        {"empty InsDir", [&] { registry_.setString(platform::HKey::LocalMachine, kSettingsKey, "InsDir", ""); }},
        {"InsDir of 300 characters",
         [&] { registry_.setString(platform::HKey::LocalMachine, kSettingsKey, "InsDir", longFolder); }},
    };
    for (const auto& c : cases) {
        // The item is registered again for each case, because the previous case deleted a value or
        // the whole settings key.
        RegisterItem(registry_, LibraryPath(), dir_.file("programs"));
        c.arrange();
        Screen screen({240, 320}, 96, registry_);
        ASSERT_EQ(screen.shown, 1) << c.what;
        screen.screen.signalReady();
        screen.screen.refresh();
        tap(screen, 10, 10);
        // Something that never appears cannot be waited for, so a fixed pause gives a wrongly
        // started program time to write its marker.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(std::filesystem::exists(marker)) << c.what << ": a program was started";
    }
}

TEST_F(TodayItemTest, AnItemRegisteredWhileTheScreenRunsIsShown) {
    registry_.deleteKey(platform::HKey::LocalMachine, kTodayItemKey);
    Screen s({240, 320}, 96, registry_);
    EXPECT_EQ(s.shown, 0);
    s.screen.signalReady();
    std::vector<std::string> problems;
    // Without a change to the item's registration, the screen reports no rebuild.
    EXPECT_FALSE(s.screen.rebuildIfChanged(&problems));

    // trekvane registers its item when it starts, from its own process.
    platform::Registry other(dir_.file("registry.reg"));
    RegisterItem(other, LibraryPath(), dir_.file("programs"));
    EXPECT_TRUE(s.screen.rebuildIfChanged(&problems));
    EXPECT_TRUE(problems.empty()) << problems[0];
    ASSERT_EQ(s.screen.items().size(), 1u);
    // The screen was already signalled ready, so the rebuilt item is sized on its first query.
    EXPECT_EQ(s.screen.refresh(), 1);
    EXPECT_EQ(s.window()->rect().height(), 20);

    // Other settings change all the time: the item stays as it is.
    other.setString(platform::HKey::LocalMachine, kSettingsKey, "SelTour", "Ridge trail");
    EXPECT_FALSE(s.screen.rebuildIfChanged(&problems));
    EXPECT_EQ(s.window()->rect().height(), 20);
    // Unregistered: gone.
    other.deleteKey(platform::HKey::LocalMachine, kTodayItemKey);
    EXPECT_TRUE(s.screen.rebuildIfChanged(&problems));
    EXPECT_TRUE(s.screen.items().empty());
}

// Four more entries are registered. Missing names a file that is not there, NoDll has no "DLL"
// value, NotAnItemLibrary points to a language module, and Date has type 0. Only the first three
// are reported, in that order, and Date is neither reported nor counted.
TEST_F(TodayItemTest, ItemsThatCannotBeShownAreReportedAndTheRestShown) {
    const std::string items = kTodayItemsKey;
    registry_.setString(platform::HKey::LocalMachine, items + "\\Missing", "DLL", dir_.file("nothing.so"));
    registry_.setDword(platform::HKey::LocalMachine, items + "\\Missing", "Type", kCustomItemType);
    registry_.setDword(platform::HKey::LocalMachine, items + "\\NoDll", "Type", kCustomItemType);
    registry_.setString(platform::HKey::LocalMachine, items + "\\NotAnItemLibrary", "DLL",
                        std::string(TREK_BIN_DIR) + "/DEU.so");
    registry_.setDword(platform::HKey::LocalMachine, items + "\\NotAnItemLibrary", "Type", kCustomItemType);
    registry_.setDword(platform::HKey::LocalMachine, items + "\\Date", "Type", 0);  // drawn by the screen itself
    Screen screen({240, 320}, 96, registry_);
    EXPECT_EQ(screen.shown, 1);
    ASSERT_EQ(screen.problems.size(), 3u);
    EXPECT_NE(screen.problems[0].find("item Missing: cannot load"), std::string::npos) << screen.problems[0];
    EXPECT_NE(screen.problems[1].find("item NoDll: no \"DLL\" value"), std::string::npos) << screen.problems[1];
    EXPECT_NE(screen.problems[2].find("has no InitializeCustomItem"), std::string::npos) << screen.problems[2];
    // The key name of the one shown item includes its double quotes.
    EXPECT_EQ(screen.item().key, "\"Trekvane\"");
}

// The library is opened directly, without the screen, to look up both entry points by name.
TEST_F(TodayItemTest, TheLibraryExportsItsTwoEntryPointsWithCLinkage) {
    platform::DynamicLibrary library;
    ASSERT_TRUE(library.open(LibraryPath())) << library.error();
    auto options = reinterpret_cast<CustomItemOptionsDlgProcFn>(library.symbol(kCustomItemOptionsDlgProcName));
    ASSERT_NE(options, nullptr);
    // The options procedure answers 0 to WM_INITDIALOG.
    EXPECT_EQ(options(nullptr, platform::WM_INITDIALOG, 0, 0), 0);  // no options page
    auto init = reinterpret_cast<InitializeCustomItemFn>(library.symbol(kInitializeCustomItemName));
    ASSERT_NE(init, nullptr);
    TODAYLISTITEM item;
    // With no parent window, initialization returns no window.
    EXPECT_EQ(init(&item, nullptr), nullptr);  // no parent, no window
}

}  // namespace
}  // namespace trek::today
