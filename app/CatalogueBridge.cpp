/*
 * Connects the shell to the MapCatalogue singleton. Reload installs the tile hooks and rebuilds
 * the catalogue from the search paths, keeping the remembered map and tour. The lookups find
 * entries by type and file stem, or load or add them when they are new. Destroy stops the tile
 * loaders before emptying the catalogue. gBusy is this file's only state of its own, set for the
 * length of a rebuild. Tour and tile-map entries are told apart from other entries by
 * dynamic_cast.
 */
#include "app/CatalogueBridge.h"

#include <atomic>

#include "maps/catalogue/CatalogueEntries.h"
#include "maps/catalogue/MapCatalogue.h"
#include "maps/calibration/formats/MapFileReader.h"
#include "maps/catalogue/MapLoading.h"
#include "maps/image/TiledMap.h"
#include "maps/tiles/MbTiles.h"
#include "maps/tiles/SourceConfig.h"
#include "maps/tiles/TileLoader.h"
#include "platform/core/Paths.h"
#include "settings/Settings.h"
#include "tours/Tour.h"
#include "tours/TourWalker.h"

namespace trek::catalogue_bridge {

namespace {

// True only while Reload runs; atomic, so Busy can read it from another thread.
std::atomic<bool> gBusy{false};

}  // namespace

// Each hook is set only when it is empty. Every Reload calls this, and hooks installed earlier or
// elsewhere stay.
void InstallTileHooks() {
    CatalogueHooks& hooks = MapCatalogue::instance().hooks();
    if (!hooks.createTileSources)
        hooks.createTileSources = [] {
            RegistrySourceConfigStore store;
            for (auto& map : CreateTileMaps(store)) MapCatalogue::instance().add(std::move(map));
        };
    if (!hooks.stopTileLoaders) hooks.stopTileLoaders = [] { RequestNewTiles(); };
    if (!hooks.loadOfflineFolder)
        hooks.loadOfflineFolder = [](MapDescription& entry) {
            // Only server maps carry offline regions; any other entry is left as it is.
            auto* map = dynamic_cast<ServerMap*>(&entry);
            if (!map) return;
            // For an MBTiles URL the text after the prefix is the pack's path. The pack's region,
            // if it opens and has one, is appended, and no folder is scanned.
            if (std::string_view(map->url).starts_with(kMbTilesPrefix)) {
                if (auto pack = MbTilesFile::open(map->url.substr(kMbTilesPrefix.size()), false))
                    if (auto region = pack->region()) map->regions.push_back(*region);
                return;
            }
            // Otherwise the map's regions are replaced by what its folder holds.
            map->regions = ReadRegionFolder(map->folder());
        };
}

void Reload(const Settings& settings, const std::string& programFolder) {
    // Busy reads true through both the hook install and the rebuild.
    gBusy = true;
    InstallTileHooks();
    CatalogueSelection remembered;
    remembered.currentMap = settings.readSelectedMap();
    remembered.selectedTour = settings.selectedTour;
    MapCatalogue::instance().rebuild(settings.searchPaths, remembered, programFolder);
    gBusy = false;
}

bool Busy() { return gBusy; }

bool KnowsTour(const std::string& path) {
    const std::string name = platform::PathStem(path);
    return MapCatalogue::instance().find(kMapTypeTour, name) != nullptr;
}

bool IsMapFile(const std::string& path) {
    // The own container, or a file the map loader reads (descriptions, foreign calibrations, world files).
    return ContainerKindFor(path) == ContainerKind::Tvm || MapFileKindFor(path) != MapFileKind::Unknown;
}

bool OpenMap(const std::string& path, char eastLetter, std::string* error) {
    return FindOrLoadMap(path, eastLetter, error) != nullptr;
}

MapDescription* FindOrLoadMap(const std::string& path, char eastLetter, std::string* error) {
    // A raster already known by the file's stem is returned without loading: "/maps/Alps.tvm"
    // finds an entry named "Alps".
    if (MapDescription* known = MapCatalogue::instance().find(kMapTypeRaster, platform::PathStem(path))) return known;
    MapLoadOptions options;
    options.eastLetter = eastLetter;
    MapLoadResult result = LoadMap(path, MapCatalogue::instance(), options);
    // The loader's reason reaches the caller only on failure.
    if (!result.ok && error) *error = result.error;
    if (!result.ok) return nullptr;
    // The loader names its entry; a description beside the map may name it differently.
    return result.entry ? result.entry : MapCatalogue::instance().find(kMapTypeRaster, platform::PathStem(path));
}

MapDescription* FindOrAddTour(const std::string& path) {
    MapCatalogue& catalogue = MapCatalogue::instance();
    const std::string name = platform::PathStem(path);
    MapDescription* entry = nullptr;
    // The tour list is searched first, then the other-type list. The file is added only when
    // neither holds the stem.
    for (uint8_t type : {uint8_t{kMapTypeTour}, uint8_t{kMapTypeOther}})
        if (!entry) entry = catalogue.find(type, name);
    if (!entry) entry = catalogue.addTourFile(path);
    auto* tour = dynamic_cast<TourMapEntry*>(entry);
    // A non-tour entry, or null when adding failed, is returned without any change to its
    // visibility.
    if (!tour) return entry;
    // What the user opened is drawn: re-read the header (an import may have
    // just written it) and show it.
    if (tour->tour) {
        tour->tour->readHeader();
        tour->tour->setVisible(1);
    }
    tour->visible = true;
    return entry;
}

bool TourBox(const MapDescription& entry, int32_t box[4]) {
    auto* tour = dynamic_cast<const TourMapEntry*>(&entry);
    if (!tour || !tour->tour) return false;
    // The points themselves: the box in the header may be wider than they are.
    struct BoxWalker : TourWalker {
        TourBounds box;
        void onPoint(const TourPoint& p) override {
            TourWalker::onPoint(p);
            box.widen(TourBounds{p.lon, p.lat, p.lon, p.lat});
        }
    } walker;
    // Fails when the walk fails or when no point widened the box.
    if (!walker.walk(tour->tour.get()) || walker.box.empty()) return false;
    box[0] = walker.box.west;
    box[1] = walker.box.south;
    box[2] = walker.box.east;
    box[3] = walker.box.north;
    return true;
}

void Destroy() {
    // Loaders hold their maps' states, not the entries; a short wait lets them end quietly.
    RequestNewTiles();
    // New tile requests are cut off first, so the loaders can finish within the wait before the
    // entries are cleared.
    WaitForTileLoaders(2000);
    MapCatalogue::instance().clearAll();
}

std::vector<Tour*> Tours() {
    std::vector<Tour*> out;
    for (MapDescription* e = MapCatalogue::instance().list(kMapTypeTour).head; e; e = e->next)
        if (auto* entry = dynamic_cast<TourMapEntry*>(e); entry && entry->tour && entry->loaded) out.push_back(entry->tour.get());
    return out;
}

std::vector<ServerMap*> OnlineTileMaps() {
    std::vector<ServerMap*> out;
    // Every type from 0 through kMapTypeWorld is scanned; a map is listed only when it is online
    // and has a server.
    for (uint8_t type = 0; type <= kMapTypeWorld; ++type)
        for (MapDescription* e = MapCatalogue::instance().list(type).head; e; e = e->next)
            if (auto* map = dynamic_cast<ServerMap*>(e); map && map->online && map->hasServer()) out.push_back(map);
    return out;
}

}  // namespace trek::catalogue_bridge
