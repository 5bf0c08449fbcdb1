/*
 * Connects the own finger menus and settings pages to the shell. The constructor builds the
 * controls toolkit, the menu tree, the settings pages and the catalogue store of entry actions,
 * then hands input to a MenuCommands object. The rest are callbacks that toolkit and manager sheet
 * make: each reads or changes the shell's settings, recording session, view host or catalogue,
 * then usually marks both panes' tracking views for redraw and reactivates the visible views. The
 * store's hooks let catalogue actions drop a map the views still show, refuse to touch the tour
 * being recorded, and follow a renamed selected tour.
 */
#include "app/ShellMenus.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/CatalogueBridge.h"
#include "app/ExportOptionsDialog.h"
#include "app/SettingsValues.h"
#include "app/Shell.h"
#include "app/Trace.h"
#include "gps/GpsConnection.h"
#include "gps/GpsReceiver.h"
#include "gps/PortList.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "platform/gui/GuiMessages.h"
#include "platform/gui/MessageBox.h"
#include "maps/calibration/MapDescription.h"
#include "settings/SettingsKeys.h"
#include "tours/exchange/TourExport.h"
#include "ui/manager/ManagerActions.h"
#include "settings/LanguageTable.h"
#include "settings/Settings.h"
#include "maps/image/RasterMap.h"
#include "tours/Tour.h"
#include "tours/TourWalker.h"
#include "ui/menus/MenuExtensions.h"
#include "ui/views/PoiSymbols.h"
#include "ui/views/TrackingView.h"

namespace trek {

namespace {

// The device that drives the menus by its keys alone.
constexpr const char* kKeysOnlyOem = "PLATFORM_OEM";

}  // namespace

// Order matters here: the menu tree is built, then the settings pages are built into it, and only
// then are the commands created over the finished tree. The toolkit gets its handler and lays
// itself out last. Taps are ignored only when the OEM string equals kKeysOnlyOem exactly, since
// that device drives the menus by keys alone.
ShellMenus::ShellMenus(Shell& shell) : shell_(shell) {
    UserControls::Environment env;
    env.system = &shell_.system_;
    env.main = shell_.main_;
    env.closed = [this] { closed(); };
    env.tapsIgnored = shell_.settings_.oem() == kKeysOnlyOem;
    env.trace = [](const std::string& text) { ShellTrace("%s", text.c_str()); };
    toolkit_ = std::make_unique<UserControls>(env);
    MenuTreeOptions options;
    options.dastra = isDastra();
    options.tourFilter = UiString(52);
    options.mapFilter = UiString(65);
    MenuTree tree = BuildMenuTree(*toolkit_, options);
    buildSettingsPages(tree);
    catalogue_bridge::ManagerStore::Hooks hooks;
    // Tells the store whether a path is the tour now being recorded. equivalent() with an error
    // code yields false when a path cannot be resolved, for instance a file not yet on disk, so
    // the plain string comparison is the fallback.
    hooks.isRecording = [this](const std::string& path) {
        if (!shell_.recording_.active()) return false;
        std::error_code ec;
        return std::filesystem::equivalent(path, shell_.recording_.tourPath(), ec) || path == shell_.recording_.tourPath();
    };
    // Before the store releases a map, every pane's TrackingView showing it selects no map, so no
    // view keeps the pointer. Views of other types fail the dynamic_cast and are skipped.
    hooks.releaseMap = [this](MapDescription* map) {
        for (Pane pane : {Pane::A, Pane::B})
            if (auto* t = dynamic_cast<TrackingView*>(shell_.host_.trackingView(pane)); t && t->currentMap() == map)
                t->selectMap(nullptr, std::nullopt, true);
    };
    // Renaming a tour or POI list that is the selected tour (compared ignoring case) carries the
    // selection to the new name. Map renames never touch it.
    hooks.renamed = [this](manager::ListKind kind, const std::string& from, const std::string& to) {
        if (kind != manager::ListKind::Maps && platform::EqualsNoCase(shell_.settings_.selectedTour, from))
            shell_.settings_.selectedTour = to;
    };
    hooks.eastLetter = shell_.settings_.eastLetter();
    store_ = std::make_unique<catalogue_bridge::ManagerStore>(std::move(hooks));
    commands_ = std::make_unique<MenuCommands>(*this, tree);
    toolkit_->setHandler(commands_.get());
    toolkit_->layout();
}

// Teardown runs in reverse dependence. The handler is detached first so the toolkit keeps no
// pointer to the commands being destroyed. The pages and commands then go before the toolkit they
// were built on.
ShellMenus::~ShellMenus() {
    toolkit_->setHandler(nullptr);
    settingsPages_.reset();
    commands_.reset();
    toolkit_.reset();
}

// Reads and clears the toolkit's flag together, so each key the menus consumed is reported only
// once to the shell's key handling.
bool ShellMenus::takeKey() {
    bool taken = toolkit_->keyTaken();
    toolkit_->clearKeyTaken();
    return taken;
}

void ShellMenus::openSettings() { toolkit_->open(commands_->tree().system); }

// One call both opens and closes: an open menu closes, a closed one opens on the maps list.
void ShellMenus::toggleLists() {
    if (toolkit_->isOpen()) toolkit_->close();
    else toolkit_->open(commands_->tree().maps);
}

// The end of "close": settings saved with their backup, the views drawn anew.
void ShellMenus::closed() {
    // A registered extension for the closing hook runs first, with a MenuItem carrying only that
    // command. Settings are saved after it, then the panes are laid out again and repainted.
    if (const MenuExtension* lists = FindMenuExtension(kMenusClosedHook); lists && lists->execute) {
        MenuItem closing;
        closing.command = kMenusClosedHook;
        lists->execute(*toolkit_, closing);
    }
    shell_.settings_.saveAll(true);
    shell_.settings_.saveSearchPaths();
    shell_.settings_.saveReceiver();
    ViewHost& host = shell_.host_;
    for (Pane pane : {Pane::A, Pane::B})
        if (TrackingViewBase* t = host.trackingView(pane)) t->markForRedraw();
    host.layoutPanes(shell_.main_->clientRect());
    host.reactivateVisibleViews();
    shell_.main_->invalidate();
}

// The settings pages act on the settings record and the view host directly.
void ShellMenus::buildSettingsPages(const MenuTree& tree) {
    Settings& settings = shell_.settings_;
    SettingsPages::Environment env;
    env.flags = &shell_.host_.flags();
    // Runs after any settings row changes. The recording distance is derived from the profile: 1
    // gives 50, 2 gives 25, 4 takes the selectable filter distance, and any other value (0, 3,
    // 5...) gives 100. The split is reapplied only for the two split rows, but layout and redraw
    // always happen.
    env.changed = [this](const SettingItem& row) {
        Settings& s = shell_.settings_;
        ViewHost& host = shell_.host_;
        // The effective recording distance follows the profile.
        const uint32_t profile = host.flags().recordingProfile();
        s.recordDistance = profile == 1 ? 50 : profile == 2 ? 25 : profile == 4 ? host.flags().fltDistSel() : 100;
        // Splits and info rows change the panes.
        if (platform::EqualsNoCase(row.name, "cfg_vsplit") || platform::EqualsNoCase(row.name, "cfg_hsplit")) host.applySplit();
        host.layoutPanes(shell_.main_->clientRect());
        for (Pane pane : {Pane::A, Pane::B})
            if (TrackingViewBase* t = host.trackingView(pane)) t->markForRedraw();
        host.reactivateVisibleViews();
        shell_.main_->invalidate();
    };
    env.backlightLevel = [this] { return shell_.host_.backlight().level; };
    // With backlight control off the host would also drop the dimming choices: leave it alone.
    env.setBacklight = [this](int level) {
        if (shell_.host_.canControlBacklight()) shell_.setBacklight(level);
    };
    env.backlightWokenByInput = [this] { return shell_.host_.backlight().wokenByInput; };
    // False when there is no receiver object at all, as well as when one exists but is not open.
    env.gpsConnected = [this] {
        auto receiver = shell_.gps_.receiver();
        return receiver && receiver->isOpen();
    };
    env.staticNavigation = [&settings] { return settings.gpsStaticNavigation; };
    // The setting is stored even with no receiver; a present receiver gets the change at once.
    env.setStaticNavigation = [this, &settings](bool on) {
        settings.gpsStaticNavigation = on;
        if (auto receiver = shell_.gps_.receiver()) receiver->setStaticNavigation(on);
    };
    env.ports = [] {
        std::vector<std::string> names;
        const PortList ports = EnumeratePorts(false);
        for (const PortEntry& e : ports.entries()) names.push_back(e.name);
        return names;
    };
    // These accessors bind the Settings record itself, so the pages read and write the live port
    // and baud without copies.
    env.port = [&settings] { return settings.port; };
    env.setPort = [&settings](const std::string& port) { settings.port = port; };
    env.baud = [&settings] { return settings.baud; };
    env.setBaud = [&settings](uint32_t baud) { settings.baud = baud; };
    env.localTime = [] {
        const platform::LocalTime now = platform::LocalNow();
        return std::pair<int, int>{now.hour, now.minute};
    };
    env.trace = [](const std::string& text) { ShellTrace("%s", text.c_str()); };
    settingsPages_ = std::make_unique<SettingsPages>(env);
    settingsPages_->build(*toolkit_, tree);
    settingsPages_->registerCommands();
}

void ShellMenus::trace(const std::string& text) { ShellTrace("%s", text.c_str()); }

void ShellMenus::message(const std::string& text, const std::string& caption) { shell_.message(text, caption); }

// ---- views ----

void ShellMenus::chooseLayout(uint32_t command) { shell_.setLayout(command, true); }

uint32_t ShellMenus::layoutCommand() const { return shell_.host_.layoutCommand(); }

bool ShellMenus::destinationGuidance() const { return shell_.host_.flags().destGuidance() != 0; }

void ShellMenus::setDestinationGuidance(bool on) {
    shell_.host_.flags().set_destGuidance(on ? 1 : 0);
    shell_.host_.reactivateVisibleViews();
}

bool ShellMenus::quickMapSelection() { return shell_.host_.currentTrackingView() != nullptr; }

// The whole drawing turns (the window system turns what it shows and the input).
void ShellMenus::rotateDisplay() { shell_.rotateDisplay(); }

int ShellMenus::displayOrientation() const { return static_cast<int>(shell_.host_.flags().displayOrientation()); }

// ---- recording ----

bool ShellMenus::recording() const { return shell_.recording_.active(); }

bool ShellMenus::recordingPaused() const { return shell_.host_.flags().recordingPaused() != 0; }

// Does nothing unless a recording is active; the trace reports the flag's state after the toggle.
void ShellMenus::togglePause() {
    if (!shell_.recording_.active()) return;
    ToggleRecordingPause(shell_.settings_.flags);
    ShellTrace("recording %s", recordingPaused() ? "paused" : "resumed");
}

// The path is taken before the session closes, and the recorded tour leaves the views before
// close() runs. The result is close()'s own, or false when nothing was recording.
bool ShellMenus::closeTour() {
    if (!shell_.recording_.active()) return false;
    const std::string path = shell_.recording_.tourPath();
    shell_.showRecordedTour(false);
    const bool ok = shell_.recording_.close();
    ShellTrace("tour closed %s", path.c_str());
    return ok;
}

std::string ShellMenus::tourFolder() const {
    const Settings& s = shell_.settings_;
    // Without search paths the data root is "\\". A first folder setting that is empty, or equal
    // to the data root, falls back to the root's "Tour" subfolder; e.g. root "\\SD" and an empty
    // setting give "\\SD" joined with "Tour", then mapped to a host path.
    const std::string data = s.searchPaths.empty() ? std::string("\\") : s.searchPaths.front();
    const std::string folder = !s.folders[0].empty() && s.folders[0] != data ? s.folders[0] : platform::JoinDevicePath(data, "Tour");
    return platform::MapPath(folder);
}

// A path the catalogue already knows is refused with the message in error. The target folder is
// created first. The new file is added to the catalogue only after startNew succeeds.
bool ShellMenus::startTour(const std::string& path, std::string* error) {
    if (catalogue_bridge::KnowsTour(path)) {
        if (error) *error = "This map or tour is already present in the manager list!";
        return false;
    }
    if (const std::string folder = platform::PathFolder(path); !folder.empty()) platform::MakeDirectories(folder);
    const uint32_t colour = shell_.host_.flags().tourDefColourNew();
    // The tour being recorded ends where the new one begins.
    if (shell_.recording_.active()) closeTour();
    // Only default colours 0 to 6 are passed on; any other value, e.g. 9, starts the tour with
    // colour 0.
    if (!shell_.recording_.startNew(path, colour <= 6 ? static_cast<int>(colour) : 0, error)) return false;
    catalogue_bridge::AddTourFile(path);
    shell_.showRecordedTour(true);
    ShellTrace("recording %s", path.c_str());
    return true;
}

// Returns whether the recorder gave an offset for the live POI; the views are reactivated either
// way so a written symbol shows at once.
bool ShellMenus::writePoi(const std::string& symbol) {
    if (!shell_.recording_.active()) return false;
    auto offset = shell_.recording_.recording()->recorder().addLivePoi(symbol);
    ShellTrace("poi %s %s", symbol.c_str(), offset ? "written" : "failed");
    shell_.host_.reactivateVisibleViews();
    return offset.has_value();
}

// Each entry points at a bitmap held by the POI symbol library singleton, not at a copy.
std::vector<MenuEnvironment::Symbol> ShellMenus::poiSymbols() const {
    std::vector<Symbol> out;
    const PoiSymbolLibrary& library = PoiSymbolLibrary::instance();
    for (const PoiSymbol& s : library.registry().symbols()) out.push_back({s.name, &library.bitmapFor(s)});
    return out;
}

// ---- catalogue ----

std::vector<MenuEnvironment::Entry> ShellMenus::entries(List list) const {
    std::vector<Entry> out;
    const Settings& s = shell_.settings_;
    // Map entries are marked current when their name equals the map selected in the current
    // tracking view. Maps carry colour -1; a map without a folder gets an empty folder instead of
    // a converted path.
    if (list == List::Maps) {
        TrackingViewBase* t = shell_.host_.currentTrackingView();
        const std::string shown = t ? t->selectedMap() : std::string();
        for (const auto& e : catalogue_bridge::ListMaps())
            out.push_back({e.name, e.folder.empty() ? std::string() : platform::ToDevicePath(e.folder), e.name == shown, -1});
        return out;
    }
    // Tours and POI lists share the catalogue's tour list; POI lists are named "POI...".
    for (const auto& e : catalogue_bridge::ListTours()) {
        // The prefix test ignores case, so "poi_cafes" lands in the POI list and is left out of
        // the tours list.
        const bool poi = platform::StartsWithNoCase(e.name, "POI");
        if ((list == List::Pois) != poi) continue;
        out.push_back({e.name, e.folder.empty() ? std::string() : platform::ToDevicePath(e.folder),
                       platform::EqualsNoCase(e.name, s.selectedTour), e.colour});
    }
    return out;
}

// Fails without a current TrackingView or an unknown map name. The result checks that the view
// really took the map, since selectMap itself returns nothing.
bool ShellMenus::selectMap(const std::string& name) {
    auto* view = dynamic_cast<TrackingView*>(shell_.host_.currentTrackingView());
    MapDescription* map = catalogue_bridge::FindMap(name);
    if (!view || !map) return false;
    view->selectMap(map, std::nullopt, false);
    // Shown at its middle, unless it is a tile source (those cover the world).
    if (auto* image = dynamic_cast<RasterMap*>(map); image && !map->isTileMap() && image->calibration().calibrated())
        view->setCentre(image->calibration().pixelToGeo(image->imageWidth() / 2, image->imageHeight() / 2).geo);
    shell_.host_.reactivateVisibleViews();
    ShellTrace("map selected %s", name.c_str());
    return view->selectedMap() == name;
}

// Selecting the already selected tour (ignoring case) clears the selection. Returns true only when
// a tour is now selected.
bool ShellMenus::selectTour(const std::string& name) {
    Settings& s = shell_.settings_;
    // The selected one again clears the selection.
    const bool clear = platform::EqualsNoCase(s.selectedTour, name);
    s.selectedTour = clear ? std::string() : name;
    shell_.host_.reactivateVisibleViews();
    ShellTrace("tour %s %s", clear ? "deselected" : "selected", name.c_str());
    return !clear;
}

int ShellMenus::stepTourColour(const std::string& name) {
    // The catalogue steps the tour's colour and returns the new value, which is passed back to the
    // menu.
    const int colour = catalogue_bridge::StepTourColour(name);
    ShellTrace("tour colour %s %d", name.c_str(), colour);
    shell_.host_.reactivateVisibleViews();
    return colour;
}

void ShellMenus::rescanSearchPaths() { shell_.reloadCatalogue(true); }

void ShellMenus::importTour(const std::string& path) { shell_.importFile(path); }

// On success the map is selected under its path stem, e.g. ".../alps.map" gives "alps"; a failed
// selection does not change the returned result.
bool ShellMenus::openMap(const std::string& path, std::string* error) {
    const bool ok = catalogue_bridge::OpenMap(path, shell_.settings_.eastLetter(), error);
    ShellTrace("map %s %s", ok ? "opened" : "failed", path.c_str());
    if (ok) selectMap(platform::PathStem(path));
    return ok;
}

// ---- settings and the program ----

std::string ShellMenus::searchPath(int number) const {
    const auto& paths = shell_.settings_.searchPaths;
    // Numbers are 1-based. Out of range gives an empty string, e.g. number 0, or 3 when only two
    // paths exist.
    return number >= 1 && static_cast<size_t>(number) <= paths.size() ? paths[static_cast<size_t>(number - 1)] : std::string();
}

void ShellMenus::setSearchPath(int number, const std::string& devicePath) {
    // Only slots 1 to 9 are accepted. A higher slot than the list holds grows it with empty paths
    // in between, e.g. setting 4 on two paths leaves slot 3 empty. The catalogue reloads without
    // rescanning symbols.
    if (number < 1 || number > 9) return;
    auto& paths = shell_.settings_.searchPaths;
    if (paths.size() < static_cast<size_t>(number)) paths.resize(static_cast<size_t>(number));
    paths[static_cast<size_t>(number - 1)] = devicePath;
    shell_.settings_.saveSearchPaths();
    ShellTrace("search path %d %s", number, devicePath.c_str());
    shell_.reloadCatalogue(false);
}

std::string ShellMenus::deviceFolders() const { return shell_.settings_.deviceSearchPaths; }

bool ShellMenus::isDastra() const { return platform::StartsWithNoCase(shell_.settings_.oem(), "N_HH_DASTRA"); }

// Only the code "DEU" (ignoring case) counts as German (1); any other code, empty included, is
// English (0).
int ShellMenus::language() const { return platform::EqualsNoCase(shell_.settings_.languageCode, "DEU") ? 1 : 0; }

void ShellMenus::setLanguage(int language) {
    Settings& s = shell_.settings_;
    // English is stored as an empty language code rather than a name of its own.
    s.languageCode = language == 1 ? "DEU" : "";
    s.loadLanguage(s.languageCode);
    ShellTrace("language %s", language == 1 ? "German" : "English");
}

// ---- manager lists ----

namespace {

// Any list that is neither Maps nor Tours maps to Pois.
manager::ListKind KindOf(MenuEnvironment::List list) {
    return list == MenuEnvironment::List::Maps ? manager::ListKind::Maps
           : list == MenuEnvironment::List::Tours ? manager::ListKind::Tours
                                                  : manager::ListKind::Pois;
}

// The stored value is in units of 1e-8 radian: e.g. 100000000 is 1 radian, about 57.2958 degrees.
double Degrees(int32_t geo) { return geo * 1e-8 * 180.0 / M_PI; }

}  // namespace

// Empty search-path slots are skipped, so the folder list may be shorter than the slot list and
// does not keep slot numbers.
std::vector<std::string> ShellMenus::managerFolders() const {
    std::vector<std::string> out;
    for (const std::string& p : shell_.settings_.searchPaths)
        if (!p.empty()) out.push_back(platform::MapPath(p));
    return out;
}

std::vector<manager::ManagerEntry> ShellMenus::managerEntries(List list) const { return catalogue_bridge::ManagerEntries(KindOf(list)); }

// Each list kind keeps its own value under the settings key in the LocalMachine hive.
std::optional<std::string> ShellMenus::managerState(manager::ListKind kind) const {
    return shell_.settings_.registry().getString(platform::HKey::LocalMachine, kSettingsKey, manager::StateValueName(kind));
}

void ShellMenus::storeManagerState(manager::ListKind kind, const std::string& text) {
    shell_.settings_.registry().setString(platform::HKey::LocalMachine, kSettingsKey, manager::StateValueName(kind), text);
    ShellTrace("manager state %s=%s", manager::StateValueName(kind), text.c_str());
}

void ShellMenus::managerChanged() {
    ViewHost& host = shell_.host_;
    for (Pane pane : {Pane::A, Pane::B})
        if (TrackingViewBase* t = host.trackingView(pane)) t->markForRedraw();
    host.reactivateVisibleViews();
}

// Returns true only on Yes; closing the box or any other answer counts as No.
bool ShellMenus::ask(const std::string& text, const std::string& caption) {
    // The manager asks before it removes: No is the default.
    const int answer = platform::ShowMessageBox(shell_.system_, text, caption,
                                                platform::MB_YESNO | platform::MB_DEFBUTTON2 | platform::MB_ICONQUESTION |
                                                    platform::MB_TOPMOST);
    ShellTrace("asked \"%s\": %s", text.c_str(), answer == platform::IDYES ? "yes" : "no");
    return answer == platform::IDYES;
}

UnitSystem ShellMenus::units() const { return shell_.host_.flags().unitSystem(); }

// The same options dialog as the manager sheet's export; the choice is kept for the run.
bool ShellMenus::chooseExportOptions(ExportOptions& options) {
    // Works on the options kept for the run, so the next dialog starts from the last choice. A
    // cancelled dialog returns false and leaves the caller's options untouched.
    ExportOptions& kept = RunExportOptions();
    if (!RunExportOptionsDialog(shell_.system_, kept)) return false;
    options = kept;
    return true;
}

// The reference points as GPX waypoints beside the map image ("<image>_refpoints.GPX").
std::string ShellMenus::exportReferencePoints(const std::string& name, std::string* error) {
    // Tile maps and maps without an image file are refused, as are maps with no reference points.
    // Every failure returns an empty string with the reason in error.
    MapDescription* map = catalogue_bridge::FindMap(name);
    if (!map || map->isTileMap() || map->imagePath.empty()) {
        if (error) *error = "the map has no reference points of its own";
        return {};
    }
    const auto& points = map->calibration().referencePoints();
    if (points.empty()) {
        if (error) *error = "the map has no reference points";
        return {};
    }
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<gpx version=\"1.1\" creator=\"Trekvane\" "
                       "xmlns=\"http://www.topografix.com/GPX/1/1\">\r\n";
    int n = 0;
    // Waypoints are named P1, P2 and so on in list order, with lat/lon in degrees to eight
    // decimals and the point's pixel x/y in the description.
    for (const ReferencePoint& p : points) {
        char line[256];
        std::snprintf(line, sizeof line, "<wpt lat=\"%.8f\" lon=\"%.8f\"><name>P%d</name><desc>x=%d y=%d</desc></wpt>\r\n",
                      Degrees(p.lat), Degrees(p.lon), ++n, p.x, p.y);
        text += line;
    }
    text += "</gpx>\r\n";
    // The file sits beside the image: "/data/alps.png" gives "/data/alps_refpoints.GPX". The
    // caller gets its device path, or an empty string when writing fails.
    const std::string path = platform::PathFolder(map->imagePath) + "/" + platform::PathStem(map->imagePath) + "_refpoints.GPX";
    if (!platform::WriteFileAtomic(path, text, error)) return {};
    ShellTrace("reference points %s", path.c_str());
    return platform::ToDevicePath(path);
}

std::string ShellMenus::entryDescription(List list, const std::string& name) const {
    if (list == List::Maps) {
        MapDescription* map = catalogue_bridge::FindMap(name);
        if (!map || map->descriptionPath.empty()) return {};
        // A map's description file is read with a 16384 limit and decoded as 8-bit text; a file
        // that cannot be read gives an empty string.
        auto text = platform::ReadWholeFile(map->descriptionPath, 16384);
        return text ? platform::Decode8BitText(*text) : std::string();
    }
    // Tours and POI lists take their description from the store's loaded tour; an unknown name
    // gives an empty string.
    catalogue_bridge::ManagerStore* store = store_.get();
    Tour* tour = store ? store->tour(name) : nullptr;
    if (!tour) return {};
    return tour->description().value_or(std::string());
}

std::string ShellMenus::entryProperties(List list, const std::string& name) const {
    if (list == List::Maps) {
        MapDescription* map = catalogue_bridge::FindMap(name);
        if (!map) return {};
        // Lines are joined with CRLF. File and description lines appear only when the paths exist;
        // visibility comes last.
        std::string text = "Name: " + map->name + "\r\nDate: " + map->date;
        if (!map->imagePath.empty()) text += "\r\nFile: " + platform::ToDevicePath(map->imagePath);
        if (!map->descriptionPath.empty()) text += "\r\nDescription: " + platform::ToDevicePath(map->descriptionPath);
        text += "\r\nReference points: " + std::to_string(map->calibration().referencePoints().size());
        text += std::string("\r\n") + (map->visible ? "Visible" : "Hidden");
        return text;
    }
    Tour* tour = store_ ? store_->tour(name) : nullptr;
    if (!tour) return {};
    std::string text = tour->infoText();
    TourWalker walker;
    // The length line is appended only when the walk of the tour succeeds, in the user's unit
    // system.
    if (walker.walk(tour))
        text += "\r\nLength: " + manager::ManagerActions::lengthText(walker.statistics().distance, units());
    return text;
}

void ShellMenus::showInfo() { shell_.showAbout(); }

void ShellMenus::toBackground() { shell_.hideToBackground(); }

// Posting instead of destroying at once lets the menu's own handler finish before the window goes.
void ShellMenus::exitProgram() {
    // The main window goes after the menu's own message has been handled.
    shell_.main_->post(platform::WM_COMMAND, ID_CMD_DESTROY, 0);
}

}  // namespace trek
