#pragma once
// The main window and everything it runs: the panes and views, the message
// loop's rules, the private messages of the receiver, the timers, the
// handover from a second instance, power notifications and the shutdown.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/DevicePower.h"
#include "app/InputGate.h"
#include "app/KeyHandler.h"
#include "app/PowerWatch.h"
#include "app/ProximitySounds.h"
#include "app/ReconnectWorker.h"
#include "app/RecordingSession.h"
#include "app/SoundPlayer.h"
#include "platform/core/DynamicLibrary.h"
#include "platform/gui/Accelerators.h"
#include "platform/gui/InstanceHandover.h"
#include "platform/gui/MenuBar.h"
#include "platform/gui/MountWatcher.h"
#include "platform/gui/WindowSystem.h"
#include "platform/io/EvdevKeys.h"
#include "settings/ButtonActions.h"
#include "ui/ViewHost.h"

namespace trek {

class Settings;
class ShellMenus;
class GpsConnection;
class TourImport;
class ShellImportObserver;
class FullScreenCorner;
class ManagerSheet;
class ManagerSheetEnvironment;

// Private messages of our own, beyond the receiver's.
enum : uint32_t {
    UM_SAVE_STATE = platform::WM_USER + 260,   // 1284
    UM_NAV_WHEEL = platform::WM_USER + 200,    // 1224
    UM_SHOW_MESSAGE = platform::WM_USER + 300,  // payload: ShellMessage, shown on the UI thread
    UM_REACTIVATE = platform::WM_USER + 301,    // re-activate the visible views
    UM_IMPORT_DONE = platform::WM_USER + 302,   // an import ended (payload: the tour path)
    UM_SLEEP_READY = platform::WM_USER + 303,   // the machine sleeps: every earlier position is handled
    UM_HARDWARE_KEY = platform::WM_USER + 304,  // a button of an input device: wParam key, lParam 1 down
};

// Window ids and the commands the shell handles itself.
enum : int {
    ID_INFO_STRIP = 16,
    ID_PANE_B = 20,
    ID_PANE_A = 21,
    ID_CMD_DESTROY = 40001,
    ID_CMD_ABOUT = 40002,
    ID_CMD_CLOSE_TOUR = 40017,
    ID_CMD_MANAGER = 40018,
    ID_CMD_OPTIONS = 40054,
    ID_CMD_NEW_TOUR = 40061,
    ID_CMD_IMPORT_TOUR = 40128,
    ID_CMD_TRACK_POI = 40141,
    ID_CMD_POIS = 40143,
    ID_CMD_RESCAN = 40145,
    ID_CMD_HIDE = 40161,
    ID_CMD_OPEN = 40274,
    ID_CMD_DESTINATION = 219,
    ID_CMD_ENTER_POSITION = 229,
    ID_CMD_TIME2POS = 220,
    ID_CMD_SPLIT_VARIANT = 1158,
    ID_CMD_SAVE_OSM = 2144,
    ID_CMD_TILE_ERROR = 2146,
    ID_CMD_TIMESTAMPS = 2078,
    ID_CMD_KM_MARKS = 2079,
    ID_CMD_ZOOM_1 = 40012,
    ID_CMD_ZOOM_2 = 40013,
    ID_CMD_PAUSE_OLD = 40015,
    ID_CMD_AUTOSCROLL = 40031,
    ID_CMD_CENTRE_GPS = 40043,
    ID_CMD_EXIT = 40056,
    ID_CMD_FULLSCREEN = 40126,
    ID_CMD_GPS_SETTINGS = 40204,
    ID_CMD_DIM = 40220,
    ID_CMD_MVV = 40232,
    ID_CMD_MVG = 40269,
    ID_CMD_PAUSE = 40278,
    ID_CMD_VSPLIT = 40330,
    ID_CMD_HSPLIT = 40331,
};

// Ctrl+H of the accelerator table: a command id no window handles.
enum : int { ID_CMD_CTRL_H = 1147 };

// Strings of the UI language tables that the shell shows.
enum : uint32_t {
    kStringTourFilter = 52,        // file filter of "Import Tour"
    kStringResume = 217,           // the pause item while recording is paused
    kStringDim = 40221,            // the "Dim" menu-bar button
    kStringTitlePaused = 40228,    // "Recording of the current tour is paused!"
    kStringOpenFilter = 40276,     // file filter of "Open tour or map"
    kStringViewPopup = 45001,
    kStringToolsPopup = 45002,
    kStringTourPopup = 45003,
};

// Timers of our own beside the table's.
enum : uint32_t { TIMER_DEVICE_RELOAD = 108 };

struct ShellOptions {
    std::string title = "Trekvane";
    std::string instanceIdentity;  // settings file and device root: the handover socket's name
    std::string programFolder;
    std::string gpsPortOverride;  // --gps
    bool sound = true;            // false headless
};

class Shell : public ButtonActionTarget {
public:
    static constexpr uint32_t kTickMs = 500;
    static constexpr uint32_t kLongKeyMs = 600;
    static constexpr uint32_t kDimHoldMs = 1000;
    static constexpr uint32_t kReconnectDelayMs = 10000;

    Shell(platform::WindowSystem& system, Settings& settings, ViewHost& host, GpsConnection& gps,
          ShellOptions options);
    ~Shell() override;
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // ---- start-up ----
    void setStarting(bool on) { starting_ = on; }
    void setInitialised() { initialised_ = true; }
    // Creates the catalogue, the main window, its panes, views and menu bar,
    // loads the catalogue and reopens the recorded tour. False: "Error 0x%X".
    bool createMainWindow();
    // The command line of this run or of a second instance.
    void openCommandLine(const std::string& commandLine);
    // Step 12: the window to the front; tell about a paused recording.
    void bringToFront();
    // The message loop until WM_QUIT; returns its code.
    int run();

    platform::Window* mainWindow() const { return main_; }
    RecordingSession& recording() { return recording_; }

    // ---- button actions ----
    void zoomStep(int delta) override;
    void pan(int dx, int dy) override;
    void toggleFullScreen() override;
    void openSettings() override;
    void showLayout(int index) override;
    void toggleManagerList() override;
    void fullScreenMenuKey() override;
    void sendTab() override;
    void nextLayout() override;
    void toggleFollowGps() override;
    void addPoiHere() override;

private:
    friend class ShellMenus;  // the own menus act on the shell's parts

    // creation
    void createPanes();
    void createMenuBar();
    void createViews();
    void openNavigationWheel();
    void startReceiver();
    void layoutScreen();

    // window procedures
    int64_t mainProc(platform::Window& w, const platform::Message& m);
    int64_t paneProc(platform::Window& w, const platform::Message& m);

    // messages of the main window
    void onCreate();
    void onPaint();
    void onSettingChange(uint64_t wParam);
    void onActivate(uint64_t wParam);
    void onSaveState(uint64_t wParam);
    void onKeyDown(const platform::Message& m);
    void onKeyUp(const platform::Message& m);
    void onWheel(int delta);
    void onNavigationWheel(uint64_t wParam);
    void onVScroll(const platform::Message& m);
    void onDeviceChange(const platform::Message& m);
    int64_t onCopyData(const platform::Message& m);
    // posted: the fix the message carries; without one, the receiver's latest.
    void onPosition(const GpsFix* posted = nullptr);
    void onSatellites();
    void onRawData();
    void onTimer(uint32_t id);
    void onTick();
    void onDimTimer();
    void onInitMenuPopup();
    int64_t onNotify(const platform::Message& m);
    void onCommand(int id);
    void onDimButton();
    void onDestroy();

    // helpers
    void syncClockOnce(const GpsFix& fix);
    void updateProximity(const GpsFix& fix);
    void setLayout(uint32_t command, bool fromMenu);
    void toggleSplit(bool vertical);
    void setBacklight(int level);
    void rotateDisplay();
    void showAbout();
    void openFiles(const std::string& filter, bool several, const std::string& caption);
    void newTour();
    void closeTour();
    void trackPoi();
    void enterPosition();
    void showTimeStamps();
    void timeToPosition();
    void showPoisHere();
    void saveOfflineRegion();
    void registerRegionCommands();
    void unregisterRegionCommands();
    void showTileError();
    void moveMapTo(GeoPoint point);
    void hideToBackground();
    void doButtonAction(int action);
    bool foregroundIsOurs() const;
    void message(const std::string& text, const std::string& caption);
    void postMessage(const std::string& text, const std::string& caption);
    void onPower(uint32_t flags);
    void scheduleReconnect(uint32_t delayMs);
    void reconnectNow();  // on the reconnect thread
    void importFile(const std::string& path);
    void reloadCatalogue(bool rescanSymbols, const std::string& rememberedMap = {});
    void scanPoiSymbols();

    // The ways back and what the user opened (ShellScreens.cpp).
    void onBuiltinKey(uint32_t vk);
    void updateFullScreenCorner();
    void centreOnGps();
    bool reportUnreadable(const std::string& path);
    void showOpenedMap(const std::string& path);
    void showOpenedTour(const std::string& path);
    int dimButtonWidth() const;
    std::string cannotOpenText(const std::string& path, const std::string& why) const;
    void fileMessage(const std::string& text);  // caption "Error" in the UI language
    void notTourOrMap(const std::string& path);  // 30, or wider when the language's "Dim" needs it
    void showRecordedTour(bool on);
    void runDeferredCloses();
    // The native manager sheet and what it asks of the shell (ShellManager.cpp).
    class ManagerHost;
    void openManagerSheet();

    platform::WindowSystem& system_;
    Settings& settings_;
    ViewHost& host_;
    GpsConnection& gps_;
    ShellOptions options_;

    platform::Window* main_ = nullptr;
    platform::Window* paneA_ = nullptr;
    platform::Window* paneB_ = nullptr;
    platform::Window* infoStrip_ = nullptr;
    std::unique_ptr<platform::MenuBar> menuBar_;
    std::unique_ptr<FullScreenCorner> corner_;
    std::vector<std::unique_ptr<View>> views_;
    platform::AcceleratorTable accelerators_;
    InputGate gate_;
    WheelAccumulator wheel_;
    RecordingSession recording_;
    SoundPlayer sounds_;
    ProximitySounds proximity_;
    platform::InstanceHandover handover_;
    platform::MountWatcher mounts_;
    std::unique_ptr<PowerWatch> power_;
    DevicePower devicePower_;
    std::unique_ptr<platform::EvdevKeys> hardwareKeys_;
    std::unique_ptr<ShellImportObserver> importObserver_;
    std::unique_ptr<ShellMenus> menus_;  // the own finger menus
    std::vector<std::unique_ptr<TourImport>> imports_;
    platform::DynamicLibrary navWheel_;
    ReconnectWorker reconnects_{[this] { reconnectNow(); }};
    std::unique_ptr<ManagerSheetEnvironment> managerEnv_;
    std::unique_ptr<ManagerSheet> managerSheet_;  // after its environment: it goes first

    // state
    std::atomic<bool> starting_{true};
    bool initialised_ = false;
    std::atomic<bool> readyForPainting_{false};
    std::atomic<bool> quit_{false};
    bool savePending_ = true;
    bool clockSet_ = false;
    bool keyDown_ = false;
    bool longPress_ = false;
    bool swallowing_ = false;
    bool menuTookKey_ = false;
    bool dimHeld_ = false;
    int lastScrollPos_ = 0;
    bool deviceArrived_ = false;
    bool deviceRemoved_ = false;
    uint32_t startOrientation_ = 0;
    bool kilometreMarks_ = false;  // program flag, off at start
};

}  // namespace trek
