#pragma once
// What the shell asks of the data catalogue (maps, tour lists, POI lists):
// a rebuild from the search paths and the map loader's "open this file".
// Kept to these calls so that the shell does not depend on how the
// catalogue stores its entries.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/manager/ManagerActions.h"
#include "ui/manager/ManagerTree.h"

namespace trek {

class MapDescription;
class Settings;
class Tour;
class ServerMap;
class MapDescription;

namespace catalogue_bridge {

// Empties the catalogue and scans the search paths again.
void Reload(const Settings& settings, const std::string& programFolder);
// True while a rebuild runs (a device change then does not start another).
bool Busy();
// Known tour of that file name (compared without case), for the handover.
bool KnowsTour(const std::string& path);
// The map loader: a map file (".tvm", ".CAL", foreign calibrations) is looked
// up among the known maps or loaded into the catalogue. False with a reason.
bool OpenMap(const std::string& path, char eastLetter, std::string* error);
// The same, giving the catalogue entry to show (nullptr with a reason).
MapDescription* FindOrLoadMap(const std::string& path, char eastLetter, std::string* error);
// A tour file (".TUR", also one an import just wrote) as a known tour or POI
// list, added to the catalogue when new, and made visible. nullptr when the
// file cannot be read.
MapDescription* FindOrAddTour(const std::string& path);
// Geographic box of a tour entry (west, south, east, north in geo units); false when it has no points.
bool TourBox(const MapDescription& entry, int32_t box[4]);
// Whether the catalogue would take the file as a map.
bool IsMapFile(const std::string& path);
void Destroy();
// The tours and POI lists of the catalogue whose files could be read.
std::vector<Tour*> Tours();
// The online tile maps that have a server to ask.
std::vector<ServerMap*> OnlineTileMaps();

// What the own menus list: the maps (rasters, tile sources, offline folders)
// or the tours and POI lists of the catalogue.
struct ListedEntry {
    std::string name;
    std::string folder;
    int colour = -1;  // tours: 0..6, -1 for an own colour
};
std::vector<ListedEntry> ListMaps();
// A map of the catalogue by name (any kind but tours), or null.
MapDescription* FindMap(const std::string& name);
std::vector<ListedEntry> ListTours();
// A tour file (new or imported) appears in the tour list at once; false when
// the list holds it already or the file cannot be read.
bool AddTourFile(const std::string& path);
// The tour's next palette colour written to its file header; the new index or -1.
int StepTourColour(const std::string& name);

// ---- the manager lists ----

// The entries of one manager list with their files, dates and visibility:
// maps (every kind but tours; tile sources without a server left out), tours,
// and POI lists (the tours whose names begin with "POI").
std::vector<manager::ManagerEntry> ManagerEntries(manager::ListKind kind);

// The catalogue as the manager's entry actions change it. One object serves
// both list forms; what it needs of the shell is handed in.
class ManagerStore final : public manager::ManagerCatalogue {
public:
    struct Hooks {
        std::function<bool(const std::string& path)> isRecording;
        // A map is about to leave the catalogue or change: the views let go of it.
        std::function<void(MapDescription* map)> releaseMap;
        // An entry got a new name (the selected tour's name follows).
        std::function<void(manager::ListKind kind, const std::string& from, const std::string& to)> renamed;
        char eastLetter = 'E';  // for a rewritten map description
    };
    explicit ManagerStore(Hooks hooks) : hooks_(std::move(hooks)) {}

    std::vector<std::string> entryFiles(manager::ListKind kind, const std::string& name) override;
    bool entryRelocated(manager::ListKind kind, const std::string& name, const std::vector<std::string>& files,
                        const std::string& newName, std::string* error) override;
    void entryRemoved(manager::ListKind kind, const std::string& name) override;
    bool setVisible(manager::ListKind kind, const std::string& name, bool visible) override;
    int stepColour(const std::string& name) override { return StepTourColour(name); }
    Tour* tour(const std::string& name) override;
    bool isRecording(const std::string& path) override { return hooks_.isRecording && hooks_.isRecording(path); }

private:
    Hooks hooks_;
};

}  // namespace catalogue_bridge
}  // namespace trek
