/*
 * Runs the two modal transit dialogs, one for live departures of a stop and one for trips between
 * two endpoints, and opens the resulting address in the browser. Each dialog starts from the
 * run-wide TransitRemembered() record and checks the fields on OK. It keeps the dialog open with a
 * warning box until the input is valid. Only a valid OK updates the record. After the dialog
 * closes, a Yes/No question guards the connection, and the address comes from TransitQuery's URL
 * builders.
 */
#include "web/TransitDialogs.h"

#include <cmath>
#include <cstdio>

#include "platform/core/Clock.h"
#include "platform/core/Registry.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/dialog/Dialog.h"
#include "tours/exchange/Importer.h"

namespace trek {

using platform::ControlKind;
using platform::Dialog;
using platform::Message;

namespace {

// Links a check box to its bit in the kinds mask; the four bits 1, 2, 4 and 8 together make the
// default 15.
struct KindBox {
    int id;
    int bit;
    const char* label;
};
// The transport kinds of the departures query ("verkehr").
const KindBox kTransitKinds[] = {
    {IDC_MVG_UBAHN, 1, "U-Bahn"},
    {IDC_MVG_BUS, 2, "Bus"},
    {IDC_MVG_TRAM, 4, "Tram"},
    {IDC_MVG_SBAHN, 8, "S-Bahn"},
};

// Only a Yes answer continues; No or closing the box cancels the query.
bool Ask(TransitEnvironment& env, const char* caption) {
    return platform::ShowMessageBox(env.system, kConnectQuestion, caption, platform::MB_YESNO | platform::MB_TOPMOST) ==
           platform::IDYES;
}

// Uses the environment's opener when one is set, otherwise the registered browser. Callers ignore
// the result.
bool Open(TransitEnvironment& env, const std::string& url) {
    if (env.open) return env.open(url);
    return OpenInBrowser(env.registry, url);  // nothing is reported when no browser starts
}

// Shows the message box over the dialog; callers then return 1, so the dialog stays open.
void Warn(Dialog& d, const std::string& text, const char* caption) {
    platform::ShowMessageBox(d.system(), text, caption, platform::MB_OK | platform::MB_TOPMOST);
}

// Copies the local clock into the trip's date and time; seconds are dropped.
TransitDate Now() {
    platform::LocalTime t = platform::LocalNow();
    TransitDate d;
    d.day = t.day;
    d.month = t.month;
    d.year = t.year;
    d.hour = t.hour;
    d.minute = t.minute;
    return d;
}

}  // namespace

TransitMemory& TransitRemembered() {
    static TransitMemory memory;
    return memory;
}

// Six decimals of degrees in the "lat, lon" form that ReadTransitEndpoint reads back as a
// position.
std::string PositionFieldText(GeoPoint p) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f, %.6f", GeoToDegrees(p.lat), GeoToDegrees(p.lon));
    return text;
}

// Writes only to the remembered record, so the text appears the next time the trip dialog opens.
void SetTripOrigin(GeoPoint position) { TransitRemembered().origin = PositionFieldText(position); }
void SetTripDestination(GeoPoint position) { TransitRemembered().destination = PositionFieldText(position); }

std::optional<TransitEndpoint> ReadTransitEndpoint(const std::string& text,
                                                   const std::function<std::optional<GeoPoint>()>& gps) {
    // Only spaces are trimmed, not tabs; text that is empty after trimming gives no endpoint.
    std::string_view t = text;
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (t.empty()) return std::nullopt;
    TransitEndpoint e;
    // "GPS" in any letter case. Without a callback or a fix it gives nothing, which the trip
    // dialog reports as "No GPS position.".
    if (t.size() == 3 && std::toupper(static_cast<unsigned char>(t[0])) == 'G' &&
        std::toupper(static_cast<unsigned char>(t[1])) == 'P' && std::toupper(static_cast<unsigned char>(t[2])) == 'S') {
        e.position = gps ? gps() : std::nullopt;
        if (!e.position) return std::nullopt;
        return e;
    }
    // "lat, lon" in decimal degrees, nothing after it.
    size_t pos = 0;
    double lat, lon;
    // "10.5, 20.25" gives latitude 10.5 and longitude 20.25. Anything left after the second
    // number, or a latitude above 90 or a longitude above 180, falls through, so "91, 10" is taken
    // as a place name.
    if (ScanDouble(t, pos, lat) && pos < t.size() && t[pos] == ',' && ScanDouble(t, ++pos, lon) && pos == t.size() &&
        std::fabs(lat) <= 90 && std::fabs(lon) <= 180) {
        e.position = GeoPoint{DegreesToGeoRounded(lon), DegreesToGeoRounded(lat)};
        return e;
    }
    // Any other text is kept as the name, without trimming inside it.
    e.name = std::string(t);
    return e;
}

bool DeparturesConfigured(const platform::Registry& registry) {
    return !ReadTransitServices(registry).departuresBase.empty();
}
bool TripConfigured(const platform::Registry& registry) { return !ReadTransitServices(registry).tripBase.empty(); }

// Returns nothing when no departures address is configured, before any dialog is shown.
std::optional<std::string> RunDeparturesQuery(TransitEnvironment& env) {
    const TransitServices services = ReadTransitServices(env.registry);
    if (services.departuresBase.empty()) return std::nullopt;
    TransitMemory& memory = TransitRemembered();
    platform::DialogTemplate t;
    t.caption = kDeparturesCaption;
    t.size = {236, 214};
    t.controls = {
        {ControlKind::Static, 1300, {6, 6, 230, 30}, "Haltestelle:"},
        {ControlKind::Edit, IDC_MVG_STOP, {6, 32, 230, 66}},
        {ControlKind::CheckBox, IDC_MVG_UBAHN, {6, 74, 115, 106}, "U-Bahn"},
        {ControlKind::CheckBox, IDC_MVG_BUS, {121, 74, 230, 106}, "Bus"},
        {ControlKind::CheckBox, IDC_MVG_TRAM, {6, 112, 115, 144}, "Tram"},
        {ControlKind::CheckBox, IDC_MVG_SBAHN, {121, 112, 230, 144}, "S-Bahn"},
        {ControlKind::Button, platform::IDOK, {6, 172, 115, 208}, "OK", platform::BS_DEFPUSHBUTTON},
        {ControlKind::Button, platform::IDCANCEL, {121, 172, 230, 208}, "Cancel"},
    };
    std::string stop;
    int kinds = 0;
    // The lambda writes stop and kinds, which are read after runModal returns. Every message other
    // than WM_INITDIALOG and an OK command returns 0.
    const int result = Dialog::runModal(env.system, t, [&](Dialog& d, const Message& m) -> int64_t {
        if (m.message == platform::WM_INITDIALOG) {
            d.setItemText(IDC_MVG_STOP, memory.stop);
            for (const KindBox& k : kTransitKinds) d.setChecked(k.id, (memory.kinds & k.bit) != 0);
            d.setFocus(IDC_MVG_STOP);
            return 0;
        }
        if (m.message != platform::WM_COMMAND || platform::LoWord(m.wParam) != platform::IDOK) return 0;
        stop = d.itemText(IDC_MVG_STOP);
        // The mask is rebuilt from the check boxes on every OK, so cleared boxes drop their bits.
        kinds = 0;
        for (const KindBox& k : kTransitKinds)
            if (d.isChecked(k.id)) kinds |= k.bit;
        // A stop of only blanks warns and keeps the dialog open; the stop text itself is sent
        // untrimmed.
        if (stop.find_first_not_of(' ') == std::string::npos) {
            Warn(d, "Haltestelle?", kDeparturesCaption);
            return 1;
        }
        memory.stop = stop;
        memory.kinds = kinds;
        d.end(platform::IDOK);
        return 1;
    });
    // The address is built and returned only after OK and Yes, whether or not the browser starts.
    if (result != platform::IDOK || !Ask(env, kDeparturesCaption)) return std::nullopt;
    const std::string url = DeparturesUrl(services.departuresBase, stop, kinds);
    Open(env, url);
    return url;
}

std::optional<std::string> RunTripQuery(TransitEnvironment& env) {
    const TransitServices services = ReadTransitServices(env.registry);
    if (services.tripBase.empty()) return std::nullopt;
    TransitMemory& memory = TransitRemembered();
    platform::DialogTemplate t;
    t.caption = kTripCaption;
    t.size = {236, 290};
    t.controls = {
        {ControlKind::Static, 1310, {6, 8, 56, 38}, "Start"},
        {ControlKind::Edit, IDC_MVV_START, {60, 6, 230, 40}},
        {ControlKind::Static, 1317, {6, 50, 56, 80}, "Ziel"},
        {ControlKind::Edit, IDC_MVV_DEST, {60, 48, 230, 82}},
        {ControlKind::Static, 1318, {6, 92, 56, 122}, "Datum"},
        {ControlKind::Edit, IDC_MVV_DATE, {60, 90, 230, 124}},
        {ControlKind::Static, 1319, {6, 134, 56, 164}, "Zeit"},
        {ControlKind::Edit, IDC_MVV_TIME, {60, 132, 230, 166}},
        {ControlKind::Radio, IDC_MVV_DEPARTURE, {6, 174, 115, 206}, "Abfahrt", 0, 1},
        {ControlKind::Radio, IDC_MVV_ARRIVAL, {121, 174, 230, 206}, "Ankunft", 0, 1},
        {ControlKind::Button, platform::IDOK, {6, 248, 115, 284}, "OK", platform::BS_DEFPUSHBUTTON},
        {ControlKind::Button, platform::IDCANCEL, {121, 248, 230, 284}, "Cancel"},
    };
    // The current time fills the date and time fields and also gives the year when only day and
    // month are typed.
    TransitDate when = Now();
    TransitEndpoint origin, destination;
    const int result = Dialog::runModal(env.system, t, [&](Dialog& d, const Message& m) -> int64_t {
        if (m.message == platform::WM_INITDIALOG) {
            d.setItemText(IDC_MVV_START, memory.origin);
            d.setItemText(IDC_MVV_DEST, memory.destination);
            d.setItemText(IDC_MVV_DATE, FormatTransitDate(when));
            d.setItemText(IDC_MVV_TIME, FormatTransitTime(when));
            d.setChecked(memory.arrival ? IDC_MVV_ARRIVAL : IDC_MVV_DEPARTURE, true);
            d.setFocus(IDC_MVV_DEST);
            return 0;
        }
        if (m.message != platform::WM_COMMAND || platform::LoWord(m.wParam) != platform::IDOK) return 0;
        // Parses into a copy, so a rejected date or time leaves `when` as it was.
        TransitDate typed = when;
        if (!ParseTransitDate(d.itemText(IDC_MVV_DATE), typed)) {
            Warn(d, "Datum? (TT.MM.JJJJ)", kTripCaption);
            return 1;
        }
        if (!ParseTransitTime(d.itemText(IDC_MVV_TIME), typed)) {
            Warn(d, "Zeit? (HH:MM)", kTripCaption);
            return 1;
        }
        // Both endpoints are read on each OK, so "GPS" takes the position at the moment of
        // sending.
        auto from = ReadTransitEndpoint(d.itemText(IDC_MVV_START), env.gpsPosition);
        auto to = ReadTransitEndpoint(d.itemText(IDC_MVV_DEST), env.gpsPosition);
        if (!from || !to) {
            // Non-blank text fails only for "GPS" without a position. So a failed non-blank field
            // means no fix, and an empty field gets "Start?" or "Ziel?". The Start field is named
            // first when both are empty.
            const bool gps = (!from && d.itemText(IDC_MVV_START).find_first_not_of(' ') != std::string::npos) ||
                             (!to && d.itemText(IDC_MVV_DEST).find_first_not_of(' ') != std::string::npos);
            Warn(d, gps ? "No GPS position." : (!from ? "Start?" : "Ziel?"), kTripCaption);
            return 1;
        }
        when = typed;
        origin = *from;
        destination = *to;
        // Stores the raw field texts, so "GPS" stays the word rather than the position it gave.
        memory.origin = d.itemText(IDC_MVV_START);
        memory.destination = d.itemText(IDC_MVV_DEST);
        memory.arrival = d.isChecked(IDC_MVV_ARRIVAL);
        d.end(platform::IDOK);
        return 1;
    });
    if (result != platform::IDOK || !Ask(env, kTripCaption)) return std::nullopt;
    const std::string url = TripUrl(services.tripBase, origin, destination, when, memory.arrival);
    Open(env, url);
    return url;
}

}  // namespace trek
