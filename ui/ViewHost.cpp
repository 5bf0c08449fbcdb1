/*
 * Keeps the process-wide table of views, each with its visible flag, together with the pane
 * windows and their rectangles. It decides which view each pane shows. Layout commands pick the
 * view of a layout. The split flags choose whether the moving map is current in pane A or pane B,
 * and layoutPanes turns the info-row and split flags into window rectangles. It also queues
 * windows to close later and keeps the backlight level, whose dim timer it arms on the main
 * window. All lasting choices are read from and written to the shared FlagWords.
 */
#include "ui/ViewHost.h"

#include <memory>

#include "platform/gui/Style.h"
#include "platform/gui/Window.h"

namespace trek {

namespace {

// The host lives in a function-local static, so it can be created, replaced and destroyed at any
// time.
std::unique_ptr<ViewHost>& Instance() {
    static std::unique_ptr<ViewHost> host;
    return host;
}

// Which view a layout index shows (the tracking entry means "the current one").
constexpr ViewKind kLayoutViews[ViewHost::kLayoutCount] = {
    ViewKind::TrackingA, ViewKind::Profile, ViewKind::Roadbook,
    ViewKind::GeoCaching, ViewKind::Satellites, ViewKind::Nmea,
};

constexpr int kSplitPercentA = 40;  // pane A's share of a split

}  // namespace

ViewHost& ViewHost::createInstance(FlagWords& flags) {
    // Replaces any existing host, whose views' visible flags are then lost.
    Instance() = std::make_unique<ViewHost>(flags);
    return *Instance();
}

ViewHost& ViewHost::instance() {
    auto& host = Instance();
    if (!host) {
        // The default flags are static so that they outlive the host built on them.
        static FlagWords defaults;
        host = std::make_unique<ViewHost>(defaults);
    }
    return *host;
}

void ViewHost::destroyInstance() { Instance().reset(); }

ViewHost::ViewHost(FlagWords& flags) : flags_(&flags) {}

// The pane's enum value is the index into panes_.
void ViewHost::setPaneWindow(Pane pane, platform::Window* window) { panes_[static_cast<int>(pane)] = window; }

// ---- screen centre -----------------------------------------------------------

void ViewHost::recomputeScreenCentre(const platform::Rect& client) {
    // A client of {0, 0, 240, 320} puts the centre at (120, 160), and the square extends half its
    // style size on each side of that point.
    centre_ = {client.left + client.width() / 2, client.top + client.height() / 2};
    int half = platform::Style::forScale(scale()).views.centreSquare / 2;
    centreSquare_ = {centre_.x - half, centre_.y - half, centre_.x + half, centre_.y + half};
}

// ---- view table --------------------------------------------------------------

bool ViewHost::registerView(View* view) {
    // Beyond kMaxViews, or for a null view, nothing is registered.
    if (!view || static_cast<int>(table_.size()) >= kMaxViews) return false;
    view->show();
    // Every view registered earlier is hidden, whatever its pane, so the newest view is the only
    // visible one until a layout is applied.
    for (Entry& e : table_) {
        if (e.visible) e.view->hide();
        e.visible = false;
    }
    table_.push_back({view, true});
    return true;
}

void ViewHost::clearViews() {
    table_.clear();
    // Only the table entries are dropped; the views themselves are not deleted here.
    currentTracking_ = Pane::A;
}

View* ViewHost::find(ViewKind kind) const {
    for (const Entry& e : table_)
        if (e.view->kind() == kind) return e.view;
    return nullptr;
}

View* ViewHost::view(ViewKind kind) const { return find(kind); }

bool ViewHost::isVisible(ViewKind kind) const {
    for (const Entry& e : table_)
        if (e.view->kind() == kind) return e.visible;
    return false;
}

bool ViewHost::isVisible(const View* view) const {
    for (const Entry& e : table_)
        if (e.view == view) return e.visible;
    return false;
}

void ViewHost::reactivateVisibleViews() {
    for (const Entry& e : table_)
        if (e.visible) e.view->activate(kActivateRefresh);
}

void ViewHost::paintViewsOf(platform::Window* window, platform::Canvas& canvas) {
    for (const Entry& e : table_)
        if (e.visible && e.view->window() == window) e.view->paint(canvas);
}

View* ViewHost::shownViewOf(platform::Window* window) const {
    // The last shown view of a window is on top when two share it.
    View* shown = nullptr;
    for (const Entry& e : table_)
        if (e.visible && e.view->window() == window) shown = e.view;
    return shown;
}

// ---- tracking views ----------------------------------------------------------

TrackingViewBase* ViewHost::trackingView(Pane pane) const {
    // The info strip has no moving map; the cast yields null for a view that is not a
    // TrackingViewBase.
    if (pane == Pane::InfoStrip) return nullptr;
    return dynamic_cast<TrackingViewBase*>(find(pane == Pane::B ? ViewKind::TrackingB : ViewKind::TrackingA));
}

TrackingViewBase* ViewHost::currentTrackingView() const { return trackingView(currentTracking_); }

// ---- layout ------------------------------------------------------------------

platform::Rect ViewHost::paneRect(Pane pane) const {
    if (pane == Pane::InfoStrip) return infoRect_;
    return paneRects_[pane == Pane::B ? 1 : 0];
}

void ViewHost::layoutPanes(const platform::Rect& client) {
    client_ = client;
    // The strip has 0, 1 or 2 rows. With both rows and an infoRow of 20, the strip is 40 high.
    int rows = static_cast<int>(flags_->topRow()) + static_cast<int>(flags_->bottomRow());
    int stripHeight = rows * platform::Style::forScale(scale()).views.infoRow;
    infoRect_ = {client.left, client.top, client.right, client.top + stripHeight};
    platform::Rect rest{client.left, client.top + stripHeight, client.right, client.bottom};

    platform::Rect a = rest, b = rest;
    // hSplit is checked first, so it wins when both split flags are set. A 300-high rest gives
    // pane A 120 rows, and B starts where A ends.
    if (flags_->hSplit()) {
        int h = rest.height() * kSplitPercentA / 100;
        a.bottom = rest.top + h;
        b.top = a.bottom;
    } else if (flags_->vSplit()) {
        int w = rest.width() * kSplitPercentA / 100;
        a.right = rest.left + w;
        b.left = a.right;
    }
    // Without a split both rectangles equal the rest; pane B's window is then hidden at the end.
    paneRects_[0] = a;
    paneRects_[1] = b;

    if (platform::Window* strip = paneWindow(Pane::InfoStrip)) {
        strip->move(infoRect_);
        strip->show(rows > 0);
    }
    if (View* info = find(ViewKind::SmallInfo)) {
        // The strip's one view follows the strip: shown with any info row.
        for (Entry& e : table_)
            if (e.view == info) e.visible = rows > 0;
        if (rows > 0) info->show(); else info->hide();
        // The strip view's rectangle is in the strip's own client coordinates, so it starts at (0,
        // 0).
        info->setRect({0, 0, infoRect_.width(), infoRect_.height()});
    }
    for (Pane pane : {Pane::A, Pane::B}) {
        platform::Rect r = paneRect(pane);
        if (platform::Window* w = paneWindow(pane)) w->move(r);
        // Hidden views get their new size as well, so they are laid out correctly when they are
        // shown.
        for (const Entry& e : table_)
            if (e.view->kind() != ViewKind::SmallInfo && e.view->pane() == pane)
                e.view->setRect({0, 0, r.width(), r.height()});
    }
    // Pane B's window is visible only while a split is on.
    if (platform::Window* b = paneWindow(Pane::B)) b->show(split());
}

void ViewHost::applySplit() {
    // With a split, the moving map in pane B becomes the current one; both maps are shown only
    // while the tracking layout is chosen.
    if (split()) {
        currentTracking_ = Pane::B;
        if (layoutIndex() == 0) showTrackingForSplit();
    } else {
        currentTracking_ = Pane::A;
        // Without a split, pane B's map is marked not visible and hidden, and pane A's map takes
        // over.
        if (View* b = find(ViewKind::TrackingB)) {
            for (Entry& e : table_)
                if (e.view == b) e.visible = false;
            b->hide();
        }
        if (layoutIndex() == 0)
            if (View* a = find(ViewKind::TrackingA)) showView(a);
    }
    // Panes are laid out again only after layoutPanes has been given a client rectangle once.
    if (!client_.empty()) layoutPanes(client_);
}

void ViewHost::showTrackingForSplit() {
    if (View* a = find(ViewKind::TrackingA)) showView(a);
    if (View* b = find(ViewKind::TrackingB)) showView(b);
}

void ViewHost::showView(View* view) {
    if (!view) return;
    for (Entry& e : table_) {
        // Only views of the same pane are hidden, so the other pane and the strip keep what they
        // show.
        if (e.view == view || e.view->pane() != view->pane()) continue;
        if (e.visible) e.view->hide();
        e.visible = false;
    }
    if (platform::Window* w = view->window()) w->bringToTop();
    bool known = false;
    for (Entry& e : table_)
        if (e.view == view) e.visible = known = true;
    // A view that is not in the table is not shown.
    if (!known) return;
    // The calls follow the order documented for views: show, layout, activate(kActivateShown) and
    // then a repaint.
    view->show();
    view->layout();
    view->activate(kActivateShown);
    view->invalidate();
}

bool ViewHost::chooseLayout(uint32_t command, bool fromMenu) {
    // Only the layout commands are handled. For example, ID_LAYOUT_TRACKING + 4 gives index 4,
    // which is Satellites in kLayoutViews.
    if (command < ID_LAYOUT_TRACKING || command > ID_LAYOUT_NMEA) return false;
    int index = static_cast<int>(command - ID_LAYOUT_TRACKING);
    // Leaving the tracking layout during a split makes pane A's map the current one and repaints
    // it.
    if (layoutIndex() == 0 && index != 0 && split()) {
        currentTracking_ = Pane::A;
        if (View* a = find(ViewKind::TrackingA)) a->invalidate();
    }
    layoutCommand_ = command;
    // The chosen index is stored in the flags, which applyStartLayout reads back on the next
    // start.
    flags_->set_viewLayout(static_cast<uint32_t>(index));
    if (index == 0) {
        if (split()) {
            currentTracking_ = Pane::B;
            showTrackingForSplit();
        } else {
            currentTracking_ = Pane::A;
            showView(find(ViewKind::TrackingA));
        }
    } else {
        // Choosing index 3, GeoCaching, from the menu also switches destination guidance on;
        // applyStartLayout passes fromMenu as false and so leaves it as it is.
        if (index == 3 && fromMenu) flags_->set_destGuidance(1);
        showView(find(kLayoutViews[index]));
    }
    // The hook is told true only for index 5, the NMEA layout, and false for every other layout.
    if (rawCaptureHook_) rawCaptureHook_(index == 5);
    return true;
}

void ViewHost::applyStartLayout() {
    uint32_t index = flags_->viewLayout();
    // A stored index out of range falls back to the tracking layout.
    if (index >= static_cast<uint32_t>(kLayoutCount)) index = 0;
    chooseLayout(ID_LAYOUT_TRACKING + index, false);
}

// ---- deferred closing -------------------------------------------------------

void ViewHost::requestDeferredClose(platform::Window* window) {
    if (!window) return;
    // A window already queued is not added a second time.
    for (platform::Window* w : deferredCloses_)
        if (w == window) return;
    deferredCloses_.push_back(window);
}

std::vector<platform::Window*> ViewHost::takeDeferredCloses() {
    std::vector<platform::Window*> out;
    // Swapping hands the queue to the caller and leaves it empty, ready for new requests.
    out.swap(deferredCloses_);
    return out;
}

// ---- backlight ---------------------------------------------------------------

bool ViewHost::canControlBacklight() const {
    // An lcdCapability of -1 means there is no backlight device; control also needs the user's
    // backlightControl flag.
    return backlight_.lcdCapability != -1 && flags_->backlightControl();
}

void ViewHost::setBacklightLevel(int level) {
    if (!canControlBacklight()) {
        // Control switched off by the user: dimming and the lock go with it.
        // No backlight device at all: nothing happens, and the stored choices
        // stay for the next start on a machine that has one.
        if (backlight_.lcdCapability != -1) {
            flags_->set_autoDim(0);
            flags_->set_dispLock(0);
        }
        return;
    }
    // Levels are clamped, so for example -3 becomes 0, and anything above kBacklightMax becomes
    // kBacklightMax.
    if (level < 0) level = 0;
    if (level > kBacklightMax) level = kBacklightMax;
    backlight_.level = level;
    if (backlightSink_) backlightSink_(level);
    // Reaching the dim level marks the next key to be swallowed.
    if (atDimLevel()) backlight_.swallowNextKey = true;
    if (atNormalLevel() && flags_->autoDim() && main_) {
        uint32_t seconds = flags_->dimTimeout();
        // The timeout is stored in seconds and the timer takes milliseconds, so 30 becomes 30000.
        // A timeout of 0 arms no timer.
        if (seconds > 0) main_->setTimer(TIMER_DIM, seconds * 1000);
    }
}

}  // namespace trek
