/*
 * Draws a tour onto a canvas for the current map view. paint resets the per-walk state and calls
 * walk, which feeds blocks, points, time marks and attached records back through onBlock, onPoint,
 * onTimeMark and onAttachedRecord. The track line is rasterised straight into the target bitmap
 * with round joins, in bitmap coordinates (screen plus canvas origin, cut to the device clip).
 * Waypoints, dots, arrows and marks go through the canvas instead. Points of interest are only
 * collected during the walk and drawn by drawPois after it.
 */
#include "ui/views/TourPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/gui/Style.h"
#include "tours/PoiSymbols.h"
#include "tours/TourTime.h"
#include "ui/views/MapOverlays.h"
#include "ui/views/PoiSymbols.h"

namespace trek {

namespace {

// Screen coordinates far outside the view are cut to a range the rasteriser keeps exact.
platform::Point ToPixel(double x, double y) {
    // Clamping before lround keeps the int conversion in range for points projected far off
    // screen.
    constexpr double kLimit = 4000000.0;
    return {static_cast<int>(std::lround(std::clamp(x, -kLimit, kLimit))),
            static_cast<int>(std::lround(std::clamp(y, -kLimit, kLimit)))};
}

}  // namespace

TourPainter::TourPainter(platform::Canvas& canvas, const ViewProjection& projection, const TourDrawOptions& options,
                         const PoiSymbolLibrary* symbols)
    : canvas_(canvas), projection_(projection), options_(options), symbols_(symbols) {
    // s_ multiplies most pen widths, radii and offsets below; a displayScale of 0 or less counts
    // as 1.
    s_ = std::max(1, options.displayScale);
    lineWidth_ = lineWidth(projection.scale(), s_);
    // Blocks count as visible when they reach into the view or the margin of
    // symbols and arrows around it.
    viewBox_ = projection.extent(kArrowLength + PoiSymbolLibrary::kDrawnSize * s_);
    viewRect_ = {0, 0, projection.width(), projection.height()};
    // Arrows are spaced by the larger view side, measured as path length along the line (see
    // onPoint).
    arrowInterval_ = std::max(projection.width(), projection.height());
    origin_ = canvas.origin();
    // clipRect is in canvas coordinates; shifted by the origin, it matches the bitmap rows and
    // columns that rasterSpan writes.
    deviceClip_ = canvas.clipRect().offset(origin_.x, origin_.y);
    const double r = lineWidth_ / 2.0;
    const int ri = lineWidth_ / 2;
    // Each entry is the half-width of one row dy of a disc of diameter lineWidth_. Example:
    // lineWidth_ 6 gives r 3, and rows -3..3 give 0, 2, 2, 3, 2, 2, 0. lineWidth_ 3 gives 1, 1, 1,
    // a 3 by 3 square.
    for (int dy = -ri; dy <= ri; ++dy) discHalf_.push_back(static_cast<int>(std::floor(std::sqrt(std::max(0.0, r * r - dy * dy)))));
}

int TourPainter::lineWidth(int32_t scale, int displayScale) {
    int w = 3;
    // Only scales of 1:5000 and closer widen the line: 15000 / scale, capped at 6. So 5000 gives
    // 3, 3000 gives 5, and 2500 or below gives 6; zero or negative scales keep 3.
    if (scale > 0 && scale <= 5000) w = std::min(15000 / scale, 6);
    return std::max(1, displayScale) * w;
}

int TourPainter::blockDecision(bool previousVisible, bool visible) {
    // A block coming into view after an unseen one gets kBackToSkipped. The first unseen block
    // after a seen one is still entered; only later unseen blocks in a run are skipped.
    if (!previousVisible && visible) return kBackToSkipped;
    if (previousVisible && !visible) return kEnterBlock;
    return visible ? kEnterBlock : kSkipBlock;
}

std::string TourPainter::timeMarkLabel(uint32_t time, bool withTime, bool withDate) {
    const CalendarTime t = CalendarFromTourTime(time);
    char text[64];
    if (withTime && withDate)
        std::snprintf(text, sizeof text, "%d:%2.2d %d/%d/%d", t.hour, t.minute, t.day, t.month, t.year);
    else if (withTime)
        std::snprintf(text, sizeof text, "%d:%2.2d", t.hour, t.minute);
    else if (withDate)
        std::snprintf(text, sizeof text, "%d/%d/%d", t.day, t.month, t.year);
    else
        return {};
    // %2.2d pads minutes to two digits, so 9 h 5 min reads 9:05; the date is day/month/year.
    return text;
}

// Unlike timeMarkLabel, the stamp also shows seconds, and it gives an empty string when neither
// part is asked for.
std::string TourPainter::timeStampLabel(uint32_t time, bool withTime, bool withDate) {
    const CalendarTime t = CalendarFromTourTime(time);
    char text[64];
    if (withTime && withDate)
        std::snprintf(text, sizeof text, "%d:%2.2d:%2.2d %d/%d/%d", t.hour, t.minute, t.second, t.day, t.month, t.year);
    else if (withDate)
        std::snprintf(text, sizeof text, "%d/%d/%d", t.day, t.month, t.year);
    else if (withTime)
        std::snprintf(text, sizeof text, "%d:%2.2d:%2.2d", t.hour, t.minute, t.second);
    else
        return {};
    return text;
}

bool TourPainter::paint(Tour& tour, const TourMarks& marks) {
    marks_ = marks;
    pen_ = {tour.colour().colorRef(), lineWidth_};
    pixel_ = platform::ColorRefToPixel(pen_.color);
    first_ = true;
    newLine_ = true;
    previousBlockVisible_ = false;
    arrowDistance_ = 0;
    arrowBase_.reset();
    pois_.clear();
    stats_ = {};
    // The result of walk is returned only after the collected points of interest are drawn, so
    // they sit above the line.
    const bool ok = walk(&tour);
    drawPois();
    return ok;
}

int TourPainter::onBlock(const TourBounds& box, uint32_t) {
    // The boxes overlap unless the block lies wholly east, west, north or south of the widened
    // view box.
    const bool visible = !(box.east < viewBox_.west || box.west > viewBox_.east || box.north < viewBox_.south ||
                           box.south > viewBox_.north);
    const int result = blockDecision(previousBlockVisible_, visible);
    previousBlockVisible_ = visible;
    if (result == kSkipBlock) {
        // Points after a skipped block must not join the last drawn point, so the next point
        // starts a new line.
        newLine_ = true;
        ++stats_.blocksSkipped;
    } else {
        ++stats_.blocksRead;
    }
    return result;
}

bool TourPainter::nearView(platform::Point p, int margin) const {
    // margin is in screen pixels; the test is half-open at the right and bottom, like the view
    // rect.
    return p.x >= -margin && p.y >= -margin && p.x < viewRect_.right + margin && p.y < viewRect_.bottom + margin;
}

void TourPainter::rasterSpan(int x0, int x1, int y) {
    // x0 and x1 are inclusive bitmap columns. Rows outside the device clip are dropped whole, and
    // columns are cut to it.
    if (y < deviceClip_.top || y >= deviceClip_.bottom) return;
    x0 = std::max(x0, deviceClip_.left);
    x1 = std::min(x1, deviceClip_.right - 1);
    if (x0 > x1) return;
    uint32_t* row = canvas_.target().row(y);
    std::fill(row + x0, row + x1 + 1, pixel_);
}

void TourPainter::rasterDisc(int cx, int cy) {
    // discHalf_ has 2 · ri + 1 rows, so i - ri runs from -ri to ri around cy.
    const int ri = static_cast<int>(discHalf_.size() / 2);
    for (int i = 0; i < static_cast<int>(discHalf_.size()); ++i) rasterSpan(cx - discHalf_[i], cx + discHalf_[i], cy + i - ri);
}

void TourPainter::rasterSegment(platform::Point a, platform::Point b) {
    // In bitmap pixels, cut to the clip widened by the line width (Liang-Barsky).
    double x0 = a.x + origin_.x, y0 = a.y + origin_.y, x1 = b.x + origin_.x, y1 = b.y + origin_.y;
    const double m = lineWidth_;
    const double lo[2] = {deviceClip_.left - m, deviceClip_.top - m}, hi[2] = {deviceClip_.right + m, deviceClip_.bottom + m};
    double t0 = 0, t1 = 1;
    const double d[2] = {x1 - x0, y1 - y0}, p0[2] = {x0, y0};
    for (int k = 0; k < 2; ++k) {
        if (d[k] == 0) {
            if (p0[k] < lo[k] || p0[k] > hi[k]) return;
            continue;
        }
        // Per axis, [ta, tb] is the parameter range where the coordinate lies inside the widened
        // clip. Meeting it with [0, 1] on both axes leaves the visible piece, or nothing once t0
        // passes t1. A segment parallel to an axis is kept or dropped by that coordinate alone.
        double ta = (lo[k] - p0[k]) / d[k], tb = (hi[k] - p0[k]) / d[k];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return;
    }
    const int ax = static_cast<int>(std::lround(x0 + d[0] * t0)), ay = static_cast<int>(std::lround(y0 + d[1] * t0));
    const int bx = static_cast<int>(std::lround(x0 + d[0] * t1)), by = static_cast<int>(std::lround(y0 + d[1] * t1));
    // Bresenham with a cross-section of the line width at every step, round ends.
    const int dx = std::abs(bx - ax), dy = -std::abs(by - ay), sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
    const bool xMajor = dx >= -dy;
    const int half = lineWidth_ / 2;
    // dy is kept negative, so err = dx + dy is the Bresenham error term, and e2 decides whether to
    // step in x, in y or in both.
    int x = ax, y = ay, err = dx + dy;
    for (;;) {
        if (xMajor) {
            // An x-major line paints a vertical run per step and a y-major one a horizontal run. k
            // from -half to lineWidth_ - half - 1 gives exactly lineWidth_ pixels, e.g. -3..2 for
            // 6.
            for (int k = -half; k < lineWidth_ - half; ++k) rasterSpan(x, x, y + k);
        } else {
            rasterSpan(x - half, x - half + lineWidth_ - 1, y);
        }
        if (x == bx && y == by) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    // The end disc makes joins round; the first point of each line gets its own disc in onPoint.
    rasterDisc(bx, by);
}

void TourPainter::lineTo(platform::Point to) {
    // Pieces wholly outside the view are left out at once.
    const int m = lineWidth_ + 1;
    // When both ends lie beyond the same edge by more than the line width plus one, no pixel of
    // the piece can show.
    const bool outside = (prev_.x < -m && to.x < -m) || (prev_.y < -m && to.y < -m) ||
                         (prev_.x >= viewRect_.right + m && to.x >= viewRect_.right + m) ||
                         (prev_.y >= viewRect_.bottom + m && to.y >= viewRect_.bottom + m);
    // prev_ is not moved here; onPoint updates it after the call.
    if (outside || to == prev_) return;
    ++stats_.segments;
    rasterSegment(prev_, to);
}

void TourPainter::onPoint(const TourPoint& point) {
    ++stats_.points;
    double x, y;
    projection_.toScreenFast(point.lon, point.lat, x, y);
    const platform::Point p = ToPixel(x, y);
    const bool relocated = point.isRelocatedCopy();
    // Waypoints move cur_ (used by time marks and attached records) but not prev_, so the line
    // runs on from the last track point past them.
    if (point.isWaypoint() && !relocated) {
        // Waypoints stand apart from the line, marked with the second pen.
        if (nearView(p, 8 * s_)) {
            canvas_.setPen({kWaypointColour, 2 * s_});
            canvas_.setBrush(platform::Brush::hollow());
            const int r = 4 * s_;
            DrawEllipse(canvas_, {p.x - r, p.y - r, p.x + r + 1, p.y + r + 1});
        }
        cur_ = p;
        return;
    }
    cur_ = p;
    // A line begins at the first point, after a skipped block, and at a segment start; relocated
    // copies never start one.
    const bool starts = first_ || newLine_ || (point.isSegmentStart() && !relocated);
    first_ = false;
    newLine_ = false;
    if (starts) {
        // The disc keeps a line of a single point visible.
        if (nearView(p, lineWidth_)) rasterDisc(p.x + origin_.x, p.y + origin_.y);
        prev_ = p;
    } else {
        lineTo(p);
        if (options_.arrows) {
            // arrowDistance_ sums the x and y movement along the path. Example: an 800 by 600 view
            // gives an interval of 800. The base is taken once 720 is reached, and the arrow is
            // drawn at 800, pointing along the last tenth.
            arrowDistance_ += std::abs(int64_t(p.x) - prev_.x) + std::abs(int64_t(p.y) - prev_.y);
            if (!arrowBase_ && arrowDistance_ >= arrowInterval_ - arrowInterval_ / 10) arrowBase_ = p;
            if (arrowDistance_ >= arrowInterval_) {
                if (arrowBase_ && *arrowBase_ != p) drawArrow(*arrowBase_, p);
                arrowDistance_ = 0;
                arrowBase_.reset();
            }
        }
        prev_ = p;
    }
    if (options_.dots && nearView(p, 16 * s_)) {
        // The chosen point is matched by easting and northing; the cursor below is matched by
        // exact longitude and latitude.
        const bool chosen = marks_.chosen && marks_.chosen->first == point.easting && marks_.chosen->second == point.northing;
        if (chosen) {
            drawChosenMarker(p);
        } else {
            canvas_.setPen({pen_.color, 1});
            canvas_.setBrush(platform::Brush::hollow());
            // A hollow circle 7 pixels across in the tour colour, with a 1-pixel pen whatever the
            // display scale.
            DrawEllipse(canvas_, {p.x - 3, p.y - 3, p.x + 4, p.y + 4});
        }
    }
    if (marks_.cursor && marks_.cursor->lon == point.lon && marks_.cursor->lat == point.lat) {
        canvas_.setPen({0x000000, 3 * s_});
        canvas_.setBrush(platform::Brush::hollow());
        canvas_.rectangle({p.x - 6, p.y - 6, p.x + 6, p.y + 6});
    }
}

void TourPainter::drawArrow(platform::Point from, platform::Point to) {
    // Only the tip is tested: an arrow whose tip lies more than kArrowLength outside the view
    // cannot reach into it.
    if (!nearView(to, kArrowLength)) return;
    ++stats_.arrows;
    const double angle = std::atan2(double(to.y) - from.y, double(to.x) - from.x);
    canvas_.setPen(pen_);
    // Two strokes of kArrowLength leave the tip at plus and minus kArrowAngle to the direction
    // from base to tip.
    for (double side : {kArrowAngle, -kArrowAngle}) {
        const int x = to.x + static_cast<int>(std::lround(kArrowLength * std::cos(angle + side)));
        const int y = to.y + static_cast<int>(std::lround(kArrowLength * std::sin(angle + side)));
        canvas_.line(to.x, to.y, x, y);
    }
}

void TourPainter::drawChosenMarker(platform::Point at) {
    // A bull's eye: the same kind of marker the point menu shows.
    const int r = 7 * s_;
    canvas_.setPen({0x000000, s_});
    canvas_.setBrush({0x00FFFF});
    DrawEllipse(canvas_, {at.x - r, at.y - r, at.x + r + 1, at.y + r + 1});
    canvas_.setBrush({0x0000FF});
    const int r2 = 3 * s_;
    DrawEllipse(canvas_, {at.x - r2, at.y - r2, at.x + r2 + 1, at.y + r2 + 1});
}

void TourPainter::onTimeMark(uint32_t time) {
    // Before the first point of this walk, cur_ holds no place on the tour, so no mark is drawn.
    if (!options_.timeMarks || first_ || !nearView(cur_, 64 * s_)) return;
    ++stats_.timeMarks;
    const platform::Point p = cur_;
    canvas_.setPen({kMarkColour, 3 * s_});
    // A T shape: a 12-pixel upright through the point, with its bar at the top.
    canvas_.line(p.x, p.y - 6, p.x, p.y + 6);
    canvas_.line(p.x - 6, p.y - 6, p.x + 6, p.y - 6);
    const std::string label = timeMarkLabel(time, options_.timeMarkTime, options_.timeMarkDate);
    if (label.empty()) return;
    canvas_.setFont(platform::Style::forScale(s_).views.timeMark);
    canvas_.setTextColor(kMarkColour);
    canvas_.setBackgroundMode(platform::BackgroundMode::Transparent);
    const int w = canvas_.textExtent(label).width;
    // Below the T's foot and its pen (3 · s wide), so that the mark does not cut the label.
    canvas_.textOut(p.x - w / 2, p.y + 7 + 2 * s_, label);
}

void TourPainter::onAttachedRecord(const AttachedRecord& record) {
    // Records are pinned to cur_, the last projected point, and only collected here; kMaxPois
    // bounds the list.
    if (!options_.pois || record.removed() || pois_.size() >= kMaxPois) return;
    if (!nearView(cur_, PoiSymbolLibrary::kDrawnSize * 2 * s_)) return;
    PendingPoi poi{cur_, {}, {}};
    if (record.isNamedPoi()) {
        auto named = NamedPoiRecord::from(record);
        if (!named) return;
        poi.symbol = named->symbol;
        if (options_.poiNames && named->nameOffset != 0 && tour()) {
            // A nameOffset of 0 means no name; a nonzero one counts from the current point's
            // offset.
            if (auto text = tour()->readText(pointOffset() + named->nameOffset)) poi.label = *text;
        }
    } else if (record.isTimeStamp()) {
        // Time stamps depend on the time mark switch as well as the points of interest switch.
        if (!options_.timeMarks) return;
        auto stamp = TimeStampRecord::from(record);
        poi.symbol = tourfile::kTimeStampName;
        if (stamp) poi.label = timeStampLabel(stamp->time, options_.timeMarkTime, options_.timeMarkDate);
    } else {
        poi.symbol = std::string(NameForCode(record.code()));
    }
    ++stats_.pois;
    pois_.push_back(std::move(poi));
}

void TourPainter::drawPois() {
    if (pois_.empty()) return;
    platform::Font font;
    font.height = -11 * s_;
    font.weight = 700;
    // Symbols first, labels after all of them: a symbol drawn later (a time
    // stamp at the start flag) never covers an earlier label.
    std::vector<platform::Rect> symbolRects;
    symbolRects.reserve(pois_.size());
    for (const PendingPoi& poi : pois_) {
        if (options_.poiSymbols && symbols_) {
            symbols_->draw(canvas_, poi.symbol, poi.at, {1, -1}, s_);
            // symbolRects[i] belongs to pois_[i], so the label pass below can find the symbol of
            // its own point.
            symbolRects.push_back(symbols_->drawnRect(poi.symbol, poi.at, {1, -1}, s_));
        } else {
            canvas_.setPen({kMarkColour, 2});
            canvas_.setBrush({0x00FFFF});
            DrawEllipse(canvas_, {poi.at.x - 5, poi.at.y - 5, poi.at.x + 6, poi.at.y + 6});
            symbolRects.push_back({poi.at.x - 5, poi.at.y - 5, poi.at.x + 6, poi.at.y + 6});
        }
    }
    canvas_.setFont(font);
    canvas_.setTextColor(kMarkColour);
    canvas_.setBackgroundMode(platform::BackgroundMode::Opaque);
    canvas_.setBackgroundColor(0xFFFFFF);
    for (size_t i = 0; i < pois_.size(); ++i) {
        const PendingPoi& poi = pois_[i];
        if (poi.label.empty()) continue;
        const platform::Size extent = canvas_.textExtent(poi.label);
        // A label starts 6 · s to the right of and 4 · s below its point, on an opaque white
        // background.
        platform::Rect label = platform::Rect::fromSize(poi.at.x + 6 * s_, poi.at.y + 4 * s_, extent.width, extent.height);
        // Where its own symbol lies over that place, the label goes below the symbol.
        if (label.intersects(symbolRects[i]))
            label = platform::Rect::fromSize(poi.at.x - extent.width / 2, symbolRects[i].bottom + s_, extent.width,
                                             extent.height);
        canvas_.textOut(label.left, label.top, poi.label);
    }
}

}  // namespace trek
