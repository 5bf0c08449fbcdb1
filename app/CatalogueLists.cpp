// What the own menus list of the catalogue (maps, tours, POI lists), the
// tour files they add to it, and the colour step of a listed tour.
#include <cstdio>
#include <memory>

#include "app/CatalogueBridge.h"
#include "maps/catalogue/CatalogueEntries.h"
#include "maps/catalogue/MapCatalogue.h"
#include "maps/tiles/ServerMap.h"
#include "platform/core/Paths.h"
#include "tours/Tour.h"

namespace trek::catalogue_bridge {

std::vector<ListedEntry> ListMaps() {
    std::vector<ListedEntry> out;
    for (int type = 0; type < kCatalogueTypes; ++type) {
        if (type == kMapTypeTour) continue;
        for (const MapDescription* e = MapCatalogue::instance().list(static_cast<uint8_t>(type)).head; e; e = e->next) {
            // A tile source without a configured host would show nothing: it is not offered.
            if (auto* tiles = dynamic_cast<const ServerMap*>(e); tiles && !tiles->hasServer()) continue;
            out.push_back({e->name, platform::PathFolder(e->imagePath), -1});
        }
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
        ListedEntry entry{e->name, platform::PathFolder(e->imagePath), -1};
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
    const std::string name = platform::PathStem(path);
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
