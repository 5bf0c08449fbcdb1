/*
 * A date field (year-month-day) or time field (hour-minute-second) edited one part at a time.
 * value_ holds the value and text() formats it; setText() parses and accepts only a complete,
 * valid value. step() changes one part, wrapping within its range (the year clamps). It sends
 * DTN_DATETIMECHANGE through WM_NOTIFY, while setText() and setValue() change the value silently.
 * paint() and mouseUp() share partRect(), so what is drawn is what gets hit.
 */
#include "platform/gui/dialog/DateTimeControl.h"

#include <algorithm>
#include <cstdio>

#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WindowSystem.h"

namespace trek::platform {

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    // Gregorian rule: 2024 and 2000 are leap, 1900 is not. A month outside 1..12 gives 0, which
    // makes any day invalid.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

namespace {

bool ValidDate(const DateTime& v) {
    return v.year >= 1601 && v.year <= 9999 && v.month >= 1 && v.month <= 12 && v.day >= 1 &&
           v.day <= DaysInMonth(v.year, v.month);
}

bool ValidTime(const DateTime& v) {
    return v.hour >= 0 && v.hour < 24 && v.minute >= 0 && v.minute < 60 && v.second >= 0 && v.second < 60;
}

}  // namespace

DateTimeControl::DateTimeControl(Dialog& dialog, Window& window, const ControlTemplate& t)
    : Control(dialog, window, t), time_(t.kind == ControlKind::TimeField) {
    setText(t.text);
}

std::string DateTimeControl::text() const {
    char buf[32];
    if (time_)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", value_.hour, value_.minute, value_.second);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", value_.year, value_.month, value_.day);
    return buf;
}

void DateTimeControl::setText(const std::string& text) {
    DateTime v = value_;
    char rest = 0;
    // Exactly three numbers are required. Trailing characters make %c match and the count 4, so
    // "12:30:00x" and "12:30" are both rejected.
    bool ok = time_ ? std::sscanf(text.c_str(), "%d:%d:%d%c", &v.hour, &v.minute, &v.second, &rest) == 3
                    : std::sscanf(text.c_str(), "%d-%d-%d%c", &v.year, &v.month, &v.day, &rest) == 3;
    // Invalid text is ignored silently; setValue() also rejects a parsed but impossible value such
    // as 2023-02-29.
    if (ok) setValue(v);
}

bool DateTimeControl::setValue(const DateTime& v) {
    if (time_ ? !ValidTime(v) : !ValidDate(v)) return false;
    value_ = v;
    invalidate();
    return true;
}

void DateTimeControl::step(int part, int delta) {
    // Wraps into lo..hi inclusive, negatives too: wrap(0, 1, 12) gives (-1 % 12 + 12) % 12 = 11,
    // plus 1, so January stepped down is December.
    auto wrap = [](int v, int lo, int hi) { return lo + ((v - lo) % (hi - lo + 1) + (hi - lo + 1)) % (hi - lo + 1); };
    DateTime v = value_;
    if (time_) {
        int* fields[] = {&v.hour, &v.minute, &v.second};
        int limits[] = {23, 59, 59};
        *fields[part] = wrap(*fields[part] + delta, 0, limits[part]);
    } else {
        // The year clamps rather than wraps, and a step in one part never carries into another:
        // 23:00 up gives 00:00 on the same date.
        if (part == 0) v.year = std::clamp(v.year + delta, 1601, 9999);
        if (part == 1) v.month = wrap(v.month + delta, 1, 12);
        if (part == 2) v.day = wrap(v.day + delta, 1, DaysInMonth(v.year, v.month));
        // After a year or month step the day is pulled in: 2024-02-29 with the year up becomes
        // 2025-02-28.
        v.day = std::min(v.day, DaysInMonth(v.year, v.month));  // 31 March -> 30 April
    }
    // The tapped part is selected even when the value does not change.
    part_ = part;
    // No notification at a limit, for example the year 9999 stepped up.
    if (v == value_) return;
    value_ = v;
    invalidate();
    NotifyHeader n;
    n.code = DTN_DATETIMECHANGE;
    notify(n);
}

Rect DateTimeControl::partRect(int part) const {
    // Parts share the width in proportion to their digits (4-2-2 for dates, 2-2-2 for times).
    Rect r = window_.clientRect().inflate(-look().inset, 0);
    // With width 80, a date splits into 40, 20 and 20, and part 2 starts at 60. Integer division
    // can leave a few pixels unused at the right.
    int weights[3] = {time_ ? 2 : 4, 2, 2};
    int total = weights[0] + weights[1] + weights[2];
    int left = r.left;
    for (int i = 0; i < part; ++i) left += r.width() * weights[i] / total;
    return {left, r.top, left + r.width() * weights[part] / total, r.bottom};
}

void DateTimeControl::paint(Canvas& c) {
    Rect r = window_.clientRect();
    bool focused = window_.system().focus() == &window_;
    c.setPen(Pen{focused ? look().highlight : look().borderColour, focused ? look().focusBorder : look().border});
    c.setBrush(Brush{enabled() ? look().white : look().face});
    c.rectangle(r);
    std::string t = text();
    // The substrings rely on text()'s fixed-width output.
    std::string parts[3] = {time_ ? t.substr(0, 2) : t.substr(0, 4), time_ ? t.substr(3, 2) : t.substr(5, 2),
                            time_ ? t.substr(6, 2) : t.substr(8, 2)};
    const char* separator = time_ ? ":" : "-";
    for (int i = 0; i < 3; ++i) {
        Rect p = partRect(i);
        if (focused && i == part_) c.fillRect(p.inflate(-look().small, -look().tick), look().highlight);
        c.setTextColor(focused && i == part_ ? look().white : enabled() ? look().text : look().grey);
        c.drawText(parts[i], p, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // Small arrows say that the upper half counts up and the lower half down.
        int cx = (p.left + p.right) / 2;
        c.setPen(Pen{look().grey, 1, PenStyle::Null});
        c.setBrush(Brush{look().grey});
        const int a = look().tick;
        Point up[] = {{cx - a, p.top + 2 * a}, {cx + a, p.top + 2 * a}, {cx, p.top + a}};
        Point down[] = {{cx - a, p.bottom - 2 * a}, {cx + a, p.bottom - 2 * a}, {cx, p.bottom - a}};
        c.polygon(up);
        c.polygon(down);
        if (i < 2) {
            c.setTextColor(enabled() ? look().text : look().grey);
            // The separator is centred on the boundary between two parts, reaching look().inset
            // into each.
            c.drawText(separator, Rect{p.right - look().inset, p.top, p.right + look().inset, p.bottom}, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
}

void DateTimeControl::mouseUp(Point p) {
    for (int i = 0; i < 3; ++i) {
        Rect r = partRect(i);
        if (!r.contains(p)) continue;
        // Steps on release: the upper half counts up, and the lower half, including the exact
        // middle row, counts down. A tap outside every part does nothing.
        step(i, p.y < (r.top + r.bottom) / 2 ? 1 : -1);
        return;
    }
}

void DateTimeControl::keyDown(uint32_t vk) {
    switch (vk) {
        case VK_UP: step(part_, 1); break;
        case VK_DOWN: step(part_, -1); break;
        // Left and Right move the selection, stopping at the ends without wrapping; Up and Down
        // step the selected part.
        case VK_LEFT: part_ = std::max(0, part_ - 1), invalidate(); break;
        case VK_RIGHT: part_ = std::min(2, part_ + 1), invalidate(); break;
        default: break;
    }
}

}  // namespace trek::platform
