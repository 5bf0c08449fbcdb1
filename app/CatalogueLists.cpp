// What the own menus list of the catalogue (maps, tours, POI lists), the
// tour files they add to it, and the colour step of a listed tour.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/CatalogueBridge.h"
#include "maps/calibration/DescriptionFile.h"
#include "maps/catalogue/CatalogueEntries.h"
#include "maps/catalogue/MapCatalogue.h"
#include "maps/tiles/ServerMap.h"
#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "tours/Tour.h"

namespace trek::catalogue_bridge {

// Walks every catalogue type except tours, in type order and then list order. Each entry is listed
// with the folder of its image path and colour -1.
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

// The first type whose list holds the name wins, in the same type order as ListMaps.
MapDescription* FindMap(const std::string& name) {
    for (int type = 0; type < kCatalogueTypes; ++type) {
        if (type == kMapTypeTour) continue;
        if (MapDescription* map = MapCatalogue::instance().find(static_cast<uint8_t>(type), name)) return map;
    }
    return nullptr;
}

std::vector<ListedEntry> ListTours() {
    std::vector<ListedEntry> out;
    for (const MapDescription* e = MapCatalogue::instance().list(kMapTypeTour).head; e; e = e->next) {
        ListedEntry entry{e->name, platform::PathFolder(e->imagePath), -1};
        // A colour index outside 0..kCount-1 is reported as -1, an own colour; entries without a
        // Tour object keep -1.
        if (auto* t = dynamic_cast<const TourMapEntry*>(e); t && t->tour) {
            const TourColour& c = t->tour->colour();
            entry.colour = c.index >= 0 && c.index < TourColour::kCount ? c.index : -1;
        }
        out.push_back(entry);
    }
    return out;
}

// Refuses a stem already known as a tour, and a file that cannot be opened for reading. The open
// is only a probe and is closed at once.
bool AddTourFile(const std::string& path) {
    if (KnowsTour(path)) return false;
    if (FILE* f = std::fopen(path.c_str(), "rb")) std::fclose(f);
    else return false;
    auto entry = std::make_unique<TourMapEntry>();
    const std::string name = platform::PathStem(path);
    entry->tour = std::make_unique<Tour>(name, path);
    entry->setName(name);
    entry->setImagePath(path);
    // A tour whose header cannot be read is still added, but hidden; otherwise the header's
    // visibility flag decides.
    entry->visible = entry->tour->readHeader() && entry->tour->visible() != 0;
    MapCatalogue::instance().add(std::move(entry), true);
    return true;
}

int StepTourColour(const std::string& name) {
    // The header is read afresh, so the step starts from the colour in the file rather than a
    // cached one.
    auto* entry = dynamic_cast<TourMapEntry*>(MapCatalogue::instance().find(kMapTypeTour, name));
    if (!entry || !entry->tour) return -1;
    Tour& tour = *entry->tour;
    if (!tour.readHeader()) return -1;
    TourColour colour = tour.colour();
    colour.advance();  // an own colour stays
    tour.setColour(colour);
    if (!tour.writeHeader(false)) return -1;
    // -1 also when the stepped colour is an own colour outside the palette.
    return colour.index >= 0 && colour.index < TourColour::kCount ? colour.index : -1;
}

// ---- the manager lists ----

namespace {

using manager::ListKind;

// A case-blind prefix test: "poi_Huts" and "POI" count, "MyPOI" does not.
bool IsPoiList(const std::string& name) { return platform::StartsWithNoCase(name, "POI"); }

// Files beside a map image that belong to it: its calibrations and world files.
constexpr const char* kCompanionExtensions[] = {".cal", ".kal", ".map", ".bpw", ".jgw", ".pgw", ".tfw", ".wld"};
// Companions that name the image inside: a new image name would not be found.
constexpr const char* kNamingExtensions[] = {".cal", ".kal", ".map"};

// Case-blind suffix test: "ALPS.CAL" ends with ".cal".
bool EndsWithNoCase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && platform::EqualsNoCase(std::string_view(text).substr(text.size() - end.size()), end);
}

// For the tour kinds the entry must also fit the list: a tour named "POI x" is not found through
// the tour list, nor a plain tour through the POI list.
MapDescription* FindEntry(ListKind kind, const std::string& name) {
    if (kind == ListKind::Maps) return FindMap(name);
    MapDescription* e = MapCatalogue::instance().find(kMapTypeTour, name);
    return e && IsPoiList(e->name) == (kind == ListKind::Pois) ? e : nullptr;
}

}  // namespace

std::vector<manager::ManagerEntry> ManagerEntries(ListKind kind) {
    std::vector<manager::ManagerEntry> out;
    for (int type = 0; type < kCatalogueTypes; ++type) {
        // The map list takes every type but tours; the tour and POI lists take only the tour type.
        if ((type == kMapTypeTour) != (kind != ListKind::Maps)) continue;
        for (const MapDescription* e = MapCatalogue::instance().list(static_cast<uint8_t>(type)).head; e; e = e->next) {
            if (auto* tiles = dynamic_cast<const ServerMap*>(e); tiles && !tiles->hasServer()) continue;
            if (kind != ListKind::Maps && IsPoiList(e->name) != (kind == ListKind::Pois)) continue;
            // Online tile maps show no file; offline tile maps and every other entry show their
            // image path.
            manager::ManagerEntry entry{e->name, e->isTileMap() && !(e->flags & kMapFlagOffline) ? std::string() : e->imagePath,
                                        e->date, e->visible, -1};
            if (auto* t = dynamic_cast<const TourMapEntry*>(e); t && t->tour) {
                const TourColour& c = t->tour->colour();
                entry.colour = c.index >= 0 && c.index < TourColour::kCount ? c.index : -1;
            }
            out.push_back(std::move(entry));
        }
    }
    return out;
}

std::vector<std::string> ManagerStore::entryFiles(ListKind kind, const std::string& name) {
    MapDescription* e = FindEntry(kind, name);
    // Only entries backed by an existing image file have files. Tile maps and missing images give
    // an empty list.
    if (!e || e->imagePath.empty() || e->isTileMap() || !platform::FileExists(e->imagePath)) return {};
    // The image comes first: entryRelocated takes files.front() as the new image path.
    std::vector<std::string> files = {e->imagePath};
    // Tours and POI lists consist of their one file.
    if (kind != ListKind::Maps) return files;
    if (!e->descriptionPath.empty() && e->descriptionPath != e->imagePath && platform::FileExists(e->descriptionPath))
        files.push_back(e->descriptionPath);
    // Calibration and world files of the same name beside the image.
    const std::string folder = platform::PathFolder(e->imagePath);
    const std::string stem = platform::PathStem(e->imagePath);
    if (DIR* dir = opendir(folder.empty() ? "." : folder.c_str())) {
        while (dirent* d = readdir(dir)) {
            const std::string file = d->d_name;
            const std::string path = folder + "/" + file;
            // The stem is compared with case, and the name must continue past it. With stem
            // "Alps", "Alps.cal" gives ".cal" and counts, while "Alps2.cal" gives "2.cal" and does
            // not.
            if (file.size() <= stem.size() || file.compare(0, stem.size(), stem) != 0) continue;
            const std::string rest = file.substr(stem.size());
            bool companion = platform::EqualsNoCase(rest, kOwnDescriptionSuffix);
            for (const char* ext : kCompanionExtensions) companion = companion || platform::EqualsNoCase(rest, ext);
            // A path already listed, such as the description, is not added twice.
            if (companion && std::find(files.begin(), files.end(), path) == files.end() && platform::FileExists(path))
                files.push_back(path);
        }
        closedir(dir);
    }
    return files;
}

bool ManagerStore::entryRelocated(ListKind kind, const std::string& name, const std::vector<std::string>& files,
                                  const std::string& newName, std::string* error) {
    MapDescription* e = FindEntry(kind, name);
    // files is expected to hold the moved files with the image first.
    if (!e || files.empty()) {
        if (error) *error = name + " is no longer in the list.";
        return false;
    }
    const bool renaming = newName != name;
    if (kind != ListKind::Maps) {
        if (renaming) {
            // The name clash check covers the whole tour list, POI lists included.
            MapDescription* other = MapCatalogue::instance().find(kMapTypeTour, newName);
            if (other && other != e) {
                if (error) *error = "This map or tour is already present in the manager list!";
                return false;
            }
        }
        auto* entry = dynamic_cast<TourMapEntry*>(e);
        // For tours only the catalogue entry and the Tour object take the new path and name.
        e->setName(newName);
        e->setImagePath(files.front());
        if (entry && entry->tour) {
            entry->tour->setPath(files.front());
            entry->tour->setDisplayName(newName);
        }
        if (renaming && hooks_.renamed) hooks_.renamed(kind, name, newName);
        return true;
    }
    // A map: its own description names the image and the map.
    std::string description;
    // The first description file other than the image is the one rewritten.
    for (const std::string& f : files)
        if (f != files.front() && description.empty() && IsDescriptionFile(f)) description = f;
    // Calibrations that are not description files store the image name themselves. After a rename
    // they would point to the old image, so the rename is refused before anything changes.
    if (renaming) {
        for (const std::string& f : files) {
            if (f == files.front() || f == description) continue;
            for (const char* ext : kNamingExtensions)
                if (EndsWithNoCase(f, ext) && !IsDescriptionFile(f)) {
                    if (error) *error = "Its calibration file " + platform::ToDevicePath(f) + " names the image by its old name.";
                    return false;
                }
        }
    }
    // The description is rewritten before the entry changes. If reading or writing it fails, the
    // entry keeps its old path and name.
    if (!description.empty()) {
        MapDescription rewritten;
        if (!ReadDescriptionFile(description, rewritten)) {
            if (error) *error = "The description " + platform::ToDevicePath(description) + " cannot be read.";
            return false;
        }
        rewritten.setImagePath(files.front());
        if (renaming) rewritten.setName(newName);
        if (!WriteDescriptionFileTo(rewritten, description, hooks_.eastLetter, error)) return false;
    }
    // Views let go of the map before its path and name change under them.
    if (hooks_.releaseMap) hooks_.releaseMap(e);
    e->setImagePath(files.front());
    if (!description.empty()) e->setDescriptionPath(description);
    if (renaming) {
        e->setName(newName);
        if (hooks_.renamed) hooks_.renamed(kind, name, newName);
    }
    return true;
}

void ManagerStore::entryRemoved(ListKind kind, const std::string& name) {
    MapDescription* e = FindEntry(kind, name);
    if (!e) return;
    // Only maps are released from the views before removal; tours are removed directly.
    if (kind == ListKind::Maps && hooks_.releaseMap) hooks_.releaseMap(e);
    MapCatalogue::instance().remove(e);
}

bool ManagerStore::setVisible(ListKind kind, const std::string& name, bool visible) {
    MapDescription* e = FindEntry(kind, name);
    if (!e) return false;
    if (kind == ListKind::Maps) {
        // Maps use the entry's own setVisible; tours set the flag and then store it in the file.
        e->setVisible(visible, false);
        return true;
    }
    e->visible = visible;
    // A tour keeps its visibility in its file header.
    auto* entry = dynamic_cast<TourMapEntry*>(e);
    // While the tour is recording, or when its header cannot be read, only the in-memory flag
    // changes and the result is true.
    if (!entry || !entry->tour || isRecording(entry->tour->path())) return true;
    Tour& tour = *entry->tour;
    if (!tour.readHeader()) return true;
    tour.setVisible(visible ? 1 : 0);
    // The result reports whether the header was written.
    return tour.writeHeader(false);
}

Tour* ManagerStore::tour(const std::string& name) {
    auto* entry = dynamic_cast<TourMapEntry*>(MapCatalogue::instance().find(kMapTypeTour, name));
    return entry && entry->tour ? entry->tour.get() : nullptr;
}

}  // namespace trek::catalogue_bridge
