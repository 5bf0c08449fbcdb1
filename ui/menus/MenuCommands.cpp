/*
 * Turns taps on menu items into actions and keeps their shown state current. execute matches the
 * item's command against kCommands without case and calls the member handler; if nothing matches
 * it tries folder browsers, then menu extensions, then a not-available note. queryState sets
 * checks, disabled flags, icons and texts from each item's state name. The manager lists are flat
 * rows built from the ManagerTree in list_, whose folder states are stored before each rebuild and
 * when the menus close. The new-tour flow runs on its own thread, waits on the controls' wait
 * event and shares the typed name and stop flags with the UI thread under flowMutex_.
 */
#include "ui/menus/MenuCommands.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "platform/gui/TextLayout.h"
#include "ui/ViewHost.h"
#include "ui/manager/MemoryFigure.h"
#include "ui/menus/MenuExtensions.h"

namespace trek {

using platform::EqualsNoCase;
using platform::StartsWithNoCase;

// One row per command name; names are compared without case.
const MenuCommands::Row MenuCommands::kCommands[] = {
    {"premap_maps", &MenuCommands::openMapList},          // the map list
    {"premap_tours", &MenuCommands::openTourList},        // the tour menu and list
    {"premap_pois", &MenuCommands::openPoiList},          // the POI menu and lists
    {"pre_mapcontext", &MenuCommands::openContext},       // a map entry's menu
    {"pre_tourcontext", &MenuCommands::openContext},      // a tour entry's menu
    {"pre_poicontext", &MenuCommands::openContext},       // a POI list entry's menu
    {"view_page", &MenuCommands::openPage},               // fixed pages of the tree
    {"tools_page", &MenuCommands::openPage},
    {"system_page", &MenuCommands::openPage},
    {"searchpath_page", &MenuCommands::openPage},
    {"language_page", &MenuCommands::openPage},
    {"list_folder", &MenuCommands::openPage},             // a folder of a manager list
    {"tracking_view", &MenuCommands::showLayout},         // the six view layouts
    {"profile_view", &MenuCommands::showLayout},
    {"navigation_view", &MenuCommands::showLayout},
    {"geocaching_view", &MenuCommands::showLayout},
    {"satellites_view", &MenuCommands::showLayout},
    {"nmea_view", &MenuCommands::showLayout},
    {"tools_dest", &MenuCommands::toggleDestination},     // destination guidance on/off
    {"map_quick", &MenuCommands::quickMap},               // quick map selection
    {"searchpath_scan", &MenuCommands::scanSearchPaths},  // rescan the search paths
    {"view_rotate", &MenuCommands::rotateView},           // next display orientation
    {"pre_poisel", &MenuCommands::openPoiSelector},       // the POI symbols
    {"pre_selectedpoi", &MenuCommands::choosePoi},        // a symbol chosen
    {"apply_writepoi", &MenuCommands::writePoi},          // the POI written
    {"tour_new", &MenuCommands::newTour},                 // the new-tour flow
    {"newtour_name", &MenuCommands::clearNewTourName},    // tapped: typed again from the start
    {"apply_newtour", &MenuCommands::applyNewTour},
    {"cancel", &MenuCommands::cancel},
    {"tour_pause", &MenuCommands::pauseTour},
    {"tour_close", &MenuCommands::closeTour},
    {"map_select", &MenuCommands::selectMap},
    {"tour_select", &MenuCommands::selectTour},
    {"tour_colour", &MenuCommands::tourColour},
    {"sys_info", &MenuCommands::info},
    {"sys_background", &MenuCommands::background},
    {"sys_exit", &MenuCommands::exitProgram},
    {"lang0", &MenuCommands::language},
    {"lang1", &MenuCommands::language},
    {"apply_fdlg", &MenuCommands::chooseEntry},           // a folder browser's choice
    {"map_togglestate_allchildren", &MenuCommands::toggleFolder},  // a list folder and all below it on/off
    {"map_description", &MenuCommands::showDescription},  // the entry menus of the manager lists
    {"tour_description", &MenuCommands::showDescription},
    {"map_properties", &MenuCommands::showProperties},
    {"tour_properties", &MenuCommands::showProperties},
    {"map_exportref", &MenuCommands::exportReferences},
    {"map_rename", &MenuCommands::openRename},            // the name page
    {"tour_rename", &MenuCommands::openRename},
    {"rename_name", &MenuCommands::clearRename},          // tapped: typed again from the start
    {"apply_rename", &MenuCommands::applyRename},
    {"map_delete", &MenuCommands::deleteEntry},
    {"tour_delete", &MenuCommands::deleteEntry},
    {"tour_destination", &MenuCommands::destination},
    {"tour_export", &MenuCommands::exportEntry},
};

namespace {

// Parallel to kViewCommands: index i of one belongs to index i of the other. showLayout and
// queryState both depend on this, so the two arrays must be changed together.
constexpr uint32_t kViewLayouts[] = {ID_LAYOUT_TRACKING, ID_LAYOUT_PROFILE,    ID_LAYOUT_ROADBOOK,
                                     ID_LAYOUT_GEOCACHING, ID_LAYOUT_SATELLITES, ID_LAYOUT_NMEA};
constexpr const char* kViewCommands[] = {"tracking_view",   "profile_view",    "navigation_view",
                                         "geocaching_view", "satellites_view", "nmea_view"};

// The parts of a folder-browser description "fdlg<folder>;<title>\n<filter>\n\n".
struct BrowserSpec {
    // The folder in device notation; ParseBrowser turns an empty one into the single-backslash
    // top.
    std::string folder;
    std::string title;
    // A description such as "Tour files (*.tur;*.gpx)"; empty or "*.-" means the browser lists
    // folders only.
    std::string filter;
};

// Skips the four-character prefix, then splits the rest at the first ';' and the next two
// newlines. For example, "fdlg\Maps;Karte\nMaps (*.map)\n\n" gives folder "\Maps", title "Karte"
// and filter "Maps (*.map)". Without a ';' the whole rest is the folder, and the title and filter
// stay empty.
BrowserSpec ParseBrowser(const std::string& text) {
    BrowserSpec spec;
    std::string body = text.substr(std::min<size_t>(4, text.size()));
    size_t semi = body.find(';');
    spec.folder = body.substr(0, semi);
    if (semi != std::string::npos) {
        size_t nl = body.find('\n', semi);
        spec.title = body.substr(semi + 1, nl == std::string::npos ? std::string::npos : nl - semi - 1);
        if (nl != std::string::npos) {
            size_t end = body.find('\n', nl + 1);
            spec.filter = body.substr(nl + 1, end == std::string::npos ? std::string::npos : end - nl - 1);
        }
    }
    // An empty folder part opens the browser at the top, the same place a plain "fdlg" reaches.
    if (spec.folder.empty()) spec.folder = "\\";
    return spec;
}

// The item that opened a browser: the nearest ancestor carrying a description.
MenuItem* BrowserRoot(MenuItem* item) {
    while (item && !item->isFolderBrowser()) item = item->parent;
    return item;
}

// A listed page keeps its folder in data, because openFolder sets it there. Before the first
// listing the folder is parsed: from the label for the browser root, from the command for
// sub-folder rows, whose command is "fdlg<path>;".
std::string FolderOf(const MenuItem& item) {
    if (!item.data.empty()) return item.data;
    return ParseBrowser(item.isFolderBrowser() ? item.label : item.command).folder;
}

// stat follows links, so a link to a folder lists as a folder; a path that cannot be read counts
// as a file.
bool IsDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void SetCheck(MenuItem& item, bool on, int onIcon, int offIcon) {
    // Replaces the check bits with exactly 0 or 1, so an earlier state value never lingers, and
    // picks the matching icon.
    item.state = (item.state & ~MenuItem::kCheckMask) | (on ? 1u : 0u);
    item.icon = on ? onIcon : offIcon;
}

void SetDisabled(MenuItem& item, bool disabled) {
    item.state = disabled ? item.state | MenuItem::kDisabled : item.state & ~MenuItem::kDisabled;
}

using manager::ListKind;

// Every kind other than Maps and Tours is treated as the POI list.
MenuEnvironment::List ListOf(ListKind kind) {
    return kind == ListKind::Maps ? MenuEnvironment::List::Maps
           : kind == ListKind::Tours ? MenuEnvironment::List::Tours
                                     : MenuEnvironment::List::Pois;
}

// One row per list kind: the folder row's label and state names, the entry menu's opener.
struct ListRow {
    // RowOf looks rows up by this kind's numeric value, so kLists must stay in enum order.
    ListKind kind;
    // A printf format with one %s that takes the folder text in addRows.
    const char* folderLabel;
    const char* folderState;
    const char* folderMemState;
    const char* context;
};
// Folder rows of top folders use folderMemState, deeper ones folderState. queryState matches
// either name to show the check, and the memory figure only for the first.
constexpr ListRow kLists[] = {
    {ListKind::Maps, "Karten in '%s'", "map_folder", "map_folder_mem", "pre_mapcontext"},
    {ListKind::Tours, "Touren in '%s'", "tour_folder", "tour_folder_mem", "pre_tourcontext"},
    {ListKind::Pois, "POI's in '%s'", "poi_folder", "poi_folder_mem", "pre_poicontext"},
};

const ListRow& RowOf(ListKind kind) { return kLists[static_cast<int>(kind)]; }

// The list an entry menu item belongs to, from the entry row above it.
ListKind KindOfContext(const MenuItem* entry) {
    // Given the entry row whose command opened the menu; a null or unmatched row falls back to
    // Maps.
    for (const ListRow& row : kLists)
        if (entry && EqualsNoCase(entry->command, row.context)) return row.kind;
    return ListKind::Maps;
}

}  // namespace

// The hook's handler returns false after storing, so the close itself goes on as usual.
MenuCommands::MenuCommands(MenuEnvironment& env, MenuTree tree) : env_(env), tree_(tree) {
    // As the menus close the open list keeps its folder states.
    RegisterMenuExtension(kMenusClosedHook, {[this](UserControls&, MenuItem&) {
                                                 storeOpenList();
                                                 return false;
                                             },
                                             {}});
}

// The hook captures this, so it is removed before the object goes. stopFlow then wakes and joins a
// new-tour thread that may still be waiting.
MenuCommands::~MenuCommands() {
    UnregisterMenuExtension(kMenusClosedHook);
    stopFlow();
}

std::string MenuCommands::proposedTourName(int year, int month, int day, int hour, int minute) {
    char name[40];
    // Produces "T", then zero-padded year-month-day_hour-minute, then ".TUR"; the buffer of 40
    // holds every four-digit year.
    std::snprintf(name, sizeof name, "T%4.4d-%2.2d-%2.2d_%2.2d-%2.2d.TUR", year, month, day, hour, minute);
    return name;
}

// Returns an empty path when SafeFileName leaves nothing, and callers fall back to the proposal.
// ".TUR" is appended unless the name already ends in "tur" in any case, so "Walk" becomes
// "Walk.TUR" while "walk.tur" is kept.
std::string MenuCommands::tourPathFor(const std::string& folder, const std::string& typed) {
    std::string name = platform::SafeFileName(typed);
    if (name.empty()) return {};
    if (!EqualsNoCase(platform::PathExtension(name), "tur")) name += ".TUR";
    return platform::PathJoin(folder, name);
}

bool MenuCommands::matchesFilter(const std::string& name, const std::string& filter) {
    // "Tour files (*.tur;*.gpx)": the patterns are inside the brackets.
    std::string patterns = filter;
    // The last bracket pair is used. "Tour files (*.tur;*.gpx)" yields the patterns "*.tur" and
    // "*.gpx"; a filter without brackets is taken as the pattern list itself.
    size_t open = filter.rfind('('), close = filter.rfind(')');
    if (open != std::string::npos && close != std::string::npos && close > open)
        patterns = filter.substr(open + 1, close - open - 1);
    size_t start = 0;
    // The check start <= size lets a trailing empty piece after a final ';' be read once. The
    // break after the last piece ends the loop.
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        std::string p = patterns.substr(start, end == std::string::npos ? std::string::npos : end - start);
        p.erase(0, p.find_first_not_of(' '));
        // Leading spaces are cut and case is ignored, so " *.TUR" still matches "a.tur". The
        // folders-only marker "*.-" never matches a file.
        if (!p.empty() && p != "*.-" && fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// ---- dispatch -------------------------------------------------------------------------------

bool MenuCommands::execute(UserControls& m, MenuItem& item) {
    // Items without a command are traced by their label on one line.
    env_.trace("menu command " + (item.command.empty() ? platform::LabelOneLine(item.label) : item.command));
    // Browser rows carry their path in the command ("fdlg<path>;"), so they are recognised by
    // prefix before the table, which has no row for them.
    if (item.isFolderBrowser() || StartsWithNoCase(item.command, "fdlg")) return openFolder(m, item);
    for (const Row& row : kCommands)
        if (EqualsNoCase(item.command, row.name)) return (this->*row.command)(m, item);
    if (const MenuExtension* extension = FindMenuExtension(item.command); extension && extension->execute)
        return extension->execute(m, item);
    // Reached only when neither the table nor an extension knows the command.
    return notAvailable(m, item);
}

void MenuCommands::queryState(UserControls& m, MenuItem& item) {
    const std::string& name = item.stateName;
    if (EqualsNoCase(name, "tools_dest")) {
        SetCheck(item, env_.destinationGuidance(), BMP_CHECK_ON, BMP_CHECK_OFF);
    } else if (EqualsNoCase(name, "tour_poi")) {
        SetDisabled(item, !env_.recording());
    } else if (EqualsNoCase(name, "tour_pause")) {
        SetDisabled(item, !env_.recording());
        SetCheck(item, env_.recordingPaused(), BMP_CHECK_ON, BMP_CHECK_OFF);
    } else if (EqualsNoCase(name, "tour_close")) {
        SetDisabled(item, !env_.recording());
    } else if (EqualsNoCase(name, "lang0") || EqualsNoCase(name, "lang1")) {
        // The last character of "lang0" or "lang1" minus '0' gives 0 or 1, compared with the
        // current language.
        SetCheck(item, env_.language() == (name.back() - '0'), BMP_RADIO_ON, BMP_RADIO_OFF);
    } else if (StartsWithNoCase(name, "searchpath") && name.size() == 11 && name[10] >= '1' && name[10] <= '9') {
        const int n = name[10] - '0';
        item.shown = std::to_string(n) + ": " + env_.searchPath(n);
    } else if (EqualsNoCase(name, "newtour_file")) {
        // The file the recording will go to: the typed name, else the proposal.
        std::lock_guard<std::mutex> lock(flowMutex_);
        // An empty folder gives just the file name. A typed name that SafeFileName empties shows
        // the proposal, as runNewTourFlow will use it.
        const std::string typed = tourPathFor({}, typedName_);
        item.shown = "Datei: " + (typed.empty() ? proposed_ : typed);
    } else if (EqualsNoCase(name, "newtour_name")) {
        std::lock_guard<std::mutex> lock(flowMutex_);
        // The trailing "_" stands for the cursor at the end of the typed text.
        item.shown = "Name: " + typedName_ + "_";
    } else if (EqualsNoCase(name, "pre_selectedpoi")) {
        // The chosen symbol is both checked and selected, so the highlight follows choosePoi after
        // a redraw.
        SetCheck(item, item.data == chosenSymbol_, 0, 0);
        if (item.data == chosenSymbol_) m.select(&item);
    } else if (EqualsNoCase(name, "rename_name")) {
        item.shown = "Name: " + renameTyped_ + "_";
    } else if (EqualsNoCase(name, "map_status")) {
        // The check comes from the tree node's visibility, and the tick from the environment's
        // selection. Both are looked up by the entry name kept in data.
        const manager::ManagerNode* node = list_ ? list_->findEntry(item.data) : nullptr;
        SetCheck(item, node && node->entry.visible, BMP_CHECK_ON, BMP_CHECK_OFF);
        for (const auto& e : env_.entries(ListOf(list_ ? list_->kind() : ListKind::Maps)))
            if (e.name == item.data && e.selected) item.value = " ✓";
    } else if (std::any_of(std::begin(kLists), std::end(kLists), [&](const ListRow& r) {
                   // Folder rows of any of the three lists share this branch; their data holds the
                   // folder path that findFolder expects.
                   return EqualsNoCase(name, r.folderState) || EqualsNoCase(name, r.folderMemState);
               })) {
        const manager::ManagerNode* node = list_ ? list_->findFolder(item.data) : nullptr;
        SetCheck(item, node && node->checked, BMP_CHECK_ON, BMP_CHECK_OFF);
        // The figure follows the folder name; on a narrow screen it takes the second line whole.
        if (auto it = memory_.find(item.data); it != memory_.end() && name.ends_with("_mem"))
            item.value = "^" + it->second.substr(it->second.find_first_not_of(' '));
    } else if (EqualsNoCase(name, "tour_entry") || EqualsNoCase(name, "map_entry") || EqualsNoCase(name, "poi_entry")) {
        // Lists are rebuilt when opened; the selection may have moved since.
        const auto list = EqualsNoCase(name, "map_entry") ? MenuEnvironment::List::Maps
                          : EqualsNoCase(name, "tour_entry") ? MenuEnvironment::List::Tours
                                                             : MenuEnvironment::List::Pois;
        for (const auto& e : env_.entries(list))
            if (e.name == item.data) {
                item.value = e.selected ? "✓" : "";
                // Tours and POI lists show their colour: colour 3 picks BMP_TOUR_COLOUR_0 + 3. An
                // own colour of -1 keeps the item's icon, and map rows always keep theirs.
                if (list != MenuEnvironment::List::Maps && e.colour >= 0 && e.colour < 7) item.icon = BMP_TOUR_COLOUR_0 + e.colour;
            }
    } else {
        // Any other state name is tried as a layout radio first, then handed to a menu extension
        // registered under that name.
        for (size_t i = 0; i < std::size(kViewCommands); ++i)
            if (EqualsNoCase(name, kViewCommands[i])) SetCheck(item, env_.layoutCommand() == kViewLayouts[i], BMP_RADIO_ON, BMP_RADIO_OFF);
        if (const MenuExtension* extension = FindMenuExtension(name); extension && extension->queryState)
            extension->queryState(m, item);
    }
}

void MenuCommands::typed(UserControls& m, const std::string& utf8) {
    // While the rename page is open it takes every key. Any other page falls through to the
    // new-tour name check.
    if (renamePage_ && m.currentPage() == renamePage_) {
        if (utf8 == "\b") {
            while (!renameTyped_.empty() && (static_cast<unsigned char>(renameTyped_.back()) & 0xC0) == 0x80) renameTyped_.pop_back();
            if (!renameTyped_.empty()) renameTyped_.pop_back();
        } else if (renameTyped_.size() < 200) {
            renameTyped_ += utf8;
        }
        m.invalidate();
        return;
    }
    // Keys count for the new tour only while its page is the one shown.
    if (!flowPage_ || m.currentPage() != flowPage_) return;
    // The flow thread reads typedName_ under the same lock when it wakes.
    std::lock_guard<std::mutex> lock(flowMutex_);
    if (utf8 == "\b") {
        while (!typedName_.empty() && (static_cast<unsigned char>(typedName_.back()) & 0xC0) == 0x80) typedName_.pop_back();
        if (!typedName_.empty()) typedName_.pop_back();
    } else if (typedName_.size() < 200) {
        typedName_ += utf8;
    }
}

// ---- lists -------------------------------------------------------------------------------------

void MenuCommands::storeOpenList() {
    // Stored under the open list's own kind. Before the first list is built there is nothing to
    // store.
    if (list_) env_.storeManagerState(list_->kind(), list_->stateText());
}

void MenuCommands::addRows(UserControls& m, MenuItem& root, const manager::ManagerNode& node, int depth) {
    // Every row, folder or entry, is added flat under root. Depth only decides the label text and
    // the state name.
    const ListRow& row = RowOf(list_->kind());
    if (node.isFolder) {
        // Sub-folders by their whole path, so that the flat rows still show the tree.
        const std::string text = depth == 0 || node.folder.empty() ? node.text : platform::ToDevicePath(node.folder);
        char label[600];
        // Labels longer than the 600-byte buffer are cut by snprintf.
        std::snprintf(label, sizeof label, row.folderLabel, text.c_str());
        MenuItem* folder = m.addItem(&root, label, "map_togglestate_allchildren", depth == 0 ? row.folderMemState : row.folderState,
                                     BMP_CHECK_OFF);
        // toggleFolder and queryState find the node again through this path.
        folder->data = node.folder;
        // The storage figure is queried only for top folders that have a path, and only once per
        // fill; queryState reads it from memory_.
        if (depth == 0 && !node.folder.empty()) memory_[node.folder] = manager::MemoryFigureOf(node.folder);
        // A folder's own entries come right under its row, its sub-folders after them.
        for (const manager::ManagerNode& child : node.children)
            if (!child.isFolder) addRows(m, root, child, depth + 1);
        for (const manager::ManagerNode& child : node.children)
            if (child.isFolder) addRows(m, root, child, depth + 1);
        return;
    }
    // Entry rows of all three lists share the state name "map_status". The command opens the
    // list's entry menu, and KindOfContext later reads the list back from it.
    MenuItem* entry = m.addItem(&root, node.entry.name, row.context, "map_status", BMP_CHECK_OFF);
    entry->data = node.entry.name;
    entry->secondText = node.entry.date;
    entry->submenu = true;
}

// keep is the number of fixed items at the start of root that survive the rebuild, such as the
// tour menu's own commands.
void MenuCommands::fillList(UserControls& m, MenuItem& root, size_t keep, ListKind kind) {
    // This must come first: list_ is replaced below, and the previous list's folder states would
    // be lost.
    storeOpenList();
    m.clearChildren(&root, keep);
    list_ = manager::ManagerTree::build(kind, env_.managerFolders(), env_.managerEntries(ListOf(kind)));
    // Stored states are applied before any row is added, so the rows already show them.
    if (const std::optional<std::string> stored = env_.managerState(kind)) list_->applyStateText(*stored);
    // backToList rebuilds the list from these after an entry changed.
    listRoot_ = &root;
    listKeep_ = keep;
    memory_.clear();
    // A rename page belonged to the old rows, so typed() stops sending keys to it.
    renamePage_ = nullptr;
    for (const manager::ManagerNode& top : list_->roots()) addRows(m, root, top, 0);
    // The empty note appears only for a list with no fixed items of its own.
    if (root.children.size() == keep && keep == 0)
        m.addItem(&root, kind == ListKind::Maps ? "Keine Karten in den Suchpfaden" : "Keine Einträge")->state |= MenuItem::kDisabled;
}

bool MenuCommands::openMapList(UserControls& m, MenuItem& item) {
    fillList(m, item, 0, ListKind::Maps);
    return true;
}

bool MenuCommands::openTourList(UserControls& m, MenuItem& item) {
    // The tour and POI pages keep their leading items, whose counts come from the menu tree.
    fillList(m, item, static_cast<size_t>(tree_.tourMenuItems), ListKind::Tours);
    return true;
}

bool MenuCommands::openPoiList(UserControls& m, MenuItem& item) {
    fillList(m, item, static_cast<size_t>(tree_.poiMenuItems), ListKind::Pois);
    return true;
}

void MenuCommands::backToList(UserControls& m) {
    if (!listRoot_ || !list_) return;
    // Steps back until the list page is current. If back() leaves the page unchanged, the top is
    // reached and the loop stops instead of spinning.
    while (m.currentPage() && m.currentPage() != listRoot_) {
        MenuItem* before = m.currentPage();
        m.back();
        if (m.currentPage() == before) break;
    }
    // The rebuild reads the catalogue again, so a renamed, removed or moved entry shows at once.
    fillList(m, *listRoot_, listKeep_, list_->kind());
    env_.managerChanged();
    m.invalidate();
}

manager::ManagerActions* MenuCommands::actions() {
    // Created on first use, and only once the environment has a catalogue to act on.
    if (!actions_)
        if (manager::ManagerCatalogue* catalogue = env_.managerCatalogue())
            actions_ = std::make_unique<manager::ManagerActions>(*catalogue, dialogs_);
    // Without a catalogue every call shows this note and returns null, and callers give up.
    if (!actions_) env_.message("The lists cannot change entries in this version.", "Manager");
    return actions_.get();
}

bool MenuCommands::openContext(UserControls& m, MenuItem& item) {
    // The entry menu is rebuilt on every open, so it always matches the current list kind.
    m.clearChildren(&item);
    const ListKind kind = KindOfContext(&item);
    auto add = [&](const char* label, const char* command) {
        MenuItem* i = m.addItem(&item, label, command, {}, BMP_PAGE);
        // Each command row keeps the entry's name, which the handlers use to find the entry.
        i->data = item.data;
        return i;
    };
    // "Verschieben" browses from the top, like the other folder browsers, so that every folder can be reached.
    auto addMove = [&](const char* command) {
        // The move browser lists folders only ("*.-"). Its command, map_move or tour_move, has no
        // table row: execute sends it to openFolder, and chooseEntry acts on it through the root's
        // command.
        MenuItem* move = m.addItem(&item, FolderBrowserLabel("\\", "Verschieben", "*.-"), command, {}, BMP_FOLDER);
        move->secondText.clear();
        return move;
    };
    auto addRename = [&](const char* command) {
        MenuItem* rename = add("Umbenennen", command);
        rename->submenu = true;
        // The name page offers "apply_rename", which applyRename handles.
        rename->applyCommand = "apply_rename";
    };
    if (kind == ListKind::Maps) {
        add("Auswählen", "map_select")->icon = BMP_APPLY;
        add("Beschreibung", "map_description");
        add("Exportiere Referenzpunkte", "map_exportref");
        add("Eigenschaften", "map_properties")->icon = BMP_INFO;
        addRename("map_rename");
        addMove("map_move");
        add("Löschen", "map_delete")->icon = BMP_CANCEL;
        // The offline regions of a map, once their piece is there.
        if (FindMenuExtension("pre_mapregion")) add("Regionen", "pre_mapregion");
        return true;
    }
    // Tours and POI lists share this menu, whose commands all start with "tour_".
    add("Auswählen", "tour_select")->icon = BMP_APPLY;
    add("Als Ziel festlegen", "tour_destination")->icon = BMP_DESTINATION;
    // The colour row uses the state name "tour_entry", so queryState gives it the entry's colour
    // icon.
    MenuItem* colour = m.addItem(&item, "Track-Farbe", "tour_colour", "tour_entry", BMP_TOUR_COLOUR_0);
    colour->data = item.data;
    add("Beschreibung", "tour_description");
    add("Exportieren", "tour_export")->icon = BMP_IMPORT;
    add("Eigenschaften", "tour_properties")->icon = BMP_INFO;
    addRename("tour_rename");
    addMove("tour_move");
    add("Löschen", "tour_delete")->icon = BMP_CANCEL;
    return true;
}

// ---- manager entries --------------------------------------------------------------------------------

bool MenuCommands::toggleFolder(UserControls& m, MenuItem& item) {
    // The row's data is the folder path, and a path not in the open list does nothing.
    manager::ManagerNode* node = list_ ? list_->findFolder(item.data) : nullptr;
    if (!node) return false;
    // Without actions the folder is left as it was, and only the trace below runs.
    if (manager::ManagerActions* a = actions()) a->toggleFolder(list_->kind(), *node);
    // The trace reads the check state after the toggle, so it logs the new state.
    env_.trace(std::string("manager folder ") + (node->checked ? "on " : "off ") + item.data);
    env_.managerChanged();
    m.invalidate();
    return false;
}

bool MenuCommands::showDescription(UserControls&, MenuItem& item) {
    // The item's parent is the entry row that opened the menu; its command tells which list the
    // entry belongs to.
    const ListKind kind = KindOfContext(item.parent);
    const std::string text = env_.entryDescription(ListOf(kind), item.data);
    env_.message(text.empty() ? item.data + " has no description." : text, item.data);
    return false;
}

bool MenuCommands::showProperties(UserControls&, MenuItem& item) {
    const ListKind kind = KindOfContext(item.parent);
    const std::string text = env_.entryProperties(ListOf(kind), item.data);
    env_.message(text.empty() ? "There is nothing known of " + item.data + "." : text, item.data);
    return false;
}

bool MenuCommands::exportReferences(UserControls&, MenuItem& item) {
    std::string error;
    // An empty file name means nothing was written, and error then says why.
    const std::string file = env_.exportReferencePoints(item.data, &error);
    if (file.empty()) env_.message("The reference points of " + item.data + " could not be written: " + error, "Error");
    else env_.message("The reference points of " + item.data + " were written to " + file + ".", item.data);
    return false;
}

bool MenuCommands::openRename(UserControls& m, MenuItem& item) {
    m.clearChildren(&item);
    // The page has one row, which shows the typed text through queryState and clears it when
    // tapped.
    MenuItem* name = m.addItem(&item, "Name", "rename_name", "rename_name", BMP_PAGE);
    name->data = item.data;
    renamePage_ = &item;
    // Typing starts from the current name, so a small change needs no full retyping.
    renameTyped_ = item.data;
    return true;
}

bool MenuCommands::clearRename(UserControls& m, MenuItem&) {
    renameTyped_.clear();
    m.invalidate();
    return false;
}

bool MenuCommands::applyRename(UserControls& m, MenuItem&) {
    // Ignored unless the rename page is the one shown, so a stale apply cannot rename.
    if (!renamePage_ || m.currentPage() != renamePage_) return false;
    // The page's data is the old entry name, copied there when openContext built the row.
    const std::string name = renamePage_->data;
    const ListKind kind = KindOfContext(renamePage_->parent);
    manager::ManagerActions* a = actions();
    // On failure ManagerActions has already told the user why; the typed text is kept for another
    // try.
    if (!a || !a->rename(kind, name, renameTyped_)) return false;  // told why; the page stays
    env_.trace("manager renamed " + name + " to " + renameTyped_);
    backToList(m);
    return false;
}

bool MenuCommands::deleteEntry(UserControls& m, MenuItem& item) {
    const ListKind kind = KindOfContext(item.parent);
    manager::ManagerActions* a = actions();
    if (!a || !a->remove(kind, item.data)) return false;
    env_.trace("manager removed " + item.data);
    backToList(m);
    return false;
}

bool MenuCommands::moveEntry(UserControls& m, MenuItem& browser, const std::string& folder) {
    // The browser's parent is the entry row, whose data names the entry to move.
    const std::string name = browser.parent ? browser.parent->data : std::string();
    const ListKind kind = KindOfContext(browser.parent);
    manager::ManagerActions* a = actions();
    // The chosen folder is in device notation and is mapped to a native path before the move.
    if (name.empty() || !a || !a->move(kind, name, platform::MapPath(folder))) return false;
    env_.trace("manager moved " + name + " to " + folder);
    backToList(m);
    return false;
}

bool MenuCommands::destination(UserControls& m, MenuItem& item) {
    const ListKind kind = KindOfContext(item.parent);
    bool selected = false;
    // The last entry with this name decides whether it is already selected.
    for (const auto& e : env_.entries(ListOf(kind)))
        if (e.name == item.data) selected = e.selected;
    // Selecting the selected one would clear it: only a tour not yet chosen is selected.
    if (!selected) env_.selectTour(item.data);
    // Guidance is switched on whether or not the tour was selected here.
    env_.setDestinationGuidance(true);
    env_.trace("destination " + item.data);
    m.close();
    return false;
}

bool MenuCommands::exportEntry(UserControls& m, MenuItem& item) {
    manager::ManagerActions* a = actions();
    if (!a) return false;
    // The options dialog runs its own loop: open it once this tap is done with.
    m.post([this, a, name = item.data, &m] {
        ExportOptions options;
        if (!env_.chooseExportOptions(options)) return;
        // An empty second argument is passed to exportTour, and one report comes back per file
        // written.
        const auto reports = a->exportTour(name, {}, options);
        for (const ExportReport& r : reports) env_.trace("exported " + r.path + (r.written ? " ok" : " failed"));
        m.invalidate();
    });
    return false;
}

// Fixed pages and list folders open with the children they already have.
bool MenuCommands::openPage(UserControls&, MenuItem&) { return true; }

// ---- views and tools -------------------------------------------------------------------------------

bool MenuCommands::showLayout(UserControls& m, MenuItem& item) {
    for (size_t i = 0; i < std::size(kViewCommands); ++i)
        if (EqualsNoCase(item.command, kViewCommands[i])) {
            // Picks the layout at the same index as the command and closes the menus to show it.
            env_.chooseLayout(kViewLayouts[i]);
            m.close();
        }
    return false;
}

bool MenuCommands::toggleDestination(UserControls& m, MenuItem&) {
    env_.setDestinationGuidance(!env_.destinationGuidance());
    // The trace reads the state after the change, so it logs the new setting.
    env_.trace(std::string("destination guidance ") + (env_.destinationGuidance() ? "on" : "off"));
    m.invalidate();
    return false;
}

bool MenuCommands::quickMap(UserControls& m, MenuItem& item) {
    // The maps to choose from, each shown in the current tracking view when tapped.
    if (!env_.quickMapSelection()) {
        env_.message("There is no map view to choose a map for.", "Quick Select");
        return false;
    }
    m.clearChildren(&item);
    for (const auto& e : env_.entries(MenuEnvironment::List::Maps)) {
        // Each row selects its map through "map_select", and the "map_entry" state shows the tick
        // of the current map.
        MenuItem* map = m.addItem(&item, e.name, "map_select", "map_entry", BMP_MAP);
        map->data = e.name;
        map->secondText = e.folder;
    }
    if (item.children.empty()) m.addItem(&item, "Keine Karten in den Suchpfaden")->state |= MenuItem::kDisabled;
    return true;
}

bool MenuCommands::scanSearchPaths(UserControls& m, MenuItem&) {
    env_.rescanSearchPaths();
    m.invalidate();
    return false;
}

bool MenuCommands::rotateView(UserControls& m, MenuItem&) {
    env_.rotateDisplay();
    // The rows are laid out again for the new screen orientation.
    m.layout();
    return false;
}

// ---- POIs -------------------------------------------------------------------------------------------

bool MenuCommands::openPoiSelector(UserControls& m, MenuItem& item) {
    // POIs go into the tour being recorded, so the page does not open without one.
    if (!env_.recording()) {
        env_.message("A POI is written into the tour being recorded: start a tour first.", "POI");
        return false;
    }
    m.clearChildren(&item);
    chosenSymbol_.clear();
    // Symbols alternate between the left and right half, giving two columns.
    bool left = true;
    for (const auto& symbol : env_.poiSymbols()) {
        MenuItem* s = m.addItem(&item, symbol.name, "pre_selectedpoi", {}, 0, 0, left ? MenuItem::kHalfLeft : MenuItem::kHalfRight);
        s->image = symbol.bitmap;
        s->data = symbol.name;
        left = !left;
    }
    // The page offers no OK until a symbol is chosen; choosePoi sets it then.
    item.applyCommand.clear();
    return true;
}

bool MenuCommands::choosePoi(UserControls& m, MenuItem& item) {
    chosenSymbol_ = item.data;
    // Choosing a symbol offers "apply_writepoi" on the symbol page.
    if (item.parent) item.parent->applyCommand = "apply_writepoi";
    env_.trace("poi symbol " + chosenSymbol_);
    m.select(&item);
    m.invalidate();
    return false;
}

bool MenuCommands::writePoi(UserControls& m, MenuItem&) {
    const bool ok = env_.writePoi(chosenSymbol_);
    if (!ok) env_.message("The POI could not be written into the tour.", "POI");
    // Leaves the symbol page and closes the menus, whether or not the write worked.
    m.back();
    m.close();
    return false;
}

// ---- tours ---------------------------------------------------------------------------------------------

bool MenuCommands::newTour(UserControls& m, MenuItem& item) {
    // A flow still waiting for its name is not started twice; its page is shown again.
    if (flowRunning_) {
        // The menus were closed while the flow waited for its name: its page again.
        m.openPage(flowPage_);
        return false;
    }
    // A finished thread must be joined before a new one is assigned, since assigning to a joinable
    // std::thread ends the program.
    if (flow_.joinable()) flow_.join();
    // The page and its two rows are made once and kept out of the pool, so they survive between
    // flows.
    if (!flowPage_) {
        flowPage_ = m.createItem("Neue Tour", "newtour_page");
        flowPage_->pooled = false;
        flowPage_->submenu = true;
        flowFile_ = m.append(flowPage_, m.createItem("Datei", "newtour_file", {}, BMP_FILE));
        flowName_ = m.append(flowPage_, m.createItem("Name", "newtour_name", {}, BMP_PAGE));
        flowFile_->state |= MenuItem::kDisabled;  // shown, not tapped
        for (MenuItem* i : {flowFile_, flowName_}) i->pooled = false;
    }
    // Attaching the page to the tapped item's parent makes "back" return where the flow began.
    flowPage_->parent = item.parent;
    flowPage_->applyCommand = "apply_newtour";
    const platform::LocalTime now = platform::LocalNow();
    {
        std::lock_guard<std::mutex> lock(flowMutex_);
        typedName_.clear();
        cancelled_ = false;
        proposed_ = proposedTourName(now.year, now.month, now.day, now.hour, now.minute);
    }
    // Reset before the thread starts, so an earlier signal cannot wake the new flow at once.
    m.waitEvent().reset();
    flowRunning_ = true;
    // The folder and proposal are passed by value, so the thread does not read them from the
    // object later.
    flow_ = std::thread(&MenuCommands::runNewTourFlow, this, &m, env_.tourFolder(), proposed_);
    return false;
}

// The flow's own thread: it shows the page, waits for the user's choice on
// "UsrCtrl Wait" and has the UI thread start the recording.
void MenuCommands::runNewTourFlow(UserControls* m, std::string folder, std::string proposed) {
    // Page changes run on the UI thread through post; this thread only waits and decides.
    m->post([this, m] {
        m->openPage(flowPage_);
        env_.trace("new tour proposed " + proposed_);
    });
    // Woken by applyNewTour, cancel or stopFlow; the flags read below tell which.
    m->waitEvent().wait();
    std::string typed;
    {
        std::lock_guard<std::mutex> lock(flowMutex_);
        // A cancel or shutdown ends the flow without starting a recording.
        if (cancelled_ || quitting_) {
            flowRunning_ = false;
            return;
        }
        typed = typedName_;
    }
    // A typed name that SafeFileName empties falls back to the proposal. For example, "Walk"
    // becomes "<folder>/Walk.TUR".
    std::string path = tourPathFor(folder, typed.empty() ? proposed : typed);
    if (path.empty()) path = tourPathFor(folder, proposed);
    // Starting the recording and any message run on the UI thread.
    m->post([this, m, path] {
        std::string error;
        if (env_.startTour(path, &error)) {
            env_.trace("new tour " + path);
            m->close();
        } else {
            // A tour the list knows already is the importer's message; the rest are the new tour's.
            const bool known = error.rfind("This map or tour", 0) == 0;
            if (!error.empty()) env_.message(error, known ? "Tour Import" : "New Tour");
            // On failure the menus stay open, one page back.
            m->back();
        }
    });
    flowRunning_ = false;
}

// Sets the flag, wakes a waiting flow so it returns at once, then joins it.
void MenuCommands::stopFlow() {
    {
        std::lock_guard<std::mutex> lock(flowMutex_);
        quitting_ = true;
    }
    // Without a controls instance there is no event to set, and the join relies on the flow having
    // ended.
    if (UserControls* m = UserControls::instance()) m->waitEvent().set();
    if (flow_.joinable()) flow_.join();
}

bool MenuCommands::clearNewTourName(UserControls& m, MenuItem&) {
    {
        std::lock_guard<std::mutex> lock(flowMutex_);
        typedName_.clear();
    }
    m.invalidate();
    return false;
}

bool MenuCommands::applyNewTour(UserControls& m, MenuItem&) {
    // Without a running flow there is nothing waiting for the name.
    if (!flowRunning_) return false;
    env_.trace("new tour name \"" + typedName_ + "\"");
    // The flow thread reads typedName_ after this wakes it.
    m.waitEvent().set();
    return false;
}

bool MenuCommands::cancel(UserControls& m, MenuItem&) {
    {
        std::lock_guard<std::mutex> lock(flowMutex_);
        // Set before the event, so the woken flow sees the cancel and returns.
        cancelled_ = true;
    }
    // Pulse: wakes the flow that waits for the choice (the event resets itself).
    m.waitEvent().set();
    env_.trace("menu cancelled");
    m.back();
    return false;
}

bool MenuCommands::pauseTour(UserControls& m, MenuItem&) {
    // Pausing does nothing without a recording.
    if (!env_.recording()) return false;
    env_.togglePause();
    m.invalidate();
    return false;
}

bool MenuCommands::closeTour(UserControls& m, MenuItem&) {
    env_.closeTour();
    m.close();
    return false;
}

bool MenuCommands::selectMap(UserControls& m, MenuItem& item) {
    // The menus close even when the map cannot be shown; the message says so.
    if (!env_.selectMap(item.data)) env_.message("The map \"" + item.data + "\" cannot be shown.", "Karten");
    m.close();
    return false;
}

bool MenuCommands::selectTour(UserControls& m, MenuItem& item) {
    env_.selectTour(item.data);
    m.close();
    return false;
}

bool MenuCommands::tourColour(UserControls& m, MenuItem& item) {
    env_.stepTourColour(item.data);
    m.invalidate();
    return false;
}

// ---- system ----------------------------------------------------------------------------------------------

bool MenuCommands::info(UserControls& m, MenuItem&) {
    // The menus close first, so the info is shown over the map.
    m.close();
    env_.showInfo();
    return false;
}

bool MenuCommands::background(UserControls& m, MenuItem&) {
    m.close();
    env_.toBackground();
    return false;
}

bool MenuCommands::exitProgram(UserControls&, MenuItem&) {
    env_.exitProgram();
    return false;
}

bool MenuCommands::language(UserControls& m, MenuItem& item) {
    // "lang1" picks language 1; any other last character picks 0.
    env_.setLanguage(item.command.back() == '1' ? 1 : 0);
    m.invalidate();
    return false;
}

// ---- folder browsers -------------------------------------------------------------------------------------

bool MenuCommands::openFolder(UserControls& m, MenuItem& item) {
    // The browser's description sits on the nearest ancestor. A sub-folder row has none of its
    // own, so the filter always comes from the root.
    MenuItem* root = BrowserRoot(&item);
    const BrowserSpec spec = ParseBrowser(root ? root->label : item.label);
    // The root opens at its described folder; deeper rows open at the folder in their data or
    // command.
    const std::string folder = &item == root ? spec.folder : FolderOf(item);
    // When only folders are listed, every page offers OK to choose the folder shown. Otherwise a
    // file is chosen by tapping it.
    const bool foldersOnly = spec.filter.empty() || spec.filter == "*.-";
    m.clearChildren(&item);
    item.data = folder;
    item.submenu = true;
    item.applyCommand = foldersOnly ? "apply_fdlg" : "";

    struct Entry {
        std::string name;
        bool folder;
    };
    std::vector<Entry> entries;
    const std::string device = env_.deviceFolders();
    // At the top, a recognised device lists its own folders from the semicolon list:
    // "\Maps;\Tours" gives the rows "Maps" and "Tours".
    if (folder == "\\" && !device.empty() && device != "\\") {
        // A recognised device shows only its own folders at the top.
        size_t start = 0;
        while (start < device.size()) {
            size_t end = device.find(';', start);
            std::string f = device.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!f.empty() && f.front() == '\\') f.erase(0, 1);
            if (!f.empty()) entries.push_back({f, true});
            if (end == std::string::npos) break;
            start = end + 1;
        }
    } else {
        const std::string native = platform::MapPath(folder);
        // A folder that cannot be opened lists nothing, and the page shows empty.
        if (DIR* dir = opendir(native.c_str())) {
            while (dirent* e = readdir(dir)) {
                std::string name = e->d_name;
                if (name == "." || name == "..") continue;
                const bool isDir = IsDirectory(native + "/" + name);
                // Folders are always listed; files only when a filter is given and they match it.
                if (isDir || (!foldersOnly && matchesFilter(name, spec.filter))) entries.push_back({name, isDir});
            }
            closedir(dir);
        }
    }
    // Folders come first, then names in order without case.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.folder != b.folder) return a.folder;
        return platform::CompareNoCase(a.name, b.name) < 0;
    });
    for (const Entry& e : entries) {
        const std::string path = platform::JoinDevicePath(folder, e.name);
        // A folder row's command is a browser description of its path, so tapping it lists that
        // folder. A file row chooses itself.
        MenuItem* child = m.addItem(&item, e.name, e.folder ? "fdlg" + path + ";" : "apply_fdlg", "fullpath",
                                    e.folder ? BMP_FOLDER : BMP_FILE);
        child->data = path;
        child->submenu = e.folder;
    }
    env_.trace("folder " + folder + ": " + std::to_string(entries.size()) + " entries");
    return true;
}

bool MenuCommands::chooseEntry(UserControls& m, MenuItem& item) {
    MenuItem* page = m.currentPage();
    // The bar's "OK" chooses the folder shown; a file entry chooses itself.
    const bool isEntry = item.parent && item.parent == page && !item.data.empty() && &item != page;
    const std::string chosen = isEntry ? item.data : (page ? FolderOf(*page) : std::string());
    MenuItem* root = BrowserRoot(page);
    if (!root || chosen.empty()) return false;
    env_.trace("chosen " + chosen);
    // Back to the page that holds the browser.
    while (m.currentPage() && m.currentPage() != root->parent) {
        MenuItem* before = m.currentPage();
        m.back();
        if (m.currentPage() == before) break;
    }
    // The browser's rows are dropped, so it lists afresh the next time it opens.
    m.clearChildren(root);
    const std::string& command = root->command;
    if (EqualsNoCase(command, "tour_import")) {
        env_.importTour(platform::MapPath(chosen));
        m.close();
        // Set then reset at once: a flow waiting on the event wakes, and later waits start
        // unsignalled.
        m.waitEvent().set();  // pulse: an import was started
        m.waitEvent().reset();
    } else if (EqualsNoCase(command, "map_open")) {
        std::string error;
        const bool ok = env_.openMap(platform::MapPath(chosen), &error);
        m.close();
        if (!ok) env_.message(error.empty() ? "The map could not be loaded." : error, "Error");
    } else if (EqualsNoCase(command, "map_move") || EqualsNoCase(command, "tour_move")) {
        moveEntry(m, *root, chosen);
    } else if (StartsWithNoCase(command, "searchpath") && command.size() == 11) {
        // The digit at index 10 of "searchpathN" picks which search path is set.
        env_.setSearchPath(command[10] - '0', chosen);
        m.invalidate();
    }
    return false;
}

// ---- what later pieces provide ------------------------------------------------------------------------------

bool MenuCommands::notAvailable(UserControls& m, MenuItem& item) {
    const std::string title = platform::LabelOneLine(item.label);
    // A page that is not built yet gets one disabled note and still opens.
    if (item.submenu) {
        // A page that is not built yet says so instead of opening empty.
        if (item.children.empty())
            m.addItem(&item, title + ": in dieser Version noch nicht verfügbar")->state |= MenuItem::kDisabled;
        return true;
    }
    // A plain command that is not built yet answers with a message instead.
    env_.message("\"" + title + "\" is not available in this version.", "Trekvane");
    return false;
}

}  // namespace trek
