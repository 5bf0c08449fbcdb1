/*
 * Draws a moving map view into its own off-screen bitmap and handles the view's input. render()
 * rebuilds the bitmap only while the dirty flag set by requestRedraw() is up: the current map (a
 * decoded image or server tiles), the visible tours, the overlays, and finally two sprites, the
 * marked dot and the GPS arrow, which can later be moved alone by restoring the pixels saved under
 * them. GPS fixes arrive through onPosition() and updatePosition(), which run the map choice
 * (runChoice, then applyChoice) and either move only the arrow sprite or recentre the view,
 * depending on the mode and where the fix lands on screen. Mouse drags pan, a press-and-hold timer
 * calls the hold handler, keys scroll or zoom, and messages posted by the tile loader trigger
 * repaints. Flags, the catalogue, symbols and host callbacks come from an Environment that
 * ProcessEnvironment fills from the process-wide singletons.
 */
#include "ui/views/TrackingView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gps/GpsFix.h"
#include "maps/catalogue/CatalogueEntries.h"
#include "maps/catalogue/MapCatalogue.h"
#include "maps/image/RasterMap.h"
#include "maps/tiles/ServerMap.h"
#include "maps/tiles/TileAddress.h"
#include "maps/tiles/TilePainter.h"
#include "platform/core/Paths.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WindowSystem.h"
#include "platform/io/Network.h"
#include "platform/core/Messages.h"
#include "platform/gui/GuiMessages.h"
#include "platform/gui/Style.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/Window.h"
#include "settings/FlagWords.h"
#include "tours/Tour.h"
#include "ui/ViewHost.h"
#include "ui/views/PoiSymbols.h"
#include "ui/views/ScaleBar.h"
#include "ui/views/UtmGrid.h"
#include "ui/views/ViewEnvironment.h"

namespace trek {

namespace {

using platform::Canvas;
using platform::Point;
using platform::Rect;

// A tile loader finished (posted from its thread), and no network route was found.
constexpr uint32_t kTilesLoadedMessage = platform::WM_USER + 270;
constexpr uint32_t kTileConnectionMessage = platform::WM_USER + 271;

// The largest image viewport a stretched draw decodes (pixels).
constexpr int64_t kStretchBudget = int64_t(4096) * 4096;
// Colour values go through ColorRefToPixel elsewhere in this file; kFrameRed outlines the active
// split pane and kDark draws the separator of the inactive one.
constexpr uint32_t kFrameRed = 0x0000FF;
constexpr uint32_t kDark = 0x000007;

// The variable is read once and cached in a function-local static; any value, even an empty one,
// turns tracing on.
bool TraceOn() {
    static const bool on = std::getenv("TREK_TRACE_MAPS") != nullptr;
    return on;
}

// The callbacks query ViewHost on every call, so later changes of scale, dpi or split are seen
// without rebuilding the environment. The pane is captured by value: TrackingB maps to pane B and
// every other kind to pane A. Without a text hook the text callback returns an empty string.
TrackingView::Environment ProcessEnvironment(ViewKind kind) {
    TrackingView::Environment env;
    env.flags = &ViewHost::instance().flags();
    env.catalogue = &MapCatalogue::instance();
    env.symbols = &PoiSymbolLibrary::instance();
    env.displayScale = [] { return ViewHost::instance().scale(); };
    env.dpi = [] { return ViewHost::instance().dpi(); };
    const Pane pane = kind == ViewKind::TrackingB ? Pane::B : Pane::A;
    env.activePane = [pane] { return ViewHost::instance().currentTrackingPane() == pane; };
    env.split = [] { return ViewHost::instance().split(); };
    env.text = [](uint32_t id) { return ViewHooks().text ? ViewHooks().text(id) : std::string(); };
    return env;
}

platform::Font BoldFont(int height) {
    platform::Font f;
    f.height = -height;
    f.weight = 700;
    return f;
}

}  // namespace

TrackingView::TrackingView(ViewKind kind, platform::Window* window)
    : TrackingView(kind, window, ProcessEnvironment(kind)) {}

// The start centre comes from a default-constructed MapPosition; note GeoPoint takes longitude
// first. Without flags the mode keeps its member default.
TrackingView::TrackingView(ViewKind kind, platform::Window* window, Environment environment)
    : TrackingViewBase(kind, window), env_(std::move(environment)) {
    const MapPosition start;
    centre_ = {start.longitude, start.latitude};
    if (env_.flags && !env_.flags->startFollowing()) mode_ = ViewMode::Free;
}

TrackingView::~TrackingView() = default;

// The display scale is never below 1, and the dpi falls back to 96 when no callback is set.
int TrackingView::s() const { return env_.displayScale ? std::max(1, env_.displayScale()) : 1; }
int TrackingView::dpiValue() const { return env_.dpi ? env_.dpi() : 96; }

// Takes a FlagWords getter as a member-function pointer; a missing flag object reads as off.
bool TrackingView::flag(uint32_t (FlagWords::*get)() const) const { return env_.flags && (env_.flags->*get)() != 0; }

// ---------------------------------------------------------------------------
// View operations

void TrackingView::layout() { setSize(rect().width(), rect().height()); }

// The activation kind is ignored; activation only forces a full redraw.
void TrackingView::activate(int how) {
    (void)how;
    requestRedraw();
}

// An unchanged size returns early so no redraw is queued; negative sizes become 0, which makes
// paint() and render() do nothing.
void TrackingView::setSize(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    requestRedraw();
}

// dirty_ makes the next render() rebuild the bitmap; invalidate() only asks for a repaint.
void TrackingView::requestRedraw() {
    dirty_ = true;
    invalidate();
}

// Keeps the stored size in step with the rectangle, renders (a no-op when clean) and copies the
// bitmap to the view's top-left corner.
void TrackingView::paint(Canvas& canvas) {
    if (rect().width() != width_ || rect().height() != height_) setSize(rect().width(), rect().height());
    if (width_ <= 0 || height_ <= 0) return;
    render();
    canvas.copyFrom(bitmap_, {0, 0, width_, height_}, {rect().left, rect().top});
}

// A position of exactly 0,0 counts as no fix. The redraw happens only when the fix state changes,
// not on every fix.
void TrackingView::onPosition(const GpsFix& fix) {
    const bool fixNow = !(fix.position.lat == 0 && fix.position.lon == 0);
    if (fixNow != fixNow_) {
        fixNow_ = fixNow;
        requestRedraw();  // the "no GPS fix" note comes or goes
    }
    if (!fixNow) return;  // no fix yet
    updatePosition(GeoPoint{fix.position.lon, fix.position.lat}, fix.position.course);
}

// at is the pointer position relative to the view; it is computed for every message but only the
// mouse cases use it. Returning true means handled, with result set to 0.
bool TrackingView::onMessage(const platform::Message& m, int64_t& result) {
    const Point at{platform::XFromLParam(m.lParam) - rect().left, platform::YFromLParam(m.lParam) - rect().top};
    switch (m.message) {
        case kTilesLoadedMessage:
            requestRedraw();
            result = 0;
            return true;
        // lastShown is one static shared by every view. Starting at -60 lets the first failure
        // show at clock 0: 0 - (-60) = 60, which passes the check.
        case kTileConnectionMessage: {
            // Told once a minute at most: every scroll asks again.
            static int64_t lastShown = -60;
            const int64_t now = SystemTileClock();
            if (now - lastShown >= 60 && window()) {
                lastShown = now;
                platform::ShowMessageBox(window()->system(), platform::kConnectionFailedMessage, "Error", 0);
            }
            result = 0;
            return true;
        }
        // A press on a zoom button zooms at once (-1 zooms in) and never starts a drag. Any other
        // press records a possible drag start, and the hold timer runs only when a hold handler is
        // set.
        case platform::WM_LBUTTONDOWN: {
            if (flag(&FlagWords::zoomButtons)) {
                const ZoomButtons b = zoomButtons();
                if (b.zoomIn.contains(at)) return zoom(-1), result = 0, true;
                if (b.zoomOut.contains(at)) return zoom(+1), result = 0, true;
            }
            dragFrom_ = at;
            dragged_ = false;
            if (holdHandler_ && window()) {
                holdAt_ = at;
                window()->setTimer(kHoldTimer, kHoldMs);
            }
            result = 0;
            return true;
        }
        // Other timers are left unhandled. The hold fires only if the press never turned into a
        // drag; clearing dragFrom_ makes the later button-up return early without marking a point.
        case platform::WM_TIMER: {
            if (m.wParam != kHoldTimer) return false;
            stopHold();
            if (dragFrom_ && !dragged_ && holdHandler_) {
                dragFrom_.reset();  // the release belongs to the menu now
                const Point screen = window()->toScreen({holdAt_.x + rect().left, holdAt_.y + rect().top});
                holdHandler_(screen, projection().toGeo(holdAt_.x, holdAt_.y));
            }
            result = 0;
            return true;
        }
        // Moves whose summed |dx|+|dy| stays under the scaled drag slop are swallowed until the
        // drag starts. Then dx = from - at, and the new centre is the geo point at screen centre
        // plus (dx, dy): dragging 10 px to the right gives dx = -10, so the centre moves 10 px
        // west and the map follows the pointer. The stop flag is raised before the view changes,
        // and render() lowers it before drawing.
        case platform::WM_MOUSEMOVE: {
            if (!dragFrom_) return false;
            const int dx = dragFrom_->x - at.x, dy = dragFrom_->y - at.y;
            if (!dragged_ && std::abs(dx) + std::abs(dy) < platform::Style::forScale(s()).views.dragSlop) return true;
            dragged_ = true;
            mode_ = ViewMode::Free;
            stopHold();  // a drag is no press-and-hold
            MapDrawStopFlag() = true;
    RequestNewTiles();
            RequestNewTiles();
            setCentre(projection().toGeo(width_ / 2.0 + dx, height_ / 2.0 + dy));
            dragFrom_ = at;
            runChoice(centre_);
            requestRedraw();
            result = 0;
            return true;
        }
        // A release without a drag marks the clicked point.
        case platform::WM_LBUTTONUP: {
            stopHold();
            if (!dragFrom_) return false;
            if (!dragged_) setMarkedPoint(projection().toGeo(at.x, at.y));
            dragFrom_.reset();
            result = 0;
            return true;
        }
        // Every arrow key gives a step of 1, which scroll() handles with CursorStep. VK_ADD and
        // VK_PRIOR zoom in, while VK_SUBTRACT and VK_NEXT zoom out.
        case platform::WM_KEYDOWN: {
            // Cursor keys step by whole views, +/- zoom.
            static const struct {
                uint32_t key;
                int dx, dy, zoom;
            } keys[] = {
                {platform::VK_LEFT, -1, 0, 0},     {platform::VK_RIGHT, 1, 0, 0},
                {platform::VK_UP, 0, -1, 0},       {platform::VK_DOWN, 0, 1, 0},
                {platform::VK_ADD, 0, 0, -1},      {platform::VK_SUBTRACT, 0, 0, 1},
                {platform::VK_PRIOR, 0, 0, -1},    {platform::VK_NEXT, 0, 0, 1},
            };
            for (const auto& k : keys) {
                if (k.key != m.wParam) continue;
                if (k.zoom) zoom(k.zoom);
                else scroll(k.dx, k.dy);
                result = 0;
                return true;
            }
            // Unlisted keys are left to the caller.
            return false;
        }
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------
// Saved state

MapPosition TrackingView::mapPosition() const { return MapPosition{centre_.lat, centre_.lon, scale_}; }

// Empty when no map is current.
std::string TrackingView::selectedMap() const { return current_ ? current_->name : std::string(); }

// The centre and scale are restored before the map. keepScale=true stops selectMap from replacing
// the restored scale with the map's own scale. Raster maps are searched before the kMapTypeOther
// list.
void TrackingView::restoreMapPosition(const MapPosition& position, std::string_view selectedMap) {
    setCentre({position.longitude, position.latitude});
    setScale(position.scale);
    if (!selectedMap.empty() && env_.catalogue) {
        MapDescription* map = env_.catalogue->find(kMapTypeRaster, selectedMap);
        if (!map) map = env_.catalogue->find(kMapTypeOther, selectedMap);  // offline tile maps
        if (map) selectMap(map, std::nullopt, true);
    }
    requestRedraw();
}

// centreOnGps() returns false without a fix, and in that case only the mode is set.
void TrackingView::setFollowing(bool on) {
    // Following again after a pan means: show the position now, not at the
    // next fix that happens to leave the view.
    if (on && centreOnGps()) return;
    setMode(on ? ViewMode::Follow : ViewMode::Free);
}

// Free mode keeps the next fix from pulling the view away. The middle of the image is used only
// when the map is calibrated; otherwise the centre stays.
void TrackingView::showMapAtMiddle(MapDescription* map) {
    mode_ = ViewMode::Free;
    selectMap(map);
    if (RasterMap* image = AsImageMap(map); image && image->calibration().calibrated())
        setCentre(image->calibration().pixelToGeo(image->imageWidth() / 2, image->imageHeight() / 2).geo);
    requestRedraw();
}

// The midpoint is summed in int64 so two large int32 coordinates cannot overflow; for example lon
// -10 and 30 give 10.
void TrackingView::showArea(GeoPoint southWest, GeoPoint northEast) {
    mode_ = ViewMode::Free;
    MapDrawStopFlag() = true;
    const GeoPoint middle{static_cast<int32_t>((int64_t(southWest.lon) + northEast.lon) / 2),
                          static_cast<int32_t>((int64_t(southWest.lat) + northEast.lat) / 2)};
    setCentre(middle);
    // The first step (most detailed first) whose picture holds both corners with a margin.
    const int marginX = width_ / 10, marginY = height_ / 10;
    auto fits = [&] {
        const ViewProjection p = projection();
        double x1, y1, x2, y2;
        p.toScreen(southWest, x1, y1);
        p.toScreen(northEast, x2, y2);
        auto inside = [&](double x, double y) {
            return x >= marginX && x <= width_ - marginX && y >= marginY && y <= height_ - marginY;
        };
        return inside(x1, y1) && inside(x2, y2);
    };
    if (width_ > 0 && height_ > 0) {
        for (size_t i = 0; i < scales_.size(); ++i) {
            scales_.setIndex(i);
            scale_ = scales_.current();
            if (fits()) break;
        }
    }
    // The centre is set again after the choice, because a newly chosen map keeps the middle, as in
    // centreOnGps().
    applyChoice(runChoice(middle));
    setCentre(middle);
    requestRedraw();
}

// Free mode becomes Follow, but Locked mode is kept.
bool TrackingView::centreOnGps() {
    if (!haveGps_) return false;
    if (mode_ == ViewMode::Free) mode_ = ViewMode::Follow;
    MapDrawStopFlag() = true;
    setCentre(gps_);
    applyChoice(runChoice(gps_));
    setCentre(gps_);  // a newly chosen map keeps the position in the middle
    requestRedraw();
    return true;
}

// ---------------------------------------------------------------------------
// State changes

void TrackingView::setCentre(GeoPoint centre) { centre_ = ClampCentre(centre); requestRedraw(); }

// Clamped to the list's range, then the nearest step is selected, so scale_ may differ from the
// step's value.
void TrackingView::setScale(int32_t scale) {
    scale_ = std::clamp(scale, ScaleList::kMinScale, ScaleList::kMaxScale);
    scales_.selectNearest(scale_);
    requestRedraw();
}

// Leaving Free mode replays the last fix, so the view jumps to the position immediately.
void TrackingView::setMode(ViewMode mode) {
    mode_ = mode;
    if (mode != ViewMode::Free && haveGps_) updatePosition(gps_, course_);
    requestRedraw();
}

// Pinning remembers the map that is current at that moment; unpinning forgets it.
void TrackingView::setPinned(bool on) {
    pinned_ = on;
    pinnedMap_ = on ? current_ : nullptr;
}

// Each map contributes its own scale steps to the scale list; the old map's steps are removed and
// its decoded window released. The nearest step is then reselected because the list has changed.
void TrackingView::makeCurrent(MapDescription* map) {
    if (map == current_) return;
    if (current_) {
        scales_.removeMapSteps(MapOwnScale(*current_));
        if (RasterMap* old = AsImageMap(current_)) old->releaseWindow();
    }
    current_ = map;
    if (map) {
        if (!map->visible) map->setVisible(true);
        scales_.addMapSteps(MapOwnScale(*map));
    }
    scales_.selectNearest(scale_);
    requestRedraw();
}

// Scale precedence: an explicit requestedScale, otherwise the map's own scale when positive and
// keepScale is false, otherwise the current scale is kept.
void TrackingView::selectMap(MapDescription* map, std::optional<int32_t> requestedScale, bool keepScale) {
    makeCurrent(map);
    if (requestedScale) setScale(*requestedScale);
    else if (map && !keepScale && MapOwnScale(*map) > 0) setScale(MapOwnScale(*map));
    // A map chosen far from the view is shown at its middle.
    if (RasterMap* image = AsImageMap(map); image && !MapContains(*image, centre_) && image->calibration().calibrated()) {
        mode_ = ViewMode::Free;
        setCentre(image->calibration().pixelToGeo(image->imageWidth() / 2, image->imageHeight() / 2).geo);
    }
    if (pinned_) pinnedMap_ = current_;
    requestRedraw();
}

// The map takes part in the projection only if it accepts the current scale; otherwise the view is
// projected without a map.
ViewProjection TrackingView::projection() const {
    const MapDescription* map = current_ && MapAcceptsScale(*current_, scale_) ? current_ : nullptr;
    return ViewProjection(centre_, scale_, width_, height_, map);
}

// The candidates are the head of the catalogue's raster list, which is walked through next
// pointers.
MapChoiceInput TrackingView::choiceInput(GeoPoint reference) const {
    MapChoiceInput in;
    in.candidates = env_.catalogue ? env_.catalogue->list(kMapTypeRaster).head : nullptr;
    in.current = current_;
    in.pinned = pinned_;
    in.pinnedMap = pinnedMap_;
    in.mode = mode_;
    in.reference = reference;
    in.centre = centre_;
    in.width = width_;
    in.height = height_;
    in.scale = scale_;
    return in;
}

// In Locked mode the locked chooser runs and the scale is recorded as previousScale_; in other
// modes that recorded scale is passed to ChooseMap. Nothing is applied here.
MapChoice TrackingView::runChoice(GeoPoint reference) {
    const MapChoiceInput in = choiceInput(reference);
    MapChoice choice;
    if (mode_ == ViewMode::Locked) {
        choice = GetNewRastermapLocked(in);
        previousScale_ = scale_;
    } else {
        choice = ChooseMap(in, previousScale_);
    }
    return choice;
}

// A null map leaves the current map unchanged, and an equal scale is not set again.
void TrackingView::applyChoice(const MapChoice& choice) {
    if (choice.map) makeCurrent(choice.map);
    if (choice.scale && *choice.scale != scale_) setScale(*choice.scale);
}

// True only when the decoded window equals the full image, with inclusive right and bottom edges.
bool TrackingView::mapLoadedWhole() const {
    const RasterMap* image = AsImageMap(current_);
    if (!image) return false;
    const PixelRect whole{0, 0, image->imageWidth() - 1, image->imageHeight() - 1};
    return image->window() == whole;
}

// In Free mode, or when the view has no size, only the arrow sprite moves.
void TrackingView::updatePosition(GeoPoint position, int32_t courseMrad) {
    gps_ = position;
    haveGps_ = true;
    course_ = courseMrad;
    if (mode_ == ViewMode::Free || width_ <= 0 || height_ <= 0) {
        moveGpsSprite();
        return;
    }
    double x, y;
    projection().toScreen(position, x, y);
    const MapChoice choice = runChoice(position);
    const bool inView = x >= 0 && x < width_ && y >= 0 && y < height_;
    // The middle is the central half on each axis: for 400x300 that is x 100..299 and y 75..224.
    // Inside it, a new map recentres, a new scale rescales, and with keepCentred_ and a fully
    // decoded map the centre follows without clamping; a redraw happens only when the centre
    // differs from the last drawn one.
    const bool middle = x >= width_ / 4 && x < 3 * width_ / 4 && y >= height_ / 4 && y < 3 * height_ / 4;
    if (middle) {
        if (choice.map) {
            applyChoice(choice);
            setCentre(position);
        } else if (choice.scale && *choice.scale != scale_) {
            if (TraceOn()) std::fprintf(stderr, "newscale %d\n", *choice.scale);
            setScale(*choice.scale);
        } else if (keepCentred_ && mapLoadedWhole()) {
            centre_ = position;
            if (!(position == lastDrawnCentre_)) requestRedraw();
            else moveGpsSprite();
        } else {
            moveGpsSprite();
        }
        return;
    }
    // A chosen map is taken here too, so that the position keeps its best map.
    applyChoice(choice);
    // Inside the view but outside the middle, the centre moves 1.5 times the offset: with centre
    // lon 1000 and position 1100 the new centre is 1150, so the position ends up behind the middle
    // with room ahead. Outside the view the position becomes the centre.
    if (inView) {
        setCentre({static_cast<int32_t>(centre_.lon + std::llround(1.5 * (double(position.lon) - centre_.lon))),
                   static_cast<int32_t>(centre_.lat + std::llround(1.5 * (double(position.lat) - centre_.lat)))});
    } else {
        if (TraceOn())
            std::fprintf(stderr, "(%d,%d) (%d,%d)  (%d,%d)\n", static_cast<int>(x), static_cast<int>(y), width_, height_,
                         position.lon, position.lat);
        setCentre(position);
    }
    requestRedraw();
}

// Returns false and changes nothing at the end of the scale list. The reference for the map choice
// is the centre in Free mode or without a fix, and the GPS position otherwise.
bool TrackingView::zoom(int direction) {
    if (!scales_.step(direction)) return false;
    scale_ = scales_.current();
    if (mode_ == ViewMode::Locked) mode_ = ViewMode::Follow;
    MapDrawStopFlag() = true;
    RequestNewTiles();
    applyChoice(runChoice(mode_ == ViewMode::Free || !haveGps_ ? centre_ : gps_));
    requestRedraw();
    return true;
}

// Same as zoom() but jumps straight to a list index, with no success result.
void TrackingView::zoomTo(size_t index) {
    scales_.setIndex(index);
    scale_ = scales_.current();
    if (mode_ == ViewMode::Locked) mode_ = ViewMode::Follow;
    MapDrawStopFlag() = true;
    RequestNewTiles();
    applyChoice(runChoice(mode_ == ViewMode::Free || !haveGps_ ? centre_ : gps_));
    requestRedraw();
}

// Steps under 3 (the cursor keys' ±1) move by CursorStep. Larger values count as pixels times 3:
// scroll(10, 0) moves the centre 30 px east.
void TrackingView::scroll(int dx, int dy) {
    mode_ = ViewMode::Free;
    MapDrawStopFlag() = true;
    RequestNewTiles();
    if (std::abs(dx) < 3 && std::abs(dy) < 3) {
        centre_ = CursorStep(centre_, scale_, width_, height_, dx, dy);
    } else {
        centre_ = ClampCentre(projection().toGeo(width_ / 2.0 + 3 * dx, height_ / 2.0 + 3 * dy));
    }
    applyChoice(runChoice(centre_));
    requestRedraw();
}

// With a stale bitmap the whole view is redrawn. Otherwise the sprites are lifted in reverse order
// of placeSprites(), arrow first and then dot, before both are placed again.
void TrackingView::setMarkedPoint(std::optional<GeoPoint> point) {
    overlays_.markedPoint = point;
    if (dirty_ || bitmap_.empty()) return requestRedraw();
    // Move the dot alone: the arrow is lifted first so that neither keeps the other's pixels.
    gpsSprite_.restore(bitmap_);
    dotSprite_.restore(bitmap_);
    placeSprites();
    invalidate();
}

ZoomButtons TrackingView::zoomButtons() const { return ZoomButtonRects({0, 0, width_, height_}, dpiValue()); }

// ---------------------------------------------------------------------------
// Drawing

std::vector<Tour*> TrackingView::toursToDraw() const {
    // Catalogue tours come first and need both the entry and the tour to be visible; extra tours
    // are appended if not already present and not null.
    std::vector<Tour*> tours;
    if (env_.catalogue) {
        for (MapDescription* e = env_.catalogue->list(kMapTypeTour).head; e; e = e->next) {
            auto* entry = dynamic_cast<TourMapEntry*>(e);
            if (entry && entry->tour && entry->visible && entry->tour->visible()) tours.push_back(entry->tour.get());
        }
    }
    for (Tour* t : extraTours_)
        if (t && std::find(tours.begin(), tours.end(), t) == tours.end()) tours.push_back(t);
    return tours;
}

// Returns the cached bitmap when it is clean and of the right size. The sprites forget their saved
// pixels because the new bitmap replaces them. The canvas is scoped so it is gone before
// placeSprites() saves pixels. lastDrawnCentre_ is what updatePosition() compares against.
const platform::Bitmap& TrackingView::render(bool force) {
    if (!dirty_ && !force && !bitmap_.empty() && bitmap_.width() == width_ && bitmap_.height() == height_) return bitmap_;
    if (width_ <= 0 || height_ <= 0) return bitmap_;
    bitmap_.reset(width_, height_, platform::ColorRefToPixel(kBackground));
    gpsSprite_.forget();
    dotSprite_.forget();
    arrowAt_.reset();
    const ViewProjection p = projection();
    MapDrawStopFlag() = false;
    {
        Canvas canvas(bitmap_);
        drawMap(canvas, p);
        drawTours(canvas, p);
        drawOverlays(canvas, p);
    }
    // The sprites go on last, so that lifting them never takes other overlays along.
    placeSprites();
    lastDrawnCentre_ = centre_;
    dirty_ = false;
    ++renderCount_;
    return bitmap_;
}

// Tile maps take another path; an image map draws only when the projection lies on it. The
// viewport is in image pixels, and one over 4096*4096 px is not drawn at all.
void TrackingView::drawMap(Canvas& canvas, const ViewProjection& p) {
    if (!current_) return;
    if (current_->isTileMap()) return drawTilePlaceholders(canvas, p);
    RasterMap* image = AsImageMap(current_);
    if (!image || !p.onMap()) return;
    const MapViewport viewport{centre_, p.imageViewWidth(), p.imageViewHeight()};
    if (int64_t(viewport.width) * viewport.height > kStretchBudget) return;
    MapPlacement placement;
    if (!image->placementFor(viewport, placement)) return;
    // Decode half a view around what is needed, so that following and small
    // scrolls reuse the decoded window.
    const PixelRect& r = placement.region;
    // For an 800x600 viewport the region grows by 400 px sideways and 300 px vertically, clipped
    // to the image. It is decoded only if it is within budget and the current window lacks the
    // needed region.
    const PixelRect wide = ClipToImage({r.left - viewport.width / 2, r.bottom - viewport.height / 2,
                                        r.right + viewport.width / 2, r.top + viewport.height / 2},
                                       image->imageWidth(), image->imageHeight());
    if (int64_t(wide.width()) * wide.height() <= kStretchBudget && !image->window().contains(r)) image->ensureWindow(wide);
    // At 1:1 the image draws straight into the view bitmap; otherwise it draws into a temporary
    // bitmap that is stretched over the whole view.
    if (viewport.width == width_ && viewport.height == height_) {
        image->drawPlacement(bitmap_, placement, DrawMode::Cached);
    } else {
        platform::Bitmap part(viewport.width, viewport.height, platform::ColorRefToPixel(kBackground));
        if (image->drawPlacement(part, placement, DrawMode::Cached))
            canvas.stretchFrom(part, {0, 0, part.width(), part.height()}, {0, 0, width_, height_});
    }
    drawMapMarks(canvas, p);
}

// The loader's repaint callback captures the message loop and window id, not this view, and posts
// kTilesLoadedMessage. A connection failure posts a message whose handler limits how often the box
// is shown.
void TrackingView::drawTilePlaceholders(Canvas& canvas, const ViewProjection& p) {
    auto* tiles = dynamic_cast<ServerMap*>(current_);
    if (!tiles) return;
    // The tiles under the view and 20 pixels around it; a loader thread fills
    // what is missing and asks for a repaint when it is done.
    const GeoPoint nw = p.toGeo(-20, -20), se = p.toGeo(width_ + 20, height_ + 20);
    TileViewRequest request;
    request.scale = scale_;
    request.west = nw.lon;
    request.north = nw.lat;
    request.east = se.lon;
    request.south = se.lat;
    request.toScreen = [&p](GeoPoint g) { return p.toScreen(g); };
    request.pane = kind() == ViewKind::TrackingB ? 1 : 0;
    request.displayScale = s();
    TileLoaderEnvironment env;
    env.dataFolder = platform::DeviceRoot();
    if (platform::Window* w = window()) {
        platform::MessageLoop* loop = &w->system().loop();
        const platform::WindowId id = w->id();
        env.invalidate = [loop, id] { loop->post(id, kTilesLoadedMessage); };
    }
    const TileDrawResult drawn = DrawServerMap(canvas, *tiles, request, env);
    if (TraceOn()) std::fprintf(stderr, "SERVERMAP::Draw\r\ncs=%d, z=%d\r\n", scale_, drawn.range.z);
    if (drawn.connectionFailed && window()) window()->post(kTileConnectionMessage);
    drawMapMarks(canvas, p);
}

// The arrow's direction is the screen offset from the centre to a point 100000 geo units further
// north.
void TrackingView::drawMapMarks(Canvas& canvas, const ViewProjection& p) {
    // North arrow and reference points of a raster map.
    const int s = this->s();
    if (flag(&FlagWords::northArrow)) {
        double x0, y0, x1, y1;
        const GeoPoint c = p.toGeo(width_ / 2.0, height_ / 2.0);
        p.toScreen(c, x0, y0);
        p.toScreen({c.lon, c.lat + 100000}, x1, y1);
        DrawNorthArrow(canvas, {0, 0, width_, height_}, x1 - x0, y1 - y0, s);
    }
    const auto& refs = current_->calibration().referencePoints();
    // All reference points are shown with the refPoints flag, at most the first two while
    // calibrating, and none otherwise. They are numbered from 1 and skipped beyond a 20 px margin.
    const size_t shown = flag(&FlagWords::refPoints) ? refs.size() : (overlays_.calibrating ? std::min<size_t>(2, refs.size()) : 0);
    for (size_t i = 0; i < shown; ++i) {
        const Point at = p.toScreen(GeoPoint{refs[i].lon, refs[i].lat});
        if (at.x < -20 || at.y < -20 || at.x > width_ + 20 || at.y > height_ + 20) continue;
        DrawReferenceMarker(canvas, at, static_cast<int>(i + 1), s);
    }
}

// POIs and POI symbols stay on when there are no flags, matching the TourDrawOptions defaults; the
// other options read as off. Each tour gets a fresh painter so pass state and stats never carry
// over.
void TrackingView::drawTours(Canvas& canvas, const ViewProjection& p) {
    TourDrawOptions options;
    options.displayScale = s();
    options.arrows = flag(&FlagWords::tourDir);
    options.dots = flag(&FlagWords::tourDots);
    options.timeMarks = flag(&FlagWords::tourTs);
    options.timeMarkTime = flag(&FlagWords::tourTsTime);
    options.timeMarkDate = flag(&FlagWords::tourTsDate);
    options.pois = env_.flags ? env_.flags->tourPoi() != 0 : true;
    options.poiSymbols = env_.flags ? env_.flags->tourPoiSym() != 0 : true;
    options.poiNames = flag(&FlagWords::tourPoiName);
    for (Tour* tour : toursToDraw()) {
        TourPainter painter(canvas, p, options, env_.symbols);
        painter.paint(*tour, marks_);
    }
}

// The overlays are painted in this order, so later ones lie on top.
void TrackingView::drawOverlays(Canvas& canvas, const ViewProjection& p) {
    const int s = this->s();
    const Rect view{0, 0, width_, height_};
    // 1. Start and destination of the active route.
    if (overlays_.routeStart) DrawRouteMarker(canvas, p.toScreen(*overlays_.routeStart), 'S');
    if (overlays_.routeDestination) DrawRouteMarker(canvas, p.toScreen(*overlays_.routeDestination), 'Z');
    // 3. The red arrow at a marked point.
    if (overlays_.markedArrow) DrawRedArrow(canvas, p.toScreen(*overlays_.markedArrow));
    // The route being measured: a line through its points, a dot at each.
    if (!overlays_.measuredRoute.empty()) {
        std::vector<Point> points;
        for (const GeoPoint& g : overlays_.measuredRoute) points.push_back(p.toScreen(g));
        canvas.setPen(platform::Pen{0x800080, 2 * s});
        canvas.polyline(points);
        canvas.setBrush(platform::Brush{0x800080});
        for (const Point& at : points) canvas.ellipse(Rect{at.x - 3 * s, at.y - 3 * s, at.x + 3 * s + 1, at.y + 3 * s + 1});
    }
    // 5. The destination while the destination display is on.
    if (overlays_.destination && flag(&FlagWords::destGuidance))
        DrawDestinationMarker(canvas, p.toScreen(*overlays_.destination), s);
    // 6. The UTM grid.
    if (flag(&FlagWords::utmGrid)) DrawUtmGrid(canvas, p, UtmGridSpacing(scale_, current_ != nullptr), s);
    // 7. Split-view separator or frame.
    drawSplitFrame(canvas);
    // 8. Zoom buttons.
    if (flag(&FlagWords::zoomButtons)) DrawZoomButtons(canvas, zoomButtons());
    // 9. The calibration hint.
    if (overlays_.calibrating) {
        canvas.setFont(BoldFont(13 * s));
        canvas.setTextColor(0x0000C0);
        canvas.setBackgroundMode(platform::BackgroundMode::Opaque);
        canvas.setBackgroundColor(0xFFFFFF);
        canvas.drawText(kCalibrationHint, Rect{8 * s, height_ / 3, width_ - 8 * s, height_}, platform::DT_CENTER);
    }
    // 10. Name lines, 11. the selector, 12. the scale bar.
    drawNameLines(canvas);
    drawStatusNotes(canvas, p);
    if (overlays_.selectorCount > 0) DrawSelector(canvas, view, overlays_.selectorEntry, overlays_.selectorCount, s);
    // Measures a 100 px span through the centre. The longitude difference is scaled by
    // cos(latitude) before the hypotenuse, and dividing by 100 gives metres per pixel. Off the
    // map, the value for the scale is used instead.
    if (flag(&FlagWords::scalebar)) {
        // The bar measures along the screen's x axis at the centre.
        const GeoPoint a = p.toGeo(width_ / 2.0 - 50, height_ / 2.0), b = p.toGeo(width_ / 2.0 + 50, height_ / 2.0);
        const double lat = GeoToRadians(a.lat);
        const double dx = (double(b.lon) - a.lon) * std::cos(lat), dy = double(b.lat) - a.lat;
        const double metresPerPixel = p.onMap() ? std::hypot(dx, dy) * view::kMetresPerGeoUnit / 100
                                                : MetresPerPixel(scale_);
        DrawScaleBar(canvas, view, metresPerPixel, env_.flags ? env_.flags->unitSystem() : UnitSystem::Metric, s);
    }
}

// The timer is killed only when a hold could have been started.
void TrackingView::stopHold() {
    if (holdHandler_ && window()) window()->killTimer(kHoldTimer);
}

// The notes are joined with newlines. The width comes from the widest line; DT_CALCRECT fills in
// the height without drawing, and the right edge is set back afterwards.
void TrackingView::drawStatusNotes(Canvas& canvas, const ViewProjection& p) {
    if (!env_.text) return;
    std::string notes;
    // A map is there when one is current and covers the middle, or it is a tile map.
    const bool mapHere = current_ && (current_->isTileMap() || p.onMap());
    if (!mapHere) notes = env_.text(kStringNoMap);
    if (!fixNow_) {
        const std::string noFix = env_.text(kStringNoFix);
        if (!noFix.empty()) notes += (notes.empty() ? "" : "\n") + noFix;
    }
    if (notes.empty()) return;
    const int s = this->s();
    canvas.setFont(BoldFont(12 * s));
    const int padX = 8 * s, padY = 5 * s;
    // As wide as the longest line, at most the view; a narrow view wraps the words.
    const int maxWidth = std::max(1, width_ - 2 * padX - 8 * s);
    int widest = 1;
    // For "No map\nNo fix" the loop measures "No map" and then "No fix"; start = end + 1 goes past
    // the size and ends the loop.
    for (size_t start = 0; start <= notes.size();) {
        const size_t end = std::min(notes.find('\n', start), notes.size());
        widest = std::max(widest, canvas.textExtent(notes.substr(start, end - start)).width);
        start = end + 1;
    }
    Rect text{0, 0, std::min(widest, maxWidth), 0};
    canvas.drawText(notes, text, platform::DT_CALCRECT | platform::DT_CENTER | platform::DT_WORDBREAK | platform::DT_NOPREFIX);
    text.right = text.left + std::min(widest, maxWidth);
    // In the upper third, where neither the position arrow (middle) nor the scale bar (bottom) is.
    const int w = text.width() + 2 * padX, h = text.height() + 2 * padY;
    // The top is a third down minus half the box height, clamped at 0 for short views.
    const Rect box = Rect::fromSize((width_ - w) / 2, std::max(0, height_ / 3 - h / 2), w, h);
    canvas.setPen(platform::Pen{0x808080, s});
    canvas.setBrush(platform::Brush{0xFFFFFF});
    canvas.roundRect(box, 6 * s);
    canvas.setTextColor(0x404040);
    canvas.setBackgroundMode(platform::BackgroundMode::Transparent);
    canvas.drawText(notes, Rect::fromSize(box.left + padX, box.top + padY, text.width(), text.height()),
                    platform::DT_CENTER | platform::DT_WORDBREAK | platform::DT_NOPREFIX);
}

// Up to three single-line rows 18*s high, starting at 25*s with the top row flag and at 4*s
// otherwise. The destination name needs guidance to be on as well.
void TrackingView::drawNameLines(Canvas& canvas) {
    const int s = this->s();
    std::vector<std::string> lines;
    if (flag(&FlagWords::mapName) && current_) lines.push_back(current_->name);
    if (flag(&FlagWords::tourName) && !overlays_.tourName.empty()) lines.push_back(overlays_.tourName);
    if (flag(&FlagWords::destName) && flag(&FlagWords::destGuidance) && !overlays_.destinationName.empty())
        lines.push_back(overlays_.destinationName);
    if (lines.empty()) return;
    canvas.setFont(BoldFont(13 * s));
    canvas.setTextColor(0x000000);
    canvas.setBackgroundMode(platform::BackgroundMode::Transparent);
    int y = (flag(&FlagWords::topRow) ? 25 : 4) * s;
    for (const std::string& line : lines) {
        canvas.drawText(line, Rect{4 * s, y, width_ - 4 * s, y + 18 * s},
                        platform::DT_CENTER | platform::DT_SINGLELINE | platform::DT_END_ELLIPSIS);
        y += 18 * s;
    }
}

void TrackingView::drawSplitFrame(Canvas& canvas) {
    // The host's split callback wins; without it the split flags decide.
    const bool split = env_.split ? env_.split() : (flag(&FlagWords::vSplit) || flag(&FlagWords::hSplit));
    if (!split) return;
    const int s = this->s();
    const bool active = env_.activePane && env_.activePane();
    // The active pane gets a red frame 2*s wide; the inactive one gets a dark strip s wide along
    // its left edge for a vertical split, or along its top otherwise.
    if (active) {
        canvas.frameRect({0, 0, width_, height_}, kFrameRed, 2 * s);
    } else if (flag(&FlagWords::vSplit)) {
        canvas.fillRect({0, 0, s, height_}, kDark);
    } else {
        canvas.fillRect({0, 0, width_, s}, kDark);
    }
}

// ---------------------------------------------------------------------------
// Sprites

std::array<Point, 8> TrackingView::arrowOutline(Point at) const {
    // The arrow size depends on arrowSize_, the dpi and the view width.
    return GpsArrowOutline(at, course_, GpsArrowSize(arrowSize_, dpiValue(), width_));
}

// Each sprite saves the pixels under its bounds before drawing, and draws only if the save was
// kept. arrowAt_ remembers where the arrow went, for the trail.
void TrackingView::placeSprites() {
    if (bitmap_.empty()) return;
    const ViewProjection p = projection();
    if (overlays_.markedPoint) {
        const Point at = p.toScreen(*overlays_.markedPoint);
        dotSprite_.save(bitmap_, MarkedDotRect(at, s()));
        if (dotSprite_.kept()) {
            Canvas canvas(bitmap_);
            DrawMarkedDot(canvas, at, s());
        }
    }
    if (haveGps_) {
        const Point at = p.toScreen(gps_);
        const auto outline = arrowOutline(at);
        gpsSprite_.save(bitmap_, OutlineBounds(outline));
        if (gpsSprite_.kept()) {
            Canvas canvas(bitmap_);
            DrawGpsArrow(canvas, outline);
        }
        arrowAt_ = at;
    }
}

// A stale bitmap gets a full redraw instead. Otherwise the old pixels are restored, a trail line
// in the track width joins the old and new positions, and the pixels saved at the new place
// include that trail, which lasts until the next full render.
void TrackingView::moveGpsSprite() {
    if (dirty_ || bitmap_.empty()) return requestRedraw();
    const ViewProjection p = projection();
    const Point at = p.toScreen(gps_);
    gpsSprite_.restore(bitmap_);
    if (arrowAt_ && !(*arrowAt_ == at)) {
        // The line behind the arrow: the recent track between full repaints.
        Canvas canvas(bitmap_);
        canvas.setPen({kTrailColour, TourPainter::lineWidth(scale_, s())});
        canvas.line(arrowAt_->x, arrowAt_->y, at.x, at.y);
    }
    const auto outline = arrowOutline(at);
    gpsSprite_.save(bitmap_, OutlineBounds(outline));
    if (gpsSprite_.kept()) {
        Canvas canvas(bitmap_);
        DrawGpsArrow(canvas, outline);
    }
    arrowAt_ = at;
    ++spriteMoves_;
    invalidate();
}

}  // namespace trek
