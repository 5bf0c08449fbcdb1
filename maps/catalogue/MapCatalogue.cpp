/*
 * Keeps one doubly linked list of catalogue entries per type and fills the lists by walking folder
 * trees. The map scan turns .TVM containers, .CAL descriptions, .MBTILES packs and "OSM" folders
 * into entries; the tour scan walks the same tree again for .TUR files. add and remove keep head,
 * tail, count and the prev/next links consistent. Entries are released from their unique_ptr into
 * the lists and are deleted only by remove or clear. rebuild clears the lists, calls the optional
 * hooks around the scans, re-selects the remembered entries and appends the world map.
 */
#include "maps/catalogue/MapCatalogue.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "maps/calibration/formats/MapFileReader.h"
#include "maps/catalogue/CatalogueEntries.h"
#include "maps/image/RasterMap.h"
#include "maps/image/TiledMap.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "tours/Tour.h"

namespace trek {

namespace {

// Each tour file advances the progress window by this many steps, whether or not it can be read.
constexpr int kTourProgressStep = 4;

// The folder flag comes from stat, not from the directory entry's type field.
struct DirEntry {
    std::string name;
    bool folder = false;
};

// The names in a folder ("%s*.*"), sorted so that scans are repeatable.
std::vector<DirEntry> ListFolder(const std::string& folder) {
    // Names are appended directly to folder, so folder must already end in "/"; a folder that
    // cannot be opened yields an empty list.
    std::vector<DirEntry> entries;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return entries;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st{};
        // An entry whose stat fails is left out of the list.
        if (::stat((folder + name).c_str(), &st) != 0) continue;
        entries.push_back({name, S_ISDIR(st.st_mode)});
    }
    ::closedir(dir);
    // The comparison is byte-wise, so upper-case names sort before lower-case ones.
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

// A native folder with exactly one trailing "/" (the root stays "/").
std::string FolderWithSlash(const std::string& folder) {
    std::string native = platform::MapPath(folder);
    // A path that already ends in "/" is left alone; an empty result becomes "/".
    if (native.empty() || native.back() != '/') native += '/';
    return native;
}

bool StartsWithNoCase(const std::string& text, const char* prefix, size_t count) {
    // Only the first count characters are compared, and text shorter than count never matches.
    return text.size() >= count && platform::EqualsNoCase(std::string_view(text).substr(0, count), prefix);
}

// Calibrates the map; a kind that cannot be calibrated falls back to the linear kind.
void CalibrateOrFallBack(MapDescription& map) {
    // Short-circuit: an already calibrated map is returned without calibrating it again.
    if (map.calibration().calibrated() || map.calibration().calibrate()) return;
    auto linear = CreateCalibration(CalibrationKind::Linear);
    // The replacement keeps the points and the reference type, so only the calibration kind
    // changes.
    linear->setReferencePoints(map.calibration().referencePoints());
    linear->setReferenceType(map.calibration().referenceType());
    linear->calibrate();
    map.setCalibration(std::move(linear));
}

// Sorted position: the first entry whose name sorts after `name`.
MapDescription* InsertBefore(const MapList& list, const std::string& name) {
    // A name that compares equal is not after, so a new entry goes behind existing entries of the
    // same name; null means append at the tail.
    for (MapDescription* e = list.head; e; e = e->next)
        if (platform::CompareNoCase(e->name, name) > 0) return e;
    return nullptr;
}

}  // namespace

// Setting the type here files every tour entry into the tour list when it is added.
TourMapEntry::TourMapEntry() { type = kMapTypeTour; }
TourMapEntry::~TourMapEntry() = default;

bool EntryLoaded(const MapDescription& entry) {
    if (auto* raster = dynamic_cast<const RasterMap*>(&entry)) return raster->loaded();
    if (auto* tour = dynamic_cast<const TourMapEntry*>(&entry)) return tour->loaded;
    return true;
}

std::string OfflineFolderDisplayName(const std::string& folderName, bool* overlay) {
    // For example, "OSMOvlyHike" gives "Hike (offline)" with overlay set, "OSMTopo" gives "Topo
    // (offline)", and exactly "OSM" gets the fixed name.
    bool isOverlay = folderName.compare(0, 7, "OSMOvly") == 0;
    if (overlay) *overlay = isOverlay;
    if (folderName == "OSM") return "OpenStreetMap (offline)";
    return folderName.substr(isOverlay ? 7 : 3) + " (offline)";
}

MapCatalogue::MapCatalogue() = default;
MapCatalogue::~MapCatalogue() { clearAll(); }

MapCatalogue& MapCatalogue::instance() {
    // Built on first use and destroyed at program exit, when the destructor frees every remaining
    // entry.
    static MapCatalogue catalogue;
    return catalogue;
}

MapDescription* MapCatalogue::add(std::unique_ptr<MapDescription> owned, bool sorted) {
    if (!owned) return nullptr;
    // From here the catalogue owns the entry through its list links.
    MapDescription* entry = owned.release();
    // Types at or beyond kCatalogueTypes go to the "other" list; remove uses the same rule, so an
    // entry's type must not change after it is added.
    MapList& list = lists_[entry->type < kCatalogueTypes ? entry->type : uint8_t(kMapTypeOther)];
    MapDescription* before = sorted ? InsertBefore(list, entry->name) : nullptr;
    entry->next = before;
    // With no successor the entry goes after the tail; otherwise it is spliced between the
    // successor and the successor's predecessor.
    entry->prev = before ? before->prev : list.tail;
    if (entry->prev) entry->prev->next = entry;
    else list.head = entry;
    if (before) before->prev = entry;
    else list.tail = entry;
    ++list.count;
    return entry;
}

// The entry must have been added to this catalogue; its list is found again from its type.
void MapCatalogue::remove(MapDescription* entry) {
    if (!entry) return;
    MapList& list = lists_[entry->type < kCatalogueTypes ? entry->type : uint8_t(kMapTypeOther)];
    if (entry->prev) entry->prev->next = entry->next;
    else list.head = entry->next;
    if (entry->next) entry->next->prev = entry->prev;
    else list.tail = entry->prev;
    --list.count;
    delete entry;
}

void MapCatalogue::clear(uint8_t type) {
    if (type >= kCatalogueTypes) return;
    MapList& list = lists_[type];
    for (MapDescription* e = list.head; e;) {
        // The successor is saved before the entry is deleted.
        MapDescription* next = e->next;
        delete e;
        e = next;
    }
    // Resetting the list clears head, tail and count together.
    list = MapList{};
}

void MapCatalogue::clearAll() {
    // Clears the lists from the highest type down to type 0.
    for (int t = kCatalogueTypes - 1; t >= 0; --t) clear(static_cast<uint8_t>(t));
}

const MapList& MapCatalogue::list(uint8_t type) const {
    static const MapList empty;
    // A type out of range gets a shared empty list instead of an out-of-bounds access.
    return type < kCatalogueTypes ? lists_[type] : empty;
}

MapDescription* MapCatalogue::find(uint8_t type, std::string_view name) const {
    // The first match in list order wins.
    for (MapDescription* e = list(type).head; e; e = e->next)
        if (platform::EqualsNoCase(e->name, name)) return e;
    return nullptr;
}

void MapCatalogue::scanMaps(const std::string& folder, ScanProgress* progress) {
    if (progress) progress->begin("Scanning maps...");
    scanMapsIn(FolderWithSlash(folder), progress);
    if (progress) progress->end();
}

void MapCatalogue::scanMapsIn(const std::string& folder, ScanProgress* progress) {
    if (progress) progress->folder("Scanning " + folder);
    for (const DirEntry& e : ListFolder(folder)) {
        const std::string path = folder + e.name;
        if (e.folder) {
            // The "OSM" prefix is matched case-sensitively here; a folder named exactly "Cache" is
            // neither scanned nor added.
            if (e.name.compare(0, 3, "OSM") == 0) addOfflineFolder(path, e.name);  // not descended into
            else if (e.name != "Cache") scanMapsIn(path + "/", progress);
            continue;
        }
        const std::string ext = platform::PathExtension(e.name);
        // Extensions are compared case-insensitively; every other file is ignored.
        if (platform::EqualsNoCase(ext, "TVM")) addContainer(path);
        else if (platform::EqualsNoCase(ext, "CAL")) addMapFromDescription(path);
        else if (platform::EqualsNoCase(ext, "MBTILES")) addMbTiles(path);
    }
}

void MapCatalogue::addContainer(const std::string& path) {
    // A container that fails to open adds nothing.
    if (auto map = TiledMap::openContainer(path)) add(std::move(map));
}

void MapCatalogue::addOfflineFolder(const std::string& path, const std::string& name) {
    bool overlay = false;
    auto entry = std::make_unique<OfflineTileEntry>(OfflineFolderDisplayName(name, &overlay));
    entry->overlay = overlay;
    entry->type = kMapTypeOther;
    entry->flags = kMapFlagTileMap | kMapFlagOffline;
    entry->url = "file:" + path;
    entry->setImagePath(path);
    entry->setDate(TodayDateText());
    entry->visible = true;
    // The hook sees the entry before it is linked into a list.
    if (hooks_.loadOfflineFolder) hooks_.loadOfflineFolder(*entry);
    add(std::move(entry));
}

void MapCatalogue::addMbTiles(const std::string& path) {
    // A tile pack of another program: an offline tile map like an "OSM" folder.
    auto map = CreateMbTilesMap(path);
    auto entry = std::make_unique<OfflineTileEntry>(map->name);
    entry->url = map->url;
    entry->type = kMapTypeOther;
    entry->flags = kMapFlagTileMap | kMapFlagOffline;
    entry->setImagePath(path);
    entry->setDate(TodayDateText());
    entry->visible = true;
    if (hooks_.loadOfflineFolder) hooks_.loadOfflineFolder(*entry);
    add(std::move(entry));
}

void MapCatalogue::addMapFromDescription(const std::string& path) {
    // Read into a plain description first: its type decides which entry it becomes.
    MapDescription description;
    // The file is read into a stack description first; only the kinds handled below are turned
    // into entries.
    MapFileResult read = ReadMapFile(path, description);
    if (!read.ok) return;  // unreadable: skipped silently
    if (description.type == kMapTypeTour) {
        auto entry = std::make_unique<TourMapEntry>();
        entry->copyFrom(description);
        // The type is set again after copyFrom.
        entry->type = kMapTypeTour;
        add(std::move(entry));
        return;
    }
    if (description.type == kMapTypeWorld) {
        auto entry = std::make_unique<WorldMapEntry>();
        entry->copyFrom(description);
        add(std::move(entry));
        return;
    }
    // Descriptions of any other type are dropped.
    if (description.type != kMapTypeRaster) return;
    auto map = std::make_unique<RasterMap>();
    map->copyFrom(description);
    if (!map->attachImage(true)) return;  // without an image there is no entry
    CalibrateOrFallBack(*map);
    add(std::move(map));
}

void MapCatalogue::scanTours(const std::string& folder, ScanProgress* progress) {
    // Nested calls share the outermost call's progress window.
    if (progress && tourScanDepth_ == 0) progress->begin("Scanning tours...");
    ++tourScanDepth_;
    scanToursIn(FolderWithSlash(folder), progress);
    --tourScanDepth_;
    if (progress && tourScanDepth_ == 0) progress->end();
}

void MapCatalogue::scanToursIn(const std::string& folder, ScanProgress* progress) {
    if (progress) progress->folder("Scanning " + folder);
    for (const DirEntry& e : ListFolder(folder)) {
        const std::string path = folder + e.name;
        if (e.folder) {
            if (StartsWithNoCase(e.name, "OSM", 3) || StartsWithNoCase(e.name, "Cache", 5)) continue;
            scanToursIn(path + "/", progress);
        } else if (platform::EqualsNoCase(platform::PathExtension(e.name), "TUR")) {
            addTour(path, progress);
        }
    }
}

MapDescription* MapCatalogue::addTour(const std::string& path, ScanProgress* progress) {
    if (progress) progress->advance(kTourProgressStep);
    // The file is only opened and closed to check that it can be read.
    if (FILE* f = std::fopen(path.c_str(), "rb")) std::fclose(f);
    else return nullptr;  // unreadable files are skipped
    auto entry = std::make_unique<TourMapEntry>();
    const std::string name = platform::PathStem(path);
    entry->tour = std::make_unique<Tour>(name, path);
    entry->setName(name);
    entry->setImagePath(path);
    // A header that cannot be read hides the entry and dates it "today".
    if (entry->tour->readHeader()) {
        entry->visible = entry->tour->visible() != 0;
        entry->setDate(entry->tour->dateText());
    } else {
        entry->setDate("today");
        entry->visible = false;
    }
    // The list shows the file's last-write date.
    struct stat st{};
    // The file-time date replaces the header date. When stat fails, the header date stays and the
    // entry is marked not loaded.
    if (::stat(path.c_str(), &st) == 0) {
        std::tm local{};
        localtime_r(&st.st_mtime, &local);
        char text[32];
        // tm_mon counts from 0 and tm_year from 1900, hence the offsets; the text is
        // day/month/year, zero-padded.
        std::snprintf(text, sizeof text, "%2.2d/%2.2d/%4.4d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
        entry->setDate(text);
    } else {
        entry->loaded = false;
    }
    // Tours are appended unsorted, in scan order.
    return add(std::move(entry));
}

void MapCatalogue::rebuild(const std::vector<std::string>& folders, const CatalogueSelection& remembered,
                           const std::string& programFolder, ScanProgress* progress) {
    if (hooks_.waitCursor) hooks_.waitCursor(true);
    // The tile loaders are told to stop before any list is emptied.
    if (hooks_.stopTileLoaders) hooks_.stopTileLoaders();
    clear(kMapTypeOther);
    clear(kMapTypeTour);
    clear(kMapTypeRaster);
    // Every type from kMapTypeVector up to the last is cleared as well.
    for (int t = kMapTypeVector; t < kCatalogueTypes; ++t) clear(static_cast<uint8_t>(t));
    if (hooks_.createTileSources) hooks_.createTileSources();
    for (const std::string& folder : folders) {
        // Empty and overlong folders are skipped without notice.
        if (folder.empty() || folder.size() > kMapFolderMax) continue;
        scanMaps(folder, progress);
        scanTours(folder, progress);
    }
    MapDescription* tour = find(kMapTypeTour, remembered.selectedTour);
    // An offline tile entry lives in the "other" list, so the remembered tour name is looked up
    // there as well.
    if (!tour) tour = find(kMapTypeOther, remembered.selectedTour);
    if (tour && hooks_.selectTour) hooks_.selectTour(tour);
    if (MapDescription* map = find(kMapTypeRaster, remembered.currentMap); map && hooks_.showMap) hooks_.showMap(map);
    if (hooks_.applyStoredOrders) hooks_.applyStoredOrders();
    struct stat st{};
    std::string world = FolderWithSlash(programFolder) + "WORLD.MAP";
    // The world map is added after the selection and stored-order hooks have run, so they never
    // see it.
    if (!programFolder.empty() && ::stat(world.c_str(), &st) == 0) {
        auto entry = std::make_unique<WorldMapEntry>();
        entry->type = kMapTypeWorld;
        entry->setName("World");
        entry->setDate("today");
        entry->visible = true;
        entry->setImagePath(world);
        add(std::move(entry));
    }
    // There is no early return, so the wait cursor set at the start is always cleared.
    if (hooks_.waitCursor) hooks_.waitCursor(false);
}

}  // namespace trek
