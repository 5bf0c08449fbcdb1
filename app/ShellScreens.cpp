// The shell's ways back and what the user opened: the built-in key map, the
// corner button that leaves full screen, centring on the position, and
// showing a map or tour opened from the command line or by a second start.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/CatalogueBridge.h"
#include "app/FullScreenCorner.h"
#include "app/KeyHandler.h"
#include "app/Shell.h"
#include "app/Trace.h"
#include "maps/calibration/MapDescription.h"
#include "platform/core/Files.h"
#include "platform/gui/Canvas.h"
#include "settings/LanguageTable.h"
#include "settings/Settings.h"
#include "ui/views/TrackingView.h"

namespace trek {

namespace {

constexpr uint32_t kStringCannotOpen = 45030;
constexpr uint32_t kStringNotTourOrMap = 45031;
constexpr uint32_t kStringError = 45032;

}  // namespace

std::string Shell::cannotOpenText(const std::string& path, const std::string& why) const {
    return UiStringOr(kStringCannotOpen, "Cannot open") + ": " + path + (why.empty() ? "" : " (" + why + ")");
}

void Shell::fileMessage(const std::string& text) { message(text, UiStringOr(kStringError, "Error")); }

void Shell::notTourOrMap(const std::string& path) {
    fileMessage(UiStringOr(kStringNotTourOrMap, "Not a tour or map") + ": " + path);
}

// ---- keys ---------------------------------------------------------------------

void Shell::onBuiltinKey(uint32_t vk) {
    const auto row = BuiltInKeyFor(vk);
    if (!row) return;
    TrackingViewBase* tracking = host_.currentTrackingView();
    const bool following = tracking && tracking->following();
    switch (row->key) {
        case BuiltInKey::PassToPaneA: sendTab(); return;
        case BuiltInKey::ToggleFollow: toggleFollowGps(); return;
        case BuiltInKey::PoiOrFullScreen:
            // Escape is the way out of full screen before anything else.
            if (host_.fullScreen() && vk == 0x1B)
                toggleFullScreen();
            else if (recording_.active())
                addPoiHere();
            else
                toggleFullScreen();
            return;
        case BuiltInKey::ButtonAction: doButtonAction(row->action); return;
        case BuiltInKey::UpKey: doButtonAction(following ? 2 : 5); return;
        case BuiltInKey::DownKey: doButtonAction(following ? 1 : 6); return;
        case BuiltInKey::FullScreen: toggleFullScreen(); return;
        case BuiltInKey::ScaleDown: zoomStep(-1); return;
        case BuiltInKey::ScaleUp: zoomStep(+1); return;
        case BuiltInKey::PanStep:
            SetPanStep(PanStep() == 2 ? 3 : 2);
            host_.reactivateVisibleViews();
            ShellTrace("pan step %d", PanStep());
            return;
        case BuiltInKey::QuickMap:
        case BuiltInKey::GeoCachingMode:
            // Their screens do not exist yet; the key is seen, nothing else happens.
            ShellTrace("key %u: not available", vk);
            return;
    }
}

// ---- full screen ----------------------------------------------------------------

void Shell::updateFullScreenCorner() {
    if (!main_) return;
    if (!corner_)
        corner_ = std::make_unique<FullScreenCorner>(system_, main_, [this] {
            ShellTrace("full screen corner");
            if (host_.fullScreen()) toggleFullScreen();
        });
    corner_->update(host_.fullScreen());
}

// ---- the position -----------------------------------------------------------------

void Shell::centreOnGps() {
    TrackingViewBase* t = host_.currentTrackingView();
    const bool moved = t && t->centreOnGps();
    ShellTrace("centre on gps%s", moved ? "" : ": no position");
}

// ---- the "Dim" button ---------------------------------------------------------------

int Shell::dimButtonWidth() const {
    // The label must be read whole in every language ("Dimmen" is wider than "Dim").
    std::string label = UiString(kStringDim);
    if (label.empty()) label = "Dim";
    platform::Bitmap scratch(1, 1);
    platform::Canvas measure(scratch);
    measure.setFont(platform::Font{"Arial", -13, 700});
    return std::max(30, measure.textExtent(label).width + 8);
}

// ---- what the user opened -----------------------------------------------------------

bool Shell::reportUnreadable(const std::string& path) {
    if (::access(path.c_str(), R_OK) == 0) return false;
    const std::string why = std::strerror(errno);
    ShellTrace("cannot open %s: %s", path.c_str(), why.c_str());
    fileMessage(cannotOpenText(path, why));
    return true;
}

void Shell::showOpenedMap(const std::string& path) {
    std::string error;
    MapDescription* map = catalogue_bridge::FindOrLoadMap(path, settings_.eastLetter(), &error);
    ShellTrace("map %s %s", map ? "opened" : "failed", path.c_str());
    if (!map) {
        fileMessage(cannotOpenText(path, error));
        return;
    }
    // It becomes the current map of the tracking view, shown at its middle.
    if (auto* t = dynamic_cast<TrackingView*>(host_.currentTrackingView())) {
        t->showMapAtMiddle(map);
        ShellTrace("map shown %s", t->selectedMap().c_str());
    }
    host_.reactivateVisibleViews();
}

void Shell::showOpenedTour(const std::string& path) {
    MapDescription* tour = catalogue_bridge::FindOrAddTour(path);
    if (!tour) {
        ShellTrace("tour not shown %s", path.c_str());
        return;
    }
    settings_.selectedTour = tour->name;
    int32_t box[4];
    auto* t = dynamic_cast<TrackingView*>(host_.currentTrackingView());
    if (t) {
        t->overlays().tourName = tour->name;
        if (catalogue_bridge::TourBox(*tour, box)) t->showArea(GeoPoint{box[0], box[1]}, GeoPoint{box[2], box[3]});
    }
    // A view other than the map would hide it.
    if (host_.layoutIndex() != 0) showLayout(0);
    host_.reactivateVisibleViews();
    ShellTrace("tour shown %s", tour->name.c_str());
}

}  // namespace trek
