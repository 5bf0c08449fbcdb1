// The shell without a map catalogue library: no maps are known or loaded.
#include "app/CatalogueBridge.h"

namespace trek::catalogue_bridge {

// Without a catalogue, each query answers empty, false, null or -1, so callers take their no-map
// paths.
void Reload(const Settings&, const std::string&) {}
bool Busy() { return false; }
std::vector<ListedEntry> ListMaps() { return {}; }
MapDescription* FindMap(const std::string&) { return nullptr; }
std::vector<ListedEntry> ListTours() { return {}; }
bool AddTourFile(const std::string&) { return false; }
int StepTourColour(const std::string&) { return -1; }
bool KnowsTour(const std::string&) { return false; }
bool IsMapFile(const std::string&) { return false; }
// Only the map opening gives a reason, made from the path: "a.tvm: no map support in this build".
bool OpenMap(const std::string& path, char, std::string* error) {
    if (error) *error = path + ": no map support in this build";
    return false;
}
// Calls OpenMap only to fill the error; the result is always nullptr.
MapDescription* FindOrLoadMap(const std::string& path, char east, std::string* error) {
    OpenMap(path, east, error);
    return nullptr;
}
MapDescription* FindOrAddTour(const std::string&) { return nullptr; }
bool TourBox(const MapDescription&, int32_t*) { return false; }
void Destroy() {}
std::vector<Tour*> Tours() { return {}; }
std::vector<ServerMap*> OnlineTileMaps() { return {}; }

std::vector<manager::ManagerEntry> ManagerEntries(manager::ListKind) { return {}; }
std::vector<std::string> ManagerStore::entryFiles(manager::ListKind, const std::string&) { return {}; }
// Relocation refuses with a message; removal, visibility and tour lookup do nothing.
bool ManagerStore::entryRelocated(manager::ListKind, const std::string&, const std::vector<std::string>&, const std::string&,
                                  std::string* error) {
    if (error) *error = "There is no catalogue in this build.";
    return false;
}
void ManagerStore::entryRemoved(manager::ListKind, const std::string&) {}
bool ManagerStore::setVisible(manager::ListKind, const std::string&, bool) { return false; }
Tour* ManagerStore::tour(const std::string&) { return nullptr; }
}  // namespace trek::catalogue_bridge
