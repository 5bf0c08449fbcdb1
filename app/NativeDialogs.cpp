/*
 * Builds and runs the small modal dialogs of the native menus, and holds the plain text helpers
 * behind them: the proposed tour name, the tour file-name cleanup and the position parser. Each
 * Run function makes a template, hands Dialog::runModal a handler that reads the controls when OK
 * arrives, and keeps the result in a local variable that the lambda captures. The value counts
 * only when runModal returns IDOK, so Cancel or a closed window gives nullopt. The dialogs with
 * validation (new tour, position) end themselves on good input and show a message box while
 * keeping the dialog open on bad input.
 */
#include "app/NativeDialogs.h"

#include <cstdio>

#include "geo/GeoText.h"
#include "platform/core/Clock.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/DateTimeControl.h"
#include "platform/gui/dialog/ListControls.h"

namespace trek {

using platform::ControlKind;
using platform::Dialog;
using platform::DialogTemplate;
using platform::Message;

namespace {

// ReadPositionInput checks parsed latitudes against ± this value and longitudes against ±
// kHalfCircle, both bounds inclusive.
constexpr int32_t kQuarterCircle = 157079633;  // 90° in geo units
constexpr int32_t kHalfCircle = 314159265;     // 180°

// Dialogs fit a 240-pixel-wide screen: 230 wide, buttons a finger high.
DialogTemplate NewTourTemplate(const std::string& proposed) {
    // Control rectangles are left, top, right, bottom. A right edge of 222 leaves an 8-pixel
    // margin in the 230-wide dialog, and the two buttons share the row as 8..112 and 118..222,
    // each 40 high.
    DialogTemplate t;
    t.caption = "New Tour";
    t.size = {230, 150};
    t.controls = {
        {ControlKind::Static, 100, {8, 8, 222, 30}, "Record into the tour file:"},
        {ControlKind::Edit, IDC_NEW_TOUR_NAME, {8, 34, 222, 66}, proposed},
        {ControlKind::Button, platform::IDOK, {8, 100, 112, 140}, "Record", platform::BS_DEFPUSHBUTTON},
        {ControlKind::Button, platform::IDCANCEL, {118, 100, 222, 140}, "Cancel"},
    };
    return t;
}

DialogTemplate PositionTemplate(const std::string& lat, const std::string& lon) {
    // The third static line shows three accepted forms as a hint under the fields: degrees and
    // minutes, space-separated parts, and decimal degrees.
    DialogTemplate t;
    t.caption = "Enter Position";
    t.size = {230, 214};
    t.controls = {
        {ControlKind::Static, 100, {8, 6, 222, 26}, "Latitude:"},
        {ControlKind::Edit, IDC_POSITION_LAT, {8, 28, 222, 60}, lat},
        {ControlKind::Static, 101, {8, 66, 222, 86}, "Longitude:"},
        {ControlKind::Edit, IDC_POSITION_LON, {8, 88, 222, 120}, lon},
        {ControlKind::Static, 102, {8, 124, 222, 160}, "48\xC2\xB0" "08.5'N, 48 8 30 N, 48.1417"},
        {ControlKind::Button, platform::IDOK, {8, 166, 112, 206}, "OK", platform::BS_DEFPUSHBUTTON},
        {ControlKind::Button, platform::IDCANCEL, {118, 166, 222, 206}, "Cancel"},
    };
    return t;
}

DialogTemplate TrackPoiTemplate() {
    // The combo box starts empty; RunTrackPoiDialog fills it on WM_INITDIALOG.
    DialogTemplate t;
    t.caption = "Track: POI";
    t.size = {230, 130};
    t.controls = {
        {ControlKind::Static, 100, {8, 8, 222, 30}, "Symbol of the POI here:"},
        {ControlKind::ComboBox, IDC_POI_SYMBOL, {8, 34, 222, 66}},
        {ControlKind::Button, platform::IDOK, {8, 82, 112, 122}, "Add", platform::BS_DEFPUSHBUTTON},
        {ControlKind::Button, platform::IDCANCEL, {118, 82, 222, 122}, "Cancel"},
    };
    return t;
}

}  // namespace

std::string ProposedTourName() {
    // The %2.2d and %4.4d precisions pad with zeros, so month 3 and minute 5 come out as "03" and
    // "05", keeping the names of a day sorted by time.
    platform::LocalTime now = platform::LocalNow();
    char name[40];
    std::snprintf(name, sizeof name, "T%4.4d-%2.2d-%2.2d_%2.2d-%2.2d", now.year, now.month, now.day, now.hour,
                  now.minute);
    return name;
}

std::string TourFileNameFromInput(const std::string& typed) {
    // Bytes of 0x80 and above are kept, so UTF-8 names pass through unchanged; only ASCII control
    // bytes and DEL are dropped.
    std::string name;
    for (unsigned char c : typed) {
        if (c < 0x20 || c == 0x7F) continue;
        // A folder part would put the tour elsewhere: keep only the last name.
        if (c == '/' || c == '\\') {
            name.clear();
            continue;
        }
        name += static_cast<char>(c);
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    while (!name.empty() && (name.front() == ' ' || name.front() == '.')) name.erase(0, 1);
    if (name.empty()) return {};
    // The extension compare ignores case, so "walk.tur" stays as typed and gets no second
    // extension.
    if (!platform::EqualsNoCase(platform::PathExtension(name), "TUR")) name += ".TUR";
    return name;
}

std::optional<std::string> RunNewTourDialog(platform::WindowSystem& system, const std::string& proposed) {
    std::string chosen;
    int result = Dialog::runModal(system, NewTourTemplate(proposed), [&](Dialog& d, const Message& m) -> int64_t {
        if (m.message != platform::WM_COMMAND || platform::LoWord(m.wParam) != platform::IDOK) return 0;
        // The typed name is cleaned here rather than after runModal, so that a name that cleans to
        // nothing can be refused while the dialog is still open.
        chosen = TourFileNameFromInput(d.itemText(IDC_NEW_TOUR_NAME));
        if (chosen.empty()) {
            platform::ShowMessageBox(system, "Please enter a file name for the tour.", "New Tour", platform::MB_OK);
            return 1;  // stays open
        }
        d.end(platform::IDOK);
        return 1;
    });
    // A scripted answer ends the dialog even when the name was refused.
    if (result != platform::IDOK || chosen.empty()) return std::nullopt;
    return chosen;
}

PositionInput ReadPositionInput(const std::string& latitude, const std::string& longitude) {
    PositionInput in;
    int32_t lat = ParseGeoAngle(latitude);
    // -1 is taken as the parser's "cannot read" result. Latitude is checked first, so when both
    // parts are bad the message names only the latitude.
    if (lat == -1 || lat < -kQuarterCircle || lat > kQuarterCircle) {
        in.error = "Cannot read the latitude \"" + latitude + "\" (-90..90 degrees).";
        return in;
    }
    int32_t lon = ParseGeoAngle(longitude);
    if (lon == -1 || lon < -kHalfCircle || lon > kHalfCircle) {
        in.error = "Cannot read the longitude \"" + longitude + "\" (-180..180 degrees).";
        return in;
    }
    // GeoPoint takes longitude first, then latitude.
    in.point = GeoPoint{lon, lat};
    return in;
}

std::optional<GeoPoint> RunPositionDialog(platform::WindowSystem& system, GeoPoint start, char eastLetter) {
    std::optional<GeoPoint> chosen;
    // The start position is shown as degrees and minutes with three decimals. eastLetter is passed
    // only to the longitude, which carries the east/west letter.
    DialogTemplate t = PositionTemplate(FormatLatitude(start.lat, 3, CoordinateFormat::DegMin),
                                        FormatLongitude(start.lon, 3, CoordinateFormat::DegMin, eastLetter));
    int result = Dialog::runModal(system, t, [&](Dialog& d, const Message& m) -> int64_t {
        if (m.message != platform::WM_COMMAND || platform::LoWord(m.wParam) != platform::IDOK) return 0;
        PositionInput in = ReadPositionInput(d.itemText(IDC_POSITION_LAT), d.itemText(IDC_POSITION_LON));
        if (!in.point) {
            // The typed text stays for the user to mend.
            platform::ShowMessageBox(system, in.error, "Enter Position", platform::MB_OK);
            return 1;
        }
        chosen = in.point;
        d.end(platform::IDOK);
        return 1;
    });
    if (result != platform::IDOK) return std::nullopt;
    return chosen;  // empty when the typed text was refused
}

std::optional<std::string> RunTrackPoiDialog(platform::WindowSystem& system, const std::vector<std::string>& symbols) {
    std::string chosen;
    int result = Dialog::runModal(system, TrackPoiTemplate(), [&](Dialog& d, const Message& m) -> int64_t {
        // The combo is looked up on every message because the handler receives the dialog only as
        // a parameter.
        auto* combo = d.get<platform::ComboBoxControl>(IDC_POI_SYMBOL);
        if (m.message == platform::WM_INITDIALOG) {
            for (const auto& s : symbols) combo->addString(s);
            // The first symbol is preselected so that a plain OK adds a POI with it.
            if (!symbols.empty()) combo->setCurSel(0);
            return 0;
        }
        if (m.message != platform::WM_COMMAND || platform::LoWord(m.wParam) != platform::IDOK) return 0;
        // With no symbols there is no selection, so an empty string is returned as a confirmed
        // value rather than nullopt.
        chosen = combo->curSel() >= 0 ? combo->itemText(combo->curSel()) : std::string();
        d.end(platform::IDOK);
        return 1;
    });
    if (result != platform::IDOK) return std::nullopt;
    return chosen;
}

std::optional<size_t> RunChoiceListDialog(platform::WindowSystem& system, const std::string& caption,
                                          const std::vector<std::string>& labels, const std::string& okText) {
    DialogTemplate t;
    t.caption = caption;
    t.size = {230, 300};
    t.controls = {
        {ControlKind::ListBox, IDC_TIMESTAMP_LIST, {6, 6, 224, 248}},
        {ControlKind::Button, platform::IDOK, {6, 254, 113, 294}, okText, platform::BS_DEFPUSHBUTTON},
        {ControlKind::Button, platform::IDCANCEL, {117, 254, 224, 294}, "Cancel"},
    };
    int chosen = -1;
    int result = Dialog::runModal(system, t, [&](Dialog& d, const Message& m) -> int64_t {
        auto* list = d.get<platform::ListBoxControl>(IDC_TIMESTAMP_LIST);
        if (m.message == platform::WM_INITDIALOG) {
            for (const auto& l : labels) list->addString(l);
            if (!labels.empty()) list->setCurSel(0);
            return 0;
        }
        // The selection is only noted here and the handler returns 0, leaving the OK to close the
        // dialog. The bounds check after runModal turns "nothing selected" (-1) or an empty list
        // into nullopt.
        if (m.message == platform::WM_COMMAND && platform::LoWord(m.wParam) == platform::IDOK) chosen = list->curSel();
        return 0;
    });
    if (result != platform::IDOK || chosen < 0 || static_cast<size_t>(chosen) >= labels.size()) return std::nullopt;
    return static_cast<size_t>(chosen);
}

std::optional<std::string> RunNameDialog(platform::WindowSystem& system, const std::string& caption,
                                         const std::string& prompt, const std::string& initial) {
    DialogTemplate t;
    t.caption = caption;
    t.size = {230, 150};
    t.controls = {
        {ControlKind::Static, 100, {8, 8, 222, 30}, prompt},
        {ControlKind::Edit, IDC_NAME_EDIT, {8, 34, 222, 66}, initial},
        {ControlKind::Button, platform::IDOK, {8, 100, 112, 140}, "OK", platform::BS_DEFPUSHBUTTON},
        {ControlKind::Button, platform::IDCANCEL, {118, 100, 222, 140}, "Cancel"},
    };
    std::string typed;
    int result = Dialog::runModal(system, t, [&](Dialog& d, const Message& m) -> int64_t {
        if (m.message == platform::WM_INITDIALOG) {
            // The field takes the keys at once, its caret after the old name.
            d.setFocus(IDC_NAME_EDIT);
            // The text is set after focusing the field, so the caret ends after the old name, as
            // the header promises.
            d.setItemText(IDC_NAME_EDIT, initial);
            return 0;
        }
        // The typed text is returned as it stands, empty or not; the caller checks it.
        if (m.message == platform::WM_COMMAND && platform::LoWord(m.wParam) == platform::IDOK) typed = d.itemText(IDC_NAME_EDIT);
        return 0;
    });
    if (result != platform::IDOK) return std::nullopt;
    return typed;
}

std::optional<uint32_t> RunTime2PosDialog(platform::WindowSystem& system, uint32_t start) {
    // The start tour time is split into local fields to fill the separate date and time controls
    // as text.
    platform::LocalTime s = platform::FromTourTime(start);
    char date[16], time[16];
    std::snprintf(date, sizeof date, "%4.4d-%2.2d-%2.2d", s.year, s.month, s.day);
    std::snprintf(time, sizeof time, "%2.2d:%2.2d:%2.2d", s.hour, s.minute, s.second);
    DialogTemplate t;
    t.caption = "Time2Pos";
    t.size = {230, 176};
    t.controls = {
        {ControlKind::Static, 100, {8, 6, 222, 26}, "Where was I at:"},
        {ControlKind::DateField, IDC_TIME2POS_DATE, {8, 30, 222, 70}, date},
        {ControlKind::TimeField, IDC_TIME2POS_TIME, {8, 76, 222, 116}, time},
        {ControlKind::Button, platform::IDOK, {8, 128, 112, 168}, "Go to", platform::BS_DEFPUSHBUTTON},
        {ControlKind::Button, platform::IDCANCEL, {118, 128, 222, 168}, "Cancel"},
    };
    std::optional<uint32_t> chosen;
    int result = Dialog::runModal(system, t, [&](Dialog& d, const Message& m) -> int64_t {
        if (m.message != platform::WM_COMMAND || platform::LoWord(m.wParam) != platform::IDOK) return 0;
        platform::DateTime dd = d.get<platform::DateTimeControl>(IDC_TIME2POS_DATE)->value();
        platform::DateTime tt = d.get<platform::DateTimeControl>(IDC_TIME2POS_TIME)->value();
        // The date comes only from the date control and the time of day only from the time
        // control; the other fields of each DateTime are ignored.
        platform::LocalTime at;
        at.year = dd.year;
        at.month = dd.month;
        at.day = dd.day;
        at.hour = tt.hour;
        at.minute = tt.minute;
        at.second = tt.second;
        chosen = platform::ToTourTime(at);
        return 0;
    });
    if (result != platform::IDOK) return std::nullopt;
    return chosen;
}

}  // namespace trek
