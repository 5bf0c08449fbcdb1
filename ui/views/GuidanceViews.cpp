/*
 * Two guidance views, each drawn whole into its own bitmap. The geocaching view turns the latest
 * fix and destination into a direction vector in update(), then draws a compass with an arrow, the
 * height difference, the distance and the fitted name. The roadbook view builds its rows and
 * columns from the selected tour and the flags in rebuild(), and follow() moves the current row
 * with each fix. Drag and arrow keys scroll the roadbook in rows and pixels. Both views take every
 * size and colour from one style table, with sizes multiplied by the display scale.
 */
#include "ui/views/GuidanceViews.h"
#include "ui/views/ViewStyle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "geo/Units.h"
#include "platform/core/Messages.h"
#include "platform/gui/GuiMessages.h"
#include "platform/gui/VirtualKeys.h"

namespace trek {

namespace {

using platform::Canvas;
using platform::Point;
using platform::Rect;

// Indexes kStyle, so the order here must match the order of the rows in the table.
enum Item {
    kBackground,
    kText,
    kCompassPen,     // circle around the compass, width x scale
    kArrowTrusted,   // arrow fill while the course is trusted
    kArrowUntrusted, // outline only otherwise
    kArrowPen,
    kReceiver,       // the receiver symbol
    kCrossPen,       // no fix
    kRowHeight,      // roadbook rows, x scale
    kHeader,         // header background
    kCurrentRow,     // the row of the current point
    kGridLine,
    kFont,           // x scale
    kItemCount
};
using StyleRow = ViewStyleRow;
constexpr StyleRow kStyle[] = {
    {kBackground, 0, 0xFFFFFF},
    {kText, 0, 0x000000},
    {kCompassPen, 5, 0x000000},
    {kArrowTrusted, 0, 0x0000E0},
    {kArrowUntrusted, 0, 0x808080},
    {kArrowPen, 2, 0x000000},
    {kReceiver, 0, 0x505050},
    {kCrossPen, 2, 0x000000},
    {kRowHeight, 24, 0},
    {kHeader, 0, 0xD8D8D8},
    {kCurrentRow, 0, 0x80FFFF},  // yellow
    {kGridLine, 1, 0xC0C0C0},
    {kFont, 11, 0},
};
// Guards that each Item has exactly one style row.
static_assert(std::size(kStyle) == kItemCount);
constexpr int Size(Item i) { return kStyle[i].size; }
constexpr uint32_t Colour(Item i) { return kStyle[i].colour; }

// Only fix modes 2 and 3 count, and a position whose latitude and longitude are both zero is
// treated as no fix.
bool HaveFix(const GpsFix& fix) {
    return fix.position.fixMode >= 2 && fix.position.fixMode <= 3 && (fix.position.lat || fix.position.lon);
}

}  // namespace

// ===========================================================================
// GeoCaching

GeoCachingLayout GeoCachingLayoutFor(int width, int height) {
    GeoCachingLayout l;
    // Square panes take the portrait branch. In landscape, e.g. 320 x 240: the text gets 180 wide,
    // and the compass is 140 x 140 at {180, 50, 320, 190}.
    if (width <= height) {
        // Portrait: the compass square on top. Up to w <= 11h/20 it is w x w;
        // on squarer panes (240 x 270) it shrinks to 11h/20 so that the text
        // keeps almost half the height instead of a strip of a few pixels.
        const int side = std::min(width, 11 * height / 20);
        // Example 240 x 270: side = min(240, 148) = 148, so the compass is {46, 0, 194, 148} and
        // the text is {0, 148, 240, 270}.
        l.compass = {(width - side) / 2, 0, (width - side) / 2 + side, side};
        l.text = {0, side, width, height};
    } else {
        const int textW = 3 * height / 4;
        l.text = {0, 0, textW, height};
        const int side = std::min(width - textW, height);
        l.compass = {width - side, (height - side) / 2, width, (height - side) / 2 + side};
    }
    // The circle's diameter is half the compass's shorter side, centred; for the 148 square: d =
    // 74, centre (120, 74), circle {83, 37, 157, 111}.
    const int side = std::min(l.compass.width(), l.compass.height());
    const int d = side / 2;
    const int cx = l.compass.left + l.compass.width() / 2, cy = l.compass.top + l.compass.height() / 2;
    l.circle = {cx - d / 2, cy - d / 2, cx - d / 2 + d, cy - d / 2 + d};
    // One tenth of the text width or of twice its height, whichever is smaller, never below 1; for
    // a 240 x 122 text field: min(240, 244) / 10 = 24.
    l.unit = std::max(1, std::min(l.text.width(), l.text.height() * 2) / 10);
    return l;
}

// Tries divisors 10, 15, ... 40 so the font shrinks step by step; with unit 24 the fonts are 48,
// 32, 24, 19, 16, 13 and 12. It returns the first divisor whose word-wrapped height fits the box,
// and 40 when none fits.
int GeoCachingNameDivisor(const std::string& name, const Rect& box, int unit,
                          const std::function<int(const std::string&, int, int)>& measureHeight) {
    for (int d = 10; d <= 40; d += 5) {
        const int font = (40 * unit / d) / 2;
        if (measureHeight(name, font, box.width()) <= box.height()) return d;
    }
    return 40;
}

GeoCachingView::GeoCachingView(ViewKind kind, platform::Window* window, Environment environment)
    : BufferedView(kind, window), env_(std::move(environment)) {}

void GeoCachingView::activate(int how) {
    // Refreshes the state from the current fix before the view is shown, so the first paint is not
    // stale.
    if (env_.fix) update(env_.fix());
    View::activate(how);
}

void GeoCachingView::onPosition(const GpsFix& fix) {
    update(fix);
    invalidate();
}

void GeoCachingView::update(const GpsFix& fix) {
    fix_ = fix;
    haveFix_ = HaveFix(fix);
    // A missing destination callback means no target.
    target_ = env_.destination ? env_.destination() : std::nullopt;
    const std::string name = target_ ? target_->name : std::string();
    if (name != nameCopy_) nameCopy_ = name;
    const FlagWords* f = env_.flags;
    // Without flags, averaging is off and the threshold is 0.
    const bool averaging = f && f->courseFltOn();
    // The course minimum speed is kept in km/h; the fix has cm/s.
    const int32_t minSpeed = f ? static_cast<int32_t>(f->courseThreshold() * 1000 / 36) : 0;
    // Mode 0, the trusted fill, applies without averaging or when both speeds reach the threshold;
    // otherwise mode 1.
    arrowMode_ = !averaging || (fix.smoothedSpeed >= minSpeed && static_cast<int32_t>(fix.position.speed) >= minSpeed) ? 0 : 1;
    // Without a target or a fix, state_ keeps the vector last computed; draw shows it only when
    // both exist.
    if (!target_ || !haveFix_) return;
    DestinationInput in;
    // Prefers the smoothed position unless both of its coordinates are zero; the raw fix is used
    // otherwise.
    in.position = fix.smoothed.lat || fix.smoothed.lon ? fix.smoothed : GeoPoint{fix.position.lon, fix.position.lat};
    in.altitude = fix.smoothedAltitude;
    in.destination = target_->position;
    in.destinationAltitude = target_->altitudeCm;
    int32_t course = averaging ? fix.smoothedCourse : fix.position.course;
    // Wraps the course into 0..6282 so it fits the unsigned field, e.g. -10 becomes 6273 and 6290
    // becomes 7.
    course %= 6283;
    if (course < 0) course += 6283;
    in.averageCourse = static_cast<uint16_t>(course);
    // Without averaging, any reported movement also counts as a reliable course.
    in.courseReliable = CourseIsReliable(averaging, fix.smoothedSpeed, static_cast<int32_t>(fix.position.speed), minSpeed) ||
                        (!averaging && fix.position.speed > 0);
    DestinationVector(in, state_);
}

// Draws in layers: the background, the text lines, the compass circle, the arrow, and the receiver
// last.
void GeoCachingView::draw(Canvas& c, int width, int height) {
    const int s = env_.scale();
    const UnitSystem u = env_.units();
    c.fillRect({0, 0, width, height}, Colour(kBackground));
    const GeoCachingLayout l = GeoCachingLayoutFor(width, height);
    c.setBackgroundMode(platform::BackgroundMode::Transparent);
    c.setTextColor(Colour(kText));

    // Height difference at the top of the text field, the distance below it,
    // the name in what is left.
    // Fonts as large as the field allows, the distance at least as large as the height.
    auto fitting = [&](const std::string& text, int font) {
        // Steps the bold font down one at a time until the text fits the field width less a 4*s
        // margin. It stops at 10*s even if the text still does not fit, and a start at or below
        // 10*s is returned unchanged.
        for (; font > 10 * s; --font) {
            c.setFont(ViewFont(font, 700));
            if (c.textExtent(text).width <= l.text.width() - 4 * s) break;
        }
        return font;
    };
    const std::string distanceText = FormatDistance(" %.3f uu ", state_.distance, u);
    // The start size is a quarter of the text height or three units, whichever is smaller, but at
    // least 14*s; e.g. height 122 and unit 24 give 30.
    const int large = fitting(distanceText, std::max(14 * s, std::min(l.text.height() / 4, l.unit * 3)));
    // Probes with a wide sample altitude and never exceeds the distance font, so the height line
    // is never larger than the distance.
    const int small = std::min(large, fitting("-0000m", std::max(12 * s, l.text.height() / 7)));
    int y = l.text.top + 2 * s;
    if (target_ && haveFix_) {
        if (state_.heightDifference != geo::kNoHeightDifference) {
            c.setFont(ViewFont(small, 700));
            c.drawText(FormatAltitude(state_.heightDifference / 100, u), Rect{l.text.left, y, l.text.right, y + small * 5 / 4},
                       platform::DT_CENTER | platform::DT_SINGLELINE | platform::DT_VCENTER);
        }
        // Each line takes 5/4 of its font size. The height row is reserved even when the
        // difference is unknown.
        y += small * 5 / 4;
        c.setFont(ViewFont(large, 700));
        c.drawText(distanceText, Rect{l.text.left, y, l.text.right, y + large * 5 / 4},
                   platform::DT_CENTER | platform::DT_SINGLELINE | platform::DT_VCENTER);
        y += large * 5 / 4;
    } else {
        // Without a target or fix, the same two lines are skipped so that the name stays in the
        // same place.
        y += small * 5 / 4 + large * 5 / 4;
    }
    // 0 stays when no name is drawn.
    nameDivisor_ = 0;
    if (target_ && !target_->name.empty()) {
        const Rect box{l.text.left + 4 * s, y, l.text.right - 4 * s, l.text.bottom - 2 * s};
        if (box.height() > 0 && box.width() > 0) {
            // Measures the word-wrapped height at width w using DT_CALCRECT; the result returned
            // by drawText is what the divisor search compares with the box height.
            auto measure = [&](const std::string& text, int font, int w) {
                c.setFont(ViewFont(font, 700));
                Rect r{0, 0, w, 0};
                return c.drawText(text, r, platform::DT_CALCRECT | platform::DT_WORDBREAK | platform::DT_CENTER);
            };
            nameDivisor_ = GeoCachingNameDivisor(target_->name, box, l.unit, measure);
            // The same font formula as in GeoCachingNameDivisor, so the name is drawn at the size
            // that was tested.
            c.setFont(ViewFont((40 * l.unit / nameDivisor_) / 2, 700));
            c.drawText(target_->name, box, platform::DT_CENTER | platform::DT_WORDBREAK);
        }
    }

    // The compass.
    c.setPen({Colour(kCompassPen), Size(kCompassPen) * s});
    // A hollow brush keeps the compass an outline over the background.
    c.setBrush(platform::Brush::hollow());
    c.ellipse(l.circle);
    // North tick and letter outside the circle.
    c.setFont(ViewFont(12 * s, 700));
    if (target_ && haveFix_) drawArrow(c, l.circle);
    drawReceiver(c, l);
}

void GeoCachingView::drawArrow(Canvas& c, const Rect& circle) {
    const int s = env_.scale();
    // relativeDirection: degrees + 360, counter-clockwise from the right, the heading up.
    const double angle = (state_.relativeDirection - 360) * M_PI / 180.0;
    const double cx = circle.left + circle.width() / 2.0, cy = circle.top + circle.height() / 2.0;
    const double r = circle.width() / 2.0 * 0.9;
    // Maps a point in the arrow's frame (along the direction, across it) to screen coordinates; y
    // is subtracted because screen y grows downward.
    auto at = [&](double along, double across) {
        const double x = cx + along * std::cos(angle) - across * std::sin(angle);
        const double y = cy - along * std::sin(angle) - across * std::cos(angle);
        return Point{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    };
    // Seven points: the tip at 0.9 of the radius, two barbs, and a shaft running back to -0.8r.
    const Point pts[] = {at(r, 0), at(r * 0.2, r * 0.35), at(r * 0.25, r * 0.12), at(-r * 0.8, r * 0.12),
                         at(-r * 0.8, -r * 0.12), at(r * 0.25, -r * 0.12), at(r * 0.2, -r * 0.35)};
    c.setPen({Colour(kArrowPen), Size(kArrowPen) * s});
    // The pen is the same in both modes; only the fill colour shows whether the course is trusted.
    if (arrowMode_ == 0) c.setBrush({Colour(kArrowTrusted)});
    else c.setBrush({Colour(kArrowUntrusted)});
    c.polygon(pts);
}

void GeoCachingView::drawReceiver(Canvas& c, const GeoCachingLayout& l) {
    const int s = env_.scale();
    const int w = 14 * s, h = 22 * s;
    const int x = l.compass.left + (l.compass.width() - w) / 2;
    // Centres the 22*s-high icon between the circle and the compass bottom, clamped inside the
    // compass; for circle bottom 111 and compass bottom 148: min(118, 126) = 118.
    const int y = std::min(l.circle.bottom + (l.compass.bottom - l.circle.bottom - h) / 2, l.compass.bottom - h);
    const Rect body{x, y + 6 * s, x + w, y + h};
    c.setPen({Colour(kReceiver), s});
    c.setBrush({0xE8E8E8});
    c.roundRect(body, 3 * s);
    c.fillRect({body.left + 3 * s, body.top + 3 * s, body.right - 3 * s, body.top + 10 * s}, 0x90C090);
    c.setPen({Colour(kReceiver), 2 * s});
    // An antenna runs from the body's top up to y, which is 6*s above the body.
    c.line(body.right - 3 * s, body.top, body.right - 3 * s, y);
    if (!haveFix_) {
        // The cross spans 2*s beyond the icon on each side.
        const Rect r{x - 2 * s, y, x + w + 2 * s, y + h};
        c.setPen({Colour(kCrossPen), Size(kCrossPen) * s});
        c.line(r.left + 2 * s, r.top + 2 * s, r.right - 2 * s, r.bottom - 2 * s);
        c.line(r.right - 2 * s, r.top + 2 * s, r.left + 2 * s, r.bottom - 2 * s);
    }
}

// ===========================================================================
// Roadbook

std::optional<std::string> RoadbookHeader(uint32_t kind, UnitSystem units, const std::string& tourName) {
    // Kinds outside 1..5 give no header, so rebuild() leaves that column out.
    switch (kind) {
        case 1: return std::string(DistanceUnitLabel(units));
        case 2: return std::string(DistanceDeltaUnitLabel(units));
        case 3: return std::string("S");
        case 4: return tourName.empty() ? std::string("Name") : tourName;
        case 5: return std::string("H");
        default: return std::nullopt;
    }
}

std::string RoadbookCell(uint32_t kind, const RoadbookRow& row, UnitSystem units) {
    switch (kind) {
        case 1:
            // A start of -1 is shown as "-.-".
            if (row.startKm == -1.0f) return "-.-";
            return FormatDistance("%.1f", static_cast<double>(row.startKm) * 1000.0, units);
        case 2: {
            if (row.startKm == -1.0f) return "-.-";
            const double start = row.startKm, seg = row.segmentKm;
            // Takes the difference of the rounded cumulative tenths, so the deltas agree with the
            // distance column. E.g. start 1.26 and segment 0.38: 16 - 13 = 3 tenths, so it shows
            // 0.3 (matching 1.3 to 1.6) rather than 0.4.
            const double tenths = std::trunc(10.0 * (start + seg) + 0.5) - std::trunc(10.0 * start + 0.5);
            return FormatDistance("%.1f", tenths * 100.0, units);
        }
        case 3: return row.shortText.empty() ? "-" : row.shortText;
        case 4: return row.name.empty() ? "-" : row.name;
        case 5:
            // -1000 is the unknown mark set by RoadbookRowAt. Centimetres are shown as whole
            // metres.
            if (row.altitudeCm == -1000 || !ProfileAltitudeKnown(row.altitudeCm)) return "-";
            return ViewPrintf("%dm", row.altitudeCm / 100);
        default: return {};
    }
}

std::vector<size_t> RoadbookRowPoints(const ProfileData& data) {
    std::vector<size_t> points;
    for (size_t i = 0; i < data.size(); ++i)
        if (data.waypoint[i]) points.push_back(i);
    // A single POI makes no roadbook: then every point is a row.
    if (points.size() < 2) {
        points.resize(data.size());
        for (size_t i = 0; i < data.size(); ++i) points[i] = i;
    }
    return points;
}

RoadbookRow RoadbookRowAt(const ProfileData& data, const std::vector<size_t>& points, size_t r) {
    RoadbookRow row;
    // Rows past the end return a default row.
    if (r >= points.size()) return row;
    const size_t i = points[r];
    row.point = i;
    row.startKm = static_cast<float>(data.distance[i] / 1000.0);
    // The last row keeps the default segment, because no next point follows it.
    if (r + 1 < points.size()) row.segmentKm = static_cast<float>((data.distance[points[r + 1]] - data.distance[i]) / 1000.0);
    row.altitudeCm = ProfileAltitudeKnown(data.altitude[i]) ? data.altitude[i] : -1000;
    // The name and symbol of a POI at the point (marks are in point order).
    auto it = std::lower_bound(data.marks.begin(), data.marks.end(), i,
                               [](const ProfileMark& m, size_t v) { return m.index < v; });
    for (; it != data.marks.end() && it->index == i; ++it) {
        if (it->timeStamp) continue;
        row.shortText = it->symbol;
        row.name = it->name;
        break;
    }
    return row;
}

RoadbookView::RoadbookView(ViewKind kind, platform::Window* window, Environment environment)
    : BufferedView(kind, window), env_(std::move(environment)) {}

int RoadbookView::rowHeight() const { return Size(kRowHeight) * env_.scale(); }

void RoadbookView::activate(int how) {
    // Rebuilds from the current tour and flags, then places the current row before the view is
    // shown.
    rebuild();
    if (env_.fix) {
        const GpsFix fix = env_.fix();
        if (HaveFix(fix)) follow({fix.position.lon, fix.position.lat});
    }
    View::activate(how);
}

void RoadbookView::rebuild() {
    data_ = ProfileData::build(env_.selectedTour ? env_.selectedTour() : nullptr);
    rows_ = RoadbookRowPoints(data_);
    columns_.clear();
    if (env_.flags) {
        // Each column slot whose kind has a header becomes a column, with its width multiplied by
        // the scale.
        for (int pos = 0; pos < kMaxColumns; ++pos) {
            const uint32_t kind = env_.flags->roadbookColumn(pos);
            auto header = RoadbookHeader(kind, env_.units(), data_.name);
            if (!header) continue;
            columns_.push_back({kind, static_cast<int>(env_.flags->roadbookWidth(pos)) * env_.scale(), *header});
        }
    }
    // No current row and back at the top until the next fix.
    current_ = -1;
    top_ = 0;
}

void RoadbookView::onPosition(const GpsFix& fix) {
    if (!HaveFix(fix)) return;
    const long before = current_;
    follow({fix.position.lon, fix.position.lat});
    // Repaints only when the fix moved the current row.
    if (current_ != before) invalidate();
}

// One row goes to the header, and at least one row is always counted; e.g. height 240 with
// 24-pixel rows gives 9.
int RoadbookView::visibleRows(int height) const { return std::max(1, height / rowHeight() - 1); }

void RoadbookView::follow(GeoPoint position) {
    if (rows_.empty()) return;
    long best = -1;
    double bestD = 1e300;
    for (size_t r = 0; r < rows_.size(); ++r) {
        const double d = FlatDistance(position, data_.position[rows_[r]]);
        // Ties keep the earlier row.
        if (d < bestD) bestD = d, best = static_cast<long>(r);
    }
    current_ = best;
    // Keep the current row in view with a row of context above it; near the
    // end the list stays full.
    const int height = height_ ? height_ : rect().height();
    const long visible = visibleRows(height);
    // Scrolls when the current row is at the very top or below the view. E.g. 30 rows with 9
    // visible and current 28: top = clamp(27, 0, 21) = 21, showing rows 21 to 29.
    if (current_ < top_ + 1 || current_ >= top_ + visible)
        top_ = std::clamp(current_ - 1, 0L, std::max(0L, static_cast<long>(rows_.size()) - visible));
}

void RoadbookView::scrollRows(long delta) {
    const long maxTop = std::max(0L, static_cast<long>(rows_.size()) - visibleRows(height_ ? height_ : rect().height()));
    // The clamp keeps the list full: top never passes rows minus visible.
    top_ = std::clamp(top_ + delta, 0L, maxTop);
    invalidate();
}

void RoadbookView::scrollColumns(int dx) {
    int total = 0;
    for (const Column& col : columns_) total += col.width;
    const int width = width_ ? width_ : rect().width();
    // Clamped so the last column's right edge can reach the view's right edge but not go past it.
    left_ = std::clamp(left_ + dx, 0, std::max(0, total - width));
    invalidate();
}

void RoadbookView::draw(Canvas& c, int width, int height) {
    const int s = env_.scale();
    // Recorded for follow() and scrolling, which run outside draw.
    height_ = height;
    width_ = width;
    c.fillRect({0, 0, width, height}, Colour(kBackground));
    c.setBackgroundMode(platform::BackgroundMode::Transparent);
    c.setTextColor(Colour(kText));
    const int rh = rowHeight();
    // Header.
    c.fillRect({0, 0, width, rh}, Colour(kHeader));
    c.setFont(ViewFont(Size(kFont) * s, 700));
    // Columns are shifted left by the horizontal scroll; a grid line closes each column over the
    // full height.
    int x = -left_;
    for (const Column& col : columns_) {
        c.drawText(col.header, Rect{x + 3 * s, 0, x + col.width - 2 * s, rh},
                   platform::DT_LEFT | platform::DT_VCENTER | platform::DT_SINGLELINE | platform::DT_END_ELLIPSIS);
        x += col.width;
        c.fillRect({x - 1, 0, x, height}, Colour(kGridLine));
    }
    c.setFont(ViewFont(Size(kFont) * s));
    const UnitSystem u = env_.units();
    int y = rh;
    // Draws from top_ until the rows run out or the bottom is passed, so the last row may be
    // clipped.
    for (long r = top_; r < static_cast<long>(rows_.size()) && y < height; ++r, y += rh) {
        if (r == current_) c.fillRect({0, y, width, y + rh}, Colour(kCurrentRow));
        c.fillRect({0, y + rh - 1, width, y + rh}, Colour(kGridLine));
        const RoadbookRow cells = RoadbookRowAt(data_, rows_, static_cast<size_t>(r));
        x = -left_;
        for (const Column& col : columns_) {
            c.drawText(RoadbookCell(col.kind, cells, u), Rect{x + 2 * s, y, x + col.width - s, y + rh},
                       platform::DT_LEFT | platform::DT_VCENTER | platform::DT_SINGLELINE | platform::DT_END_ELLIPSIS);
            x += col.width;
        }
    }
    // The fallback text is used when the string table has no entry.
    if (rows_.empty()) {
        c.drawText(ViewString(40156, "No data!"), Rect{0, rh, width, height},
                   platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE);
    }
}

bool RoadbookView::onMessage(const platform::Message& m, int64_t& result) {
    // Mouse coordinates are converted to coordinates relative to the view's pane.
    const Point at{platform::XFromLParam(m.lParam) - rect().left, platform::YFromLParam(m.lParam) - rect().top};
    switch (m.message) {
        case platform::WM_LBUTTONDOWN:
            dragFrom_ = at;
            dragTop_ = top_;
            dragLeft_ = left_;
            result = 0;
            return true;
        case platform::WM_MOUSEMOVE:
            if (!dragFrom_) return false;
            // Restores the offsets from the press and applies the whole displacement, so a drag
            // does not accumulate. Rows move in whole row heights; e.g. dragging up 50 pixels with
            // 24-pixel rows moves 2 rows.
            top_ = dragTop_;
            left_ = dragLeft_;
            scrollRows((dragFrom_->y - at.y) / rowHeight());
            scrollColumns(dragFrom_->x - at.x);
            result = 0;
            return true;
        case platform::WM_LBUTTONUP:
            // Moves after the release are not handled.
            dragFrom_.reset();
            result = 0;
            return true;
        case platform::WM_KEYDOWN:
            if (m.wParam == platform::VK_UP || m.wParam == platform::VK_DOWN) {
                scrollRows(m.wParam == platform::VK_UP ? -1 : 1);
                result = 0;
                return true;
            }
            if (m.wParam == platform::VK_LEFT || m.wParam == platform::VK_RIGHT) {
                // Each horizontal key scrolls 40 pixels times the scale.
                scrollColumns(m.wParam == platform::VK_LEFT ? -40 * env_.scale() : 40 * env_.scale());
                result = 0;
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace trek
