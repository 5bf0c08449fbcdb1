/*
 * Lays out and draws the info strip from the last GPS fix and from values read through the
 * environment's optional callbacks (destination, map cursor, lengths, clock, grid offset). setFix
 * stores the fix and, when there is a destination, works out the distance and height difference to
 * it. fields turns the fix, flags and callbacks into a list of text boxes, with the large speed or
 * course field always first. draw rebuilds that list on each paint and then draws it, relying on
 * that order.
 */
#include "ui/views/InfoStrip.h"
#include "ui/views/ViewStyle.h"

#include <algorithm>
#include <cmath>

#include "geo/Units.h"

namespace trek {

namespace {

using platform::Canvas;
using platform::Point;
using platform::Rect;

enum Item {
    kBackground,
    kText,
    kRecorded,     // recorded length: white on red
    kDestination,  // destination distance and height: white on green
    kMeasured,     // measured route length: white on blue
    kFieldGap,     // between fields
    kRowFont,      // x scale
    kLargeWidth,   // the large field, x scale
    kDegreeCircle, // degree sign of the course
    kSymbol,       // north symbol, x scale
    kPad,          // inside coloured fields
    kItemCount
};
using StyleRow = ViewStyleRow;
// Size and Colour read kStyle[i] by position, so the rows must stay in enum order; the
// static_assert checks only the count. Sizes marked x scale are multiplied by the environment
// scale where they are used, but kFieldGap is used unscaled.
constexpr StyleRow kStyle[] = {
    {kBackground, 0, 0xFFFFFF},
    {kText, 0, 0x000000},
    {kRecorded, 0, 0x0000FF},
    {kDestination, 0, 0x008000},
    {kMeasured, 0, 0xFF0000},
    {kFieldGap, 5, 0},
    {kRowFont, 13, 0},
    {kLargeWidth, 64, 0},
    {kDegreeCircle, 8, 0},
    {kSymbol, 14, 0x0000FF},
    {kPad, 2, 0xFFFFFF},
};
static_assert(std::size(kStyle) == kItemCount);
constexpr int Size(Item i) { return kStyle[i].size; }
constexpr uint32_t Colour(Item i) { return kStyle[i].colour; }

constexpr int kRowHeight = 18;  // the host's info row, x scale

}  // namespace

InfoStrip::InfoStrip(ViewKind kind, platform::Window* window, Environment environment)
    : BufferedView(kind, window), env_(std::move(environment)) {}

void InfoStrip::setFix(const GpsFix& fix) {
    fix_ = fix;
    // Cleared first, so a fix without a target, or one at exactly 0,0, leaves no destination from
    // an earlier fix.
    haveDestination_ = false;
    const std::optional<NavigationTarget> target = env_.destination ? env_.destination() : std::nullopt;
    if (!target || (fix.position.lat == 0 && fix.position.lon == 0)) return;
    DestinationInput in;
    // The smoothed position is used when either of its coordinates is non-zero, otherwise the raw
    // position.
    in.position = fix.smoothed.lat || fix.smoothed.lon ? fix.smoothed : GeoPoint{fix.position.lon, fix.position.lat};
    in.altitude = fix.smoothedAltitude;
    in.destination = target->position;
    in.destinationAltitude = target->altitudeCm;
    // Fills destination_ with the distance and height difference that fields later shows.
    DestinationVector(in, destination_);
    haveDestination_ = true;
}

void InfoStrip::onPosition(const GpsFix& fix) {
    setFix(fix);
    invalidate();
}

void InfoStrip::onSatellites(const GpsFix& fix) {
    // Only the sky data is copied, so the position, speed and destination from the last setFix
    // stay as they are.
    fix_.sky = fix.sky;
    invalidate();
}

std::vector<InfoStrip::Field> InfoStrip::fields(Canvas& c, int width, int height) {
    std::vector<Field> out;
    const int s = env_.scale();
    const FlagWords f = env_.flags ? *env_.flags : FlagWords{};
    const DisplayFormat display = env_.display();
    const UnitSystem u = display.units;
    const int gap = Size(kFieldGap);
    const int rowH = kRowHeight * s;
    const bool top = f.topRow(), bottom = f.bottomRow();
    const int rows = (top ? 1 : 0) + (bottom ? 1 : 0);
    // With neither row enabled, or no height, the list is empty and draw only fills the
    // background.
    if (rows == 0 || height <= 0) return out;

    // The large field: speed, or course with its degree circle.
    const bool course = f.course();
    int32_t mrad = f.courseFltOn() ? fix_.smoothedCourse : fix_.position.course;
    const std::string large = course ? InfoCourseText(mrad) : InfoSpeedText(fix_.smoothedSpeed, u, false);
    // The large field spans both rows when both are on, capped by the strip height. Its bold font
    // is 7/8 of that height.
    const int largeH = std::min(height, rows * rowH);
    c.setFont(ViewFont(largeH * 7 / 8, 700));
    // The width is the text, plus the degree circle for a course, plus a gap on each side, but at
    // least kLargeWidth times scale. At scale 1, a 40-pixel course text gives 40 + 8 + 10 = 58,
    // widened to 64.
    const int largeW = std::max(Size(kLargeWidth) * s, c.textExtent(large).width + (course ? Size(kDegreeCircle) * s : 0) + 2 * gap);
    out.push_back({large, {0, 0, largeW, largeH}});
    const int left = largeW + gap;

    c.setFont(ViewFont(Size(kRowFont) * s));
    // Coloured fields get padding on both sides. With mustFit, a field that would end past the
    // width is refused: x stays where it was and false is returned. Fields placed without mustFit
    // may overflow the width.
    auto place = [&](std::vector<Field>& list, int& x, int y, const std::string& text, uint32_t background = 0xFFFFFF,
                     uint32_t colour = 0x000000, bool mustFit = false) {
        const bool coloured = background != 0xFFFFFF;
        const int w = c.textExtent(text).width + (coloured ? 2 * Size(kPad) * s : 0);
        if (mustFit && x + w > width) return false;
        list.push_back({text, {x, y, x + w, y + rowH}, background, colour});
        x += w + gap;
        return true;
    };

    // Below 600 pixels with guidance on, the altitude replaces the position in the top row.
    // altitudeShown then keeps the bottom row from showing it a second time.
    const bool narrowGuidance = width < 600 && f.destGuidance();
    bool altitudeShown = false;
    int y = 0;
    if (top) {
        int x = left + Size(kSymbol) * s + gap;  // the north symbol
        // The north symbol is the field with empty text, which is how draw knows to paint it as an
        // arrow.
        out.push_back({"", {left, y, left + Size(kSymbol) * s, y + rowH}, 0xFFFFFF, Colour(kSymbol)});
        if (narrowGuidance) {
            place(out, x, y, InfoAltitudeText(fix_.smoothedAltitude, u));
            altitudeShown = true;
        } else {
            const std::optional<GeoPoint> cursor = env_.mapCursor ? env_.mapCursor() : std::nullopt;
            // The map cursor wins; otherwise the smoothed position if it is non-zero, else the raw
            // one.
            const GeoPoint p = cursor ? *cursor
                                      : (fix_.smoothed.lat || fix_.smoothed.lon ? fix_.smoothed
                                                                                : GeoPoint{fix_.position.lon, fix_.position.lat});
            const InfoPositionText pos = InfoPosition(p, f.infoUtm(), display.coordinates, display.eastLetter,
                                                      env_.gridOffset ? env_.gridOffset() : std::nullopt);
            place(out, x, y, pos.first);
            if (!pos.second.empty()) place(out, x, y, pos.second);
            if (cursor && env_.cursorAltitude) {
                const int32_t alt = env_.cursorAltitude();
                if (alt != kInfoNoCursorAltitude) place(out, x, y, InfoCursorAltitudeText(alt, u), 0xFFFFFF, 0x000000, true);
            }
        }
        if (f.clock() && env_.localTime) {
            const platform::LocalTime t = env_.localTime();
            place(out, x, y, InfoClockText(t.hour, t.minute), 0xFFFFFF, 0x000000, true);
        }
        y += rowH;
    }
    if (bottom) {
        int x = left;
        // Every field after this one uses mustFit, in the order measurement, recording, guidance,
        // so the last ones drop out first when space runs short.
        if (!altitudeShown) place(out, x, y, InfoAltitudeText(fix_.smoothedAltitude, u));
        place(out, x, y, InfoSatellitesText(fix_.position.satellitesUsed, fix_.sky.satellitesInView));
        // The active functions, as space allows: measurement, recording, guidance.
        if (env_.measuredLength)
            if (auto m = env_.measuredLength()) place(out, x, y, InfoMeasuredLengthText(*m, u), Colour(kMeasured), 0xFFFFFF, true);
        if (env_.recordedLength) {
            if (auto m = env_.recordedLength()) {
                const int second = env_.localTime ? env_.localTime().second : 0;
                if (InfoRecordedLengthVisible(f.recordingPaused(), second)) {
                    // If the length with its unit does not fit, the bare number is tried in the
                    // same place.
                    if (!place(out, x, y, InfoRecordedLengthText(*m, u), Colour(kRecorded), 0xFFFFFF, true))
                        place(out, x, y, InfoRecordedLengthText(*m, u, false), Colour(kRecorded), 0xFFFFFF, true);
                } else {
                    // Paused: the place stays reserved while the field is dark.
                    x += c.textExtent(InfoRecordedLengthText(*m, u)).width + 2 * Size(kPad) * s + gap;
                }
            }
        }
        if (haveDestination_ && f.destGuidance()) {
            const int before = x;
            // The height difference is added only when the distance fitted, and it is skipped when
            // its text is empty because of the no-value marker.
            if (place(out, x, y, InfoDestinationDistanceText(destination_.distance, u), Colour(kDestination), 0xFFFFFF, true)) {
                const std::string h = InfoHeightDifferenceText(destination_.heightDifference, u);
                if (!h.empty()) place(out, x, y, h, Colour(kDestination), 0xFFFFFF, true);
            }
            (void)before;
        }
    }
    return out;
}

void InfoStrip::draw(Canvas& c, int width, int height) {
    const int s = env_.scale();
    c.fillRect({0, 0, width, height}, Colour(kBackground));
    // draw assumes that the front of the list is the large field.
    std::vector<Field> list = fields(c, width, height);
    if (list.empty()) return;
    c.setBackgroundMode(platform::BackgroundMode::Transparent);
    const FlagWords f = env_.flags ? *env_.flags : FlagWords{};
    // The large field.
    const Field& large = list.front();
    c.setFont(ViewFont(large.box.height() * 7 / 8, 700));
    c.setTextColor(Colour(kText));
    const int tw = c.textExtent(large.text).width;
    const int lx = large.box.left + Size(kFieldGap);
    c.drawText(large.text, Rect{lx, large.box.top, lx + tw + 2, large.box.bottom}, platform::DT_LEFT | platform::DT_VCENTER | platform::DT_SINGLELINE);
    if (f.course()) {
        const int d = Size(kDegreeCircle) * s / 2;
        c.setPen({Colour(kText), std::max(1, s * 3 / 2)});
        c.setBrush(platform::Brush::hollow());
        // d is the radius. The circle sits just right of the text, 3 * scale below the top, drawn
        // with a pen at least 1 pixel and 1.5 * scale wide.
        c.ellipse({lx + tw + 2, large.box.top + 3 * s, lx + tw + 2 + 2 * d, large.box.top + 3 * s + 2 * d});
    }
    c.setFont(ViewFont(Size(kRowFont) * s));
    // The loop starts at 1 because the large field is already drawn.
    for (size_t i = 1; i < list.size(); ++i) {
        const Field& field = list[i];
        if (field.text.empty()) {
            // The north symbol: an arrow pointing north.
            const Rect b = field.box;
            const int cx = (b.left + b.right) / 2, h = b.height() * 3 / 4, top = b.top + (b.height() - h) / 2;
            // The four points are: the tip at top centre, the right foot, a notch at two thirds of
            // the height, and the left foot. Together they span two thirds of the box width and
            // three quarters of its height.
            const Point pts[] = {{cx, top}, {cx + b.width() / 3, top + h}, {cx, top + h * 2 / 3}, {cx - b.width() / 3, top + h}};
            c.setPen({field.colour, 1});
            c.setBrush({field.colour});
            c.polygon(pts);
            continue;
        }
        const bool coloured = field.background != 0xFFFFFF;
        if (coloured) c.fillRect(field.box, field.background);
        c.setTextColor(field.colour);
        // Text in a coloured field is inset by the padding, and DT_NOCLIP lets text run past its
        // box.
        c.drawText(field.text, Rect{field.box.left + (coloured ? Size(kPad) * s : 0), field.box.top, field.box.right, field.box.bottom},
                   platform::DT_LEFT | platform::DT_VCENTER | platform::DT_SINGLELINE | platform::DT_NOCLIP);
    }
}

}  // namespace trek
