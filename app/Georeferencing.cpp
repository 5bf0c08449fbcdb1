#include "app/Georeferencing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/CatalogueBridge.h"
#include "app/RecordingSession.h"
#include "app/SettingsValues.h"
#include "app/Trace.h"
#include "geo/GeoDistance.h"
#include "geo/GeoText.h"
#include "geo/Utm.h"
#include "maps/calibration/DescriptionFile.h"
#include "maps/calibration/GridSolver.h"
#include "maps/calibration/LinearCalibration.h"
#include "maps/catalogue/MapCatalogue.h"
#include "maps/catalogue/MapLoading.h"
#include "maps/image/ImageKinds.h"
#include "maps/image/RasterMap.h"
#include "maps/image/TiledMap.h"
#include "maps/image/TvmWriter.h"
#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/dialog/ButtonControls.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/FileChooser.h"
#include "platform/gui/dialog/ListControls.h"
#include "settings/Settings.h"
#include "tours/PointStatistics.h"
#include "tours/TourFormat.h"
#include "tours/TourRecorder.h"
#include "tours/TourRecording.h"
#include "tours/TourWalker.h"
#include "ui/ViewHost.h"
#include "ui/views/PointMenu.h"
#include "ui/views/TrackingView.h"
#include "ui/views/ViewEnvironment.h"
#include "ui/views/ViewGeometry.h"

namespace trek {

using platform::ControlKind;
using platform::Dialog;
using platform::DialogTemplate;
using platform::Message;

namespace {

// Commands of the point menu.
enum : int {
    kMenuRef1 = 1,
    kMenuRef2,
    kMenuDestination,
    kMenuAddPoi,
    kMenuCentre,
    kMenuMeasure,
    kMenuEndMeasure,
    kMenuStatistics,
    kMenuDeletePoint,
};

// Controls of the dialogs.
enum : int {
    IDC_SEL_LIST = 2101,
    IDC_SEL_HELP = 2102,
    IDC_REF_PIXEL_X = 2111,
    IDC_REF_PIXEL_Y = 2112,
    IDC_REF_LAT = 2113,
    IDC_REF_LON = 2114,
    IDC_REF_TOUR = 2115,
    IDC_REF_TITLE = 2116,
    IDC_LIST_POINTS = 2121,
    IDC_LIST_TEST = 2122,
    IDC_SAVE_PATH = 2131,
    IDC_SAVE_TVM = 2132,
};

// About a metre a pixel: a stand-in placement for an image that has no
// calibration yet, so that it can be shown and pressed on.
constexpr double kStandInGeoPerPixel = 16.0;
// How near (in screen pixels, times the display scale) a press must be to a tour's point.
constexpr int kTourPointReach = 10;

constexpr const char* kCalibrationHelp =
    "Choose a map of the list, or import an image or a calibration file.\r\n\r\n"
    "The map is shown; tap and hold on a point whose position you know and choose "
    "\"Ref1 (Geo./Tour)\" or \"Ref2 (Geo./Tour)\". Type the position or take it from the "
    "selected tour. Place the two points far apart, diagonally.\r\n\r\n"
    "When finished select 'Tools-->Map Calibration' again to save.";

// Only plain digits, at most seven of them, so the value cannot overflow int32. For example, "640"
// with limit 800 gives 640, while "1024", "-5", "" or "12a" give nothing. The limit itself is
// allowed.
std::optional<int32_t> ReadPixel(const std::string& text, int32_t limit) {
    if (text.empty() || text.size() > 7) return std::nullopt;
    int32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > limit) return std::nullopt;
    return v;
}

// Formats one integer into a 64-byte buffer; longer results are cut off.
std::string Printf(const char* format, int value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

}  // namespace

std::optional<GeoPoint> ReadUtmPosition(const std::string& text) {
    int zone = 0;
    char band = 0;
    long long easting = 0, northing = 0;
    int used = 0;
    // %n is not counted by sscanf, so exactly four conversions must succeed, and the trailing
    // space plus %n must reach the end of the text. For example, "32 U 500000 5400000 " passes,
    // while "32U 500000 5400000 x" is refused.
    if (std::sscanf(text.c_str(), " %d %c %lld %lld %n", &zone, &band, &easting, &northing, &used) != 4 ||
        static_cast<size_t>(used) != text.size())
        return std::nullopt;
    band = static_cast<char>(std::toupper(static_cast<unsigned char>(band)));
    // Band letters as listed here; I, O and any letter outside C..X are refused.
    static const std::string kBands = "CDEFGHJKLMNPQRSTUVWX";
    if (zone < 1 || zone > 60 || kBands.find(band) == std::string::npos) return std::nullopt;
    if (easting < kMinEasting || easting > kMaxEasting || northing < 0 || northing > kMaxNorthing) return std::nullopt;
    cUTM utm;
    utm.SetUtm(zone, band, static_cast<double>(easting), static_cast<double>(northing));
    // The result is rounded into the program's integer geo units, longitude first.
    return GeoPoint{DegreesToGeoRounded(utm.longitude), DegreesToGeoRounded(utm.latitude)};
}

// Both products must be strictly positive: the point with the larger x must have the larger
// longitude, and the one with the larger y the larger latitude. Equal x, y, lon or lat in the two
// points gives zero and fails. For example, (0,0 at lon 0, lat 0) against (100,80 at lon 10, lat
// 8) passes.
bool ReferencePairOriented(const ReferencePoint& a, const ReferencePoint& b) {
    const int64_t east = (int64_t(a.x) - b.x) * (int64_t(a.lon) - b.lon);
    const int64_t north = (int64_t(a.y) - b.y) * (int64_t(a.lat) - b.lat);
    return east > 0 && north > 0;
}

std::string ChooserFilterText(const std::string& filter) {
    // Lines alternate: a name, its patterns; an empty line ends the list.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < filter.size()) {
        size_t end = filter.find('\n', start);
        if (end == std::string::npos) end = filter.size();
        lines.push_back(filter.substr(start, end - start));
        start = end + 1;
    }
    // Patterns are lower-cased and each kept once, in first-seen order. For example,
    // "Images\n*.PNG;*.jpg\nMore\n*.png" gives "Images (*.png;*.jpg)". Only the first name line is
    // used, and an empty filter gives "Maps ()".
    std::string patterns;
    std::vector<std::string> seen;
    for (size_t i = 1; i < lines.size(); i += 2) {
        size_t from = 0;
        const std::string& l = lines[i];
        while (from <= l.size() && !l.empty()) {
            size_t end = l.find(';', from);
            if (end == std::string::npos) end = l.size();
            std::string p = platform::ToLowerAscii(l.substr(from, end - from));
            if (!p.empty() && std::find(seen.begin(), seen.end(), p) == seen.end()) {
                seen.push_back(p);
                patterns += (patterns.empty() ? "" : ";") + p;
            }
            from = end + 1;
        }
    }
    return (lines.empty() ? std::string("Maps") : lines[0]) + " (" + patterns + ")";
}

// ---- CalibrationState ----

bool CalibrationState::offer(int index, const ReferencePoint& point) {
    // A new point is checked against the other slot's pending point if there is one, else against
    // its accepted point. With an empty other slot anything is accepted.
    const Slot& other = slots_[1 - index];
    const std::optional<ReferencePoint>& against = other.pending ? other.pending : other.accepted;
    // A refused point changes nothing, not even the changed flag.
    if (against && !ReferencePairOriented(point, *against)) return false;
    slots_[index].pending.reset();
    slots_[index].accepted = point;
    changed_ = true;
    return true;
}

bool CalibrationState::offerBoth(const ReferencePoint& first, const ReferencePoint& second) {
    // One orientation check for the pair; on success both slots are replaced at once.
    if (!ReferencePairOriented(first, second)) return false;
    slots_[0] = {first, std::nullopt};
    slots_[1] = {second, std::nullopt};
    changed_ = true;
    return true;
}

std::vector<std::string> CalibrationState::listLines(char eastLetter) const {
    std::vector<std::string> lines;
    for (int i = 0; i < 2; ++i) {
        // One line per slot, e.g. the entry name for 1, then latitude, longitude and the pixel
        // "(x,y)", or "-" while the slot is empty.
        std::string line = Printf(kReferenceEntryFormat, i + 1) + ": ";
        if (const auto& p = slots_[i].accepted) {
            line += FormatLatitude(p->lat, 2, CoordinateFormat::Degrees) + " " +
                    FormatLongitude(p->lon, 2, CoordinateFormat::Degrees, eastLetter) + " (" + std::to_string(p->x) +
                    "," + std::to_string(p->y) + ")";
        } else {
            line += "-";
        }
        lines.push_back(line);
    }
    return lines;
}

// ---- Georeferencing ----

Georeferencing& Georeferencing::instance() {
    static Georeferencing g;
    return g;
}

void Georeferencing::install(Environment environment) {
    env_ = environment;
    if (!env_.host) return;
    // Only panes that hold a TrackingView get the hold handler. The handler keeps the view and
    // this instance, which lives for the whole program.
    for (Pane pane : {Pane::A, Pane::B})
        if (auto* t = dynamic_cast<TrackingView*>(env_.host->trackingView(pane)))
            t->setHoldHandler([this, t](platform::Point screen, GeoPoint position) { onHold(*t, screen, position); });
    // The measured length is offered to the views through a hook, so they can show it without
    // knowing this class.
    ViewHooks().measuredLength = [this] { return measuredLength(); };
}

TrackingView* Georeferencing::view() const {
    return env_.host ? dynamic_cast<TrackingView*>(env_.host->currentTrackingView()) : nullptr;
}

void Georeferencing::message(const std::string& text, const std::string& caption) const {
    if (env_.system) platform::ShowMessageBox(*env_.system, text, caption, platform::MB_OK | platform::MB_TOPMOST);
}

void Georeferencing::refreshViews() {
    if (!env_.host) return;
    for (Pane pane : {Pane::A, Pane::B})
        if (auto* t = dynamic_cast<TrackingView*>(env_.host->trackingView(pane))) {
            // Both panes learn whether a calibration is running and which measured route to draw,
            // not only the current one.
            t->overlays().calibrating = state_ != nullptr;
            t->overlays().measuredRoute = measured_;
            t->markForRedraw();
            if (t->window()) t->window()->invalidate();
        }
    env_.host->reactivateVisibleViews();
}

void Georeferencing::onCommand() {
    if (!env_.system) return;
    // The same command starts a calibration, or during one opens the reference point list.
    if (state_) showPointsList();
    else startCalibration();
}

// ---- choosing the map ----

void Georeferencing::startCalibration() {
    std::vector<RasterMap*> maps;
    // Tile maps are left out; only single-image raster maps can be calibrated here.
    for (MapDescription* e = MapCatalogue::instance().list(kMapTypeRaster).head; e; e = e->next)
        if (auto* r = AsImageMap(e); r && !e->isTileMap()) maps.push_back(r);
    DialogTemplate t;
    t.caption = kMapSelectionCaption;
    t.size = {230, 300};
    t.controls = {
        {ControlKind::ListBox, IDC_SEL_LIST, {6, 6, 224, 204}},
        {ControlKind::Button, platform::IDYES, {6, 210, 113, 250}, "Import...", maps.empty() ? platform::BS_DEFPUSHBUTTON : 0u},
        {ControlKind::Button, IDC_SEL_HELP, {117, 210, 224, 250}, "Help"},
        {ControlKind::Button, platform::IDOK, {6, 254, 113, 294}, "Calibrate",
         maps.empty() ? platform::WS_DISABLED : platform::BS_DEFPUSHBUTTON},
        {ControlKind::Button, platform::IDCANCEL, {117, 254, 224, 294}, "Cancel"},
    };
    int chosen = -1;
    const int result = Dialog::runModal(*env_.system, t, [&](Dialog& d, const Message& m) -> int64_t {
        auto* list = d.get<platform::ListBoxControl>(IDC_SEL_LIST);
        if (m.message == platform::WM_INITDIALOG) {
            // Uncalibrated maps are marked " (?)"; the list order matches `maps`, so the selection
            // index picks the same map.
            for (RasterMap* r : maps) list->addString(r->name + (r->calibration().calibrated() ? "" : " (?)"));
            if (!maps.empty()) list->setCurSel(0);
            return 0;
        }
        if (m.message != platform::WM_COMMAND) return 0;
        const int id = platform::LoWord(m.wParam);
        if (id == IDC_SEL_HELP) {
            platform::ShowMessageBox(d.system(), kCalibrationHelp, kCalibrationHelpTitle, platform::MB_OK);
            // Returning 1 keeps the selection dialog open after the help.
            return 1;
        }
        // The selection is read while the list still exists, before the dialog closes.
        if (id == platform::IDOK) chosen = list->curSel();
        return 0;
    });
    ShellTrace("map selection %d", result);
    if (result == platform::IDYES) {
        // importMap may succeed with a null map when the loaded entry is not an image map; only a
        // real map starts a calibration.
        if (auto map = importMap(); map && *map) beginOn(*map, true);
        return;
    }
    // A stale or missing selection is ignored as if Cancel had been pressed.
    if (result != platform::IDOK || chosen < 0 || chosen >= static_cast<int>(maps.size())) return;
    beginOn(maps[chosen], false);
}

std::optional<RasterMap*> Georeferencing::importMap() {
    platform::FileChooserOptions o;
    o.caption = "Import map";
    o.filterText = ChooserFilterText(kMapImportFilter);
    const std::string data =
        env_.settings && !env_.settings->searchPaths.empty() ? env_.settings->searchPaths.front() : std::string("\\");
    o.folder = platform::MapPath(data);
    const std::vector<std::string> files = platform::RunFileChooser(*env_.system, o);
    if (files.empty()) return std::nullopt;
    const std::string& path = files.front();
    ShellTrace("calibration import %s", path.c_str());
    const char east = env_.settings ? env_.settings->eastLetter() : 'E';

    // Files whose extension is not an image kind go through the catalogue's own loading.
    if (ImageKindFromExtension(path) == ImageKind::None) {
        // A container or a calibration file: loaded as the catalogue loads it.
        std::string error;
        MapDescription* entry = catalogue_bridge::FindOrLoadMap(path, east, &error);
        if (!entry) {
            message(error.empty() ? "Error loading map!" : error, path);
            return std::nullopt;
        }
        RasterMap* map = AsImageMap(entry);
        // Re-calibrating a map that already has a calibration needs a Yes; No cancels the import.
        if (map && map->calibration().calibrated()) {
            if (platform::ShowMessageBox(*env_.system, kReinsertQuestion, kMapSelectionCaption, platform::MB_YESNO) !=
                platform::IDYES)
                return std::nullopt;
        }
        return map;
    }

    // A bare image. Known already (in the catalogue, or described beside it)?
    RasterMap* known = nullptr;
    for (MapDescription* e = MapCatalogue::instance().list(kMapTypeRaster).head; e; e = e->next)
        if (auto* r = AsImageMap(e); r && platform::EqualsNoCase(r->imagePath, path)) known = r;
    const std::string base = platform::PathWithoutExtension(path);
    const bool described = platform::FileExists(base + ".CAL") || platform::FileExists(base + ".cal");
    if ((known && known->calibration().calibrated()) || described) {
        if (platform::ShowMessageBox(*env_.system, kReinsertQuestion, kMapSelectionCaption, platform::MB_YESNO) !=
            platform::IDYES)
            return std::nullopt;
    }
    if (known) return known;
    // A new image gets an empty linear calibration, and the catalogue takes ownership of it.
    std::unique_ptr<RasterMap> map = RasterMap::openImage(path);
    if (!map) return std::nullopt;  // the reader said why
    map->setCalibration(std::make_unique<LinearCalibration>());
    return static_cast<RasterMap*>(MapCatalogue::instance().add(std::move(map)));
}

void Georeferencing::beginOn(RasterMap* map, bool freshPoints) {
    if (!map) return;
    state_ = std::make_unique<CalibrationState>(map);
    // The calibration as it was is kept so that finish() can put it back.
    before_ = map->calibration().clone();
    const auto& refs = map->calibration().referencePoints();
    // An existing calibration is loaded with its first two reference points and marked saved, so
    // an unchanged finish does not ask to save.
    if (!freshPoints && map->calibration().calibrated() && refs.size() >= 2) {
        state_->offerBoth(refs[0], refs[1]);
        state_->setSaved();
    }
    provisional_ = freshPoints || !map->calibration().calibrated();
    if (provisional_) placeProvisionally();
    ShellTrace("calibrating %s (%s)", map->name.c_str(), provisional_ ? "new" : "calibrated");
    if (TrackingView* v = view()) {
        v->setPinned(false);
        v->showMapAtMiddle(map);
        // The view is unpinned only for the switch to this map, then pinned again.
        v->setPinned(true);  // the automatic choice must not take the map away
    }
    refreshViews();
}

void Georeferencing::placeProvisionally() {
    RasterMap* map = state_->map();
    GeoPoint c{0, 0};
    if (TrackingView* v = view()) c = v->centre();
    const double cosLat = std::max(0.05, std::cos(GeoToRadians(c.lat)));
    const double kLon = kStandInGeoPerPixel / cosLat, kLat = kStandInGeoPerPixel;
    const int32_t w = std::max(2, map->imageWidth()), h = std::max(2, map->imageHeight());
    // Maps pixel (x,y) so that the image middle lands on the view centre. For example, in a
    // 1000x800 image, pixel (0,0) is 500 steps west and 400 steps of 16 units below the centre in
    // latitude.
    auto at = [&](int32_t x, int32_t y) {
        return ReferencePoint{x, y, static_cast<int32_t>(std::lround(c.lon + (x - w / 2) * kLon)),
                              static_cast<int32_t>(std::lround(c.lat + (y - h / 2) * kLat))};
    };
    auto standIn = std::make_unique<LinearCalibration>();
    // The two corners (0,0) and (w,h) form a pair that ReferencePairOriented accepts, because both
    // axes grow together.
    standIn->setReferencePoints({at(0, 0), at(w, h)});
    standIn->calibrate();
    map->setCalibration(std::move(standIn));
    map->visible = true;
}

// ---- the press-and-hold menu ----

std::optional<Georeferencing::TourHit> Georeferencing::tourPointNear(TrackingView& view, platform::Point local) const {
    const ViewProjection p = view.projection();
    // The reach follows the display scale only when both host and system are set; otherwise it is
    // 10 pixels.
    const int reach = kTourPointReach * (env_.host ? std::max(1, env_.system ? env_.system->scale() : 1) : 1);
    struct Finder : TourWalker {
        const ViewProjection* p;
        platform::Point at;
        int64_t best;
        std::optional<TourHit> hit;
        Tour* tour = nullptr;
        void onPoint(const TourPoint& point) override {
            TourWalker::onPoint(point);
            double x, y;
            p->toScreen(GeoPoint{point.lon, point.lat}, x, y);
            const int64_t dx = std::llround(x) - at.x, dy = std::llround(y) - at.y;
            // The limit is the reach squared, and each hit lowers it. A point at the same distance
            // replaces the one before, so of equal distances the last one walked wins.
            if (dx * dx + dy * dy > best) return;
            best = dx * dx + dy * dy;
            // The hit keeps the walker's offset of the point, used later for statistics and
            // deletion, and its easting/northing for the on-screen mark.
            hit = TourHit{tour, pointOffset(), GeoPoint{point.lon, point.lat}, point.easting, point.northing};
        }
    } finder;
    finder.p = &p;
    finder.at = local;
    finder.best = int64_t(reach) * reach;
    for (Tour* tour : view.drawnTours()) {
        finder.tour = tour;
        finder.walk(tour);
    }
    return finder.hit;
}

void Georeferencing::onHold(TrackingView& view, platform::Point screen, GeoPoint position) {
    if (!env_.system) return;
    pressedView_ = &view;
    pressed_ = position;
    // Earlier press results are cleared, so a menu command never acts on a previous press.
    pressedPixel_.reset();
    pressedTour_.reset();
    platform::Menu menu;
    if (state_) {
        // The pressed image pixel, rounded from the sub-pixel conversion.
        const PixelPoint sub = state_->map()->calibration().geoToPixel(position, true);
        // The conversion result is divided by 100 and rounded, e.g. 12349 becomes pixel 123. The
        // pressed geo position travels with it.
        pressedPixel_ = ReferencePoint{static_cast<int32_t>(std::lround(sub.x / 100.0)),
                                       static_cast<int32_t>(std::lround(sub.y / 100.0)), position.lon, position.lat};
        ShellTrace("calibration press pixel %d %d", pressedPixel_->x, pressedPixel_->y);
        menu.append(kMenuRef1, kRef1Item);
        menu.append(kMenuRef2, kRef2Item);
        menu.append(kMenuCentre, "Centre here");
    } else {
        const platform::Point local = view.window() ? view.window()->fromScreen(screen) : screen;
        // The tour search works in view-relative coordinates: screen to window, then minus the
        // view's top-left.
        pressedTour_ = tourPointNear(view, {local.x - view.rect().left, local.y - view.rect().top});
        if (pressedTour_) {
            menu.append(kMenuStatistics, kStatisticsItem);
            menu.append(kMenuDeletePoint, "Delete point");
            menu.appendSeparator();
            // The found point is highlighted while the menu is open; deleting a point clears the
            // highlight.
            view.tourMarks().chosen = std::make_pair(pressedTour_->easting, pressedTour_->northing);
            view.markForRedraw();
            if (view.window()) view.window()->invalidate();
        }
        menu.append(kMenuDestination, "Set destination");
        menu.append(kMenuAddPoi, "Add POI here");
        menu.append(kMenuCentre, "Centre here");
        menu.append(kMenuMeasure, "Measure distance");
        // "End measurement" only appears once a measurement has points.
        if (!measured_.empty()) menu.append(kMenuEndMeasure, "End measurement");
    }
    ShellTrace("point menu at %d %d", screen.x, screen.y);
    PointMenu::open(*env_.system, menu, screen, [this](int id) { onMenuCommand(id); });
}

Tour* Georeferencing::selectedTour() const {
    // An active recording's tour takes precedence over the tour selected in the settings.
    if (env_.recording && env_.recording->active() && env_.recording->recording())
        return &env_.recording->recording()->tour();
    if (!env_.settings) return nullptr;
    // Matched by display name; the first catalogue tour with that name is used.
    for (Tour* t : catalogue_bridge::Tours())
        if (t->displayName() == env_.settings->selectedTour) return t;
    return nullptr;
}

void Georeferencing::onMenuCommand(int id) {
    // Commands act on the view that was pressed, falling back to the current one.
    TrackingView* v = pressedView_ ? pressedView_ : view();
    if (!v) return;
    ShellTrace("point menu %d", id);
    switch (id) {
        case kMenuRef1:
        // Reference points refresh the views themselves, so these return before the common
        // refresh.
        case kMenuRef2: setReferencePoint(id == kMenuRef1 ? 0 : 1); return;
        case kMenuCentre:
            // Following is turned off first, so the view does not jump back to the GPS position.
            v->setFollowing(false);
            v->setCentre(pressed_);
            break;
        case kMenuDestination: {
            v->overlays().destination = pressed_;
            v->overlays().destinationName.clear();
            if (env_.settings) {
                env_.settings->saveDestination(pressed_.lat, pressed_.lon);
                // Guidance is turned on both in the stored settings and in the host's live flags.
                env_.settings->flags.set_destGuidance(1);
            }
            if (env_.host) env_.host->flags().set_destGuidance(1);
            ShellTrace("destination %d %d", pressed_.lat, pressed_.lon);
            break;
        }
        case kMenuAddPoi: {
            bool ok = false;
            std::string where;
            if (env_.recording && env_.recording->active() && env_.recording->recording()) {
                TourRecorder& r = env_.recording->recording()->recorder();
                // The point goes into the running recording as a waypoint, then the recorder is
                // flushed.
                ok = r.appendPoint(pressed_.lon, pressed_.lat, 0, 0, true, tourfile::kWaypointBit, true) &&
                     r.appendAttached("") && r.flush();
                where = env_.recording->recording()->tour().displayName();
            } else {
                // No recording: a POI list of its own in the POI folder.
                std::string folder = env_.settings && !env_.settings->folders[1].empty()
                                         ? platform::MapPath(env_.settings->folders[1])
                                         : platform::DataFolder();
                platform::MakeDirectories(folder);
                // A '/' is added only when the folder is not empty and does not already end with
                // one.
                const std::string path = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + "Map points.TUR";
                Tour tour("Map points", path);
                TourRecorder::Options options;
                options.timeMarks = false;
                options.kind = Tour::kTour;
                TourRecorder r(tour, options);
                ok = r.start() && r.appendPoint(pressed_.lon, pressed_.lat, 0, 0, true, tourfile::kWaypointBit, true) &&
                     r.appendAttached("") && r.closeRun(true);
                where = path;
                // The POI file is added to the catalogue only when it was written in full.
                if (ok) catalogue_bridge::FindOrAddTour(path);
            }
            ShellTrace("poi %s at %d %d in %s", ok ? "added" : "failed", pressed_.lat, pressed_.lon, where.c_str());
            if (!ok) message("The POI could not be written.", "POI");
            break;
        }
        case kMenuMeasure:
            measured_.push_back(pressed_);
            // For example, points at 0 m, 120 m and 200 m along a straight line give 200 m; one
            // point gives 0.
            ShellTrace("measure %zu points %.1f m", measured_.size(), measuredLength().value_or(0));
            break;
        case kMenuEndMeasure:
            measured_.clear();
            ShellTrace("measure ended");
            break;
        case kMenuStatistics: {
            if (!pressedTour_) return;
            auto s = ComputePointStatistics(*pressedTour_->tour, pressedTour_->offset);
            // No statistics for this offset means no message box, and no refresh either.
            if (!s) return;
            DisplayFormat display = env_.settings ? DisplayFormatOf(*env_.settings) : DisplayFormat{};
            // The unit system comes from the host's live flags, overriding the one in the
            // settings.
            display.units = env_.host ? env_.host->flags().unitSystem() : UnitSystem::Metric;
            message(FormatPointStatistics(*s, display.units, FormatLatitude(s->point.lat, 3, display),
                                          FormatLongitude(s->point.lon, 3, display)),
                    pressedTour_->tour->displayName());
            ShellTrace("statistics shown %u", pressedTour_->offset);
            break;
        }
        case kMenuDeletePoint: {
            if (!pressedTour_) return;
            const bool ok = TourRecorder::deletePoint(*pressedTour_->tour, pressedTour_->offset);
            ShellTrace("point %u %s", pressedTour_->offset, ok ? "deleted" : "not deleted");
            // The highlight is cleared whether or not the deletion worked.
            v->tourMarks().chosen.reset();
            if (!ok) message("The point could not be deleted.", pressedTour_->tour->displayName());
            break;
        }
        // Unknown ids change nothing and skip the refresh.
        default: return;
    }
    refreshViews();
}

std::optional<double> Georeferencing::measuredLength() const {
    // No points gives no length; a single point gives 0 m.
    if (measured_.empty()) return std::nullopt;
    double metres = 0;
    for (size_t i = 1; i < measured_.size(); ++i) metres += GeoDistance(measured_[i - 1], measured_[i]);
    return metres;
}

// ---- reference points ----

void Georeferencing::setReferencePoint(int index) {
    if (!state_ || !pressedPixel_) return;
    const char east = env_.settings ? env_.settings->eastLetter() : 'E';
    RasterMap* map = state_->map();
    std::string x = std::to_string(pressedPixel_->x), y = std::to_string(pressedPixel_->y), lat, lon;
    if (!provisional_) {
        lat = FormatLatitude(pressed_.lat, 4, CoordinateFormat::Degrees);
        lon = FormatLongitude(pressed_.lon, 4, CoordinateFormat::Degrees, east);
    }
    // Each pass opens the dialog with the texts typed last time, until a valid entry, a Cancel or
    // an orientation refusal.
    for (;;) {
        DialogTemplate t;
        t.caption = Printf(kReferenceEntryFormat, index + 1);
        t.size = {230, 212};
        t.controls = {
            {ControlKind::Static, IDC_REF_TITLE, {6, 2, 224, 20}, "Pixel x / y:"},
            {ControlKind::Edit, IDC_REF_PIXEL_X, {6, 20, 113, 46}, x, platform::ES_NUMBER},
            {ControlKind::Edit, IDC_REF_PIXEL_Y, {117, 20, 224, 46}, y, platform::ES_NUMBER},
            {ControlKind::Static, 0xFFFF, {6, 50, 224, 68}, "Latitude / Longitude (or UTM):"},
            {ControlKind::Edit, IDC_REF_LAT, {6, 68, 224, 94}, lat},
            {ControlKind::Edit, IDC_REF_LON, {6, 98, 224, 124}, lon},
            {ControlKind::Button, IDC_REF_TOUR, {6, 130, 224, 162}, "Tour"},
            {ControlKind::Button, platform::IDOK, {6, 168, 113, 208}, "OK", platform::BS_DEFPUSHBUTTON},
            {ControlKind::Button, platform::IDCANCEL, {117, 168, 224, 208}, "Cancel"},
        };
        const int result = Dialog::runModal(*env_.system, t, [&](Dialog& d, const Message& m) -> int64_t {
            if (m.message == platform::WM_INITDIALOG) {
                d.setFocus(IDC_REF_LAT);  // the pixel is usually right as pressed
                return 0;
            }
            if (m.message != platform::WM_COMMAND) return 0;
            const int id = platform::LoWord(m.wParam);
            if (id == IDC_REF_TOUR) {
                // The nearest point of the selected tour to the typed position,
                // or to the pressed one on a calibrated map.
                Tour* tour = selectedTour();
                const GeoAngleRead la = ReadGeoAngle(d.itemText(IDC_REF_LAT)), lo = ReadGeoAngle(d.itemText(IDC_REF_LON));
                std::optional<GeoPoint> near;
                if (la.ok && lo.ok) near = GeoPoint{lo.value, la.value};
                else if (!provisional_) near = pressed_;
                if (!tour) {
                    platform::ShowMessageBox(d.system(), "No tour is selected.", "Tour", platform::MB_OK);
                    return 1;
                }
                struct Nearest : TourWalker {
                    std::optional<GeoPoint> to, best;
                    double metres = 1e300;
                    void onPoint(const TourPoint& p) override {
                        TourWalker::onPoint(p);
                        const GeoPoint g{p.lon, p.lat};
                        const double dist = to ? GeoDistance(*to, g) : 0;
                        // With no target position every distance is 0, so the tour's first point
                        // is taken.
                        if (!best || dist < metres) best = g, metres = dist;
                    }
                } nearest;
                nearest.to = near;
                nearest.walk(tour);
                if (!nearest.best) {
                    platform::ShowMessageBox(d.system(), "The tour has no points.", "Tour", platform::MB_OK);
                    return 1;
                }
                d.setItemText(IDC_REF_LAT, FormatLatitude(nearest.best->lat, 4, CoordinateFormat::Degrees));
                d.setItemText(IDC_REF_LON, FormatLongitude(nearest.best->lon, 4, CoordinateFormat::Degrees, east));
                return 1;
            }
            if (id == platform::IDOK) {
                // The fields are copied before the dialog closes, because the controls are gone
                // after runModal returns.
                x = d.itemText(IDC_REF_PIXEL_X);
                y = d.itemText(IDC_REF_PIXEL_Y);
                lat = d.itemText(IDC_REF_LAT);
                lon = d.itemText(IDC_REF_LON);
            }
            return 0;
        });
        if (result != platform::IDOK) return;
        // Read what was typed; anything unreadable is said and the dialog comes back with it.
        const std::optional<int32_t> px = ReadPixel(x, std::min(kMaxPixel, map->imageWidth()));
        const std::optional<int32_t> py = ReadPixel(y, std::min(kMaxPixel, map->imageHeight()));
        GeoAngleRead la = ReadGeoAngle(lat), lo = ReadGeoAngle(lon);
        if (const std::optional<GeoPoint> utm = ReadUtmPosition(lat)) {
            // A UTM position in the first field stands for both.
            la = {true, utm->lat, 0, {}};
            lo = {true, utm->lon, 0, {}};
        }
        std::string problem;
        if (!px || !py)
            problem = "The pixel must be a whole number from 0 to the image size (" + std::to_string(map->imageWidth()) +
                      " x " + std::to_string(map->imageHeight()) + ").";
        else if (!la.ok || la.value < -geo::kQuarterTurn || la.value > geo::kQuarterTurn)
            problem = "Cannot read the latitude \"" + lat + "\"" + (la.ok ? " (-90..90 degrees)." : ": " + la.problem);
        else if (!lo.ok || lo.value < -geo::kHalfTurn || lo.value > geo::kHalfTurn)
            problem = "Cannot read the longitude \"" + lon + "\"" + (lo.ok ? " (-180..180 degrees)." : ": " + lo.problem);
        if (!problem.empty()) {
            ShellTrace("reference point refused: %s", problem.c_str());
            message(problem, t.caption);
            continue;
        }
        const ReferencePoint point{*px, *py, lo.value, la.value};
        // An orientation refusal ends the entry without reopening the dialog, and the slot keeps
        // its previous point.
        if (!state_->offer(index, point)) {
            ShellTrace("reference point %d refused: orientation", index + 1);
            message(kOrientationMessage, kOrientationTitle);
            return;
        }
        ShellTrace("reference point %d (%d,%d) %d %d", index + 1, point.x, point.y, point.lon, point.lat);
        // applyToMap does nothing until both slots hold accepted points.
        applyToMap();
        refreshViews();
        return;
    }
}

bool Georeferencing::applyToMap() {
    if (!state_ || !state_->complete()) return false;
    RasterMap* map = state_->map();
    // The kind the map had keeps its arithmetic; a new image is fitted per axis.
    std::unique_ptr<MapCalibration> next =
        !provisional_ && before_ && before_->calibrated() ? before_->clone() : std::make_unique<LinearCalibration>();
    std::vector<ReferencePoint> points = {*state_->slot(0).accepted, *state_->slot(1).accepted};
    next->setReferencePoints(points);
    // A failed fit leaves the map's calibration as it was.
    if (!next->calibrate()) {
        const std::string why = next->calibrationError().empty() ? kGridBadPointsMessage : next->calibrationError();
        ShellTrace("calibration failed: %s", why.c_str());
        message(why, kGridBadPointsTitle);
        return false;
    }
    // Keep the pressed part of the image under the finger's place in the view.
    TrackingView* v = view();
    std::optional<PixelPoint> centrePixel;
    // The image pixel under the view centre is taken with the old calibration before it is
    // replaced.
    if (v && v->currentMap() == map) centrePixel = map->calibration().geoToPixel(v->centre());
    map->setCalibration(std::move(next));
    provisional_ = false;
    if (v && centrePixel) {
        // Converting that pixel back with the new calibration keeps the same part of the image in
        // the middle.
        v->setCentre(map->calibration().pixelToGeo(centrePixel->x, centrePixel->y).geo);
        // The view takes the map's own scale only when that is positive.
        if (const int32_t own = MapOwnScale(*map); own > 0) v->setScale(own);
    }
    ShellTrace("calibration applied (%s)", map->calibration().kindName());
    return true;
}

// ---- list, save, finish ----

void Georeferencing::showPointsList() {
    const char east = env_.settings ? env_.settings->eastLetter() : 'E';
    DialogTemplate t;
    t.caption = kReferencePointsCaption;
    t.size = {230, 174};
    t.controls = {
        {ControlKind::ListBox, IDC_LIST_POINTS, {6, 6, 224, 76}},
        {ControlKind::Button, IDC_LIST_TEST, {6, 82, 113, 122}, "Test"},
        {ControlKind::Button, platform::IDCANCEL, {117, 82, 224, 122}, "Back to map"},
        {ControlKind::Button, platform::IDOK, {6, 128, 113, 168}, "Save", platform::BS_DEFPUSHBUTTON},
        {ControlKind::Button, platform::IDNO, {117, 128, 224, 168}, "Finish"},
    };
    const int result = Dialog::runModal(*env_.system, t, [&](Dialog& d, const Message& m) -> int64_t {
        if (m.message == platform::WM_INITDIALOG) {
            auto* list = d.get<platform::ListBoxControl>(IDC_LIST_POINTS);
            // The list is built once when the dialog opens; Test does not refresh it.
            for (const std::string& l : state_->listLines(east)) list->addString(l);
            return 0;
        }
        if (m.message == platform::WM_COMMAND && platform::LoWord(m.wParam) == IDC_LIST_TEST) {
            std::string text;
            if (!state_->complete()) text = "Both reference points are needed.";
            else if (!ReferencePairOriented(*state_->slot(0).accepted, *state_->slot(1).accepted)) text = kOrientationMessage;
            else if (provisional_) text = "The reference points cannot carry a calibration.";
            else
                text = "The calibration is usable: " +
                       Printf("%d m", static_cast<int>(std::lround(state_->map()->calibration().scaleMetresPerPixel() * 100))) +
                       " per 100 pixels.";
            platform::ShowMessageBox(d.system(), text, kReferencePointsCaption, platform::MB_OK);
            return 1;
        }
        return 0;
    });
    ShellTrace("reference points %d", result);
    if (result == platform::IDOK) {
        // Finish without asking comes only after a save that worked; a failed save leaves
        // calibration running.
        if (save()) finish(false);
    } else if (result == platform::IDNO) {
        // Cancel ("Back to map") keeps calibrating and changes nothing.
        finish(true);
    }
}

bool Georeferencing::save() {
    if (!state_) return false;
    RasterMap* map = state_->map();
    if (!state_->complete() || provisional_) {
        message("Both reference points must be set before saving.", kReferencePointsCaption);
        return false;
    }
    const bool isContainer = ContainerKindFor(map->imagePath) == ContainerKind::Tvm;
    std::string path = DescriptionTargetPath(*map);
    bool asContainer = false;
    DialogTemplate t;
    t.caption = "Save as";
    t.size = {230, 170};
    t.controls = {
        {ControlKind::Static, 0xFFFF, {6, 4, 224, 22}, "CAL-Files (*.cal):"},
        {ControlKind::Edit, IDC_SAVE_PATH, {6, 24, 224, 50}, path},
        {ControlKind::CheckBox, IDC_SAVE_TVM, {6, 58, 224, 84}, "As a .tvm container",
         isContainer ? platform::WS_DISABLED : 0u},
        {ControlKind::Button, platform::IDOK, {6, 120, 113, 160}, "Save", platform::BS_DEFPUSHBUTTON},
        {ControlKind::Button, platform::IDCANCEL, {117, 120, 224, 160}, "Cancel"},
    };
    const int result = Dialog::runModal(*env_.system, t, [&](Dialog& d, const Message& m) -> int64_t {
        if (m.message == platform::WM_COMMAND && platform::LoWord(m.wParam) == platform::IDOK) {
            path = d.itemText(IDC_SAVE_PATH);
            asContainer = d.isChecked(IDC_SAVE_TVM);
        }
        return 0;
    });
    if (result != platform::IDOK || path.empty()) return false;
    const char east = env_.settings ? env_.settings->eastLetter() : 'E';
    std::string error;
    if (asContainer && !isContainer) {
        const std::string target = platform::PathWithoutExtension(path) + ".tvm";
        // The copy goes next to the typed path with its extension replaced by .tvm.
        const std::string written = WriteTvmCopy(*map, target, 256, {}, &error);
        ShellTrace("calibration saved as container %s %s", target.c_str(), written.empty() ? error.c_str() : "ok");
        if (written.empty()) {
            message(error.empty() ? "Error while writing the .tvm file!" : error, kTvmWritingMessage);
            return false;
        }
    } else {
        // Any other extension is replaced, e.g. "north.txt" becomes "north.CAL"; "north.cal" stays
        // as typed.
        if (!platform::EqualsNoCase(platform::PathExtension(path), "cal")) path = platform::PathWithoutExtension(path) + ".CAL";
        if (!WriteDescriptionFileTo(*map, path, east, &error)) {
            ShellTrace("calibration not saved %s: %s", path.c_str(), error.c_str());
            message(kCalWriteErrorMessage, kCalWriteErrorTitle);
            return false;
        }
        // The map remembers where its description was written.
        map->setDescriptionPath(path);
        ShellTrace("calibration saved %s", path.c_str());
    }
    state_->setSaved();
    // The saved calibration becomes the one that a later decline or finish puts back.
    before_ = map->calibration().clone();
    return true;
}

void Georeferencing::finish(bool askToSave) {
    if (!state_) return;
    if (askToSave && state_->changed()) {
        const int answer = platform::ShowMessageBox(*env_.system, kUnsavedQuestion, kReferencePointsCaption,
                                                    platform::MB_YESNO);
        // Yes with a failed save returns here and the calibration goes on.
        if (answer == platform::IDYES && !save()) return;  // still calibrating
        if (answer != platform::IDYES && before_) {
            // Declined: the map is as it was before.
            state_->map()->setCalibration(before_->clone());
        }
    } else if (provisional_ && before_) {
        state_->map()->setCalibration(before_->clone());
    }
    ShellTrace("calibration ended %s", state_->map()->name.c_str());
    state_.reset();
    before_.reset();
    provisional_ = false;
    // Unpinning lets the view's automatic choice of map work again.
    if (TrackingView* v = view()) v->setPinned(false);
    refreshViews();
}

}  // namespace trek
