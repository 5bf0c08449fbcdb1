/*
 * Runs the program's main window: builds the panes, menu bar, views and accelerator table, then
 * pumps messages and routes each one to views, commands, timers, key handling, the GPS receiver
 * and the tour recording. Work from other threads (power notifications, imports, hardware keys,
 * the library message hook) reaches the window thread only as posted UM_* messages with shared
 * payloads, which mainProc unpacks. createMainWindow must run before run(): it creates the window,
 * calls onCreate, loads the catalogue and only then sets readyForPainting_, which gates all
 * painting. onDestroy saves state first, then stops the threads and clears the views while their
 * panes still exist.
 */
#include "app/Shell.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>

#include "app/CatalogueBridge.h"
#include "app/FullScreenCorner.h"
#include "app/Georeferencing.h"
#include "app/GpsSettingsDialog.h"
#include "app/KeyHandler.h"
#include "app/ManagerSheet.h"
#include "app/NativeDialogs.h"
#include "app/SettingsValues.h"
#include "tours/TourLookups.h"
#include "maps/tiles/RegionDialog.h"
#include "maps/tiles/ServerMap.h"
#include "maps/tiles/TileLoader.h"
#include "app/ShellMenus.h"
#include "app/Trace.h"
#include "app/WebCommands.h"
#include "geo/GeoDistance.h"
#include "geo/Units.h"
#include "gps/GpsConnection.h"
#include "gps/GpsFix.h"
#include "gps/GpsMessages.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/gui/GuiMessages.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/dialog/FileChooser.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/dialog/Dialog.h"
#include "settings/DeviceProfile.h"
#include "settings/LanguageTable.h"
#include "settings/Settings.h"
#include "tours/TourTime.h"
#include "tours/TourWalker.h"
#include "platform/core/UserMessage.h"
#include "tours/exchange/TourImport.h"
#include "ui/ViewFactory.h"
#include "ui/views/PoiSymbols.h"
#include "ui/views/TourPainter.h"
#include "ui/views/TrackingView.h"
#include "ui/views/ViewEnvironment.h"

namespace trek {

using platform::Message;
using platform::Rect;
using platform::Window;

namespace {

// Background of the two view panes; the main window and the info strip use white.
constexpr uint32_t kPaneGrey = 0xE0E0E0;
constexpr uint32_t kWhite = 0xFFFFFF;
// Both view tables in createViews hold exactly this many rows, one per view kind.
constexpr int kViewCount = 8;
// The button actions of the device profile's table that the zoom buttons and wheels step.
constexpr int kActionZoomIn = 1;
constexpr int kActionZoomOut = 2;
// The navigation wheel's direction (wParam bits 8..11).
constexpr uint32_t kNavWheelOneWay = 0x8;
constexpr uint32_t kNavWheelOtherWay = 0x9;

// A message box wanted by another thread, shown by the UI thread.
struct ShellMessage {
    // The strings are copied into the shared payload, so the sender's own strings may go away
    // before the UI thread shows the box.
    std::string text;
    std::string caption;
};

// Accelerator table 5.
platform::AcceleratorTable Accelerators5() {
    using platform::FALT;
    using platform::FCONTROL;
    using platform::FVIRTKEY;
    platform::AcceleratorTable t;
    // The six layout commands are consecutive, so Ctrl+1 gives ID_LAYOUT_TRACKING and Ctrl+3 gives
    // ID_LAYOUT_TRACKING + 2.
    for (uint16_t i = 0; i < 6; ++i)
        t.add({FVIRTKEY | FCONTROL, static_cast<uint32_t>('1' + i), static_cast<uint16_t>(ID_LAYOUT_TRACKING + i)});
    const struct {
        char key;
        int command;
    } rows[] = {
        {'D', ID_CMD_DESTINATION}, {'E', ID_CMD_OPTIONS},    {'F', ID_CMD_FIND_LOCATION},
        {'G', kCmdMapCalibration}, {'H', ID_CMD_CTRL_H},     {'I', ID_CMD_IMPORT_TOUR},
        {'J', ID_CMD_SAVE_OSM},    {'O', ID_CMD_OPEN},       {'N', ID_CMD_NEW_TOUR},
        {'Q', ID_CMD_EXIT},
    };
    // Each row becomes a Ctrl accelerator with its character code as the virtual key and its
    // command as the id.
    for (const auto& r : rows) t.add({FVIRTKEY | FCONTROL, static_cast<uint32_t>(r.key), static_cast<uint16_t>(r.command)});
    t.add({FVIRTKEY | FALT, platform::VK_OEM_2, static_cast<uint16_t>(ID_CMD_ABOUT)});  // Alt + "/"
    return t;
}

// The fixed drawing of the menu-bar icons (the resource bitmap 135 of the handheld).
platform::Bitmap MakeIcon(int kind) {
    // The icon is 20 by 20, the same height the owner-drawn dim button reports in WM_MEASUREITEM.
    platform::Bitmap icon(20, 20, 0xFFFF00FF);  // magenta is transparent
    platform::Canvas c(icon);
    c.setAntialias(false);  // smooth edges would blend into the transparent colour
    c.setPen(platform::Pen{0, 2});
    c.setBrush(platform::Brush::hollow());
    switch (kind) {
        case 0:  // follow the GPS: a target
            c.ellipse({3, 3, 17, 17});
            // The filled square in the middle of the circle is the target's centre.
            c.fillRect({9, 9, 11, 11}, 0);
            break;
        case 1:  // zoom, action 1
        case 2:  // zoom, action 2
            c.ellipse({2, 2, 14, 14});
            c.line(12, 12, 18, 18);
            // Both zoom icons get the horizontal stroke; only kind 1 adds the vertical one,
            // turning the minus into a plus.
            c.line(5, 8, 11, 8);
            if (kind == 1) c.line(8, 5, 8, 11);
            break;
        default:  // full screen: a frame with corners
            // Any kind other than 0, 1 and 2 draws this frame; createMenuBar passes 3.
            c.rectangle({2, 4, 18, 16});
            c.fillRect({2, 4, 7, 6}, 0);
            c.fillRect({13, 14, 18, 16}, 0);
            break;
    }
    return icon;
}

}  // namespace

// Import results reach the UI thread as posted messages.
class ShellImportObserver : public ImportObserver {
public:
    // The observer keeps the main window without owning it; onCreate makes it only after main_
    // exists.
    explicit ShellImportObserver(Window* main) : main_(main) {}
    void importMessage(const std::string& text, const std::string& caption) override {
        // Called on the import's thread, so it only posts; mainProc shows the box on the window
        // thread.
        main_->post(UM_SHOW_MESSAGE, 0, 0, std::make_shared<ShellMessage>(ShellMessage{text, caption}));
    }
    void importFinished(const std::string& tourPath, bool ok) override {
        ShellTrace("import finished %s %s", ok ? "ok" : "failed", tourPath.c_str());
        // wParam carries success and the payload the tour path; UM_IMPORT_DONE shows the tour only
        // when wParam is non-zero but reactivates the views either way.
        main_->post(UM_IMPORT_DONE, ok ? 1 : 0, 0, std::make_shared<std::string>(tourPath));
    }

private:
    Window* main_;
};

// No window exists while the constructor runs, so the proximity timer hooks check main_ before
// every use.
Shell::Shell(platform::WindowSystem& system, Settings& settings, ViewHost& host, GpsConnection& gps,
             ShellOptions options)
    : system_(system),
      settings_(settings),
      host_(host),
      gps_(gps),
      options_(std::move(options)),
      accelerators_(Accelerators5()),
      gate_(host),
      recording_(&CurrentGpsFix()),
      sounds_(options_.sound),
      proximity_(ProximitySounds::Hooks{
          [this](uint32_t id, uint32_t ms) { if (main_) main_->setTimer(id, ms); },
          [this](uint32_t id) { if (main_) main_->killTimer(id); },
          [this](int row) {
              // The file the user put in the data folder, else the one we ship.
              char name[32];
              // Row 0 gives "proximity1.wav", row 1 "proximity2.wav"; the 32-byte buffer holds the
              // name for any int row.
              std::snprintf(name, sizeof name, "proximity%d.wav", row + 1);
              std::string own = platform::MapPath(platform::JoinDevicePath("\\", name));
              // The shipped resource is tried only when the data-folder copy does not play; when
              // neither plays, the miss is only traced.
              bool played = sounds_.play(own) || sounds_.play(platform::FindResource(platform::ResourceKind::Data, std::string("sounds/") + name));
              ShellTrace("sound %d%s", row + 1, played ? "" : " (silent)");
          }}) {}

// quit_ is set before the stops, so a reconnect or a suspend wait still running sees it and
// returns early.
Shell::~Shell() {
    platform::SetUserMessageHook(nullptr);
    quit_ = true;
    if (power_) power_->stop();
    reconnects_.stop();
    RegisterButtonActionTarget(nullptr);
}

// ---- creation ------------------------------------------------------------------

bool Shell::createMainWindow() {
    // The symbol library is filled before onCreate builds the views.
    scanPoiSymbols();

    platform::WindowDesc d;
    d.className = options_.title;
    d.title = options_.title;
    d.background = kWhite;
    main_ = system_.create(d, [this](Window& w, const Message& m) { return mainProc(w, m); });
    // Without a window, createMainWindow shows errno in hex and returns false before onCreate, so
    // nothing else gets set up.
    if (!main_) {
        char text[32];
        std::snprintf(text, sizeof text, "Error 0x%X", static_cast<unsigned>(errno));
        message(text, "Error");
        return false;
    }
    // main_ must be set before onCreate, which sends and posts to it and hands it to the host.
    system_.setMainWindow(main_);
    onCreate();
    // Opened after onCreate, so the wheel library is given the finished main window.
    openNavigationWheel();
    main_->show(true);
    // The window is drawn once before the catalogue load; until readyForPainting_ is set, both
    // paint handlers draw nothing.
    system_.updateNow();

    // The catalogue, then ready to paint; the map of the last run is shown again.
    reloadCatalogue(false, settings_.readSelectedMap());
    // Painting is enabled only after the catalogue and the remembered map are in place, then the
    // whole window is invalidated.
    readyForPainting_ = true;
    main_->invalidate();
    return true;
}

void Shell::onCreate() {
    // The host gets the main window first; the panes, bar and views created below are attached to
    // it.
    host_.setMainWindow(main_);
    // What the libraries tell the person becomes a message box on this thread.
    platform::SetUserMessageHook([this](const std::string& text, const std::string& caption) { postMessage(text, caption); });
    // The host learns the DPI before any pane or view is created.
    host_.setDpi(system_.dpi());
    // The display as found, then turned as the user left it.
    startOrientation_ = system_.orientation();
    system_.setOrientation(host_.flags().displayOrientation());

    std::string error;
    // A power source that reports an error is only traced; the watch is started regardless.
    power_ = std::make_unique<PowerWatch>(OpenDefaultPowerSource(&error), [this](uint32_t flags) { onPower(flags); });
    if (!error.empty()) ShellTrace("power notifications: %s", error.c_str());
    power_->start();
    std::string backlightError;
    // A backlight that cannot be opened is only traced, and start-up goes on.
    devicePower_.openBacklight(host_, DeviceProfile::current().lcdMinimum, platform::OpenDefaultBacklight(&backlightError));
    if (!backlightError.empty()) ShellTrace("panel: %s", backlightError.c_str());

    if (!DeviceProfile::current().keyDevices.empty()) {
        // The callback runs on the key reader's thread and only posts UM_HARDWARE_KEY, which
        // mainProc feeds back as a normal key.
        hardwareKeys_ = std::make_unique<platform::EvdevKeys>(
            DeviceProfile::current().keyDevices,
            [this](uint32_t vk, bool down) { main_->post(UM_HARDWARE_KEY, vk, down ? 1 : 0); });
        std::string keysError;
        // A reader that fails to start is dropped, leaving keys to the window system alone.
        if (!hardwareKeys_->start(&keysError)) hardwareKeys_.reset();
        if (!keysError.empty()) ShellTrace("hardware keys: %s", keysError.c_str());
    }

    createPanes();
    // In full screen no menu bar is built at all; menuBar_ then stays null, and every later use
    // checks it.
    if (host_.fullScreen())
        ShellTrace("full screen");
    else
        createMenuBar();
    createViews();
    // A RESET setting change runs layoutScreen and stores the orientation, so the first layout
    // takes the same path as a later rotation.
    main_->send(platform::WM_SETTINGCHANGE, platform::SETTINGCHANGE_RESET);

    host_.applySplit();
    host_.applyStartLayout();
    ShellTrace("layout %u", host_.layoutCommand());
    // ShellMenus is made only once the views, split and start layout exist.
    menus_ = std::make_unique<ShellMenus>(*this);
    registerRegionCommands();

    // The tour that was being recorded goes on.
    if (recording_.reopen()) {
        // Only a recording that reopen brings back is shown on the tracking views.
        ShellTrace("recording %s", recording_.tourPath().c_str());
        showRecordedTour(true);
    }

    // The tick drives the no-data reset, the GPS watchdog and the recording's power lock; see
    // onTick.
    main_->setTimer(TIMER_TICK, kTickMs);
    // Must exist before any import, because importFile passes it to every TourImport by reference.
    importObserver_ = std::make_unique<ShellImportObserver>(main_);
    RegisterButtonActionTarget(this);
    // The satellites view reads the raw GSV/GSA text too (systems, signal strengths).
    host_.setRawCaptureHook([this](bool nmea) {
        // Raw NMEA text is captured while a view asks for it or the satellites layout is shown.
        gps_.setNmeaViewCurrent(nmea || host_.layoutCommand() == ID_LAYOUT_SATELLITES);
    });
    startReceiver();
    std::string why;
    // A failed listen only loses hand-over from a second instance, and it is traced.
    if (!handover_.listen(options_.title, system_.loop(), main_->id(), &why, options_.instanceIdentity))
        ShellTrace("handover: %s", why.c_str());
    mounts_.start(system_.loop(), main_->id());
    // A payload-less UM_POSITION runs onPosition at once, which ends starting_ even before the
    // receiver delivers anything.
    main_->send(UM_POSITION);
}

// All three child windows use paneProc, which paints the host's views of each window and passes
// messages to the view shown there.
void Shell::createPanes() {
    platform::WindowDesc info;
    info.className = "InfoWindow";
    info.parent = main_;
    info.controlId = ID_INFO_STRIP;
    info.background = kWhite;
    infoStrip_ = system_.create(info, [this](Window& w, const Message& m) { return paneProc(w, m); });

    platform::WindowDesc pane;
    pane.className = "ChildWindow";
    pane.parent = main_;
    pane.background = kPaneGrey;
    pane.controlId = ID_PANE_A;
    paneA_ = system_.create(pane, [this](Window& w, const Message& m) { return paneProc(w, m); });
    // The same description is reused; only the control id differs between pane A and pane B.
    pane.controlId = ID_PANE_B;
    paneB_ = system_.create(pane, [this](Window& w, const Message& m) { return paneProc(w, m); });

    host_.setPaneWindow(Pane::InfoStrip, infoStrip_);
    host_.setPaneWindow(Pane::A, paneA_);
    host_.setPaneWindow(Pane::B, paneB_);
}

void Shell::createMenuBar() {
    menuBar_ = std::make_unique<platform::MenuBar>(system_, main_);
    // A bar without a window is dropped, so later code sees menuBar_ null and skips it.
    if (!menuBar_->window()) {
        menuBar_.reset();
        message("Menubar failed to creat", "Error");
        return;
    }
    // Every text from the string table of the UI language.
    platform::Menu* view = menuBar_->popup(menuBar_->addPopup(UiStringOr(kStringViewPopup, "View")));
    // layouts needs one name for each of the kLayoutCount consecutive layout commands; each name
    // is only the fallback when the string table has none.
    const char* layouts[] = {"Tracking", "Profile", "Roadbook-Navi", "GeoCaching", "Satellites", "NMEA"};
    for (int i = 0; i < ViewHost::kLayoutCount; ++i)
        view->append(ID_LAYOUT_TRACKING + i, UiStringOr(ID_LAYOUT_TRACKING + i, layouts[i]));
    view->appendSeparator();
    view->append(ID_CMD_VSPLIT, UiStringOr(ID_CMD_VSPLIT, "Split vertical"));
    view->append(ID_CMD_HSPLIT, UiStringOr(ID_CMD_HSPLIT, "Split horizontal"));
    // A popup holds at most eight rows and a separator: more would not fit above the bar at 240x320.
    platform::Menu* tools = menuBar_->popup(menuBar_->addPopup(UiStringOr(kStringToolsPopup, "Tools")));
    tools->append(ID_CMD_MANAGER, UiStringOr(ID_CMD_MANAGER, "Manager"));
    tools->append(ID_CMD_OPTIONS, UiStringOr(ID_CMD_OPTIONS, "Options"));
    tools->append(kCmdMapCalibration, UiStringOr(kCmdMapCalibration, "Map Calibration"));
    tools->append(ID_CMD_FIND_LOCATION, UiStringOr(ID_CMD_FIND_LOCATION, "Find a location"));
    tools->append(ID_CMD_ENTER_POSITION, UiStringOr(ID_CMD_ENTER_POSITION, "Enter Position"));
    tools->appendSeparator();
    tools->append(ID_CMD_GPS_SETTINGS, UiStringOr(ID_CMD_GPS_SETTINGS, "GPS Settings"));
    tools->append(ID_CMD_ABOUT, UiStringOr(ID_CMD_ABOUT, "Info"));
    tools->append(ID_CMD_EXIT, UiStringOr(ID_CMD_EXIT, "Exit"));
    // The handheld's shell puts "MVG live" and "MVV-Auskunft" on top of Tools.
    // Their queries have no service address here, so they would do nothing:
    // they (and the separator that went with them) stay away until one is set.
    platform::Menu* tour = menuBar_->popup(menuBar_->addPopup(UiStringOr(kStringTourPopup, "Tour")));
    tour->append(ID_CMD_NEW_TOUR, UiStringOr(ID_CMD_NEW_TOUR, "New Tour"));
    tour->append(ID_CMD_IMPORT_TOUR, UiStringOr(ID_CMD_IMPORT_TOUR, "Import Tour"));
    tour->append(ID_CMD_CLOSE_TOUR, UiStringOr(ID_CMD_CLOSE_TOUR, "Close Tour"));
    tour->append(ID_CMD_PAUSE, UiStringOr(ID_CMD_PAUSE, "&Pause"));
    tour->appendSeparator();
    tour->append(ID_CMD_TRACK_POI, UiStringOr(ID_CMD_TRACK_POI, "Track: POI"));
    tour->append(ID_CMD_POIS, UiStringOr(ID_CMD_POIS, "POI's"));
    tour->append(ID_CMD_DESTINATION, UiStringOr(ID_CMD_DESTINATION, "Destination Guide"));
    tour->append(ID_CMD_KM_MARKS, UiStringOr(ID_CMD_KM_MARKS, "Timestamp every 1000 m"));
    // The icons' background is the same magenta that MakeIcon fills each bitmap with.
    menuBar_->addButton(ID_CMD_AUTOSCROLL, MakeIcon(0), 0xFF00FF);
    menuBar_->addButton(ID_CMD_ZOOM_1, MakeIcon(1), 0xFF00FF);
    menuBar_->addButton(ID_CMD_ZOOM_2, MakeIcon(2), 0xFF00FF);
    menuBar_->addButton(ID_CMD_FULLSCREEN, MakeIcon(3), 0xFF00FF);
    // The dim button is sized and painted by mainProc in WM_MEASUREITEM and WM_DRAWITEM.
    menuBar_->addOwnerDrawButton(ID_CMD_DIM);
    // The host gets the bar's window; onDestroy sets it back to null after freeing the bar.
    host_.setMenuBar(menuBar_->window());
}

void Shell::createViews() {
    // Creation order, then the order of the view table.
    const struct {
        // Six views are made on pane A, one on pane B and one on the info strip.
        ViewKind kind;
        Window* window;
    } created[kViewCount] = {
        {ViewKind::SmallInfo, infoStrip_}, {ViewKind::Nmea, paneA_},       {ViewKind::Profile, paneA_},
        {ViewKind::TrackingA, paneA_},     {ViewKind::TrackingB, paneB_},  {ViewKind::GeoCaching, paneA_},
        {ViewKind::Satellites, paneA_},    {ViewKind::Roadbook, paneA_},
    };
    // What the views show of the settings and the UI language.
    ViewHooks().selectedTourName = [this] { return settings_.selectedTour; };
    // These hooks are set before the views are created; the two recording hooks follow after.
    ViewHooks().storedDestination = [this]() -> std::optional<GeoPoint> {
        const auto stored = settings_.readDestination();  // latitude, longitude
        if (!stored) return std::nullopt;
        // The stored pair is latitude first while GeoPoint takes longitude first, so a stored (lat
        // 480, lon 115) becomes GeoPoint{115, 480}.
        return GeoPoint{stored->second, stored->first};
    };
    ViewHooks().eastLetter = [this] { return settings_.eastLetter(); };
    ViewHooks().text = UiString;
    // A kind that CreateView does not make leaves a null entry, which every loop over views_
    // skips.
    for (const auto& c : created) views_.push_back(CreateView(c.kind, c.window));
    // What only the shell knows, for the info strip and the profile.
    ViewHooks().recordedLength = [this]() -> std::optional<double> {
        // A length exists only while a recording is active and has its recorder object.
        if (!recording_.active() || !recording_.recording()) return std::nullopt;
        return recording_.recording()->distance();
    };
    ViewHooks().recordedTour = [this]() -> Tour* {
        return recording_.recording() ? &recording_.recording()->tour() : nullptr;
    };
    // For each kind in this table every created view of that kind is registered; a kind never
    // created is skipped.
    const ViewKind registered[kViewCount] = {ViewKind::SmallInfo, ViewKind::Nmea,      ViewKind::Satellites,
                                             ViewKind::Profile,   ViewKind::Roadbook,  ViewKind::TrackingB,
                                             ViewKind::TrackingA, ViewKind::GeoCaching};
    for (ViewKind kind : registered)
        for (auto& v : views_)
            if (v && v->kind() == kind) host_.registerView(v.get());

    const MapPosition position = settings_.readMapPosition();
    const std::string map = settings_.readSelectedMap();
    // Each tracking view the host has starts at the saved position and map.
    for (Pane pane : {Pane::A, Pane::B})
        if (TrackingViewBase* t = host_.trackingView(pane)) t->restoreMapPosition(position, map);
    // Tap and hold on the map: its point menu, and the map calibration.
    Georeferencing::instance().install({&system_, &host_, &settings_, &recording_});
    // The installer's mark is spent once the tracking view exists.
    settings_.registry().deleteValue(platform::HKey::LocalMachine, kSettingsKey, "Install");
}

void Shell::openNavigationWheel() {
    // The navigation-wheel library of some handhelds; none is normal.
    if (!navWheel_.open(platform::FindResource(platform::ResourceKind::Module, "HTCAPI.so"))) return;
    // The function pointers are cast to the signatures the entry points are called with below.
    auto open = reinterpret_cast<int (*)(void*, int)>(navWheel_.symbol("HTCNavOpen"));
    auto mode = reinterpret_cast<int (*)(void*, int)>(navWheel_.symbol("HTCNavSetMode"));
    auto close = navWheel_.symbol("HTCNavClose");
    // All three entry points must be present; otherwise the library is closed again, and run()
    // finds it closed at exit.
    if (!open || !mode || !close) {
        message("Unable to find entry point", "HError");
        navWheel_.close();
        return;
    }
    open(main_, 1);
    mode(main_, 4);
}

void Shell::startReceiver() {
    GpsConnection::Config config;
    // A port given in the options wins over the stored one.
    config.port = options_.gpsPortOverride.empty() ? settings_.port : options_.gpsPortOverride;
    config.baud = settings_.baud;
    config.window = main_->id();
    config.options = GpsReceiverOptionsOf(settings_);
    // The receiver posts to the window through the window system's loop, with the window id from
    // the config.
    config.options.loop = &system_.loop();
    // Each position message carries its own fix, so that the recording sees
    // every position also when several arrived while the window thread was
    // busy (a long map load, a log replayed at once); the reader waits rather
    // than queue without end.
    config.options.attachSnapshots = true;
    config.options.maxPending = 1024;
    gps_.configure(config);
    ShellTrace("gps port %s", config.port.c_str());
    // Opening may take a while (a Bluetooth port); the window does not wait for it.
    scheduleReconnect(0);
}

void Shell::scheduleReconnect(uint32_t delayMs) {
    // One reconnect thread at a time, however often suspend and resume ask.
    reconnects_.schedule(delayMs);
}

void Shell::reconnectNow() {
    // Skipped once shutdown has begun, so a late attempt does not reopen the port after onDestroy.
    if (quit_) return;
    bool ok = gps_.reconnect();
    ShellTrace("gps reconnect %s", ok ? "open" : "failed");
}

void Shell::layoutScreen() {
    // The window takes the whole screen less the bar; with a 240x320 screen and a 26-pixel bar it
    // becomes 240x294, and in full screen, or without a bar, bar stays 0.
    platform::Size screen = system_.screenSize();
    int bar = 0;
    if (menuBar_ && !host_.fullScreen()) {
        menuBar_->layout();
        bar = menuBar_->height();
    }
    main_->move({0, 0, screen.width, screen.height - bar});
    host_.layoutPanes(main_->clientRect());
    updateFullScreenCorner();
    // The own menus are placed after the panes have moved.
    if (menus_) menus_->layout();
}

// ---- the loop -------------------------------------------------------------------

int Shell::run() {
    Message m;
    // getMessage returning false ends the loop; m then holds the quit message.
    while (system_.getMessage(m)) {
        Window* target = system_.find(m.window);
        // The gate inspects every message before anything can consume it; its admits decides later
        // whether a message that is not an accelerator is dispatched.
        gate_.inspect(m, target);
        platform::Dialog* modeless = host_.modelessDialog();
        // A message the modeless dialog takes goes to it alone; deferred closes still run.
        if (modeless && modeless->isDialogMessage(m)) {
            runDeferredCloses();
            continue;
        }
        // An accelerator hit is consumed here and never dispatched.
        if (!platform::TranslateAccelerator(system_, main_, accelerators_, m)) {
            if (gate_.admits(m)) {
                system_.translateMessage(m);
                system_.dispatch(m);
            }
        }
        // Windows queued for closing are destroyed only after the message has been handled.
        runDeferredCloses();
    }
    if (navWheel_.isOpen()) {
        // The close entry point is looked up again, since openNavigationWheel keeps only the
        // library.
        if (auto close = reinterpret_cast<int (*)(void*)>(navWheel_.symbol("HTCNavClose"))) close(main_);
        navWheel_.close();
    }
    // The quit message's wParam is the exit code; onDestroy quits with 0.
    return static_cast<int>(m.wParam);
}

void Shell::runDeferredCloses() {
    // A window is destroyed only when the system still maps its id to the same object, so a window
    // already destroyed, or one whose id is now another window's, is left alone.
    for (Window* w : host_.takeDeferredCloses())
        if (system_.find(w->id()) == w) system_.destroy(w);
}

// ---- window procedures ---------------------------------------------------------

int64_t Shell::paneProc(Window& w, const Message& m) {
    if (m.message == platform::WM_PAINT) {
        platform::Canvas canvas = w.canvas();
        // Paint is consumed even before readyForPainting_, with nothing drawn.
        if (readyForPainting_) host_.paintViewsOf(&w, canvas);
        return 0;
    }
    if (View* v = host_.shownViewOf(&w)) {
        int64_t result = 0;
        // A view that handles the message sets result; otherwise the default procedure runs.
        if (v->onMessage(m, result)) return result;
    }
    return platform::DefaultWindowProc(w, m);
}

int64_t Shell::mainProc(Window& w, const Message& m) {
    using namespace platform;
    switch (m.message) {
        case WM_PAINT: onPaint(); return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: return 0;
        case WM_SETTINGCHANGE: onSettingChange(m.wParam); return 0;
        case WM_ACTIVATE: onActivate(m.wParam); return 0;
        case UM_SAVE_STATE: onSaveState(m.wParam); return 0;
        case WM_KEYDOWN: onKeyDown(m); return 0;
        case WM_KEYUP: onKeyUp(m); return 0;
        // WheelDelta takes the rotation from wParam; onWheel turns it into zoom steps.
        case WM_MOUSEWHEEL: onWheel(WheelDelta(m.wParam)); return 0;
        case UM_NAV_WHEEL: onNavigationWheel(m.wParam); return 0;
        case WM_INITMENUPOPUP: onInitMenuPopup(); return 0;
        case WM_NOTIFY: return onNotify(m);
        case WM_MEASUREITEM: {
            auto* mi = FromLParam<MeasureItem>(m.lParam);
            // Only the dim button is owner-drawn; returning 0 leaves every other item to the bar.
            if (!mi || mi->itemId != ID_CMD_DIM) return 0;
            mi->width = dimButtonWidth();
            // 20 high, like the icon buttons.
            mi->height = 20;
            return 1;
        }
        case WM_DRAWITEM: {
            auto* di = FromLParam<DrawItem>(m.lParam);
            if (!di || di->itemId != ID_CMD_DIM) return 0;
            Rect r{di->left, di->top, di->right, di->bottom};
            di->canvas->fillRect(r, 0xC0C0C0);
            // Dark while the backlight is not at its normal level.
            if (!host_.atNormalLevel()) di->canvas->fillRect(r.inflate(-2, -2), 0x808080);
            di->canvas->setTextColor(0);
            di->canvas->setBackgroundMode(BackgroundMode::Transparent);
            std::string dim = UiString(kStringDim);
            // Falls back to "Dim" when the language has no text.
            di->canvas->drawText(dim.empty() ? "Dim" : dim, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            return 1;
        }
        // Only the low word of wParam holds the command id.
        case WM_COMMAND: onCommand(static_cast<int>(LoWord(m.wParam))); return 0;
        case WM_VSCROLL: onVScroll(m); return 0;
        case WM_DEVICECHANGE: onDeviceChange(m); return 0;
        case WM_COPYDATA: return onCopyData(m);
        case WM_TIMER: onTimer(static_cast<uint32_t>(m.wParam)); return 0;
        // The payload, when present, is the fix snapshot attached by the receiver; UM_POSITION
        // from the shell itself carries none.
        case UM_POSITION: onPosition(static_cast<const GpsFix*>(m.payload.get())); return 0;
        case UM_SATELLITES: onSatellites(); return 0;
        case UM_RAW_DATA: onRawData(); return 0;
        case UM_SHOW_MESSAGE: {
            auto* sm = static_cast<const ShellMessage*>(m.payload.get());
            if (sm) message(sm->text, sm->caption);
            return 0;
        }
        case UM_REACTIVATE: host_.reactivateVisibleViews(); return 0;
        case UM_IMPORT_DONE: {
            auto* tour = static_cast<const std::string*>(m.payload.get());
            // A failed import shows nothing, but the views are reactivated in both cases.
            if (m.wParam && tour) showOpenedTour(*tour);
            host_.reactivateVisibleViews();
            return 0;
        }
        case UM_HARDWARE_KEY:
            // As a key of the window: through the key state, accelerators and the handler.
            system_.key(static_cast<uint32_t>(m.wParam), m.lParam != 0);
            return 0;
        case UM_SLEEP_READY:
            // Messages are handled in order, so positions posted before this one have already
            // reached the recording.
            devicePower_.readyForSleep();
            ShellTrace("sleep lock released (sleep)");
            return 0;
        case WM_DESTROY: onDestroy(); return 0;
        default: return DefaultWindowProc(w, m);
    }
}

void Shell::onPaint() {
    // Nothing is drawn until the catalogue is loaded, nor while a suspend has cleared the flag.
    if (!readyForPainting_) return;
    platform::Canvas canvas = main_->canvas();
    host_.paintViewsOf(main_, canvas);
}

void Shell::onSettingChange(uint64_t wParam) {
    // The screen centre is recomputed on every setting change; only RESET also relays out and
    // recomputes it again for the new client rect.
    host_.recomputeScreenCentre(main_->clientRect());
    if (wParam != platform::SETTINGCHANGE_RESET) return;
    layoutScreen();
    host_.recomputeScreenCentre(main_->clientRect());
    host_.reactivateVisibleViews();
    // The orientation after the change goes into the flags, so onActivate restores it.
    host_.flags().set_displayOrientation(system_.orientation());
}

void Shell::onActivate(uint64_t wParam) {
    // Only activation counts; every time the window comes forward the user's orientation is set
    // again.
    if (platform::LoWord(wParam) != platform::WA_ACTIVE) return;
    system_.setOrientation(host_.flags().displayOrientation());
    // A save is posted here only after an earlier onSaveState has set savePending_, and only once
    // until that save runs.
    if (!starting_ && savePending_) {
        savePending_ = false;
        main_->post(UM_SAVE_STATE, 1, 1);
    }
}

void Shell::onSaveState(uint64_t wParam) {
    // wParam 0 is ignored, and so is any save before starting_ ends at the first onPosition.
    if (wParam == 0 || starting_) return;
    settings_.registerFileAssociation();  // with the save stamp "cfg2"
    std::string error;
    bool ok = settings_.exportBackup(&error);
    ShellTrace("state saved%s%s", ok ? "" : ": ", error.c_str());
    // Re-arms the save for the next activation.
    savePending_ = true;
}

// ---- keys, wheel, scrolling -------------------------------------------------------

void Shell::onKeyDown(const Message& m) {
    // Only the low byte of wParam is taken as the virtual key.
    uint32_t vk = static_cast<uint32_t>(m.wParam) & 0xFF;
    // Repeats arrive with keyDown_ already set, so the long-press timer starts only once per
    // press.
    if (!keyDown_) {
        // A new press with the menus closed is the key handler's, even after the menus closed by a tap.
        if (menus_ && !menus_->isOpen()) menus_->takeKey();
        keyDown_ = true;
        longPress_ = false;
        main_->setTimer(TIMER_LONGKEY, kLongKeyMs);
    }
    // The key that woke the backlight is swallowed; swallowing_ then eats its repeats and its
    // release.
    if (host_.backlight().swallowNextKey) {
        host_.backlight().swallowNextKey = false;
        swallowing_ = true;
        ShellTrace("key %u swallowed", vk);
        return;
    }
    if (swallowing_) return;  // the swallowed key repeating
    // Arrow keys are turned to the display rotation before any lookup.
    vk = RotateArrowKey(vk, system_.orientation());
    ShellTrace("key %u down", vk);
    const DeviceProfile& profile = DeviceProfile::current();
    // A profile action for the down edge wins; keys that act on release are left to onKeyUp, where
    // longPress_ is known.
    if (auto action = ButtonActionForKey(profile, vk, false, false)) {
        doButtonAction(*action);
        return;
    }
    if (KeyActsOnRelease(profile, vk)) return;  // decided when it comes up
    // Only a key with no profile action on either edge reaches the built-in handling.
    onBuiltinKey(vk);
}

void Shell::onKeyUp(const Message& m) {
    uint32_t vk = static_cast<uint32_t>(m.wParam) & 0xFF;
    // A key the own menus used does nothing else.
    if (menus_ && menus_->takeKey()) menuTookKey_ = true;
    // A key that was swallowed or taken by the menus runs no action on release.
    if (!swallowing_ && !menuTookKey_) {
        vk = RotateArrowKey(vk, system_.orientation());
        ShellTrace("key %u up%s", vk, longPress_ ? " long" : "");
        // The lookup includes whether TIMER_LONGKEY fired during the press, so one key can carry a
        // short and a long action.
        if (auto action = ButtonActionForKey(DeviceProfile::current(), vk, true, longPress_)) doButtonAction(*action);
    }
    // Every per-press state is reset on each release, whatever happened, so the next press starts
    // clean.
    host_.backlight().swallowNextKey = false;
    swallowing_ = false;
    menuTookKey_ = false;
    keyDown_ = false;
    longPress_ = false;
    main_->killTimer(TIMER_LONGKEY);
}

void Shell::onWheel(int delta) {
    // Only the sign of the returned step is used, so each wheel message zooms at most once.
    int step = wheel_.add(delta);
    if (step > 0) doButtonAction(kActionZoomIn);
    if (step < 0) doButtonAction(kActionZoomOut);
}

void Shell::onNavigationWheel(uint64_t wParam) {
    // wParam 0x0812 gives direction 8 and zooms in, 0x0912 gives 9 and zooms out, and any other
    // value does nothing.
    uint32_t direction = (wParam >> 8) & 0xF;
    if (direction == kNavWheelOneWay) doButtonAction(kActionZoomIn);
    if (direction == kNavWheelOtherWay) doButtonAction(kActionZoomOut);
}

void Shell::onVScroll(const Message& m) {
    uint32_t code = platform::LoWord(m.wParam);
    // Only thumb drags scroll; line and page codes are ignored.
    if (code != platform::SB_THUMBTRACK && code != platform::SB_THUMBPOSITION) return;
    int pos = static_cast<int>(platform::HiWord(m.wParam));
    // Thumb positions 40 then 55 scroll by 15; lastScrollPos_ keeps its value across drags, so a
    // new drag's first step is measured from where the last one ended.
    int dy = pos - lastScrollPos_;
    lastScrollPos_ = pos;
    if (TrackingViewBase* t = host_.currentTrackingView()) t->scrollBy(0, dy);
}

void Shell::doButtonAction(int action) {
    ShellTrace("button action %d", action);
    // onCreate registered this shell as the target of the free DoButtonAction.
    DoButtonAction(action);
}

// ---- storage that comes and goes --------------------------------------------------

void Shell::onDeviceChange(const Message& m) {
    // Any storage change first restores the normal backlight level.
    setBacklight(static_cast<int>(host_.flags().normalLevel()));
    auto* point = static_cast<const std::string*>(m.payload.get());
    ShellTrace("device %s %s", m.wParam == platform::DBT_DEVICEARRIVAL ? "arrival" : "removal", point ? point->c_str() : "");
    // The two flags collect across events until the reload timer handles and clears them.
    if (m.wParam == platform::DBT_DEVICEARRIVAL) deviceArrived_ = true;
    if (m.wParam == platform::DBT_DEVICEREMOVECOMPLETE) deviceRemoved_ = true;
    // During start-up only the flags are kept.
    if (starting_) return;
    // With the catalogue busy or painting off, no reload is scheduled; an arrival then just
    // re-enables painting.
    if (!catalogue_bridge::Busy() && readyForPainting_) {
        // The card needs a moment before its folders can be read.
        main_->setTimer(TIMER_DEVICE_RELOAD, 1000);
    } else if (m.wParam == platform::DBT_DEVICEARRIVAL) {
        // Painting comes back on without a reload in this case.
        readyForPainting_ = true;
        host_.reactivateVisibleViews();
    }
}

void Shell::reloadCatalogue(bool rescanSymbols, const std::string& rememberedMap) {
    // The rebuild frees every map entry: the maps shown let go of theirs first
    // and take the one of the same name again afterwards.
    std::string shown[2];
    // Each tracking view keeps the name of the map it shows, or rememberedMap when it shows none,
    // then lets go of its map; a view of another kind is skipped.
    const Pane panes[2] = {Pane::A, Pane::B};
    for (int i = 0; i < 2; ++i) {
        auto* t = dynamic_cast<TrackingView*>(host_.trackingView(panes[i]));
        if (!t) continue;
        shown[i] = t->currentMap() ? t->selectedMap() : rememberedMap;
        t->selectMap(nullptr, std::nullopt, true);
    }
    // The catalogue root is the folder that holds WORLD.MAP.
    catalogue_bridge::Reload(settings_, platform::PathFolder(platform::FindResource(platform::ResourceKind::Data, "WORLD.MAP")));
    if (rescanSymbols) scanPoiSymbols();
    // A view whose saved name is empty is left with no map.
    for (int i = 0; i < 2; ++i)
        if (TrackingViewBase* t = host_.trackingView(panes[i]); t && !shown[i].empty())
            t->restoreMapPosition(t->mapPosition(), shown[i]);
    ShellTrace("catalogue loaded");
    if (managerSheet_) managerSheet_->refreshAll();  // an open sheet lists what is there now
}

void Shell::scanPoiSymbols() {
    // The POI folder is "POI" in the data folder, the first search path.
    const std::string data = settings_.searchPaths.empty() ? std::string("\\") : settings_.searchPaths.front();
    // With no search paths the root "\\" is used; the trailing slash marks a folder for the scan.
    const std::string folder = platform::MapPath(platform::JoinDevicePath(data, "POI")) + "/";
    PoiSymbolLibrary::instance().scan(folder);
    ShellTrace("poi symbols %zu in %s", PoiSymbolLibrary::instance().registry().symbols().size(), folder.c_str());
}

void Shell::showRecordedTour(bool on) {
    // The tracking views read the recorded file as the recorder writes it.
    std::vector<Tour*> tours;
    // Off, or with no recorder, passes an empty list, which takes the recorded tour off both
    // tracking views.
    if (on && recording_.recording()) tours.push_back(&recording_.recording()->tour());
    for (Pane pane : {Pane::A, Pane::B})
        if (auto* t = dynamic_cast<TrackingView*>(host_.trackingView(pane))) t->setExtraTours(tours);
}

// ---- a second instance ---------------------------------------------------------------

int64_t Shell::onCopyData(const Message& m) {
    auto* data = static_cast<const platform::CopyData*>(m.payload.get());
    // Only the open-file hand-over is answered; the window comes forward even when no file came.
    if (!data || data->dwData != platform::InstanceHandover::kOpenFile) return 0;
    system_.backend().raise();
    main_->show(true);
    if (data->data.empty()) {
        ShellTrace("handover (no file)");
        return 0;
    }
    // The answer is 1 only when a command line was carried and opened.
    std::string commandLine = platform::InstanceHandover::decodeCommandLine(data->data);
    ShellTrace("handover %s", commandLine.c_str());
    openCommandLine(commandLine);
    return 1;
}

void Shell::openCommandLine(const std::string& commandLineIn) {
    std::string path = commandLineIn;
    // A quoted name arrives with its quotes.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
    // A quoted "a b.gpx" arrives here as a b.gpx; an empty path, or one reportUnreadable flags,
    // stops here.
    if (path.empty() || reportUnreadable(path)) return;
    // A map file is shown; every other file goes to importFile.
    if (catalogue_bridge::IsMapFile(path)) return showOpenedMap(path);
    importFile(path);
}

void Shell::importFile(const std::string& path) {
    // A tour the catalogue already holds is only shown, not imported again.
    if (catalogue_bridge::KnowsTour(path)) {
        ShellTrace("tour known %s", path.c_str());
        return showOpenedTour(path);
    }
    ImportRequest request;
    request.source = path;
    request.recordingPath = recording_.tourPath();
    request.colour = ImportColourOf(settings_.flags);
    auto import = std::make_unique<TourImport>();
    // The first start probes the target; only its two target outcomes lead to a second start
    // below.
    TourImport::Start started = import->start(request, *importObserver_);
    // A tour in the import's place that is not an earlier import of this file
    // is replaced only when the user says so; the recording never is.
    const std::string target = TourImport::targetOf(request);
    // For TargetExists, Yes sets replace and keeps the target, while No, the default button, takes
    // a free path from freeTargetPath; TargetIsRecording never asks and always gets a free path.
    if (started == TourImport::Start::TargetExists &&
        platform::ShowMessageBox(system_,
                                 target + " holds a tour that is not an import of this file.\r\nReplace it?\r\n"
                                          "(No imports the file under another name.)",
                                 "Tour Import", platform::MB_YESNO | platform::MB_DEFBUTTON2 | platform::MB_TOPMOST) ==
            platform::IDYES) {
        request.replace = true;
    } else if (started == TourImport::Start::TargetExists || started == TourImport::Start::TargetIsRecording) {
        request.target = TourImport::freeTargetPath(target, path);
    }
    if (started == TourImport::Start::TargetExists || started == TourImport::Start::TargetIsRecording) {
        ShellTrace("import target %s %s", target.c_str(), request.replace ? "replaced" : request.target.c_str());
        // The second start reuses the same import object with the changed request; its result goes
        // through the switch like the first.
        started = import->start(request, *importObserver_);
    }
    // A file that already is a tour is checked; damage is reported, but the tour is still shown
    // below.
    if (started == TourImport::Start::TourFile) {
        Tour tour(path, path);
        const TourCheck check = CheckTourFile(tour);
        if (check.state == TourCheck::State::Damaged) {
            ShellTrace("damaged tour %s", path.c_str());
            message(TourCheckText(check, path), "Tour file");
        }
    }
    switch (started) {
        case TourImport::Start::Started:
            ShellTrace("import started %s", path.c_str());
            // Running imports are kept so onDestroy can join them; completion arrives through the
            // observer.
            imports_.push_back(std::move(import));
            break;
        case TourImport::Start::TourFile:
            ShellTrace("tour file %s", path.c_str());
            showOpenedTour(path);
            break;
        case TourImport::Start::UnknownExtension:
            ShellTrace("not a tour or map %s", path.c_str());
            notTourOrMap(path);
            break;
        case TourImport::Start::CannotOpen:
            ShellTrace("cannot open %s", path.c_str());
            fileMessage(cannotOpenText(path, ""));
            break;
        // These two cases are reached only when the second start still returns them; they are only
        // traced.
        case TourImport::Start::TargetIsRecording: ShellTrace("import would replace the recording %s", path.c_str()); break;
        case TourImport::Start::TargetExists: ShellTrace("import target exists %s", path.c_str()); break;
    }
}

// ---- the receiver's messages ---------------------------------------------------------

void Shell::onPosition(const GpsFix* posted) {
    // The shared fix takes the posted snapshot, else a fresh snapshot from the receiver; with
    // neither it stays as it was, for example the empty fix onTick sets.
    GpsFix& fix = CurrentGpsFix();
    if (posted) fix = *posted;
    else if (auto receiver = gps_.receiver(); receiver && receiver->dataReceived()) SnapshotFix(*receiver, fix);
    // The first position message ends the start phase, after which saves and device reloads run.
    if (starting_) {
        starting_ = false;
        ShellTrace("started");
    }
    syncClockOnce(fix);
    // The recording reads the updated shared fix through the pointer it was built with; a paused
    // recording skips the position.
    if (recording_.active() && !host_.flags().recordingPaused()) recording_.onPosition();
    for (auto& v : views_)
        if (v) v->onPosition(fix);
    // Proximity comes last, after views have the new fix.
    updateProximity(fix);
}

void Shell::syncClockOnce(const GpsFix& fix) {
    // Runs at most once per run, needs a GPS time, and is skipped when the stored offset is at or
    // above kGpsOffsetNotSet.
    if (clockSet_ || fix.gpsTime == 0 || settings_.gpsTimeOffset >= Settings::kGpsOffsetNotSet) return;
    clockSet_ = true;
    // The GPS counts UTC from 1980. Local time is the system's zone rules, the
    // same that stamp recorded points and turn them back into UTC on export;
    // the stored hours to UTC follow them.
    const uint32_t local = TourTimeFromGpsTime(fix.gpsTime);
    platform::SetLocalTime(platform::FromTourTime(local));
    const float hours = static_cast<float>(HoursToUtcAt(fix.gpsTime));
    // The offset is written back only when it changed.
    if (hours != settings_.gpsTimeOffset) settings_.saveGpsTimeOffset(hours);
    ShellTrace("clock set from gps, offset %" PRId64 " s", platform::ClockOffsetSeconds());
}

void Shell::updateProximity(const GpsFix& fix) {
    // -1 is passed when any condition fails: no destination, guidance or signal off, fix mode
    // below 2, or a fix without quality.
    double metres = -1;
    auto destination = settings_.readDestination();
    if (destination && host_.flags().destGuidance() && host_.flags().naviSignal() && fix.position.fixMode >= 2 &&
        fix.position.fixMode != kFixModeNoQuality) {
        GeoPoint here{fix.position.lon, fix.position.lat};
        // The stored destination is latitude first, so its pair is swapped into GeoPoint.
        GeoPoint there{destination->second, destination->first};
        metres = GeoDistance(here, there);
    }
    proximity_.update(metres);
}

void Shell::onSatellites() {
    GpsFix& fix = CurrentGpsFix();
    // A satellite update refreshes the same shared fix, but only the satellites view is told.
    if (auto receiver = gps_.receiver(); receiver && receiver->dataReceived()) SnapshotFix(*receiver, fix);
    if (View* v = host_.view(ViewKind::Satellites)) v->onSatellites(fix);
}

void Shell::onRawData() {
    if (View* v = host_.view(ViewKind::Nmea)) v->onRawData();
    if (View* v = host_.view(ViewKind::Satellites)) v->onRawData();
}

// ---- timers -----------------------------------------------------------------------------

void Shell::onTimer(uint32_t id) {
    switch (id) {
        case TIMER_TICK: onTick(); return;
        case TIMER_DIM: onDimTimer(); return;
        case TIMER_UNLOCK:
            // The unlock timer fires once: it disarms the gate and kills itself.
            gate_.disarm();
            main_->killTimer(TIMER_UNLOCK);
            ShellTrace("unlock disarmed");
            return;
        case TIMER_DIM_HOLD:
            // dimHeld_ turns true only when the dim button stays down for kDimHoldMs; onDimButton
            // reads it on release.
            dimHeld_ = true;
            main_->killTimer(TIMER_DIM_HOLD);
            return;
        case TIMER_LONGKEY:
            // longPress_ turns true only when the key stays down for kLongKeyMs; onKeyUp reads it.
            longPress_ = true;
            main_->killTimer(TIMER_LONGKEY);
            return;
        case TIMER_DEVICE_RELOAD:
            main_->killTimer(TIMER_DEVICE_RELOAD);
            // Symbols are rescanned only after an arrival; a pure removal reloads the catalogue
            // alone.
            reloadCatalogue(deviceArrived_);
            if (deviceArrived_) readyForPainting_ = true;
            deviceArrived_ = deviceRemoved_ = false;
            host_.reactivateVisibleViews();
            return;
        default:
            // Any other id is a proximity timer, set through the hooks given to proximity_.
            proximity_.onTimer(id);
            return;
    }
}

void Shell::onTick() {
    // wokenByInput lasts at most until the next tick.
    host_.backlight().wokenByInput = false;
    auto receiver = gps_.receiver();
    // Without data the fix is emptied, the tracking views marked for redraw and UM_POSITION sent,
    // so views and recording see no position instead of a stale one.
    if (!receiver || !receiver->dataReceived()) {
        CurrentGpsFix() = GpsFix{};
        for (Pane pane : {Pane::A, Pane::B})
            if (TrackingViewBase* t = host_.trackingView(pane)) t->markForRedraw();
        main_->send(UM_POSITION);
    }
    if (gps_.tick()) ShellTrace("gps watchdog: reconnecting");
    // The recording's power lock follows whether a recording is active.
    devicePower_.syncRecording(recording_.active());
}

bool Shell::foregroundIsOurs() const {
    // A modal dialog or message box in front means the user is busy there.
    Window* modal = system_.modalWindow();
    // A modal window that the main window owns counts as ours.
    return !modal || modal == main_ || main_->isAncestorOf(modal);
}

void Shell::onDimTimer() {
    // While a foreign modal window is in front the timer is left running, so dimming is tried
    // again at its next expiry.
    if (!foregroundIsOurs()) return;
    main_->killTimer(TIMER_DIM);
    setBacklight(static_cast<int>(host_.flags().dimLevel()));
}

void Shell::setBacklight(int level) {
    int before = host_.backlight().level;
    host_.setBacklightLevel(level);
    if (host_.backlight().level != before) ShellTrace("backlight %d", host_.backlight().level);
    // The dim button's drawing depends on the level, so the bar is repainted on every call.
    if (menuBar_ && menuBar_->window()) menuBar_->window()->invalidate();
}

// ---- menus and commands ------------------------------------------------------------------

void Shell::onInitMenuPopup() {
    if (!menuBar_) return;
    // Exactly one layout command in the range is checked, the host's current one.
    menuBar_->checkRadio(ID_LAYOUT_TRACKING, ID_LAYOUT_NMEA, static_cast<int>(host_.layoutCommand()));
    TrackingViewBase* t = host_.currentTrackingView();
    menuBar_->checkItem(ID_CMD_AUTOSCROLL, t && t->following());
    menuBar_->checkItem(ID_CMD_VSPLIT, host_.flags().vSplit() != 0);
    menuBar_->checkItem(ID_CMD_HSPLIT, host_.flags().hSplit() != 0);
    menuBar_->enableItem(ID_CMD_MVV, WebCommandEnabled(settings_.registry(), ID_CMD_MVV));
    menuBar_->enableItem(ID_CMD_MVG, WebCommandEnabled(settings_.registry(), ID_CMD_MVG));
    menuBar_->enableItem(ID_CMD_PAUSE, recording_.active());
    menuBar_->enableItem(ID_CMD_TRACK_POI, recording_.active());
    menuBar_->enableItem(ID_CMD_CLOSE_TOUR, recording_.active());
    menuBar_->checkItem(ID_CMD_DESTINATION, host_.flags().destGuidance() != 0);
    menuBar_->checkItem(ID_CMD_KM_MARKS, kilometreMarks_);
    menuBar_->checkItem(ID_CMD_DIM, host_.atNormalLevel());
    std::string resume = UiString(kStringResume);
    // The pause item reads as resume while paused when the language has that text; otherwise it
    // shows the pause text.
    menuBar_->setItemText(ID_CMD_PAUSE,
                          host_.flags().recordingPaused() && !resume.empty() ? resume : UiStringOr(ID_CMD_PAUSE, "&Pause"));
    // A recognised device brings its own receiver set-up.
    if (settings_.deviceSearchPaths != "\\") menuBar_->deleteItem(ID_CMD_GPS_SETTINGS);
}

int64_t Shell::onNotify(const Message& m) {
    auto* n = platform::FromLParam<platform::NotifyHeader>(m.lParam);
    if (!n) return 0;
    // The hold timer starts only on screens wider than 320, so on smaller screens the dim button
    // only dims.
    if (n->code == platform::MBN_BUTTONDOWN && n->item == ID_CMD_DIM && system_.screenSize().width > 320) {
        dimHeld_ = false;
        main_->setTimer(TIMER_DIM_HOLD, kDimHoldMs);
    }
    if (n->code == platform::NM_CUSTOMDRAW) {
        // At prepaint the bar is asked for a notification for each item.
        if (n->drawStage == platform::CDDS_PREPAINT) return platform::CDRF_NOTIFYITEMDRAW;
        // The item that starts between x 371 and 449 shows the time instead.
        if (n->left >= 371 && n->left <= 449 && n->context) {
            // At 9:05 the item shows "09:05"; text holds those five characters and the terminator.
            platform::LocalTime now = platform::LocalNow();
            char text[8];
            std::snprintf(text, sizeof text, "%2.2d:%2.2d", now.hour, now.minute);
            auto* c = static_cast<platform::Canvas*>(n->context);
            c->setTextColor(0);
            c->setBackgroundMode(platform::BackgroundMode::Transparent);
            c->drawText(text, Rect{n->left, n->top, n->right, n->bottom},
                        platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE);
            // The bar does not draw this item itself.
            return platform::CDRF_SKIPDEFAULT;
        }
    }
    return 0;
}

void Shell::onCommand(int id) {
    ShellTrace("command %d", id);
    // Layout commands form a range and bypass the switch.
    if (id >= static_cast<int>(ID_LAYOUT_TRACKING) && id <= static_cast<int>(ID_LAYOUT_NMEA)) {
        setLayout(static_cast<uint32_t>(id), true);
        return;
    }
    switch (id) {
        case ID_CMD_DESTROY: system_.destroy(main_); return;
        // Exit posts WM_CLOSE so the normal close path runs; ID_CMD_DESTROY destroys the window at
        // once.
        case ID_CMD_EXIT: main_->post(platform::WM_CLOSE); return;
        case ID_CMD_ZOOM_1: doButtonAction(kActionZoomIn); return;
        case ID_CMD_ZOOM_2: doButtonAction(kActionZoomOut); return;
        case ID_CMD_AUTOSCROLL: toggleFollowGps(); return;
        case ID_CMD_CENTRE_GPS: centreOnGps(); return;
        case ID_CMD_FULLSCREEN: toggleFullScreen(); return;
        case ID_CMD_DIM: onDimButton(); return;
        case ID_CMD_VSPLIT: toggleSplit(true); return;
        case ID_CMD_HSPLIT: toggleSplit(false); return;
        case ID_CMD_PAUSE:
        case ID_CMD_PAUSE_OLD:
            // Without an active recording both pause commands do nothing.
            if (recording_.active()) {
                ToggleRecordingPause(settings_.flags);
                ShellTrace("recording %s", host_.flags().recordingPaused() ? "paused" : "resumed");
            }
            return;
        case ID_CMD_ABOUT: showAbout(); return;
        case ID_CMD_CLOSE_TOUR: closeTour(); return;
        case ID_CMD_NEW_TOUR: newTour(); return;
        case ID_CMD_TRACK_POI: trackPoi(); return;
        case ID_CMD_RESCAN: reloadCatalogue(true); return;
        case ID_CMD_HIDE: hideToBackground(); return;
        case ID_CMD_ENTER_POSITION: enterPosition(); return;
        case kCmdMapCalibration: Georeferencing::instance().onCommand(); return;
        case ID_CMD_TIMESTAMPS: showTimeStamps(); return;
        case ID_CMD_TIME2POS: timeToPosition(); return;
        case ID_CMD_POIS: showPoisHere(); return;
        case ID_CMD_SAVE_OSM: saveOfflineRegion(); return;
        case ID_CMD_TILE_ERROR: showTileError(); return;
        case ID_CMD_MANAGER: openManagerSheet(); return;
        case ID_CMD_OPTIONS: openSettings(); return;
        case ID_CMD_IMPORT_TOUR: openFiles(UiString(kStringTourFilter), false, "Import Tour"); return;
        case ID_CMD_OPEN: openFiles(UiString(kStringOpenFilter), true, "Open tour or map"); return;
        case ID_CMD_DESTINATION: {
            FlagWords& f = host_.flags();
            f.set_destGuidance(f.destGuidance() ? 0 : 1);
            // Turning guidance on clears the destination name overlay on both tracking views.
            if (f.destGuidance())
                for (Pane pane : {Pane::A, Pane::B})
                    if (auto* t = dynamic_cast<TrackingView*>(host_.trackingView(pane))) t->overlays().destinationName.clear();
            host_.reactivateVisibleViews();
            ShellTrace("destination guidance %s", f.destGuidance() ? "on" : "off");
            return;
        }
        case ID_CMD_SPLIT_VARIANT:
            // Without a split the variant command is ignored.
            if (host_.flags().vSplit() || host_.flags().hSplit()) {
                host_.flags().set_splitVariant(host_.flags().splitVariant() ? 0 : 1);
                host_.layoutPanes(main_->clientRect());
                host_.reactivateVisibleViews();
                ShellTrace("split variant %u", host_.flags().splitVariant());
            }
            return;
        case ID_CMD_KM_MARKS:
            kilometreMarks_ = !kilometreMarks_;
            // With no recording the new setting waits for the next tour, which newTour starts with
            // it, and only turning it on is announced.
            if (recording_.active()) recording_.recording()->setKilometreMarks(kilometreMarks_);
            else if (kilometreMarks_) message("Es wird alle 1000m ein Zeitstempel aufgezeichnet.", options_.title);
            ShellTrace("kilometre marks %s", kilometreMarks_ ? "on" : "off");
            return;
        case ID_CMD_FIND_LOCATION:
        case ID_CMD_MVV:
        case ID_CMD_MVG: {
            WebCommandContext web{system_, host_, settings_.registry()};
            RunWebCommand(web, id);
            return;
        }
        case ID_CMD_GPS_SETTINGS: {
            GpsSettingsContext context{system_, settings_, gps_, EnumeratePorts(false)};
            int result = RunGpsSettingsDialog(context);
            ShellTrace("gps settings closed %d", result);
            return;
        }
        default:
            return;
    }
}

void Shell::showAbout() {
    // TREK_VERSION is joined to the title at compile time.
    std::string text = options_.title + " " TREK_VERSION "\r\n\r\nOutdoor navigation and track recording.\r\n\r\nData: " +
                       platform::MapPath("\\") + "\r\nSettings: " + platform::RegistryFile();
    message(text, "Info");
}

// The chooser starts in the data folder; each chosen file is imported or
// loaded as a map, as a file handed over from the command line.
void Shell::openFiles(const std::string& filter, bool several, const std::string& caption) {
    platform::FileChooserOptions o;
    o.caption = caption;
    o.filterText = filter;
    o.multiple = several;
    const std::string data = settings_.searchPaths.empty() ? std::string("\\") : settings_.searchPaths.front();
    o.folder = platform::MapPath(data);
    for (const std::string& path : platform::RunFileChooser(system_, o)) {
        ShellTrace("open %s", path.c_str());
        importFile(path);
    }
}

void Shell::newTour() {
    // Only one recording at a time: an active one must be closed first.
    if (recording_.active()) {
        message("A tour is being recorded: " + recording_.tourName() + "\r\nClose it first.", "New Tour");
        return;
    }
    auto name = RunNewTourDialog(system_, ProposedTourName());
    if (!name) return;
    const std::string data = settings_.searchPaths.empty() ? std::string("\\") : settings_.searchPaths.front();
    const std::string folder = platform::MapPath(platform::JoinDevicePath(data, "Tour"));
    platform::MakeDirectories(folder);
    int colour = static_cast<int>(host_.flags().tourDefColourNew());
    std::string error;
    // Colours above 6 fall back to 0, so 9 becomes 0 while 4 stays 4.
    if (!recording_.startNew(folder + "/" + *name, colour <= 6 ? colour : 0, &error)) {
        message(error, "New Tour");
        return;
    }
    // The kilometre-mark choice carries over to the new recording.
    if (kilometreMarks_) recording_.recording()->setKilometreMarks(true);
    showRecordedTour(true);
    ShellTrace("recording %s", recording_.tourPath().c_str());
}

void Shell::closeTour() {
    if (!recording_.active()) return;
    std::string path = recording_.tourPath();
    // The tracking views drop the recorded tour before it is closed.
    showRecordedTour(false);
    bool ok = recording_.close();
    ShellTrace("tour closed %s%s", path.c_str(), ok ? "" : " (not written)");
    host_.reactivateVisibleViews();
}

void Shell::trackPoi() {
    if (!recording_.active()) return;
    std::vector<std::string> names;
    // Symbols with an empty name, or a name starting with a space, are not offered.
    for (const PoiSymbol& symbol : PoiSymbolLibrary::instance().registry().symbols())
        if (!symbol.name.empty() && symbol.name[0] != ' ') names.push_back(symbol.name);
    auto symbol = RunTrackPoiDialog(system_, names);
    // The recording is checked again, as the tour can be closed while the dialog is open.
    if (!symbol || !recording_.active()) return;
    auto offset = recording_.recording()->recorder().addLivePoi(*symbol);
    ShellTrace("poi %s %s", symbol->c_str(), offset ? "added" : "failed");
}

void Shell::enterPosition() {
    auto* view = dynamic_cast<TrackingView*>(host_.currentTrackingView());
    if (!view) return;
    // The dialog starts at the view's centre and uses the UI language's east letter.
    auto point = RunPositionDialog(system_, view->centre(), settings_.eastLetter());
    if (!point) return;
    moveMapTo(*point);
    ShellTrace("position entered %d %d", point->lat, point->lon);
}

// The tracking view stops following, marks the point with the arrow and centres it.
void Shell::moveMapTo(GeoPoint point) {
    auto* view = dynamic_cast<TrackingView*>(host_.currentTrackingView());
    if (!view) return;
    view->setFollowing(false);
    view->overlays().markedArrow = point;
    view->setCentre(point);
    view->markForRedraw();
    // Only a view that has a window is invalidated.
    if (view->window()) view->window()->invalidate();
}

void Shell::showTimeStamps() {
    if (!recording_.active()) {
        message("No tour is being recorded.", "Timestamps");
        return;
    }
    std::vector<TimeStampMark> marks = CollectTimeStamps(recording_.recording()->tour());
    if (marks.empty()) {
        message("The tour has no timestamps.", "Timestamps");
        return;
    }
    std::vector<std::string> labels;
    for (const auto& m : marks) labels.push_back(TourPainter::timeStampLabel(m.time, true, true));
    if (auto index = RunChoiceListDialog(system_, "Timestamps", labels)) {
        // The mark's point is latitude and longitude, so it is reordered into GeoPoint{lon, lat}.
        moveMapTo({marks[*index].point.lon, marks[*index].point.lat});
        ShellTrace("timestamp %s", labels[*index].c_str());
    }
}

// Dialog 2145 on the view shown: its area and zoom are the defaults; the saved
// region becomes an offline map of the data folder.
void Shell::saveOfflineRegion() {
    auto* view = dynamic_cast<TrackingView*>(host_.currentTrackingView());
    RegionCommandContext context;
    context.system = &system_;
    context.sources = catalogue_bridge::OnlineTileMaps();
    if (view) {
        context.current = dynamic_cast<const ServerMap*>(view->currentMap());
        if (context.current) context.zoom = context.current->zoom;
        // One screen pixel covers scale / 279 geo units.
        const int64_t halfW = int64_t(view->rect().width()) * view->scale() / 279 / 2;
        // A 240-pixel-wide view at scale 2790 gives halfW = 240 * 2790 / 279 / 2 = 1200 geo units;
        // the 64-bit product cannot overflow.
        const int64_t halfH = int64_t(view->rect().height()) * view->scale() / 279 / 2;
        const GeoPoint c = view->centre();
        // The box is clamped at these limits, so near an edge it is cut short rather than wrapped.
        context.north = int32_t(std::min<int64_t>(c.lat + halfH, 157079632));
        context.south = int32_t(std::max<int64_t>(c.lat - halfH, -157079632));
        context.west = int32_t(std::max<int64_t>(c.lon - halfW, -314159265));
        context.east = int32_t(std::min<int64_t>(c.lon + halfW, 314159265));
    }
    const std::string data = settings_.searchPaths.empty() ? std::string("\\") : settings_.searchPaths.front();
    context.offlineRoot = platform::MapPath(data);
    // After a save the catalogue is reloaded without a symbol rescan, so the new offline map
    // appears.
    context.saved = [this](const std::string& folder, const TileRegion&) {
        ShellTrace("region saved %s", folder.c_str());
        reloadCatalogue(false);
    };
    RunRegionSaveCommand(context);  // says so itself when there is no source
}

// Command 2146: why the last tile of the map shown could not be loaded.
void Shell::showTileError() {
    auto* view = dynamic_cast<TrackingView*>(host_.currentTrackingView());
    auto* map = view ? dynamic_cast<ServerMap*>(view->currentMap()) : nullptr;
    std::string error = map ? map->tileState()->lastError() : std::string();
    const bool german = settings_.eastLetter() == 'O';
    // The texts are German when the UI language's east letter is 'O', English otherwise.
    if (error.empty())
        error = german ? "Alle Kacheln wurden geladen." : "No tile failed to load.";
    else
        error = (german ? "Fehler beim Laden einer Kachel: " : "A tile could not be loaded: ") + error;
    message(error, "Error Loading OpenStreetMap");
}

// The named POIs of the recorded tour and the catalogue's tours and POI lists,
// nearest first from the position (or the map's centre without a fix).
void Shell::showPoisHere() {
    auto* view = dynamic_cast<TrackingView*>(host_.currentTrackingView());
    if (!view) return;
    // Distances are taken from the GPS position when the view has one, else from its centre.
    GeoPoint here = view->hasGpsPosition() ? view->gpsPosition() : view->centre();
    std::vector<Tour*> tours = catalogue_bridge::Tours();
    // The recorded tour goes first, so with equal distances the stable sort lists its POIs first.
    if (recording_.active()) tours.insert(tours.begin(), &recording_.recording()->tour());
    struct Row {
        double metres;
        NamedPoi poi;
    };
    std::vector<Row> rows;
    // Every named POI of every tour becomes a row with its distance from here.
    for (Tour* tour : tours)
        for (NamedPoi& poi : CollectNamedPois(*tour))
            rows.push_back({GeoDistance(here, GeoPoint{poi.point.lon, poi.point.lat}), std::move(poi)});
    if (rows.empty()) {
        message("No POI's in the tours and POI lists.", "POI's");
        return;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.metres < b.metres; });
    if (rows.size() > 200) rows.resize(200);  // a list a finger can still page through
    std::vector<std::string> labels;
    // A row shows its name, or its symbol when unnamed, and the distance in the user's unit
    // system.
    for (const Row& r : rows)
        labels.push_back((r.poi.name.empty() ? r.poi.symbol : r.poi.name) + "  " +
                         FormatDistance("%.1f", r.metres, host_.flags().unitSystem()));
    if (auto index = RunChoiceListDialog(system_, "POI's", labels)) {
        moveMapTo({rows[*index].poi.point.lon, rows[*index].poi.point.lat});
        ShellTrace("poi chosen %s", labels[*index].c_str());
    }
}

void Shell::timeToPosition() {
    if (!recording_.active()) {
        message("No tour is being recorded.", "Time2Pos");
        return;
    }
    auto time = RunTime2PosDialog(system_, platform::TourTimeNow());
    if (!time) return;
    // The tour's point nearest to the chosen time is shown; a tour without timed points has none.
    auto point = PointNearestTime(recording_.recording()->tour(), *time);
    if (!point) {
        message("The tour has no point with a time.", "Time2Pos");
        return;
    }
    moveMapTo({point->lon, point->lat});
    ShellTrace("time2pos %s", TourPainter::timeStampLabel(point->time, true, true).c_str());
}

// 0° -> 90° -> 180° -> 270° -> 0°, in the display driver's values.
void Shell::rotateDisplay() {
    uint32_t next;
    switch (system_.orientation()) {
        // The driver values cycle 0, 1, 2, 4; any other current value starts again at 0.
        case 0: next = 1; break;
        case 1: next = 2; break;
        case 2: next = 4; break;
        default: next = 0; break;
    }
    system_.setOrientation(next);
    // The new value goes into the flags, so activation restores it.
    host_.flags().set_displayOrientation(next);
    ShellTrace("display orientation %u", next);
}

void Shell::hideToBackground() {
    // The start orientation is restored before hiding, and onActivate sets the user's again when
    // the window returns.
    system_.setOrientation(startOrientation_);
    main_->show(false);
    ShellTrace("hidden");
}

void Shell::onDimButton() {
    main_->killTimer(TIMER_DIM_HOLD);
    if (dimHeld_) {
        // A long press switches between full brightness and the normal level.
        int normal = static_cast<int>(host_.flags().normalLevel());
        // At maximum the long press goes to the normal level; at any other level it goes to
        // maximum.
        setBacklight(host_.backlight().level == ViewHost::kBacklightMax ? normal : ViewHost::kBacklightMax);
    } else if (!host_.backlight().wokenByInput && !host_.atDimLevel()) {
        setBacklight(static_cast<int>(host_.flags().dimLevel()));
    }
    dimHeld_ = false;
}

void Shell::setLayout(uint32_t command, bool fromMenu) {
    // A layout that chooseLayout does not change is not traced, but the menus are placed again in
    // both cases.
    if (host_.chooseLayout(command, fromMenu)) ShellTrace("layout %u", command);
    if (menus_) menus_->layout();  // the menu button stays above the pane brought forward
}

void Shell::toggleSplit(bool vertical) {
    FlagWords& f = host_.flags();
    // The two splits exclude each other.
    bool on = vertical ? !f.vSplit() : !f.hSplit();
    // Turning vertical on while horizontal is on clears hSplit; turning the current split off
    // clears both.
    f.set_vSplit(vertical && on ? 1 : 0);
    f.set_hSplit(!vertical && on ? 1 : 0);
    host_.applySplit();
    host_.layoutPanes(main_->clientRect());
    host_.reactivateVisibleViews();
    ShellTrace("split %s; current tracking view %s", on ? (vertical ? "vertical" : "horizontal") : "off",
               host_.currentTrackingPane() == Pane::B ? "B" : "A");
}

// ---- button actions ------------------------------------------------------------------------

void Shell::zoomStep(int delta) {
    // The step is traced even without a tracking view.
    if (TrackingViewBase* t = host_.currentTrackingView()) t->zoomStep(delta);
    ShellTrace("zoom %d", delta);
}

void Shell::pan(int dx, int dy) {
    if (TrackingViewBase* t = host_.currentTrackingView()) t->pan(dx, dy);
}

void Shell::toggleFullScreen() {
    host_.setFullScreen(!host_.fullScreen());
    if (menuBar_) menuBar_->show(!host_.fullScreen());
    layoutScreen();
    host_.reactivateVisibleViews();
    ShellTrace("full screen %s", host_.fullScreen() ? "on" : "off");
}

void Shell::openSettings() {
    ShellTrace("settings pages");
    if (menus_) menus_->openSettings();
}

void Shell::showLayout(int index) {
    // An index outside the layout range is ignored.
    if (index >= 0 && index < ViewHost::kLayoutCount) setLayout(ID_LAYOUT_TRACKING + static_cast<uint32_t>(index), false);
}

void Shell::toggleManagerList() {
    ShellTrace("manager lists");
    if (menus_) menus_->toggleLists();
}

void Shell::fullScreenMenuKey() { toggleFullScreen(); }

void Shell::sendTab() {
    // The Tab key is posted to pane A only.
    if (paneA_) paneA_->post(platform::WM_KEYDOWN, platform::VK_TAB, 1);
}

// Wraps round: the last layout is followed by the first.
void Shell::nextLayout() { showLayout((host_.layoutIndex() + 1) % ViewHost::kLayoutCount); }

void Shell::toggleFollowGps() {
    if (TrackingViewBase* t = host_.currentTrackingView()) {
        t->setFollowing(!t->following());
        ShellTrace("follow gps %s", t->following() ? "on" : "off");
    }
}

void Shell::addPoiHere() {
    if (!recording_.active()) return;
    // An empty symbol name is passed for a POI added by a button.
    auto offset = recording_.recording()->recorder().addLivePoi("");
    ShellTrace("poi %s", offset ? "added" : "failed");
}

// ---- messages and power --------------------------------------------------------------------

void Shell::message(const std::string& text, const std::string& caption) {
    // The box is modal on the calling thread; other threads use postMessage.
    platform::ShowMessageBox(system_, text, caption, platform::MB_OK | platform::MB_TOPMOST);
}

void Shell::postMessage(const std::string& text, const std::string& caption) {
    // Before the main window exists the message is dropped.
    if (main_) main_->post(UM_SHOW_MESSAGE, 0, 0, std::make_shared<ShellMessage>(ShellMessage{text, caption}));
}

// The PowerWatch thread.
void Shell::onPower(uint32_t flags) {
    // Runs on the power thread; most cases only post, while sleep and suspend act directly.
    switch (flags) {
        case POWER_OFF: postMessage("Power Off", "Power"); return;
        case POWER_CRITICAL: postMessage("Power Critical", "Power"); return;
        case POWER_BOOT: postMessage("Power Boot On", "Power"); return;
        case POWER_RESET: postMessage("Power Reset", "Power"); return;
        case POWER_GOING_TO_SLEEP:
            devicePower_.goingToSleep();
            // The receiver is destroyed before sleep; UM_SLEEP_READY releases the lock on the
            // window thread.
            gps_.destroyReceiver();
            ShellTrace("gps receiver destroyed (sleep)");
            // Positions already posted are recorded before the lock goes.
            if (main_) main_->post(UM_SLEEP_READY);
            return;
        case POWER_SUSPEND:
            devicePower_.awake();
            gps_.destroyReceiver();
            ShellTrace("gps receiver destroyed (suspend)");
            // Painting stops for up to ten 100 ms waits while the device resumes; the wait ends
            // early on quit, then a reconnect is scheduled and UM_REACTIVATE brings the views
            // back.
            readyForPainting_ = false;
            for (int i = 0; i < 10 && !quit_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            readyForPainting_ = true;
            scheduleReconnect(kReconnectDelayMs);
            if (main_) main_->post(UM_REACTIVATE);
            return;
        default:
            return;
    }
}

// ---- shutdown -------------------------------------------------------------------------------------

void Shell::onDestroy() {
    // Without initialised_ only the loop is ended; nothing is saved or stopped.
    if (!initialised_) {
        system_.loop().quit(0);
        return;
    }
    main_->killTimer(TIMER_TICK);
    managerSheet_.reset();  // stores its folder states with the other settings
    // The map position is stored before saveAll, so it is written with the rest.
    if (TrackingViewBase* t = host_.currentTrackingView()) settings_.saveMapPosition(t->mapPosition(), t->selectedMap());
    settings_.saveAll(true);
    // (No tour plan is kept between runs, so none is discarded here.)
    quit_ = true;
    // Threads that post to the window stop only after the state is saved.
    if (power_) power_->stop();
    hardwareKeys_.reset();
    if (recording_.active()) {
        ShellTrace("recording stored %s", recording_.tourPath().c_str());
        showRecordedTour(false);
        // A running recording is closed for exit, and its tour is taken off the views first.
        recording_.closeForExit();
    }
    handover_.stop();
    mounts_.stop();
    // Each running import is joined before the catalogue and window go away.
    for (auto& import : imports_) import->join();
    imports_.clear();
    proximity_.stopAll();
    reconnects_.stop();
    // A reconnect still running is awaited before the receiver is destroyed.
    gps_.waitForReconnect();
    gps_.destroyReceiver();
    catalogue_bridge::Destroy();
    menuBar_.reset();
    host_.setMenuBar(nullptr);
    unregisterRegionCommands();
    menus_.reset();
    // The hooks capture this shell, so they are cleared before the views go.
    ViewHooks() = {};
    host_.clearViews();
    // While the panes still exist: a view's children go with it, and the corner button.
    views_.clear();
    // The corner button goes after the views, while the panes still exist.
    corner_.reset();
    RegisterButtonActionTarget(nullptr);
    ShellTrace("shutdown");
    system_.loop().quit(0);
}

}  // namespace trek

namespace trek {

void Shell::bringToFront() {
    system_.backend().raise();
    system_.activate(true);
    // A paused recording is announced whenever the window is brought forward, with the tour's name
    // as caption.
    if (recording_.active() && host_.flags().recordingPaused()) {
        std::string text = UiString(kStringTitlePaused);
        message(text.empty() ? "Recording of the current tour is paused!" : text, recording_.tourName());
    }
}

}  // namespace trek
