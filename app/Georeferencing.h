#pragma once
// Calibrating a scanned map on the device, and the tap-and-hold menu of the
// map. Command 40027 ("Map Calibration") picks a map (or imports one), the
// tracking view then shows it with a hint; a tap-and-hold on the map offers
// "Ref1 (Geo./Tour)" and "Ref2 (Geo./Tour)", each making the pressed pixel a
// reference point whose position is typed or taken from the selected tour.
// The command again lists the points and saves them as a description file or
// a ".tvm" container. Nothing is written until the user saves.
//
// Outside calibration the same press offers the point's menu: the destination,
// a POI, centring, measuring a route, and on a tour's point its statistics
// and deleting it.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "geo/GeoUnits.h"
#include "maps/calibration/MapCalibration.h"
#include "platform/gui/Window.h"

namespace trek {

class RasterMap;
class RecordingSession;
class Settings;
class Tour;
class TrackingView;
class ViewHost;

constexpr int kCmdMapCalibration = 40027;

// Texts the workflow shows, as the program shows them.
constexpr const char* kMapSelectionCaption = "Map selection";
constexpr const char* kCalibrationHelpTitle = "Help: Calibration";
constexpr const char* kMapImportFilter =
    "Maps\n*.bmp;*.jpg;*.jpeg;*.tvp;*.qmp;*.tvm;*.png;*.gif;*.tif\nTrekvane (.CAL)\n*.cal\nTouratech (.CAL)\n*.cal\n"
    "OSM (World File)\n*.bpw;*.jgw;*.pgw;*.tfw\nGlopus (.KAL)\n*.kal\nOZI Explorer (.MAP)\n*.map\n\n";
constexpr const char* kReinsertQuestion =
    "This map has already been imported and calibrated. Do you want to re-insert the map? (all calibration "
    "information will be lost. You can choose No' and store these in a different file first.)";
constexpr const char* kReferencePointsCaption = "Reference points";
constexpr const char* kReferenceEntryFormat = "Ref. P%d";
constexpr const char* kOrientationMessage =
    "Invalid calibration: Pixel coordinates have the wrong relation to the other reference point(s)! Check the "
    "(y-)coordinates.";
constexpr const char* kOrientationTitle = "Reference Point";
constexpr const char* kUnsavedQuestion = "The reference points have not been saved. Save now?";
constexpr const char* kCalSaveFilter = "CAL-Files\n*.cal\n\n";
constexpr const char* kRef1Item = "Ref1 (Geo./Tour)";
constexpr const char* kRef2Item = "Ref2 (Geo./Tour)";
constexpr const char* kStatisticsItem = "Statistics";

// Pixel limits of the reference-point dialog, and the UTM limits of its
// easting and northing fields.
constexpr int32_t kMaxPixel = 9999999;
constexpr int32_t kMinEasting = 100000;
constexpr int32_t kMaxEasting = 900000;
constexpr int32_t kMaxNorthing = 9999999;

// A UTM position typed as "32U 691642 5334737" (zone 1..60, latitude band,
// easting 100000..900000 m, northing 0..9999999 m), the other way to give a
// reference point's position. nullopt for anything else.
std::optional<GeoPoint> ReadUtmPosition(const std::string& text);

// x grows eastward and y northward between two reference points:
// (x1 - x2)(lon1 - lon2) > 0 and (y1 - y2)(lat1 - lat2) > 0.
bool ReferencePairOriented(const ReferencePoint& a, const ReferencePoint& b);

// "Maps (*.bmp;*.jpg;...)" for the chooser from a "name\npatterns\n..." filter
// (every pattern of every kind, so that any map file can be picked).
std::string ChooserFilterText(const std::string& filter);

// One calibration: the map and its two reference points. A new point for
// point i is taken only when it passes the orientation test against the other
// point (or, when both change at once, against the other new point).
class CalibrationState {
public:
    struct Slot {
        std::optional<ReferencePoint> accepted;
        std::optional<ReferencePoint> pending;
    };
    explicit CalibrationState(RasterMap* map) : map_(map) {}

    RasterMap* map() const { return map_; }
    const Slot& slot(int i) const { return slots_[i]; }
    bool changed() const { return changed_; }
    void setSaved() { changed_ = false; }
    bool complete() const { return slots_[0].accepted && slots_[1].accepted; }

    // Offers new values for point `index` (0 or 1), and optionally for the
    // other point at the same time. false: refused, the old values stay.
    bool offer(int index, const ReferencePoint& point);
    bool offerBoth(const ReferencePoint& first, const ReferencePoint& second);
    // The list "Ref. P1: ...", one line a point.
    std::vector<std::string> listLines(char eastLetter) const;

private:
    RasterMap* map_;
    std::array<Slot, 2> slots_;
    bool changed_ = false;
};

class Georeferencing {
public:
    struct Environment {
        platform::WindowSystem* system = nullptr;
        ViewHost* host = nullptr;
        Settings* settings = nullptr;
        RecordingSession* recording = nullptr;
    };

    static Georeferencing& instance();
    // The shell hands in what it owns and the tracking views get the press-and-hold menu.
    void install(Environment environment);

    // Command 40027: start (map selection) or, while calibrating, the points list.
    void onCommand();
    bool calibrating() const { return state_ != nullptr; }
    const CalibrationState* state() const { return state_.get(); }

    // The press-and-hold on a tracking view: opens the point's menu there.
    void onHold(TrackingView& view, platform::Point screen, GeoPoint position);
    // A menu command of that menu, for the point last pressed.
    void onMenuCommand(int id);

    // The route being measured and its length in metres.
    const std::vector<GeoPoint>& measuredRoute() const { return measured_; }
    std::optional<double> measuredLength() const;

private:
    Georeferencing() = default;
    void startCalibration();
    void beginOn(RasterMap* map, bool freshPoints);
    std::optional<RasterMap*> importMap();
    void showPointsList();
    bool save();
    void finish(bool askToSave);
    void setReferencePoint(int index);
    bool applyToMap();
    void placeProvisionally();
    void refreshViews();
    TrackingView* view() const;
    Tour* selectedTour() const;
    void message(const std::string& text, const std::string& caption) const;
    // The tour and offset of a point drawn near the pressed point, if any.
    struct TourHit {
        Tour* tour = nullptr;
        uint32_t offset = 0;
        GeoPoint point;
        int32_t easting = 0, northing = 0;
    };
    std::optional<TourHit> tourPointNear(TrackingView& view, platform::Point local) const;

    Environment env_;
    std::unique_ptr<CalibrationState> state_;
    std::unique_ptr<MapCalibration> before_;  // the map's calibration before calibrating
    bool provisional_ = false;               // the map shows by a stand-in calibration
    // The pressed point.
    TrackingView* pressedView_ = nullptr;
    GeoPoint pressed_;
    std::optional<ReferencePoint> pressedPixel_;
    std::optional<TourHit> pressedTour_;
    std::vector<GeoPoint> measured_;
};

}  // namespace trek
