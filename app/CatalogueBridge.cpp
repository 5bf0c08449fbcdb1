#include "app/CatalogueBridge.h"

#include <atomic>
#include <cctype>

#include "maps/catalogue/CatalogueEntries.h"
#include "maps/catalogue/MapCatalogue.h"
#include "maps/catalogue/MapLoading.h"
#include "settings/Settings.h"
#include "tours/Tour.h"

namespace trek::catalogue_bridge {

namespace {

std::atomic<bool> gBusy{false};

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Extension(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return Upper(path.substr(dot + 1));
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The map extensions the loader reads (own containers, descriptions, foreign calibrations, world files).
constexpr const char* kMapExtensions[] = {"TVM", "CAL", "KAL", "MAP", "BPW", "JGW", "PGW", "TFW"};

}  // namespace

void Reload(const Settings& settings, const std::string& programFolder) {
    gBusy = true;
    CatalogueSelection remembered;
    remembered.currentMap = settings.readSelectedMap();
    remembered.selectedTour = settings.selectedTour;
    MapCatalogue::instance().Rebuild(settings.searchPaths, remembered, programFolder);
    gBusy = false;
}

bool Busy() { return gBusy; }

bool KnowsTour(const std::string& path) {
    const std::string name = BaseName(path);
    return MapCatalogue::instance().Find(kMapTypeTour, name) != nullptr;
}

bool IsMapFile(const std::string& path) {
    const std::string ext = Extension(path);
    for (const char* e : kMapExtensions)
        if (ext == e) return true;
    return false;
}

bool OpenMap(const std::string& path, char eastLetter, std::string* error) {
    if (MapCatalogue::instance().Find(kMapTypeRaster, BaseName(path))) return true;
    MapLoadOptions options;
    options.eastLetter = eastLetter;
    MapLoadResult result = LoadMap(path, MapCatalogue::instance(), options);
    if (!result.ok && error) *error = result.error;
    return result.ok;
}

void Destroy() { MapCatalogue::instance().ClearAll(); }

namespace {

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::vector<ListedEntry> ListMaps() {
    std::vector<ListedEntry> out;
    for (int type = 0; type < kCatalogueTypes; ++type) {
        if (type == kMapTypeTour) continue;
        for (const MapDescription* e = MapCatalogue::instance().list(static_cast<uint8_t>(type)).head; e; e = e->next)
            out.push_back({e->name, FolderOf(e->imagePath), -1});
    }
    return out;
}

MapDescription* FindMap(const std::string& name) {
    for (int type = 0; type < kCatalogueTypes; ++type) {
        if (type == kMapTypeTour) continue;
        if (MapDescription* map = MapCatalogue::instance().Find(static_cast<uint8_t>(type), name)) return map;
    }
    return nullptr;
}

std::vector<ListedEntry> ListTours() {
    std::vector<ListedEntry> out;
    for (const MapDescription* e = MapCatalogue::instance().list(kMapTypeTour).head; e; e = e->next) {
        ListedEntry entry{e->name, FolderOf(e->imagePath), -1};
        if (auto* t = dynamic_cast<const TourMapEntry*>(e); t && t->tour) {
            const TourColour& c = t->tour->colour();
            entry.colour = c.index >= 0 && c.index < TourColour::kCount ? c.index : -1;
        }
        out.push_back(entry);
    }
    return out;
}

bool AddTourFile(const std::string& path) {
    if (KnowsTour(path)) return false;
    if (FILE* f = std::fopen(path.c_str(), "rb")) std::fclose(f);
    else return false;
    auto entry = std::make_unique<TourMapEntry>();
    const std::string name = BaseName(path);
    entry->tour = std::make_unique<Tour>(name, path);
    entry->SetName(name);
    entry->SetImagePath(path);
    entry->visible = entry->tour->readHeader() && entry->tour->visible() != 0;
    MapCatalogue::instance().Add(std::move(entry), true);
    return true;
}

int StepTourColour(const std::string& name) {
    auto* entry = dynamic_cast<TourMapEntry*>(MapCatalogue::instance().Find(kMapTypeTour, name));
    if (!entry || !entry->tour) return -1;
    Tour& tour = *entry->tour;
    if (!tour.readHeader()) return -1;
    TourColour colour = tour.colour();
    colour.advance();  // an own colour stays
    tour.setColour(colour);
    if (!tour.writeHeader(false)) return -1;
    return colour.index >= 0 && colour.index < TourColour::kCount ? colour.index : -1;
}

}  // namespace trek::catalogue_bridge
