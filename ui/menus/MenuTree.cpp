/*
 * Builds the fixed menu tree through UserControls and returns pointers to its six roots, the
 * search-path page and the counts of fixed tour and POI entries. Each root is created and its
 * children are appended in display order. Only at the end are all roots marked as submenus and
 * passed to addRoot in ring order. Settings entries such as "settings_units" get no children here;
 * the settings pages find them by command and fill them.
 */
#include "ui/menus/MenuTree.h"

#include <cstdio>

#include "ui/toolkit/UserControls.h"

namespace trek {

// Folder and title are joined by a ';' and nothing is escaped, e.g. ("\\", "Ordner", f) gives
// "fdlg\\;Ordner\n" + f + "\n\n".
std::string FolderBrowserLabel(const std::string& folder, const std::string& title, const std::string& filter) {
    return "fdlg" + folder + ";" + title + "\n" + filter + "\n\n";
}

MenuTree BuildMenuTree(UserControls& m, const MenuTreeOptions& options) {
    MenuTree t;
    // Passed as the flags argument of addItem to make an item half width; the six view entries
    // below use it.
    constexpr uint32_t kHalf = MenuItem::kHalfLeft;
    // Returns the item it was given so it can wrap an addItem call directly; it only sets
    // kDisabled and leaves the rest of the item's state as it was.
    auto disable = [](MenuItem* item) {
        item->state |= MenuItem::kDisabled;
        return item;
    };

    // 1..3: the manager lists; their entries are listed when they open.
    t.maps = m.createItem("Karten", "premap_maps", {}, BMP_MAP);
    t.maps->submenu = true;
    t.maps->secondText = "Hilfetext...";
    t.tours = m.createItem("Tour", "premap_tours", {}, BMP_RECORD);
    t.tours->submenu = true;
    t.pois = m.createItem("POI", "premap_pois", {}, BMP_DESTINATION);
    t.pois->submenu = true;

    // The tour menu heads the tour list.
    m.addItem(t.tours, "Neue Tour", "tour_new", {}, BMP_RECORD);
    m.addItem(t.tours, "POI setzen", "pre_poisel", "tour_poi", BMP_DESTINATION)->submenu = true;
    m.addItem(t.tours, "Pause", "tour_pause", {}, BMP_CHECK_OFF);
    m.addItem(t.tours, "Beende Tour", "tour_close", {}, BMP_STOP);
    m.addItem(t.tours, FolderBrowserLabel("\\", "Importiere Tour", options.tourFilter), "tour_import", {}, BMP_IMPORT);
    m.addItem(t.tours, "Filter", "tour_filter")->submenu = true;
    m.addItem(t.tours, "Ansicht Einstellungen", "tour_settings")->submenu = true;
    // Counted right after the fixed entries and before any tour is listed, so the count marks
    // where the listed tours begin.
    t.tourMenuItems = static_cast<int>(t.tours->children.size());
    // Same command and state name as "POI setzen" in the tour menu, so both items run one action.
    m.addItem(t.pois, "Neuer POI", "pre_poisel", "tour_poi", BMP_DESTINATION)->submenu = true;
    t.poiMenuItems = static_cast<int>(t.pois->children.size());

    // 4: the view page.
    t.view = m.createItem("Ansicht", "view_page", {}, 0, 0, MenuItem::kPage);
    // "tools_dest" appears again under the tools root, so the two items share one command.
    m.addItem(t.view, "Zielführung", "tools_dest", {}, BMP_CHECK_OFF);
    m.addItem(t.view, "Quick Select", "map_quick", {}, BMP_MAP)->submenu = true;
    const struct {
        const char* label;
        const char* command;
    } views[] = {{"Tracking", "tracking_view"},     {"Profil", "profile_view"},         {"Roadbook-Navi", "navigation_view"},
                 {"GeoCaching", "geocaching_view"}, {"Satelliten", "satellites_view"}, {"NMEA", "nmea_view"}};
    // All six views share one group value, the half-width flag and a radio icon.
    for (const auto& v : views) m.addItem(t.view, v.label, v.command, {}, BMP_RADIO_OFF, 200, kHalf);
    m.addItem(t.view, "Einstellungen Profil", "settings_profile")->submenu = true;
    m.addItem(t.view, "Einstellungen Info-Leiste", "settings_infobar")->submenu = true;
    m.addItem(t.view, "Einstellungen allgemein", "settings_general")->submenu = true;
    m.addItem(t.view, "Ansicht drehen", "view_rotate", {}, BMP_ROTATE);
    m.addItem(t.view, FolderBrowserLabel("\\", "Importiere Karte", options.mapFilter), "map_open", {}, BMP_MAP);
    // Georeferencing is reached through the native menu.
    disable(m.addItem(t.view, "Karten Kalibrierung"));
    m.addItem(t.view, "Ansicht Einstellungen", "settings_mapview")->submenu = true;

    // 5: tools.
    t.tools = m.createItem("Tools", "tools_page");
    m.addItem(t.tools, "Zielführung", "tools_dest", {}, BMP_CHECK_OFF);
    // Position entry and Time2Pos are in the native menu.
    disable(m.addItem(t.tools, "Positions=eingabe"));
    disable(m.addItem(t.tools, "Time2Pos"));
    disable(m.addItem(t.tools, "Datei/Verzeichnis Funktionen"));
    m.addItem(t.tools, "OSM speichern", "osm_save", {}, BMP_MAP);

    // 6: system.
    t.system = m.createItem("Sys=tem", "system_page");
    t.searchPaths = m.addItem(t.system, "Suchpfade", "searchpath_page", {}, BMP_FOLDER);
    t.searchPaths->submenu = true;
    m.addItem(t.searchPaths, "Suchpfade scannen", "searchpath_scan", {}, BMP_FOLDER);
    // Nine entries, "searchpath1" to "searchpath9"; the longest name needs 11 bytes with its
    // terminator, within the 16-byte buffer, and each name is passed as both command and state
    // name.
    for (int i = 1; i <= 9; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "searchpath%d", i);
        m.addItem(t.searchPaths, FolderBrowserLabel("\\", "Ordner", "*.-"), name, name, BMP_FOLDER);
    }
    m.addItem(t.system, "Einheiten", "settings_units")->submenu = true;
    MenuItem* gps = m.addItem(t.system, "GPS Einstellungen", "settings_gps");
    gps->submenu = true;
    // Both items are added before this check, so on that device they are still shown, only
    // disabled.
    if (options.dastra) {
        disable(t.searchPaths);
        disable(gps);
    }
    // Its levels and lock are a settings page, filled with the others.
    m.addItem(t.system, "Display", "display_page")->submenu = true;
    // The local-time dialog comes at the first start.
    disable(m.addItem(t.system, "Ortszeit"));
    MenuItem* language = m.addItem(t.system, "Sprache", "language_page");
    m.addItem(language, "Englisch", "lang0", {}, BMP_RADIO_OFF);
    m.addItem(language, "Deutsch", "lang1", {}, BMP_RADIO_OFF);
    m.addItem(t.system, "Info", "sys_info", {}, BMP_INFO);
    m.addItem(t.system, "Im Hintergrund", "sys_background", {}, BMP_PAGE);
    m.addItem(t.system, "Beenden", "sys_exit", {}, BMP_EXIT);

    // Roots already marked get submenu again, so every root, tools and system included, ends up a
    // submenu; the braced list fixes the order handed to addRoot.
    for (MenuItem* root : {t.maps, t.tours, t.pois, t.view, t.tools, t.system}) {
        root->submenu = true;
        m.addRoot(root, true);
    }
    return t;
}

}  // namespace trek
