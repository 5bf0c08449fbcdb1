/*
 * Shows the latest text of each kind of NMEA sentence in its own row, with rows in order of first
 * appearance. Batches arrive through onRawData, which pulls them from the environment, and pass to
 * addLines. addLines hands each line to NmeaRows::add, which finds or appends the row by key and
 * records whether the checksum failed. draw paints the rows, shifted sideways by the scroll
 * position, and then the Stop/Continue button. Pressing that button toggles paused_, and addLines
 * drops every batch while it is set. Mouse drags and the left/right keys change the scroll
 * position.
 */
#include "ui/views/NmeaView.h"
#include "ui/views/ViewStyle.h"

#include <algorithm>

#include "platform/gui/GuiMessages.h"
#include "platform/gui/VirtualKeys.h"
#include "ui/views/SkyModel.h"

namespace trek {

namespace {

using platform::Canvas;
using platform::Rect;

enum Item { kBackground, kRowClear, kRowGood, kRowBad, kText, kRowHeight, kFont, kButtonW, kButtonH, kButtonFace,
            kButtonFrame, kRowGap, kItemCount };
using StyleRow = ViewStyleRow;  // size in pixels x display scale
// Rows are indexed by Item, so they must stay in enum order. The static_assert checks only the
// count.
constexpr StyleRow kStyle[] = {
    {kBackground, 0, 0xE0E0E0},
    {kRowClear, 0, 0xE0E0E0},  // light grey under each row
    {kRowGood, 0, 0xFFFFFF},
    {kRowBad, 0, 0x0000FF},    // red: wrong checksum
    {kText, 0, 0x000000},
    {kRowHeight, 16, 0},
    {kFont, 12, 0},
    {kButtonW, 80, 0},
    {kButtonH, 20, 0},
    {kButtonFace, 0, 0xF4F4F4},
    {kButtonFrame, 1, 0x404040},
    {kRowGap, 1, 0},           // grey line between rows
};
static_assert(std::size(kStyle) == kItemCount);
constexpr int Size(Item i) { return kStyle[i].size; }
constexpr uint32_t Colour(Item i) { return kStyle[i].colour; }

// Removes trailing CR and LF characters only; leading spaces and other characters stay.
std::string_view Trimmed(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

}  // namespace

std::string_view NmeaRows::keyOf(std::string_view line) {
    line = Trimmed(line);
    // "$GPGSV,3,1,..." keys as "$GPGSV,3,1", so each part of the cycle has its own row;
    // "$GPRMC,..." keys as "$GPRMC". Lines shorter than the key length are the whole key.
    const bool gsv = line.size() >= 6 && line.substr(3, 3) == "GSV";
    return line.substr(0, std::min<size_t>(line.size(), gsv ? 10 : 6));
}

int NmeaRows::add(std::string_view line) {
    // Trimming before keying and storing means a line ending in CRLF matches the same row as one
    // without. An existing row's text is overwritten, and its checksum flag is recomputed from the
    // stored text.
    line = Trimmed(line);
    const std::string_view key = keyOf(line);
    auto it = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.key == key; });
    if (it == rows_.end()) {
        rows_.push_back({std::string(key), {}, false});
        it = rows_.end() - 1;
    }
    it->text.assign(line);
    it->badChecksum = !NmeaChecksumOk(it->text.c_str());
    return static_cast<int>(it - rows_.begin());
}

NmeaView::NmeaView(ViewKind kind, platform::Window* window, Environment environment)
    : BufferedView(kind, window), env_(std::move(environment)) {}

void NmeaView::activate(int how) {
    // Only a fresh show resets the scroll; other activations keep it.
    if (how == kActivateShown) scroll_ = 0;
    View::activate(how);
}

void NmeaView::hide() {
    scroll_ = 0;
    // Clearing the drag stops a press that was left open from scrolling the view after it is shown
    // again.
    dragFrom_.reset();
    View::hide();
}

int NmeaView::rowHeight() const { return Size(kRowHeight) * env_.scale(); }

void NmeaView::onRawData() {
    if (env_.nmeaLines) addLines(env_.nmeaLines());
}

void NmeaView::addLines(const std::vector<std::string>& lines) {
    // A batch that arrives while paused is dropped, not kept for later.
    if (paused_) return;
    for (const std::string& line : lines) {
        if (Trimmed(line).empty()) break;  // the batch ends at an empty line
        rows_.add(line);
    }
    invalidate();
}

void NmeaView::setScrollPosition(int position) {
    scroll_ = std::clamp(position, 0, 100);
    invalidate();
}

void NmeaView::togglePause() {
    paused_ = !paused_;
    invalidate();
}

// Bottom-right corner, inset 2s. With s = 2 in an 800×600 view this gives {636, 556, 796, 596}.
Rect NmeaView::buttonRect(int width, int height) const {
    const int s = env_.scale();
    return {width - Size(kButtonW) * s - 2 * s, height - Size(kButtonH) * s - 2 * s, width - 2 * s, height - 2 * s};
}

void NmeaView::draw(Canvas& c, int width, int height) {
    const int s = env_.scale();
    c.fillRect({0, 0, width, height}, Colour(kBackground));
    platform::Font font;
    font.face = "Liberation Mono";
    font.height = -Size(kFont) * s;
    c.setFont(font);
    c.setTextColor(Colour(kText));
    c.setBackgroundMode(platform::BackgroundMode::Transparent);
    const int h = rowHeight();
    // A scroll of 50 in a view 400 wide shifts the rows 200 pixels left.
    const int shift = scroll_ * width / 100;
    // The row is twice the view wide, so that the scroll range shows its end.
    int top = 0;
    for (const NmeaRows::Row& row : rows_.rows()) {
        // Rows that start below the view are not drawn.
        if (top >= height) break;
        const Rect box{-shift, top, 2 * width - shift, top + h};
        c.fillRect({0, top, width, top + h}, Colour(kRowClear));
        // The coloured fill stops kRowGap·s pixels short of the row's bottom, so the grey laid
        // first shows as a separator line.
        c.fillRect({box.left, top, box.right, top + h - Size(kRowGap) * s}, row.badChecksum ? Colour(kRowBad) : Colour(kRowGood));
        c.drawText(row.text, Rect{box.left + 2 * s, top, box.right, top + h},
                   platform::DT_LEFT | platform::DT_VCENTER | platform::DT_SINGLELINE | platform::DT_NOPREFIX);
        top += h;
    }
    // Stop / Continue.
    const Rect b = buttonRect(width, height);
    c.setPen({Colour(kButtonFrame), Size(kButtonFrame) * s});
    c.setBrush({Colour(kButtonFace)});
    c.roundRect(b, 4 * s);
    platform::Font bf;
    bf.height = -Size(kFont) * s;
    bf.weight = 700;
    c.setFont(bf);
    c.drawText(paused_ ? ViewString(40064, "Continue") : ViewString(40065, "Stop"), b,
               platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE);
}

bool NmeaView::onMessage(const platform::Message& m, int64_t& result) {
    // Message coordinates are made relative to the view's rectangle, which is the frame buttonRect
    // uses.
    const platform::Point at{platform::XFromLParam(m.lParam) - rect().left, platform::YFromLParam(m.lParam) - rect().top};
    switch (m.message) {
        case platform::WM_LBUTTONDOWN:
            // A press on the button toggles pause and cancels any drag. A press elsewhere starts a
            // drag from the current scroll position.
            if (buttonRect(rect().width(), rect().height()).contains(at)) {
                togglePause();
                dragFrom_.reset();
            } else {
                dragFrom_ = at;
                dragScroll_ = scroll_;
            }
            result = 0;
            return true;
        case platform::WM_MOUSEMOVE:
            if (!dragFrom_ || rect().width() <= 0) return false;
            // Dragging left raises the scroll, and a drag across the full width equals 100. In a
            // view 400 wide, dragging 100 pixels left adds 25. setScrollPosition clamps the
            // result.
            setScrollPosition(dragScroll_ + (dragFrom_->x - at.x) * 100 / rect().width());
            result = 0;
            return true;
        case platform::WM_LBUTTONUP:
            dragFrom_.reset();
            result = 0;
            return true;
        case platform::WM_KEYDOWN:
            if (m.wParam == platform::VK_LEFT || m.wParam == platform::VK_RIGHT) {
                // Each arrow key press moves the scroll by 10 of its 100 steps.
                setScrollPosition(scroll_ + (m.wParam == platform::VK_LEFT ? -10 : 10));
                result = 0;
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace trek
