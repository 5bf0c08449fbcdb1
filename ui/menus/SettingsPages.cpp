/*
 * Drives every settings item from one constant table of rows, each tying a page command and item
 * name to a bit field of FlagWords. ApplySetting and SettingChecked read and change those fields
 * without touching any menu. SettingsPages fills the page entries of a built MenuTree from the
 * table (build) and registers one extension per name (registerCommands). From then on, execute and
 * queryState look rows up by the item's command or state name and act through the Environment
 * callbacks. The destructor unregisters each registered name, and env_.flags must point to live
 * flag words whenever a command or query runs.
 */
#include "ui/menus/SettingsPages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/core/Text.h"
#include "platform/gui/TextLayout.h"
#include "ui/menus/MenuExtensions.h"
#include "ui/menus/MenuTree.h"
#include "ui/toolkit/UserControls.h"

namespace trek {

namespace {

using platform::EqualsNoCase;

// A flag-word field by its name in the flag table.
struct Field {
    // The FlagWords member holding the field; lo and width place the field inside that word and go
    // unchanged to FlagWords::get and put.
    uint32_t FlagWords::*word;
    unsigned lo;
    unsigned width;
};
// Expands once per entry of TREK_FLAG_FIELDS into a constexpr Field in namespace field, so rows
// name fields as field::clock and ApplySetting can compare a row with field::topRow.
#define TREK_SETTINGS_FIELD(name, word, lo, width) constexpr Field name{&FlagWords::word, lo, width};
namespace field {
TREK_FLAG_FIELDS(TREK_SETTINGS_FIELD)
}
#undef TREK_SETTINGS_FIELD
// Rows built with kNoField have a null word, so ApplySetting and SettingChecked return false for
// them; only executeRow's Command and List cases give them behaviour.
constexpr Field kNoField{nullptr, 0, 0};

constexpr SettingItem Row(const char* page, const char* name, SettingKind kind, Field f, int value, const char* label,
                          SettingFormat format = SettingFormat::None) {
    return {page, name, kind, f.word, f.lo, f.width, value, label, format};
}
constexpr SettingItem Toggle(const char* page, const char* name, Field f, const char* label) {
    return Row(page, name, SettingKind::Toggle, f, 1, label);
}
constexpr SettingItem Choice(const char* page, const char* name, Field f, int value, const char* label) {
    return Row(page, name, SettingKind::Choice, f, value, label);
}
// Each modifier takes the row by value, sets one member and returns the copy through the comma
// operator, so modifiers nest around Toggle, Choice or Row in constant initialisers.
constexpr SettingItem Alias(SettingItem r, int alias) { return r.alias = alias, r; }
constexpr SettingItem Excludes(SettingItem r, const char* other) { return r.excludes = other, r; }
constexpr SettingItem EnabledBy(SettingItem r, const char* other) { return r.enabledBy = other, r; }
constexpr SettingItem Format(SettingItem r, SettingFormat f) { return r.format = f, r; }
// Sets both group and flags, with flags 0 unless given; the half-width flag reaches a row only
// through this modifier.
constexpr SettingItem Group(SettingItem r, int group, uint32_t flags = 0) { return r.group = group, r.flags = flags, r; }

constexpr const char* kUnits = "settings_units";
constexpr const char* kMapView = "settings_mapview";
constexpr const char* kGeneral = "settings_general";
constexpr const char* kInfoBar = "settings_infobar";
constexpr const char* kFilter = "tour_filter";
constexpr const char* kTrack = "tour_settings";
constexpr const char* kProfile = "settings_profile";
constexpr const char* kGps = "settings_gps";
constexpr const char* kDisplay = "display_page";
constexpr uint32_t kHalf = MenuItem::kHalfLeft;

// Rows of one page must stay adjacent, because SettingsPageCommands drops only a repeat of the
// previous row's page; within a page, build adds items in table order.
const SettingItem kTable[] = {
    // units and coordinate format; dms is also stored as 3, nautical also as 3
    Group(Choice(kUnits, "cfg_format_dm", field::coordinateFormatRaw, 0, "Koordinaten Format 45°07.407'N"), 200),
    Group(Alias(Choice(kUnits, "cfg_format_dms", field::coordinateFormatRaw, 1, "Koordinaten Format 45°07'24\"N"), 3), 200),
    Group(Choice(kUnits, "cfg_format_d", field::coordinateFormatRaw, 2, "Koordinaten Format^45.1234567°N"), 200),
    Group(Choice(kUnits, "cfg_unit_metric", field::unitSystemRaw, 0, "Einheiten: metrisch"), 202),
    Group(Choice(kUnits, "cfg_unit_imperial", field::unitSystemRaw, 1, "Einheiten: imperial"), 202),
    Group(Alias(Choice(kUnits, "cfg_unit_nautical", field::unitSystemRaw, 2, "Einheiten: nautisch"), 3), 202),
    // the map view
    Toggle(kMapView, "cfg_utmgrid", field::utmGrid, "UTM Gitter"),
    Toggle(kMapView, "cfg_scalebar", field::scalebar, "Maßstab"),
    Toggle(kMapView, "cfg_ref", field::refPoints, "Referenzpunkte sichtbar"),
    Toggle(kMapView, "cfg_zoom", field::zoomButtons, "Zoom sichtbar"),
    Toggle(kMapView, "cfg_mapname", field::mapName, "Kartenname sichtbar"),
    Toggle(kMapView, "cfg_tourname", field::tourName, "Tourname sichtbar"),
    Toggle(kMapView, "cfg_destname", field::destName, "Zielname sichtbar"),
    Toggle(kMapView, "cfg_northarrow", field::northArrow, "Nordpfeil sichtbar"),
    // the split views exclude each other
    Excludes(Toggle(kGeneral, "cfg_vsplit", field::vSplit, "Vertikal geteilte Ansicht"), "cfg_hsplit"),
    Excludes(Toggle(kGeneral, "cfg_hsplit", field::hSplit, "Horizontal geteilte Ansicht"), "cfg_vsplit"),
    // the info bar
    Group(Choice(kInfoBar, "cfg_info_wgs84", field::infoUtm, 0, "WGS84"), 200, kHalf),
    Group(Choice(kInfoBar, "cfg_info_utm", field::infoUtm, 1, "UTM"), 200, kHalf),
    Toggle(kInfoBar, "cfg_toprow", field::topRow, "Obere Zeile"),
    Toggle(kInfoBar, "cfg_bottomrow", field::bottomRow, "Untere Zeile"),
    Toggle(kInfoBar, "cfg_course", field::course, "Kurs über Grund"),
    Toggle(kInfoBar, "cfg_navisignal", field::naviSignal, "Navigation Sound"),
    Format(Toggle(kInfoBar, "cfg_clock", field::clock, "Uhr"), SettingFormat::Clock),
    // the recording profile of the tour menu
    Group(Choice(kFilter, "cfg_flt_motor", field::recordingProfile, 0, "motorisiert"), 200),
    Group(Choice(kFilter, "cfg_flt_bike", field::recordingProfile, 1, "Fahrrad/Schiff"), 200),
    Group(Choice(kFilter, "cfg_flt_hike", field::recordingProfile, 2, "Zu Fuß"), 200),
    Group(Choice(kFilter, "cfg_flt_fly", field::recordingProfile, 3, "Fliegen"), 200),
    Group(Format(Choice(kFilter, "cfg_flt_dist", field::recordingProfile, 4, "Manuelle Entfernung "), SettingFormat::Metres), 200),
    Group(Format(Choice(kFilter, "cfg_flt_distsel", field::fltDistSel, 50, "50m"), SettingFormat::Own), 202, kHalf),
    Group(Format(Choice(kFilter, "cfg_flt_distsel", field::fltDistSel, 100, "100m"), SettingFormat::Own), 202, kHalf),
    Group(Format(Choice(kFilter, "cfg_flt_distsel", field::fltDistSel, 1000, "1000m"), SettingFormat::Own), 202, kHalf),
    Toggle(kFilter, "cfg_flt_on", field::fltOn, "Filter"),
    Toggle(kFilter, "cfg_flt_rec", field::fltRec, "Filter bei Aufzeichnung"),
    // the track display of the tour menu; the time stamp parts need the time stamps
    Toggle(kTrack, "cfg_tour_poi", field::tourPoi, "POI's anzeigen"),
    Toggle(kTrack, "cfg_tour_poisym", field::tourPoiSym, "POI Symbole anzeigen"),
    Toggle(kTrack, "cfg_tour_poiname", field::tourPoiName, "POI Name anzeigen"),
    Toggle(kTrack, "cfg_tour_ts", field::tourTs, "Zeitstempel anzeigen"),
    EnabledBy(Toggle(kTrack, "cfg_tour_tstime", field::tourTsTime, "Zeitstempel: Zeit"), "cfg_tour_ts"),
    EnabledBy(Toggle(kTrack, "cfg_tour_tsdate", field::tourTsDate, "Zeitstempel: Datum"), "cfg_tour_ts"),
    Toggle(kTrack, "cfg_tour_txttransparent", field::tourTxtTransparent, "Texte transparent darstellen"),
    Toggle(kTrack, "cfg_tour_dots", field::tourDots, "Knotenpunkte anzeigen"),
    Toggle(kTrack, "cfg_tour_dir", field::tourDir, "Richtungspfeil anzeigen"),
    Format(Row(kTrack, "cfg_tour_defcolournew", SettingKind::Cycle, field::tourDefColourNew, 6, "Farbe neue Tour"), SettingFormat::Swatch),
    Format(Row(kTrack, "cfg_tour_defcolourplan", SettingKind::Cycle, field::tourDefColourPlan, 6, "Farbe neu geplante Tour"),
           SettingFormat::Swatch),
    // the profile view
    Toggle(kProfile, "cfg_profile_poi", field::profilePoi, "POI's anzeigen"),
    Toggle(kProfile, "cfg_profile_poisym", field::profilePoiSym, "POI Symbole anzeigen"),
    Toggle(kProfile, "cfg_profile_poiname", field::profilePoiName, "POI Name anzeigen"),
    Toggle(kProfile, "cfg_profile_timeaxis", field::profileTimeAxis, "Zeitachse"),
    Toggle(kProfile, "cfg_profile_timerel", field::profileTimeRel, "relative Zeit"),
    Toggle(kProfile, "cfg_profile_dots", field::profileDots, "Knotenpunkte anzeigen"),
    Toggle(kProfile, "cfg_profile_txttransparent", field::profileTxtTransparent, "Texte transparent darstellen"),
    // the receiver; static navigation lasts for the run and needs a connection
    Row(kGps, "cfg_gpsstatnav", SettingKind::Command, kNoField, 0, "Statische Navigation"),
    Toggle(kGps, "cfg_gpsbt", field::gpsBt, "Bluetooth/extern/virtuell"),
    Row(kGps, "cfg_gpsauto", SettingKind::Inert, kNoField, 0, "Auto Konfiguration"),
    Row(kGps, "cfg_gpsport", SettingKind::List, kNoField, 0, "GPS Port ", SettingFormat::Port),
    Row(kGps, "cfg_gpsbaudrate", SettingKind::List, kNoField, 0, "GPS Baudrate ", SettingFormat::Baud),
    // the backlight: levels with their steppers, the input lock, dim now
    Row(kDisplay, "disp_bright", SettingKind::Level, field::normalLevel, 0, "Helligkeit", SettingFormat::Level),
    Group(Row(kDisplay, "disp_brightdown", SettingKind::Stepper, field::normalLevel, -1, "-"), 202, kHalf),
    Group(Row(kDisplay, "disp_brightup", SettingKind::Stepper, field::normalLevel, +1, "+"), 202, kHalf),
    Row(kDisplay, "disp_dim", SettingKind::Level, field::dimLevel, 0, "Helligkeit gedimmt", SettingFormat::Level),
    Group(Row(kDisplay, "disp_dimdown", SettingKind::Stepper, field::dimLevel, -1, "-"), 204, kHalf),
    Group(Row(kDisplay, "disp_dimup", SettingKind::Stepper, field::dimLevel, +1, "+"), 204, kHalf),
    Toggle(kDisplay, "disp_lock", field::dispLock, "Touchpanel sperren"),
    Row(kDisplay, "disp_set", SettingKind::Command, kNoField, 0, "Jetzt dimmen"),
};

// Listed in this order as the entries of the baud page; execute parses the tapped label back into
// a number.
constexpr uint32_t kBaudRates[] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};

// Both dereference the row's member pointer, so callers must first rule out rows with a null word.
uint32_t Get(const SettingItem& r, const FlagWords& f) { return FlagWords::get(f.*r.word, r.lo, r.width); }
void Put(const SettingItem& r, FlagWords& f, uint32_t v) { FlagWords::put(f.*r.word, r.lo, r.width, v); }

// The value an Own row stands for: the number of its label ("50m").
int OwnValue(const SettingItem& r, const std::string& label) {
    int v = 0;
    // An empty label falls back to the row's own label; "1000m" reads as 1000, and a label without
    // a leading number yields the row's fixed value.
    return std::sscanf(label.empty() ? r.label : label.c_str(), "%dm", &v) == 1 ? v : r.value;
}

// Only Own rows take their value from a label; every other row uses its fixed value.
int ChoiceValue(const SettingItem& r, const std::string& label) {
    return r.format == SettingFormat::Own ? OwnValue(r, label) : r.value;
}

void SetCheck(MenuItem& item, bool on, int onIcon, int offIcon) {
    // Only the kCheckMask bits are replaced, by 1 or 0, so the disabled bit and other state
    // survive; the icon follows the check.
    item.state = (item.state & ~MenuItem::kCheckMask) | (on ? 1u : 0u);
    item.icon = on ? onIcon : offIcon;
}

void SetDisabled(MenuItem& item, bool disabled) {
    item.state = disabled ? item.state | MenuItem::kDisabled : item.state & ~MenuItem::kDisabled;
}

// Searches depth-first, a parent before its children, and returns the first item whose command
// matches ignoring case, or null.
MenuItem* FindCommand(MenuItem* item, const std::string& command) {
    if (!item) return nullptr;
    if (EqualsNoCase(item->command, command)) return item;
    for (MenuItem* child : item->children)
        if (MenuItem* found = FindCommand(child, command)) return found;
    return nullptr;
}

}  // namespace

std::span<const SettingItem> SettingsTable() { return kTable; }

std::span<const uint32_t> GpsBaudRates() { return kBaudRates; }

// A case-insensitive linear scan; the pointers refer to the static table and stay valid for the
// program's lifetime.
std::vector<const SettingItem*> FindSettings(const std::string& name) {
    std::vector<const SettingItem*> rows;
    for (const SettingItem& r : kTable)
        if (EqualsNoCase(r.name, name)) rows.push_back(&r);
    return rows;
}

// With the current table this yields nine pages in table order, from settings_units to
// display_page.
std::vector<std::string> SettingsPageCommands() {
    std::vector<std::string> pages;
    for (const SettingItem& r : kTable)
        if (pages.empty() || pages.back() != r.page) pages.push_back(r.page);
    return pages;
}

bool ApplySetting(const SettingItem& row, FlagWords& flags, const std::string& label) {
    if (!row.word) return false;
    // Compared with the words at the end, so the result tells whether any byte changed; choosing
    // the choice already set returns false.
    const FlagWords before = flags;
    switch (row.kind) {
        case SettingKind::Toggle: {
            // on is true when the field is 0 now, so each tap inverts it.
            const bool on = Get(row, flags) == 0;
            Put(row, flags, on ? 1 : 0);
            // Only switching on clears the excluded toggle: vsplit on puts hsplit to 0, vsplit off
            // leaves hsplit alone. The info-strip step after it matches bottomRow only by its bit
            // position in topRow's word, and the strip stays set while either row is on.
            if (on && row.excludes)
                for (const SettingItem* other : FindSettings(row.excludes)) Put(*other, flags, 0);
            // The info strip is there while one of its rows is: as the settings load it.
            if (row.word == field::topRow.word && (row.lo == field::topRow.lo || row.lo == field::bottomRow.lo))
                flags.set_infoStrip(flags.topRow() | flags.bottomRow());
            break;
        }
        // For the distance rows the label decides the stored number, e.g. the "100m" item stores
        // 100.
        case SettingKind::Choice: Put(row, flags, static_cast<uint32_t>(ChoiceValue(row, label))); break;
        case SettingKind::Cycle: {
            const uint32_t v = Get(row, flags);
            // A value of 6 gives seven steps, 0 to 6; a stored value above the limit also wraps to
            // 0.
            Put(row, flags, v >= static_cast<uint32_t>(row.value) ? 0 : v + 1);
            break;
        }
        case SettingKind::Stepper: {
            // v is the stepped value, and normal is read before anything changes.
            const int v = static_cast<int>(Get(row, flags)) + row.value;
            const int normal = static_cast<int>(flags.normalLevel());
            if (row.word == field::normalLevel.word && row.lo == field::normalLevel.lo) {
                if (v < 1 || v > 6) return false;
                // E.g. normal 3 stepped to 2 while dim is 2: the next step moves dim to 1.
                flags.set_normalLevel(static_cast<uint32_t>(v));
                // Dimming must never brighten: the dim level stays below the normal one.
                if (static_cast<int>(flags.dimLevel()) >= v) flags.set_dimLevel(static_cast<uint32_t>(v - 1));
            } else {
                // The dim level: at least 0, and below the normal level − 1.
                if (v < 0 || (row.value > 0 && v >= normal - 1)) return false;
                // Reached only within the limits: with normal 4, dim rises to 2 at most, since a
                // step to 3 fails 3 >= 4 - 1; lowering is bounded by 0 alone.
                Put(row, flags, static_cast<uint32_t>(v));
            }
            break;
        }
        // Level, Command, List and Inert rows change no flags here.
        default: return false;
    }
    return std::memcmp(&before, &flags, sizeof flags) != 0;
}

bool SettingChecked(const SettingItem& row, const FlagWords& flags, const std::string& label) {
    if (!row.word) return false;
    const uint32_t v = Get(row, flags);
    switch (row.kind) {
        case SettingKind::Toggle: return v != 0;
        case SettingKind::Choice:
            // The alias lets a stored 3 check the dms or nautical item as well.
            return v == static_cast<uint32_t>(ChoiceValue(row, label)) || (row.alias >= 0 && v == static_cast<uint32_t>(row.alias));
        default: return false;
    }
}

// ---- the pages in the menus ----

SettingsPages::SettingsPages(Environment env) : env_(std::move(env)) {}

// Removes only the names recorded by registerCommands; an object that never registered leaves the
// extensions alone.
SettingsPages::~SettingsPages() {
    for (const std::string& name : registered_) UnregisterMenuExtension(name);
}

// Each page entry is looked up under the view, tours and system roots in that order; a page not
// found there is skipped and its rows get no items.
void SettingsPages::build(UserControls& m, const MenuTree& tree) {
    for (const std::string& command : SettingsPageCommands()) {
        MenuItem* page = nullptr;
        for (MenuItem* root : {tree.view, tree.tours, tree.system})
            if (!page) page = FindCommand(root, command);
        if (!page) continue;
        // Built once: a second build (a new toolkit) starts from an empty page.
        m.clearChildren(page);
        for (const SettingItem& r : kTable) {
            if (r.page != command) continue;
            // The row name serves as both command and state name, so execute and queryState find
            // the row again; icons start at 0 until queryState sets them.
            MenuItem* item = m.addItem(page, r.label, r.name, r.name, 0, r.group, r.flags);
            // List rows become submenus, so a tap opens the page that executeRow fills.
            if (r.kind == SettingKind::List) item->submenu = true;
        }
        page->submenu = true;
    }
}

void SettingsPages::registerCommands() {
    MenuExtension extension;
    // Both lambdas capture this, so the object must outlive the registrations, which its
    // destructor removes.
    extension.execute = [this](UserControls& m, MenuItem& item) { return execute(m, item); };
    extension.queryState = [this](UserControls& m, MenuItem& item) { queryState(m, item); };
    std::set<std::string> names;
    // The set drops duplicates such as the three cfg_flt_distsel rows, so each name is registered
    // once; row names are lowered, page commands go in as written.
    for (const SettingItem& r : kTable) names.insert(platform::ToLowerAscii(r.name));
    for (const std::string& page : SettingsPageCommands()) names.insert(page);
    // The commands of the port and baud entries that executeRow creates.
    names.insert("gpsport_gotoparent");
    names.insert("gpsbaudrate_gotoparent");
    for (const std::string& name : names) {
        RegisterMenuExtension(name, extension);
        registered_.push_back(name);
    }
}

bool SettingsPages::execute(UserControls& m, MenuItem& item) {
    const std::string& name = item.command;
    // Page entries only return true, the same result a List row gives once its page is filled.
    for (const std::string& page : SettingsPageCommands())
        if (EqualsNoCase(name, page)) return true;
    if (EqualsNoCase(name, "gpsport_gotoparent") || EqualsNoCase(name, "gpsbaudrate_gotoparent")) {
        const std::string value = platform::LabelOneLine(item.label);
        if (EqualsNoCase(name, "gpsport_gotoparent")) {
            if (env_.setPort) env_.setPort(value);
            if (env_.trace) env_.trace("setting gps port " + value);
        } else {
            uint32_t baud = 0;
            // A label that does not parse, or parses as 0, leaves the baud rate unchanged, yet the
            // trace still reports 0.
            if (std::sscanf(value.c_str(), "%u", &baud) == 1 && baud > 0 && env_.setBaud) env_.setBaud(baud);
            if (env_.trace) env_.trace("setting gps baud " + std::to_string(baud));
        }
        // After either entry the menus step back one level and redraw.
        m.back();
        m.invalidate();
        return false;
    }
    // Rows of one name differ by label only (the distances): the item's label picks it.
    const auto rows = FindSettings(name);
    if (rows.empty()) return false;
    const SettingItem* row = rows.front();
    // The last row whose label equals the item's exactly wins; with no match the first row is
    // used.
    for (const SettingItem* r : rows)
        if (item.label == r->label) row = r;
    return executeRow(m, item, *row);
}

bool SettingsPages::executeRow(UserControls& m, MenuItem& item, const SettingItem& row) {
    // Dereferenced without a check, so env_.flags must be set before any command runs.
    FlagWords& flags = *env_.flags;
    const FlagWords before = flags;
    switch (row.kind) {
        case SettingKind::Toggle:
        case SettingKind::Choice:
        case SettingKind::Cycle:
        case SettingKind::Stepper: {
            const bool changed = ApplySetting(row, flags, item.label);
            // Traced even when nothing changed, so the log shows every tap with its words before
            // and after.
            traceChange(row.name, before);
            if (!changed) break;
            if (row.kind == SettingKind::Toggle) SetCheck(item, SettingChecked(row, flags), BMP_CHECK_ON, BMP_CHECK_OFF);
            // The normal level is seen at once; the dim level when the backlight dims.
            if (row.kind == SettingKind::Stepper && row.word == &FlagWords::cfg8 && row.lo == field::normalLevel.lo &&
                env_.setBacklight)
                env_.setBacklight(static_cast<int>(flags.normalLevel()));
            if (env_.changed) env_.changed(row);
            break;
        }
        case SettingKind::Command:
            if (EqualsNoCase(row.name, "cfg_gpsstatnav")) {
                // Without a connection or a getter nothing toggles, and the menus only redraw.
                if (!env_.gpsConnected || !env_.gpsConnected() || !env_.staticNavigation) break;
                const bool on = !env_.staticNavigation();
                if (env_.setStaticNavigation) env_.setStaticNavigation(on);
                if (env_.trace) env_.trace(std::string("setting cfg_gpsstatnav ") + (on ? "on" : "off"));
            } else if (EqualsNoCase(row.name, "disp_set")) {
                const int level = env_.backlightLevel ? env_.backlightLevel() : -1;
                const bool woken = env_.backlightWokenByInput && env_.backlightWokenByInput();
                // Dims only when the screen was not woken by input and is not at the dim level
                // already; otherwise the row redraws and "kept" is traced.
                if (!woken && level != static_cast<int>(flags.dimLevel())) {
                    if (env_.trace) env_.trace("setting disp_set dimmed");
                    m.close();
                    // After the finger has left: its release would wake the screen again.
                    const int dim = static_cast<int>(flags.dimLevel());
                    // dim is copied into the task, but env_ is reached through this when the task
                    // runs, so the object must still exist then.
                    m.post([this, dim] {
                        if (env_.setBacklight) env_.setBacklight(dim);
                    });
                    // Returns before invalidate, since the menus are already closed.
                    return false;
                }
                if (env_.trace) env_.trace("setting disp_set kept");
            }
            break;
        // Old entries are cleared first, so each tap lists the ports present at that moment.
        case SettingKind::List: {
            // The values are read when the page opens: ports come and go.
            m.clearChildren(&item);
            const bool ports = EqualsNoCase(row.name, "cfg_gpsport");
            if (ports) {
                // Without a ports callback the page opens empty.
                const std::vector<std::string> names = env_.ports ? env_.ports() : std::vector<std::string>{};
                for (const std::string& p : names) m.addItem(&item, p, "gpsport_gotoparent", "gpsport_entry", BMP_RADIO_OFF);
            } else {
                for (uint32_t baud : kBaudRates)
                    m.addItem(&item, std::to_string(baud), "gpsbaudrate_gotoparent", "gpsbaud_entry", BMP_RADIO_OFF);
            }
            item.submenu = true;
            if (env_.trace) env_.trace("setting " + std::string(row.name) + " " + std::to_string(item.children.size()) + " entries");
            // True once the page is filled, unlike the other kinds, which redraw and return false.
            return true;
        }
        case SettingKind::Level:
        // No action; these rows only redraw.
        case SettingKind::Inert: break;
    }
    m.invalidate();
    return false;
}

void SettingsPages::traceChange(const std::string& name, const FlagWords& before) {
    if (!env_.trace) return;
    const FlagWords& after = *env_.flags;
    char text[200];
    // Prints six words, cfg1 and cfg4 to cfg8, before and after; snprintf cuts the line at 199
    // characters if the name is very long.
    std::snprintf(text, sizeof text, "setting %s %08X %08X %08X %08X %08X %08X -> %08X %08X %08X %08X %08X %08X", name.c_str(),
                  before.cfg1, before.cfg4, before.cfg5, before.cfg6, before.cfg7, before.cfg8, after.cfg1, after.cfg4,
                  after.cfg5, after.cfg6, after.cfg7, after.cfg8);
    env_.trace(text);
}

void SettingsPages::queryState(UserControls&, MenuItem& item) {
    const std::string& name = item.stateName;
    // Port and baud entries are matched by the state names executeRow gives them; a port matches
    // ignoring case, a baud rate only as the exact decimal text.
    if (EqualsNoCase(name, "gpsport_entry")) {
        SetCheck(item, env_.port && EqualsNoCase(env_.port(), item.label), BMP_RADIO_ON, BMP_RADIO_OFF);
        return;
    }
    if (EqualsNoCase(name, "gpsbaud_entry")) {
        SetCheck(item, env_.baud && std::to_string(env_.baud()) == item.label, BMP_RADIO_ON, BMP_RADIO_OFF);
        return;
    }
    const auto rows = FindSettings(name);
    if (rows.empty()) return;
    // Same label rule as execute, so each distance item shows the check for its own value.
    const SettingItem* row = rows.front();
    for (const SettingItem* r : rows)
        if (item.label == r->label) row = r;
    const FlagWords& flags = *env_.flags;
    switch (row->kind) {
        case SettingKind::Toggle: SetCheck(item, SettingChecked(*row, flags), BMP_CHECK_ON, BMP_CHECK_OFF); break;
        case SettingKind::Choice: SetCheck(item, SettingChecked(*row, flags, item.label), BMP_RADIO_ON, BMP_RADIO_OFF); break;
        case SettingKind::Level:
            // disp_bright is checked while the current backlight equals the stored normal level;
            // disp_dim never gets a check.
            if (EqualsNoCase(row->name, "disp_bright"))
                SetCheck(item, env_.backlightLevel && env_.backlightLevel() == static_cast<int>(flags.normalLevel()), BMP_CHECK_ON,
                         BMP_CHECK_OFF);
            break;
        case SettingKind::Command:
            if (EqualsNoCase(row->name, "cfg_gpsstatnav")) {
                const bool connected = env_.gpsConnected && env_.gpsConnected();
                // Disabled while no receiver is connected, and then never checked.
                SetDisabled(item, !connected);
                SetCheck(item, connected && env_.staticNavigation && env_.staticNavigation(), BMP_CHECK_ON, BMP_CHECK_OFF);
            }
            break;
        case SettingKind::Inert: SetDisabled(item, true); break;
        default: break;
    }
    // Applied after the kind switch, so it overrides any enabled state set above; cfg_tour_tstime
    // is disabled while cfg_tour_ts is off.
    if (row->enabledBy)
        for (const SettingItem* other : FindSettings(row->enabledBy)) SetDisabled(item, !SettingChecked(*other, flags));
    char text[64];
    switch (row->format) {
        // With fltDistSel at 100 this shows "Manuelle Entfernung 100m", the label's trailing space
        // setting the number apart.
        case SettingFormat::Metres: item.shown = row->label + std::to_string(flags.fltDistSel()) + "m"; break;
        case SettingFormat::Clock: {
            const auto [hour, minute] = env_.localTime ? env_.localTime() : std::pair<int, int>{0, 0};
            // Hour 9 and minute 5 give "Uhr 09:05"; without a localTime callback the clock reads
            // 00:00.
            std::snprintf(text, sizeof text, "%s %2.2d:%2.2d", row->label, hour, minute);
            item.shown = text;
            break;
        }
        // The level goes into item.value, not into the shown text.
        case SettingFormat::Level: item.value = std::to_string(Get(*row, flags)); break;
        case SettingFormat::Port: item.shown = row->label + (env_.port ? env_.port() : std::string()); break;
        case SettingFormat::Baud: item.shown = row->label + (env_.baud ? std::to_string(env_.baud()) : std::string()); break;
        // Clamped to 6, the cycle limit of the colour rows, so the icon offset stays between 0 and
        // 6.
        case SettingFormat::Swatch: item.icon = BMP_TOUR_COLOUR_0 + static_cast<int>(std::min<uint32_t>(Get(*row, flags), 6)); break;
        default: break;
    }
}

}  // namespace trek
