/*
 * Draws the GPS sky plot and the signal bars. draw() takes a band at the bottom for the bars and
 * lays out the plot in the height above it. It gets the satellite list once from satellites() and
 * hands it to both drawSatellite() and drawBars(). drawPlot() reads the DOP values and the fix
 * mode from the last GpsFix stored by onPosition() or onSatellites(). Each of those calls, and any
 * NMEA line that changes the sky model, only stores the data and calls invalidate(); drawing
 * happens later.
 */
#include "ui/views/SatellitesView.h"
#include "ui/views/ViewStyle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "platform/gui/Style.h"
#include "platform/gui/Window.h"

namespace trek {

namespace {

using platform::Canvas;
using platform::Point;
using platform::Rect;

// Sizes (pixels, times the display scale where marked) and colours (COLORREF).
enum Item {
    kBackground,
    kCircle,        // elevation circles
    kText,          // labels, DOP lines
    kSatPen,        // satellite outline, width x scale
    kUsedFill,      // used in the fix
    kFreeFill,      // in view only
    kLabelHeight,   // label boxes, x scale
    kLabelHalfWidth,
    kDopLeft,       // DOP text column, x scale
    kDopRight,
    kFont,          // label font height, x scale
    kBarBand,       // band of the signal bars: at most this, x scale
    kBarGap,        // between bars, x scale
    kBarFrame,      // bar outline
    kBarEmpty,      // bar background
    kSnrFull,       // dB-Hz that fill a bar
    kItemCount
};
using StyleRow = ViewStyleRow;
// Size() and Colour() index this table by Item, so its rows must stay in the enum's order. The
// static_assert only checks the number of rows.
constexpr StyleRow kStyle[] = {
    {kBackground, 0, 0xFFFFFF},
    {kCircle, 1, 0x000000},
    {kText, 0, 0x000000},
    {kSatPen, 2, 0x000007},
    {kUsedFill, 0, 0x00DF00},
    {kFreeFill, 0, 0xFFFFFF},
    {kLabelHeight, 20, 0},
    {kLabelHalfWidth, 30, 0},
    {kDopLeft, 2, 0},
    {kDopRight, 100, 0},
    {kFont, 12, 0},
    {kBarBand, 56, 0},
    {kBarGap, 2, 0},
    {kBarFrame, 1, 0x808080},
    {kBarEmpty, 0, 0xF0F0F0},
    {kSnrFull, 50, 0},
};
static_assert(std::size(kStyle) == kItemCount);
constexpr int Size(Item i) { return kStyle[i].size; }
constexpr uint32_t Colour(Item i) { return kStyle[i].colour; }

// The outline of each system: shape and colour. GPS keeps the dark outline.
enum class Shape { Circle, Square, Diamond, Hexagon };
struct SystemRow {
    SatelliteSystem system;
    Shape shape;
    uint32_t colour;
};
constexpr SystemRow kSystems[] = {
    {SatelliteSystem::Gps, Shape::Circle, 0x000007},
    {SatelliteSystem::Glonass, Shape::Square, 0x0000C0},   // red
    {SatelliteSystem::Galileo, Shape::Diamond, 0xC00000},  // blue
    {SatelliteSystem::BeiDou, Shape::Hexagon, 0x0070E0},   // orange
    {SatelliteSystem::Qzss, Shape::Circle, 0xA00080},      // purple
    {SatelliteSystem::Sbas, Shape::Square, 0x606060},      // grey
    {SatelliteSystem::Unknown, Shape::Circle, 0x606060},
};
// A linear search over a table of seven rows; any system not listed gets the last row.
const SystemRow& SystemStyle(SatelliteSystem s) {
    for (const SystemRow& r : kSystems)
        if (r.system == s) return r;
    return kSystems[std::size(kSystems) - 1];
}

// Built on the first call as a function-local static, so the table is filled once. Values are
// whole numbers scaled by 10000: index 0 holds 10000 and index 90 holds 0.
const std::array<int, 360>& CosTable() {
    static const std::array<int, 360> table = [] {
        std::array<int, 360> t{};
        for (int d = 0; d < 360; ++d) t[d] = static_cast<int>(std::lround(std::cos(d * M_PI / 180.0) * 10000.0));
        return t;
    }();
    return table;
}

}  // namespace

// The double modulo also maps negative angles into the table: -90 gives (-90 + 360) % 360 = 270.
int SkyCos(int degrees) { return CosTable()[((degrees % 360) + 360) % 360]; }

// The circle radii are 15, 10 and 5 thirty-sixths of the side. With s = 360 they are 150, 100 and
// 50, which leaves 30 pixels outside the outer circle for the labels. cx = width - s/2 puts the
// square against the right edge.
SkyPlotGeometry SkyPlotLayout(int width, int height) {
    SkyPlotGeometry g;
    g.s = std::min(width, height);
    g.cx = width - g.s / 2;
    g.cy = height / 2;
    g.r0 = 15 * g.s / 36;
    g.r30 = 10 * g.s / 36;
    g.r60 = 5 * g.s / 36;
    return g;
}

Point SkyPoint(const SkyPlotGeometry& g, int azimuth, int elevation) {
    // 31416 is half a turn in units of 1e-4 rad, and 175 of those units are close to one degree.
    // Azimuth 15708 (east) gives 47124 / 175 = 269.
    const int a = ((azimuth + 31416) / 175 % 360 + 360) % 360;  // degrees of azimuth + 180
    // Elevation 0 lands on the outer circle and 15708 (a quarter turn) lands on the centre, linear
    // in between.
    const int d = g.r0 - g.r0 * elevation / 15708;
    // Azimuth 0 gives a = 180, so y = cy - d and x = cx, which is straight up. Azimuth 15708 gives
    // cos(539 mod 360 = 179), about -1, so x = cx + d, to the right.
    return {g.cx - d * SkyCos(a + 270) / 10000, g.cy + d * SkyCos(a) / 10000};
}

std::string FixModeText(int fixMode) {
    // Mode 1 of GSA and a GGA without quality mean no fix as well.
    if (fixMode < 2 || fixMode > 3) return ViewString(40131, "No Fix");
    char text[16];
    std::snprintf(text, sizeof text, "%dD", fixMode);
    return text;
}

SatellitesView::SatellitesView(ViewKind kind, platform::Window* window, Environment environment)
    : BufferedView(kind, window), env_(std::move(environment)) {
    // The optional fix callback gives a first fix, so the view draws before the next GPS event.
    if (env_.fix) fix_ = env_.fix();
}

void SatellitesView::onPosition(const GpsFix& fix) {
    fix_ = fix;
    invalidate();
}

void SatellitesView::onSatellites(const GpsFix& fix) {
    fix_ = fix;
    invalidate();
}

void SatellitesView::onRawData() {
    if (env_.nmeaLines) addNmea(env_.nmeaLines());
}

void SatellitesView::addNmea(const std::vector<std::string>& lines) {
    bool changed = false;
    // Every line is offered to the model, but the view repaints only if at least one of them
    // changed it.
    for (const std::string& line : lines) changed |= model_.addLine(line);
    if (changed) invalidate();
}

std::vector<SkySatellite> SatellitesView::satellites() const {
    return model_.empty() ? SkyModel::fromFix(fix_) : model_.satellites();
}

int SatellitesView::barBandHeight(int height) const {
    const int s = env_.scale();
    // Scale 1 and height 400 give min(56, 80) = 56; height 200 gives 40.
    return std::min(Size(kBarBand) * s, height / 5);
}

void SatellitesView::draw(Canvas& c, int width, int height) {
    c.fillRect({0, 0, width, height}, Colour(kBackground));
    const int band = barBandHeight(height);
    const SkyPlotGeometry g = SkyPlotLayout(width, height - band);
    drawPlot(c, g);
    const std::vector<SkySatellite> sats = satellites();
    for (const SkySatellite& sat : sats)
        if (sat.hasPosition) drawSatellite(c, g, sat);
    // The own menus' button lies over the bottom-right corner of the screen:
    // the bars end before it.
    const int button = platform::Style::forScale(env_.scale()).menus.sideColumn;
    // std::max keeps the band's right edge from going below 0 in views narrower than the button
    // column.
    drawBars(c, {0, height - band, std::max(0, width - button), height}, sats);
}

void SatellitesView::drawPlot(Canvas& c, const SkyPlotGeometry& g) {
    const int s = env_.scale();
    c.setPen({Colour(kCircle), Size(kCircle)});
    c.setBrush(platform::Brush::hollow());
    for (int r : {g.r0, g.r30, g.r60}) c.ellipse({g.cx - r, g.cy - r, g.cx + r + 1, g.cy + r + 1});
    c.setBrush({Colour(kCircle)});
    c.ellipse({g.cx - 1, g.cy - 1, g.cx + 2, g.cy + 2});

    c.setFont(ViewFont(Size(kFont) * s));
    c.setTextColor(Colour(kText));
    c.setBackgroundMode(platform::BackgroundMode::Transparent);
    const int half = Size(kLabelHalfWidth) * s, h = Size(kLabelHeight) * s;
    const uint32_t centred = platform::DT_CENTER | platform::DT_SINGLELINE | platform::DT_VCENTER | platform::DT_NOCLIP;
    // "N" goes above the outer circle, ending 4 x scale pixels over its top.
    c.drawText("N", Rect{g.cx - half, g.cy - g.r0 - h, g.cx + half, g.cy - g.r0 - 4 * s}, centred);
    const struct {
        const char* text;
        int radius;
    } labels[] = {{"90°", 0}, {"60°", g.r60}, {"30°", g.r30}, {"0°", g.r0}};
    for (const auto& l : labels)
        c.drawText(l.text, Rect{g.cx - half, g.cy + l.radius, g.cx + half, g.cy + l.radius + h}, centred);

    // The DOP lines once a GSA told them.
    const bool gsa = model_.gsaSeen() || fix_.sky.pdop || fix_.sky.hdop || fix_.sky.vdop;
    // Nothing more is drawn when the presence callback exists and reports no receiver.
    if (!gsa || (env_.receiverPresent && !env_.receiverPresent())) return;
    const struct {
        const char* format;
        int value;
    } dops[] = {{"HDOP: %d.%d", fix_.sky.hdop}, {"VDOP: %d.%d", fix_.sky.vdop}, {"PDOP: %d.%d", fix_.sky.pdop}};
    int y = 2 * s;
    const int lh = c.lineHeight();
    for (const auto& d : dops) {
        char text[32];
        // DOP values are held in tenths: 12 prints as "1.2".
        std::snprintf(text, sizeof text, d.format, d.value / 10, d.value % 10);
        c.drawText(text, Rect{Size(kDopLeft) * s, y, Size(kDopRight) * s, y + lh}, platform::DT_SINGLELINE | platform::DT_NOCLIP);
        y += lh;
    }
    c.drawText(FixModeText(fix_.position.fixMode), Rect{Size(kDopLeft) * s, y, Size(kDopRight) * s, y + lh},
               platform::DT_SINGLELINE | platform::DT_NOCLIP);
}

void SatellitesView::drawSatellite(Canvas& c, const SkyPlotGeometry& g, const SkySatellite& sat) {
    const int s = env_.scale();
    const Point p = SkyPoint(g, sat.azimuth, sat.elevation);
    // With s = 360 the radius is 18; small plots keep at least 4.
    const int r = std::max(4, g.s / 20);
    const SystemRow& style = SystemStyle(sat.system);
    c.setPen({style.colour, Size(kSatPen) * s});
    c.setBrush({sat.used ? Colour(kUsedFill) : Colour(kFreeFill)});
    switch (style.shape) {
        case Shape::Circle: c.ellipse({p.x - r, p.y - r, p.x + r + 1, p.y + r + 1}); break;
        case Shape::Square: {
            // The square is drawn slightly smaller and the diamond and hexagon slightly larger
            // than the circle's radius.
            const int q = r * 7 / 8;
            const Point pts[] = {{p.x - q, p.y - q}, {p.x + q, p.y - q}, {p.x + q, p.y + q}, {p.x - q, p.y + q}};
            c.polygon(pts);
            break;
        }
        case Shape::Diamond: {
            const int q = r * 5 / 4;
            const Point pts[] = {{p.x, p.y - q}, {p.x + q, p.y}, {p.x, p.y + q}, {p.x - q, p.y}};
            c.polygon(pts);
            break;
        }
        case Shape::Hexagon: {
            const int q = r * 9 / 8, h = r * 9 / 16;
            const Point pts[] = {{p.x - h, p.y - q * 7 / 8}, {p.x + h, p.y - q * 7 / 8}, {p.x + q, p.y},
                                 {p.x + h, p.y + q * 7 / 8}, {p.x - h, p.y + q * 7 / 8}, {p.x - q, p.y}};
            c.polygon(pts);
            break;
        }
    }
    char text[8];
    std::snprintf(text, sizeof text, "%d", sat.prn);
    // The PRN font is 7 tenths of the diameter for PRNs below 100 and 5 tenths from 100 on, at
    // least 8. r = 18 gives 36 x 7 / 10 = 25.
    c.setFont(ViewFont(std::max(8, r * 2 * (sat.prn >= 100 ? 5 : 7) / 10)));
    c.setTextColor(Colour(kText));
    c.setBackgroundMode(platform::BackgroundMode::Transparent);
    c.drawText(text, Rect{p.x - r - 4, p.y - r, p.x + r + 5, p.y + r + 1},
               platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE | platform::DT_NOCLIP);
}

void SatellitesView::drawBars(Canvas& c, const Rect& band, const std::vector<SkySatellite>& sats) {
    // A band under 12 pixels high or an empty list draws no bars.
    if (band.height() < 12 || sats.empty()) return;
    const int s = env_.scale();
    const int n = static_cast<int>(sats.size());
    const int gap = Size(kBarGap) * s;
    // Width 300, gap 2 and 10 satellites give 29, clamped to 28 at scale 1. Many satellites can
    // shrink the slot to 3 pixels.
    const int slot = std::clamp((band.width() - gap) / n, 3, 28 * s);
    const int labelH = std::min(band.height() / 3, Size(kFont) * s);
    const int top = band.top + 2 * s, bottom = band.bottom - labelH - 2 * s;
    if (bottom - top < 4) return;
    c.setFont(ViewFont(std::max(7, std::min(labelH, slot * 6 / 10))));
    c.setBackgroundMode(platform::BackgroundMode::Transparent);
    int x = band.left + gap;
    for (const SkySatellite& sat : sats) {
        const Rect bar{x, top, x + slot - gap, bottom};
        // Satellites whose bar would pass the band's right edge are not drawn, nor is any after
        // them.
        if (bar.right > band.right) break;
        c.fillRect(bar, Colour(kBarEmpty));
        const int snr = std::clamp(sat.snr, 0, Size(kSnrFull));
        // SNR is clamped to 0..50 dB-Hz; a bar 40 high at 25 dB-Hz fills 20 pixels.
        const int filled = (bar.height()) * snr / Size(kSnrFull);
        if (filled > 0)
            c.fillRect({bar.left, bar.bottom - filled, bar.right, bar.bottom},
                       sat.used ? Colour(kUsedFill) : SystemStyle(sat.system).colour == 0x000007 ? 0x909090 : SystemStyle(sat.system).colour);
        c.frameRect(bar, sat.used ? 0x000007 : Colour(kBarFrame), sat.used ? 2 * s : 1);
        char text[8];
        std::snprintf(text, sizeof text, "%d", sat.prn);
        c.setTextColor(SystemStyle(sat.system).colour);
        // The PRN label is widened by the gap on each side so it can overhang its bar.
        c.drawText(text, Rect{bar.left - gap, bottom, bar.right + gap, band.bottom},
                   platform::DT_CENTER | platform::DT_SINGLELINE | platform::DT_VCENTER | platform::DT_NOCLIP);
        x += slot;
    }
}

}  // namespace trek
