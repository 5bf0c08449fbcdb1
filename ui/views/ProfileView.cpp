/*
 * Draws a tour's altitude profile over distance or over time, and turns mouse and key input into
 * zoom, scroll, cursor and mode changes. There are two drawing paths. If no "ProfileCurves" child
 * window exists, draw() paints the whole view into the buffer, curves included. If it exists,
 * paint() draws only the background and frame, and the child paints itself through drawCurves and
 * forwards its input to curvesMessage. Every pass asks data() for the profile, which is rebuilt
 * when the selected tour changes, and axes() derives the plot rectangle and scales from zoom_ and
 * scroll_. zoom_ is the tour's width in percent of the plot, and scroll_ is the left edge in the
 * same percent, so scroll_ stays within 0..zoom_-100.
 */
#include "ui/views/ProfileView.h"
#include "ui/views/ViewStyle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "geo/Units.h"
#include "platform/core/Clock.h"
#include "platform/core/Messages.h"
#include "platform/gui/GuiMessages.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowSystem.h"
#include "tours/TourFormat.h"
#include "ui/views/PoiSymbols.h"
#include "ui/views/ScaleBar.h"

namespace trek {

namespace {

using platform::Canvas;
using platform::Point;
using platform::Rect;

// Size and Colour index kStyle by position, so the rows must stay in this order. The static_assert
// only catches a missing or extra row.
enum Item {
    kViewBackground,
    kCurvesBackground,  // the "ProfileCurves" class
    kAxis,
    kGrid,
    kText,
    kCurve,             // width x scale
    kCurveFill,
    kAscentPen,         // labelling pens, width x scale
    kDescentPen,
    kCursor,
    kStamp,
    kTickLength,
    kFont,              // x scale
    kCheckBoxX,         // x scale
    kCheckBoxY,
    kCheckBoxSize,
    kFrame,             // split-screen frame, width x scale
    kScrollBar,         // height x scale
    kScrollThumb,
    kNameLine,          // tour colour underline, width x scale
    kItemGap,           // statistics items
    kZoomButton,        // finger zoom buttons, side x scale
    kZoomFace,
    kItemCount
};
using StyleRow = ViewStyleRow;
constexpr StyleRow kStyle[] = {
    {kViewBackground, 0, 0xFFFFFF},
    {kCurvesBackground, 0, 0xE0E0E0},
    {kAxis, 1, 0x000000},
    {kGrid, 1, 0xC8C8C8},
    {kText, 0, 0x000000},
    {kCurve, 2, 0x305000},
    {kCurveFill, 0, 0xA8D8B0},
    {kAscentPen, 2, 0x00C000},
    {kDescentPen, 2, 0x0000FF},
    {kCursor, 2, 0x0000FF},
    {kStamp, 1, 0x804000},
    {kTickLength, 4, 0},
    {kFont, 12, 0},
    {kCheckBoxX, 33, 0},
    {kCheckBoxY, 18, 0},
    {kCheckBoxSize, 16, 0},
    {kFrame, 2, 0x0000FF},
    {kScrollBar, 4, 0xC0C0C0},
    {kScrollThumb, 0, 0x606060},
    {kNameLine, 2, 0},
    {kItemGap, 5, 0},
    {kZoomButton, 26, 0xF4F4F4},
    {kZoomFace, 1, 0x404040},
};
static_assert(std::size(kStyle) == kItemCount);
constexpr int Size(Item i) { return kStyle[i].size; }
constexpr uint32_t Colour(Item i) { return kStyle[i].colour; }

// Converts metres to the shown distance unit: kilometres, statute miles or nautical miles. Any
// other value falls through to kilometres.
double DistanceFactor(UnitSystem u) {
    switch (u) {
        case UnitSystem::Imperial: return 0.0006213712;
        case UnitSystem::Nautical: return 0.0005399568;
        case UnitSystem::Metric: break;
    }
    return 0.001;
}

// Tick labels: as few decimals as the step needs.
std::string AxisLabel(double value, double step, bool overTime) {
    if (overTime) {
        // On the time axis, the value is seconds since the start. Steps under a minute show
        // seconds, so 3725 s gives "1:02:05"; otherwise it gives "1:02".
        const long s = std::lround(value);
        return step < 60 ? ViewPrintf("%ld:%2.2ld:%2.2ld", s / 3600, s / 60 % 60, s % 60) : ViewPrintf("%ld:%2.2ld", s / 3600, s / 60 % 60);
    }
    // A step of 2 gives 0 decimals, 2.5 gives 1, 0.05 gives 2 and 0.002 gives 3.
    const int decimals = step >= 1 && std::fabs(step - std::round(step)) < 1e-9 ? 0 : step >= 0.1 ? 1 : step >= 0.01 ? 2 : 3;
    return ViewPrintf("%.*f", decimals, value);
}

}  // namespace

int ProfileZoomAfterWheel(int zoom, int delta) {
    // A negative delta zooms in by doubling and a positive delta halves. From 400, a delta of 120
    // gives 200, clamped to kMinZoom..kMaxZoom.
    const int next = delta < 0 ? zoom * 2 : zoom / 2;
    return std::clamp(next, ProfileView::kMinZoom, ProfileView::kMaxZoom);
}

int ProfileScrollAfterZoom(int position, int oldZoom, int newZoom) {
    if (oldZoom <= 0) return 0;
    // Keeps the centre of the plot on the same place in the tour: position + 50 is the centre in
    // percent. At zoom 200 with scroll 50 (centre 100), zooming to 400 gives 100 * 2 - 50 = 150,
    // within 0..300. A non-positive old zoom returns 0 instead of dividing by it.
    const int pos = (position + 50) * newZoom / oldZoom - 50;
    return std::clamp(pos, 0, newZoom - 100);
}

ProfileView::ProfileView(ViewKind kind, platform::Window* window, Environment environment)
    : BufferedView(kind, window), env_(std::move(environment)) {}

// The child window procedures capture this, so the children must be destroyed before the view
// goes.
ProfileView::~ProfileView() { destroyChildren(); }

// ---------------------------------------------------------------------------
// Lifecycle

void ProfileView::activate(int how) {
    // A new profile object for the selected tour; the recorded tour may have grown.
    data(true);
    // The data may have changed, so the cursor is cleared. Zoom and scroll are reset only when the
    // view is newly shown, not on the other activation kinds.
    cursor_ = -1;
    if (how == kActivateShown) {
        zoom_ = kMinZoom;
        scroll_ = 0;
    }
    // viewHeight_ decides in axes() whether labels are drawn, and it is needed before any paint
    // has set it.
    viewHeight_ = rect().height();
    createChildren();
    View::activate(how);
}

void ProfileView::hide() {
    // Before the view hides, the map is moved to the cursor point. The drag is dropped so that a
    // later mouse move cannot scroll.
    destroyChildren();
    handToMap();
    dragFrom_.reset();
    View::hide();
}

void ProfileView::layout() {
    viewHeight_ = rect().height();
    // Children are rebuilt at the new size only if they existed. createChildren itself returns
    // early while the view is not shown.
    if (curvesId_ || checkId_) {
        destroyChildren();
        createChildren();
    }
}

void ProfileView::handToMap() {
    // Nothing happens without a valid cursor or without a showOnMap callback.
    if (cursor_ < 0 || static_cast<size_t>(cursor_) >= data_.size() || !env_.showOnMap) return;
    env_.showOnMap(data_.position[static_cast<size_t>(cursor_)]);
}

void ProfileView::createChildren() {
    platform::Window* pane = window();
    // With no pane, or while the view is hidden, no child is made and curvesId_ stays 0, so draw()
    // paints the curves into the buffer itself.
    if (!pane || !shown()) return;
    platform::WindowSystem& system = pane->system();
    const Rect r = rect();
    if (!curvesId_) {
        platform::WindowDesc d;
        d.className = kCurvesClass;
        d.parent = pane;
        d.controlId = kCurvesId;
        d.rect = curvesRect(r.width(), r.height()).offset(r.left, r.top);
        d.background = Colour(kCurvesBackground);
        // The child's rect starts at the curves rectangle, so its coordinates already match what
        // drawCurves and curvesMessage expect.
        platform::Window* w = system.create(d, [this](platform::Window& self, const platform::Message& m) -> int64_t {
            if (m.message == platform::WM_PAINT) {
                Canvas c = self.canvas();
                drawCurves(c, self.rect().width(), self.rect().height());
                return 0;
            }
            const Point at{platform::XFromLParam(m.lParam), platform::YFromLParam(m.lParam)};
            if (curvesMessage(m, at)) return 0;
            return platform::DefaultWindowProc(self, m);
        });
        // A failed creation leaves the id at 0, which keeps the buffered drawing path.
        curvesId_ = w ? w->id() : 0;
    }
    if (!checkId_ && hasCheckBox(r.height())) {
        platform::WindowDesc d;
        d.className = "Button";
        d.parent = pane;
        d.controlId = kCheckBoxId;
        d.rect = checkBoxRect().offset(r.left, r.top);
        // The box toggles on button release. The press is swallowed so the default procedure does
        // not act on it. The tick is drawn in fractions of the box here, while draw() uses fixed
        // scaled offsets.
        platform::Window* w = system.create(d, [this](platform::Window& self, const platform::Message& m) -> int64_t {
            if (m.message == platform::WM_PAINT) {
                Canvas c = self.canvas();
                const Rect box = self.clientRect();
                c.fillRect(box, 0xFFFFFF);
                c.frameRect(box, 0x000000, env_.scale());
                if (env_.flags && env_.flags->profileTimeAxis()) {
                    c.setPen({0x000000, 2 * env_.scale()});
                    c.line(box.left + box.width() / 5, box.top + box.height() / 2, box.left + box.width() * 2 / 5,
                           box.bottom - box.height() / 5);
                    c.line(box.left + box.width() * 2 / 5, box.bottom - box.height() / 5, box.right - box.width() / 5,
                           box.top + box.height() / 5);
                }
                return 0;
            }
            if (m.message == platform::WM_LBUTTONUP) {
                toggleTimeAxis();
                self.invalidate();
                return 0;
            }
            if (m.message == platform::WM_LBUTTONDOWN) return 0;
            return platform::DefaultWindowProc(self, m);
        });
        checkId_ = w ? w->id() : 0;
    }
}

void ProfileView::destroyChildren() {
    platform::Window* pane = window();
    // Each id is reset to 0 even when its window can no longer be found, so createChildren makes a
    // fresh one.
    for (uint64_t* id : {&checkId_, &curvesId_}) {
        if (!*id) continue;
        if (pane)
            if (platform::Window* w = pane->system().find(static_cast<platform::WindowId>(*id))) pane->system().destroy(w);
        *id = 0;
    }
}

// ---------------------------------------------------------------------------
// Operations

void ProfileView::wheel(int delta) {
    const int old = zoom_;
    zoom_ = ProfileZoomAfterWheel(zoom_, delta);
    // The view and the curves child are both invalidated, because the child paints on its own.
    scroll_ = ProfileScrollAfterZoom(scroll_, old, zoom_);
    invalidate();
    if (platform::Window* pane = window(); pane && curvesId_)
        if (platform::Window* w = pane->system().find(static_cast<platform::WindowId>(curvesId_))) w->invalidate();
}

void ProfileView::setZoom(int zoom, int position) {
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    setScrollPosition(position);
}

void ProfileView::setScrollPosition(int position) {
    // The clamp keeps the visible part inside the tour. At zoom 100 the only position is 0, and at
    // 300 it is 0..200.
    scroll_ = std::clamp(position, 0, zoom_ - 100);
    invalidate();
    if (platform::Window* pane = window(); pane && curvesId_)
        if (platform::Window* w = pane->system().find(static_cast<platform::WindowId>(curvesId_))) w->invalidate();
}

void ProfileView::cycleStatisticsMode() {
    // Cycles through 0 (ascent and descent), 1 (altitude range and length) and 2 (speeds).
    // setScrollPosition is called with the unchanged scroll only to repaint both windows.
    statsMode_ = statsMode_ >= 2 ? 0 : statsMode_ + 1;
    setScrollPosition(scroll_);
}

void ProfileView::setCursorIndex(long index) {
    // An index outside the points clears the cursor.
    cursor_ = index >= 0 && static_cast<size_t>(index) < data_.size() ? index : -1;
    setScrollPosition(scroll_);
}

void ProfileView::toggleTimeAxis() {
    // The flag flips between 0 and 1, the cursor is cleared, and both windows repaint.
    if (env_.flags) env_.flags->set_profileTimeAxis(env_.flags->profileTimeAxis() ? 0 : 1);
    cursor_ = -1;
    setScrollPosition(scroll_);
}

const ProfileData& ProfileView::data(bool force) {
    Tour* tour = env_.selectedTour ? env_.selectedTour() : nullptr;
    // The profile is rebuilt when forced, on first use, or when the selected tour is a different
    // object. A tour that grew in place therefore needs force. Every rebuild clears the cursor.
    if (force || !built_ || tour != data_.tour) {
        data_ = ProfileData::build(tour);
        built_ = true;
        cursor_ = -1;
    }
    return data_;
}

// ---------------------------------------------------------------------------
// Geometry

Rect ProfileView::curvesRect(int width, int height) const {
    const int inset = kCurvesInset;
    // The rectangle is inset on all sides and never inverted: a view narrower than two insets
    // gives an empty rectangle at the inset.
    return {inset, inset, std::max(inset, width - inset), std::max(inset, height - inset)};
}

Rect ProfileView::zoomButtonRect(const ProfileAxes& a, bool zoomIn) const {
    const int side = Size(kZoomButton) * env_.scale(), gap = 4 * env_.scale();
    // The zoom-in button sits at the plot's top right, and the zoom-out button one side plus gap
    // to its left.
    const int right = a.plot.right - gap - (zoomIn ? 0 : side + gap);
    return {right - side, a.plot.top + gap, right, a.plot.top + gap + side};
}

ProfileAxes ProfileView::currentAxes() {
    const Rect curves = curvesRect(rect().width(), rect().height());
    // A 1x1 bitmap gives axes() a canvas for measuring text outside painting, so input maps pixels
    // with the same margins drawing uses.
    platform::Bitmap scratch(1, 1);
    Canvas c(scratch);
    data();
    return axes(c, curves.width(), curves.height());
}

Rect ProfileView::checkBoxRect() const {
    const int s = env_.scale();
    return {Size(kCheckBoxX) * s, Size(kCheckBoxY) * s, (Size(kCheckBoxX) + Size(kCheckBoxSize)) * s,
            (Size(kCheckBoxY) + Size(kCheckBoxSize)) * s};
}

double ProfileView::altitudeInUnit(int32_t cm) const {
    // Converts cm to metres, or to feet for the other unit systems.
    return env_.units() == UnitSystem::Metric ? cm / 100.0 : cm * 0.0328084;
}

double ProfileView::xOf(size_t i, bool overTime) const {
    // On the time axis, seconds since startTime; otherwise distance in the shown unit.
    if (overTime) return static_cast<double>(data_.time[i]) - data_.startTime;
    return data_.distance[i] * DistanceFactor(env_.units());
}

ProfileAxes ProfileView::axes(Canvas& c, int width, int height) const {
    ProfileAxes a;
    const int s = env_.scale();
    // Labels need enough height. The view height is preferred, and before the first paint it is
    // rebuilt from the curves height plus both insets.
    a.labels = (viewHeight_ ? viewHeight_ : height + 2 * kCurvesInset) >= kLabelsMinHeight;
    // The time axis needs the flag and a positive duration; otherwise the distance axis is used.
    a.overTime = env_.flags && env_.flags->profileTimeAxis() && data_.duration() > 0;
    a.range = a.overTime ? data_.duration() : data_.length * DistanceFactor(env_.units());

    // Altitudes rounded outward to whole steps.
    double lo = altitudeInUnit(data_.minAltitude), hi = altitudeInUnit(data_.maxAltitude);
    // The altitude span is divided into about four parts, RoundScaleValue picks the step, and the
    // limits are widened to whole multiples of it. A flat tour still gets one whole step.
    a.altStep = RoundScaleValue(std::max(hi - lo, 1.0) / 4);
    a.altMin = std::floor(lo / a.altStep) * a.altStep;
    a.altMax = std::ceil(hi / a.altStep) * a.altStep;
    if (a.altMax <= a.altMin) a.altMax = a.altMin + a.altStep;

    // Four steps fill the plot: the zoomed range, rounded up to a scale value.
    const double visible = a.range * 100.0 / zoom_;
    // A 40 km tour at zoom 400 shows 10 km, and the step is RoundScaleValue(2.5). At kMinZoom the
    // whole range is exactly four unrounded steps. A zero step is replaced by 60 s or 0.1 units so
    // that divisions stay finite.
    a.step = zoom_ == kMinZoom || visible <= 0 ? a.range / 4 : RoundScaleValue(visible * 0.25);
    if (a.step <= 0) a.step = a.overTime ? 60 : 0.1;
    // Scroll 100 at zoom 400 on a 40 km tour starts the plot at 10 km.
    a.start = scroll_ * a.range / zoom_;

    c.setFont(ViewFont(Size(kFont) * s));
    const int textH = c.lineHeight();
    if (a.labels) {
        int left = 0;
        // The left margin fits the widest of the top altitude label, the bottom altitude label and
        // the distance or time unit, plus the tick and 4 px.
        for (const std::string& t : {ViewPrintf("%d", static_cast<int>(a.altMax)), ViewPrintf("%d", static_cast<int>(a.altMin)),
                                     std::string(a.overTime ? "h" : DistanceUnitLabel(env_.units()))})
            left = std::max(left, c.textExtent(t).width);
        left += Size(kTickLength) * s + 4;
        const int bottom = textH * 2 + 13;
        const int top = textH + 8 * s;
        // The right margin is half the width of the last tick label, so that the label, centred on
        // its tick, fits.
        const int right = c.textExtent(AxisLabel(a.start + 4 * a.step, a.step, a.overTime)).width / 2 + 4;
        a.plot = {left, top, width - right, height - bottom};
    } else {
        // Without labels the plot fills the curves area except for the scroll bar.
        a.plot = {2, 2, width - 2, height - 2 - Size(kScrollBar) * s};
    }
    // The plot is at least one pixel wide and high, so the scale divisions never divide by zero.
    if (a.plot.right <= a.plot.left) a.plot.right = a.plot.left + 1;
    if (a.plot.bottom <= a.plot.top) a.plot.bottom = a.plot.top + 1;
    return a;
}

int ProfileView::pixelOf(double value, const ProfileAxes& a) const {
    // Four steps span the plot, from a.start at plot.left to a.start + 4 steps at plot.right. The
    // clamp to ±1e6 keeps the int conversion in range for far-off points.
    const double x = a.plot.left + (value - a.start) / (4 * a.step) * a.plot.width();
    return static_cast<int>(std::floor(std::clamp(x, -1e6, 1e6)));
}

int ProfileView::yOf(int32_t cm, const ProfileAxes& a) const {
    const double v = altitudeInUnit(cm);
    // altMin maps to plot.bottom and altMax to plot.top.
    return a.plot.bottom - static_cast<int>(std::lround((v - a.altMin) / (a.altMax - a.altMin) * a.plot.height()));
}

// ---------------------------------------------------------------------------
// Drawing

void ProfileView::paint(Canvas& canvas) {
    const Rect r = rect();
    if (r.width() <= 0 || r.height() <= 0) return;
    viewHeight_ = r.height();
    // With a child window, the view only fills its background and draws the split frame; the child
    // repaints the curves itself.
    if (curvesId_) {
        // The child draws the curves; the view draws around it.
        canvas.fillRect(r, Colour(kViewBackground));
        if (env_.flags && (env_.flags->hSplit() || env_.flags->vSplit()))
            canvas.frameRect(r, Colour(kFrame), Size(kFrame) * env_.scale());
        return;
    }
    BufferedView::paint(canvas);
}

void ProfileView::draw(Canvas& c, int width, int height) {
    const int s = env_.scale();
    viewHeight_ = height;
    c.fillRect({0, 0, width, height}, Colour(kViewBackground));
    const Rect curves = curvesRect(width, height);
    {
        // The inner canvas has its origin at the curves rectangle, so drawCurves uses the same
        // local coordinates as in the child.
        Canvas inner(c.target(), curves.offset(c.origin().x, c.origin().y));
        drawCurves(inner, curves.width(), curves.height());
    }
    if (hasCheckBox(height)) {
        const Rect box = checkBoxRect();
        c.fillRect(box, 0xFFFFFF);
        c.frameRect(box, 0x000000, s);
        if (env_.flags && env_.flags->profileTimeAxis()) {
            c.setPen({0x000000, 2 * s});
            c.line(box.left + 3 * s, box.top + 8 * s, box.left + 6 * s, box.bottom - 3 * s);
            c.line(box.left + 6 * s, box.bottom - 3 * s, box.right - 3 * s, box.top + 3 * s);
        }
    }
    if (env_.flags && (env_.flags->hSplit() || env_.flags->vSplit()))
        c.frameRect({0, 0, width, height}, Colour(kFrame), Size(kFrame) * s);
}

void ProfileView::drawCurves(Canvas& c, int width, int height) {
    const int s = env_.scale();
    data();
    c.fillRect({0, 0, width, height}, Colour(kCurvesBackground));
    c.setBackgroundMode(platform::BackgroundMode::Transparent);
    c.setTextColor(Colour(kText));
    size_t known = 0;
    // Counting stops at two known altitudes. Fewer than two points, or fewer than two known
    // altitudes, gives the bold "No data!" text instead of axes.
    for (size_t i = 0; i < data_.size() && known < 2; ++i) known += ProfileAltitudeKnown(data_.altitude[i]);
    if (data_.size() < 2 || known < 2) {
        c.setFont(ViewFont(Size(kFont) * s, 700));
        c.drawText(ViewString(40156, "No data!"), Rect{0, 0, width, height},
                   platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE);
        return;
    }
    const ProfileAxes a = axes(c, width, height);
    if (a.labels) drawLabels(c, a);
    drawCurve(c, a);
    if (a.labels) {
        drawMarks(c, a);
        drawStatistics(c, a);
        drawName(c, a, height);
        drawZoomButtons(c, a);
    }
    // Where the visible part lies in the whole tour.
    const int barH = Size(kScrollBar) * s;
    // The bar spans the plot width at the bottom, and the thumb covers scroll_ to scroll_ + 100
    // out of zoom_. Zoom 400 with scroll 100 fills the second quarter. The thumb is at least 2 px
    // wide.
    const Rect bar{a.plot.left, height - barH - 1, a.plot.right, height - 1};
    c.fillRect(bar, Colour(kScrollBar));
    const int from = bar.left + bar.width() * scroll_ / zoom_;
    const int to = bar.left + bar.width() * std::min(zoom_, scroll_ + 100) / zoom_;
    c.fillRect({from, bar.top, std::max(from + 2, to), bar.bottom}, Colour(kScrollThumb));
}

void ProfileView::drawCurve(Canvas& c, const ProfileAxes& a) {
    const int s = env_.scale();
    const Rect plot = a.plot;
    // Visible points: by distance a binary search; by time all (times need not grow).
    size_t first = 0, last = data_.size();
    // Only the distance axis is limited to the visible range, with lower_bound and upper_bound
    // over the ascending distances.
    if (!a.overTime) {
        const double factor = DistanceFactor(env_.units());
        const double lo = a.start / factor, hi = (a.start + 4 * a.step) / factor;
        first = static_cast<size_t>(std::lower_bound(data_.distance.begin(), data_.distance.end(), lo) - data_.distance.begin());
        last = static_cast<size_t>(std::upper_bound(data_.distance.begin(), data_.distance.end(), hi) - data_.distance.begin());
        if (first > 0) --first;  // one point beyond each edge joins the line to the edges
        if (last < data_.size()) ++last;
    }
    // One column per pixel: first, lowest, highest and last altitude; an
    // unknown altitude (or time) ends the line, leaving a gap.
    std::vector<std::vector<Point>> runs(1);
    // x is the column's pixel. first and lastY are the y of its first and last point. low is the
    // largest y and high the smallest.
    struct Column {
        int x = 0, first = 0, low = 0, high = 0, lastY = 0;
        bool open = false;
    } col;
    // Writes at most four points per pixel column, skipping any that repeat the previous point, so
    // a million points shrink to a few per pixel. When the column ends at or above its start on
    // screen, high is written before low.
    auto flush = [&] {
        if (!col.open) return;
        std::vector<Point>& run = runs.back();
        auto push = [&](int y) {
            if (run.empty() || run.back().x != col.x || run.back().y != y) run.push_back({col.x, y});
        };
        push(col.first);
        // Rising or falling inside the column: the extremes in that order.
        if (col.lastY <= col.first) {
            push(col.high);
            push(col.low);
        } else {
            push(col.low);
            push(col.high);
        }
        push(col.lastY);
        col.open = false;
    };
    auto breakRun = [&] {
        // A new run is opened only if the current one has points, so consecutive gaps add no empty
        // runs.
        flush();
        if (!runs.back().empty()) runs.emplace_back();
    };
    // The mappings of pixelOf and yOf with their factors taken out of the loop
    // (a tour may have a million points).
    const uint32_t* times = data_.time.data();
    const double* distances = data_.distance.data();
    const int32_t* altitudes = data_.altitude.data();
    // Metric, 200 px plot, 0..1000 m: yPerCm = 0.01 * 200 / 1000 = 0.002, so 50000 cm lies 100 px
    // above the bottom. This is the same result as yOf.
    const double xPerUnit = plot.width() / (4 * a.step);
    const double xPerMetre = xPerUnit * DistanceFactor(env_.units());
    const double xOrigin = plot.left - a.start * xPerUnit;
    const double yPerCm = (env_.units() == UnitSystem::Metric ? 0.01 : 0.0328084) * plot.height() / (a.altMax - a.altMin);
    const double yOrigin = plot.bottom + a.altMin * plot.height() / (a.altMax - a.altMin);
    const double startTime = data_.startTime;
    for (size_t i = first; i < last; ++i) {
        const int32_t alt = altitudes[i];
        // On the time axis, points without a time or before startTime also break the line.
        if (!ProfileAltitudeKnown(alt) || (a.overTime && (times[i] == tourfile::kNoTime || times[i] < data_.startTime))) {
            breakRun();
            continue;
        }
        const double xd = a.overTime ? xOrigin + (times[i] - startTime) * xPerUnit : xOrigin + distances[i] * xPerMetre;
        const int x = static_cast<int>(std::floor(std::clamp(xd, -1e6, 1e6)));
        // Adding 0.5 and taking the floor rounds the same way as yOf does.
        const int y = static_cast<int>(std::floor(yOrigin - alt * yPerCm + 0.5));
        if (col.open && x == col.x) {
            col.low = std::max(col.low, y);  // screen y grows downward
            col.high = std::min(col.high, y);
            col.lastY = y;
            continue;
        }
        flush();
        // A new column starts with all its extremes at this point.
        col = {x, y, y, y, y, true};
    }
    flush();

    // The points one beyond each edge are cut off at the plot edge.
    c.intersectClip(plot);
    for (const std::vector<Point>& run : runs) {
        if (run.empty()) continue;
        // Each run is closed down to plot.bottom and filled with no outline, under the line drawn
        // next.
        std::vector<Point> area = run;
        area.push_back({run.back().x, plot.bottom});
        area.push_back({run.front().x, plot.bottom});
        c.setPen({0, 0, platform::PenStyle::Null});
        c.setBrush({Colour(kCurveFill)});
        c.polygon(area);
    }
    c.setPen({Colour(kCurve), Size(kCurve) * s});
    for (const std::vector<Point>& run : runs) {
        // A single-point run gets a small square, because a polyline needs two points.
        if (run.size() == 1) {
            c.fillRect({run[0].x - s, run[0].y - s, run[0].x + s + 1, run[0].y + s + 1}, Colour(kCurve));
        } else if (run.size() > 1) {
            c.polyline(run);
        }
    }
    // The profile cursor.
    if (cursor_ >= 0 && static_cast<size_t>(cursor_) < data_.size()) {
        const size_t i = static_cast<size_t>(cursor_);
        const int x = pixelOf(xOf(i, a.overTime), a);
        c.setPen({Colour(kCursor), Size(kCursor) * s});
        c.line(x, plot.top, x, plot.bottom);
        if (ProfileAltitudeKnown(data_.altitude[i])) {
            const int y = yOf(data_.altitude[i], a);
            c.setBrush({Colour(kCursor)});
            c.ellipse({x - 4 * s, y - 4 * s, x + 4 * s + 1, y + 4 * s + 1});
        }
    }
    c.resetClip();
}

void ProfileView::drawLabels(Canvas& c, const ProfileAxes& a) {
    const int s = env_.scale();
    const Rect plot = a.plot;
    const int tick = Size(kTickLength) * s;
    c.setFont(ViewFont(Size(kFont) * s));
    c.setTextColor(Colour(kText));
    const int textH = c.lineHeight();
    // Altitude steps.
    for (double v = a.altMin; v <= a.altMax + a.altStep / 2; v += a.altStep) {
        const int y = plot.bottom - static_cast<int>(std::lround((v - a.altMin) / (a.altMax - a.altMin) * plot.height()));
        c.setPen({Colour(kGrid), Size(kGrid)});
        c.line(plot.left, y, plot.right, y);
        c.setPen({Colour(kAxis), Size(kAxis)});
        c.line(plot.left - tick, y, plot.left, y);
        c.drawText(ViewPrintf("%d", static_cast<int>(std::lround(v))), Rect{0, y - textH / 2, plot.left - tick - 2, y + textH / 2 + 1},
                   platform::DT_RIGHT | platform::DT_SINGLELINE | platform::DT_NOCLIP);
    }
    // Distance or time steps: multiples of the step inside the visible part.
    const double firstTick = std::ceil(a.start / a.step - 1e-9) * a.step;
    for (int k = 0; k <= 4; ++k) {
        const double v = firstTick + k * a.step;
        if (v > a.start + 4 * a.step + 1e-9) break;
        const int x = pixelOf(v, a);
        c.setPen({Colour(kGrid), Size(kGrid)});
        c.line(x, plot.top, x, plot.bottom);
        c.setPen({Colour(kAxis), Size(kAxis)});
        c.line(x, plot.bottom, x, plot.bottom + tick);
        const std::string t = AxisLabel(v, a.step, a.overTime);
        const int w = c.textExtent(t).width;
        c.textOut(x - w / 2, plot.bottom + tick, t);
    }
    c.setPen({Colour(kAxis), Size(kAxis)});
    c.line(plot.left, plot.top, plot.left, plot.bottom);
    c.line(plot.left, plot.bottom, plot.right, plot.bottom);
    // The units: the distance (or time) unit left of the tour name, the
    // altitude unit under the highest altitude label.
    const std::string unit = a.overTime ? "h" : std::string(DistanceUnitLabel(env_.units()));
    // The distance or time unit goes under the tick labels at the left edge, and the altitude unit
    // goes near the top label.
    c.textOut(2, plot.bottom + tick + textH, unit);
    c.textOut(2, plot.top + textH / 2 + 1, std::string(AltitudeUnitLabel(env_.units())));
}

void ProfileView::drawMarks(Canvas& c, const ProfileAxes& a) {
    // Without flags no marks are drawn at all.
    if (!env_.flags) return;
    const int s = env_.scale();
    const FlagWords& f = *env_.flags;
    // The clip is horizontal to the plot only, so names and stamp labels may extend above the
    // plot.
    c.intersectClip({a.plot.left, 0, a.plot.right + 1, a.plot.bottom + 1});
    c.setFont(ViewFont(Size(kFont) * s));
    for (const ProfileMark& mark : data_.marks) {
        const size_t i = mark.index;
        // On the time axis, marks on points without a time or before the start are skipped. A mark
        // with unknown altitude is placed at mid-height.
        if (a.overTime && (data_.time[i] == tourfile::kNoTime || data_.time[i] < data_.startTime)) continue;
        const int x = pixelOf(xOf(i, a.overTime), a);
        if (x < a.plot.left || x > a.plot.right) continue;
        const int y = ProfileAltitudeKnown(data_.altitude[i]) ? yOf(data_.altitude[i], a) : a.plot.top + a.plot.height() / 2;
        if (mark.timeStamp) {
            // Timestamp marks need tourTs. The label shows time, date or both, depending on two
            // flags; with neither flag only the dotted line is drawn.
            if (!f.tourTs()) continue;
            c.setPen({Colour(kStamp), Size(kStamp) * s, platform::PenStyle::Dot});
            c.line(x, a.plot.top, x, a.plot.bottom);
            const platform::LocalTime t = platform::FromTourTime(mark.time);
            std::string label;
            if (f.tourTsTime() && f.tourTsDate())
                label = ViewPrintf("%d:%2.2d:%2.2d %d/%d/%d", t.hour, t.minute, t.second, t.day, t.month, t.year);
            else if (f.tourTsDate())
                label = ViewPrintf("%d/%d/%d", t.day, t.month, t.year);
            else if (f.tourTsTime())
                label = ViewPrintf("%d:%2.2d:%2.2d", t.hour, t.minute, t.second);
            if (!label.empty()) {
                c.setTextColor(Colour(kStamp));
                c.textOut(x + 2 * s, a.plot.top + 2 * s, label);
            }
            continue;
        }
        if (!f.profilePoi()) continue;
        // The POI symbol needs both the flag and a symbol library; otherwise a blue dot is drawn.
        if (f.profilePoiSym() && env_.symbols) {
            env_.symbols->draw(c, mark.symbol, {x, y}, {0, -1}, s);
        } else {
            c.setPen({0x000007, s});
            c.setBrush({0x0000FF});
            c.ellipse({x - 4 * s, y - 4 * s, x + 4 * s + 1, y + 4 * s + 1});
        }
        if (f.profilePoiName() && !mark.name.empty()) {
            const platform::Size ext = c.textExtent(mark.name);
            // The name sits above the symbol or the dot, but never higher than the plot's top.
            const int ty = std::max(a.plot.top, y - (f.profilePoiSym() ? PoiSymbolLibrary::kDrawnSize * s + 4 * s : 8 * s) - ext.height);
            const Rect box{x - ext.width / 2 - 2, ty, x + ext.width / 2 + 2, ty + ext.height};
            if (!f.profileTxtTransparent()) c.fillRect(box, 0xFFFFFF);
            c.setTextColor(Colour(kText));
            c.textOut(box.left + 2, box.top, mark.name);
        }
    }
    c.resetClip();
}

void ProfileView::drawStatistics(Canvas& c, const ProfileAxes& a) {
    const int s = env_.scale();
    const UnitSystem u = env_.units();
    // At 240 px and above, each mode adds a third item.
    const bool wide = a.plot.width() >= 240;
    const int gap = Size(kItemGap);
    c.setFont(ViewFont(Size(kFont) * s));
    c.setTextColor(Colour(kText));
    const int textH = c.lineHeight();
    // Right of the check box, which reaches into the curves at large scales.
    int x = std::max(a.plot.left, (Size(kCheckBoxX) + Size(kCheckBoxSize)) * s - kCurvesInset + 4 * s);
    const int y = std::max(0, a.plot.top - textH - 6 * s);
    auto item = [&](const std::string& text) {
        c.textOut(x, y, text);
        x += c.textExtent(text).width + gap;
    };
    // Up and down: a triangle in the labelling pen's colour.
    auto arrow = [&](bool up) {
        const int w = 10 * s, h = std::min(textH, 10 * s);
        const int top = y + (textH - h) / 2;
        Point pts[3] = {{x, top}, {x + w, top}, {x + w / 2, top + h}};
        // The triangle points down unless up is true, in which case the points are mirrored.
        if (up) pts[0] = {x, top + h}, pts[1] = {x + w, top + h}, pts[2] = {x + w / 2, top};
        const Item pen = up ? kAscentPen : kDescentPen;
        c.setPen({Colour(pen), Size(pen) * s});
        c.setBrush({Colour(pen)});
        c.polygon(pts);
        x += w + gap;
    };
    switch (statsMode_) {
        case 0: {
            arrow(true);
            // Values in cm are passed as whole metres.
            item(FormatAltitude(data_.ascent / 100, u));
            // The extra gap between the ascent and descent groups.
            x += 20 * s - gap * 2;
            arrow(false);
            item(FormatAltitude(data_.descent / 100, u));
            if (wide && data_.duration()) {
                const uint32_t d = data_.duration();
                item(ViewPrintf("%d:%2.2dh", static_cast<int>(d / 3600), static_cast<int>(d / 60 % 60)));
            }
            break;
        }
        case 1:
            item(FormatAltitude(data_.minAltitude / 100, u) + ",");
            item(FormatAltitude(data_.maxAltitude / 100, u));
            if (wide) item(FormatDistance("%.1fuu", data_.length, u));
            break;
        default: {
            item(FormatSpeed(wide ? "u %.1f," : "u %.1f,", data_.minSpeed, u));
            item(FormatSpeed(wide ? "%.1f," : "%.1f", data_.maxSpeed, u));
            if (wide && data_.duration()) {
                // Average up to the right edge of the visible part.
                const double metresPerPixel = data_.length / zoom_ * 100.0 / a.plot.width();
                const double metres = std::min(data_.length, scroll_ * data_.length / zoom_ + a.plot.width() * metresPerPixel);
                item(FormatSpeed("%.1f", static_cast<int32_t>(metres / data_.duration() * 36.0), u));
            }
            break;
        }
    }
}

void ProfileView::drawName(Canvas& c, const ProfileAxes& a, int height) {
    const int s = env_.scale();
    c.setFont(ViewFont(Size(kFont) * s, 700));
    c.setTextColor(Colour(kText));
    const int textH = c.lineHeight();
    // The name goes under the tick labels but never lower than just above the scroll bar.
    const int top = std::min(height - textH - Size(kScrollBar) * s - 3 * s, a.plot.bottom + Size(kTickLength) * s + textH + 1);
    const int w = c.textExtent(data_.name).width;
    const int x = a.plot.left + (a.plot.width() - w) / 2;
    c.textOut(x, top, data_.name);
    // The underline uses the tour's colour.
    const uint32_t colour = data_.colour.colorRef();
    c.setPen({colour, Size(kNameLine) * s});
    c.line(x, top + textH, x + w, top + textH);
}

void ProfileView::drawZoomButtons(Canvas& c, const ProfileAxes& a) {
    const int s = env_.scale();
    for (bool in : {true, false}) {
        const Rect b = zoomButtonRect(a, in);
        // A button is greyed when zoom already sits at its limit.
        const bool active = in ? zoom_ < kMaxZoom : zoom_ > kMinZoom;
        c.setPen({active ? Colour(kZoomFace) : 0xA0A0A0u, Size(kZoomFace) * s});
        c.setBrush({Colour(kZoomButton)});
        c.roundRect(b, 4 * s);
        const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2, r = b.width() / 4;
        c.setPen({active ? 0x000000u : 0xA0A0A0u, 2 * s});
        c.line(cx - r, cy, cx + r, cy);
        if (in) c.line(cx, cy - r, cx, cy + r);
    }
}

// ---------------------------------------------------------------------------
// Input

void ProfileView::setCursorAt(int x) {
    // currentAxes also calls data(), so data_ is current before the size check.
    const ProfileAxes a = currentAxes();
    if (data_.size() < 2) return;
    // The inverse of pixelOf: an x pixel becomes a value on the axis.
    const double value = a.start + static_cast<double>(x - a.plot.left) / a.plot.width() * 4 * a.step;
    if (a.overTime) {
        // On the time axis, a linear search finds the nearest time, since times need not be
        // sorted.
        long best = -1;
        double bestD = 1e300;
        for (size_t i = 0; i < data_.size(); ++i) {
            if (data_.time[i] == tourfile::kNoTime) continue;
            const double d = std::fabs(xOf(i, true) - value);
            if (d < bestD) bestD = d, best = static_cast<long>(i);
        }
        setCursorIndex(best);
    } else {
        // The distance goes back to metres for the binary search.
        setCursorIndex(data_.nearestByDistance(value / DistanceFactor(env_.units())));
    }
}

bool ProfileView::curvesMessage(const platform::Message& m, Point at) {
    switch (m.message) {
        case platform::WM_LBUTTONDOWN:
            // A press only records the start; the outcome is decided by the moves and the release.
            dragFrom_ = at;
            dragScroll_ = scroll_;
            dragged_ = false;
            return true;
        case platform::WM_MOUSEMOVE: {
            if (!dragFrom_) return false;
            const int dx = dragFrom_->x - at.x;
            // Moves under 6 scaled pixels do not start a drag, so a slightly wobbly tap still
            // counts as a tap. Once dragging, one curves width of movement scrolls 100, i.e. one
            // screen, and moving left scrolls right.
            if (!dragged_ && std::abs(dx) < 6 * env_.scale()) return true;
            dragged_ = true;
            const int width = std::max(1, curvesRect(rect().width(), rect().height()).width());
            setScrollPosition(dragScroll_ + dx * 100 / width);
            return true;
        }
        case platform::WM_LBUTTONUP: {
            if (!dragFrom_) return false;
            const bool tap = !dragged_;
            dragFrom_.reset();
            // The release at the end of a drag does nothing more.
            if (!tap) return true;
            // The zoom buttons; a tap on the statistics line changes its mode,
            // elsewhere it moves the cursor.
            const ProfileAxes a = currentAxes();
            const bool buttons = a.labels && data_.size() >= 2;
            if (buttons && zoomButtonRect(a, true).contains(at)) wheel(-120);
            else if (buttons && zoomButtonRect(a, false).contains(at)) wheel(120);
            else if (at.y < 30 * env_.scale()) cycleStatisticsMode();
            else setCursorAt(at.x);
            return true;
        }
        case platform::WM_MOUSEWHEEL:
            // The wheel delta is the signed high word of wParam; 120 per notch matches the values
            // wheel() is given by buttons and keys.
            wheel(static_cast<int16_t>((m.wParam >> 16) & 0xFFFF));
            return true;
        case platform::WM_KEYDOWN:
            switch (m.wParam) {
                // The arrow keys scroll a tenth of the plot. Up and plus zoom in; down and minus
                // zoom out.
                case platform::VK_LEFT: setScrollPosition(scroll_ - 10); return true;
                case platform::VK_RIGHT: setScrollPosition(scroll_ + 10); return true;
                case platform::VK_UP:
                case platform::VK_ADD: wheel(-120); return true;
                case platform::VK_DOWN:
                case platform::VK_SUBTRACT: wheel(120); return true;
                default: return false;
            }
        default:
            return false;
    }
}

bool ProfileView::onMessage(const platform::Message& m, int64_t& result) {
    // The point is made relative to the view's rectangle.
    const Point at{platform::XFromLParam(m.lParam) - rect().left, platform::YFromLParam(m.lParam) - rect().top};
    const Rect curves = curvesRect(rect().width(), rect().height());
    const bool key = m.message == platform::WM_KEYDOWN || m.message == platform::WM_MOUSEWHEEL;
    // Only on the buffered path, where the view draws the check box itself, does a release on it
    // toggle the time axis.
    if (!curvesId_ && hasCheckBox(rect().height()) && m.message == platform::WM_LBUTTONUP && checkBoxRect().contains(at)) {
        toggleTimeAxis();
        result = 0;
        return true;
    }
    // Keys and the wheel are handled wherever the pointer is, and a running drag keeps its
    // messages even outside the curves. Coordinates are passed relative to the curves rectangle.
    if (key || curves.contains(at) || dragFrom_) {
        if (curvesMessage(m, {at.x - curves.left, at.y - curves.top})) {
            result = 0;
            return true;
        }
    }
    return false;
}

}  // namespace trek
