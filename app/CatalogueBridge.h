#pragma once
// What the shell asks of the data catalogue (maps, tour lists, POI lists):
// a rebuild from the search paths and the map loader's "open this file".
// Kept to these calls so that the shell does not depend on how the
// catalogue stores its entries.
#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace catalogue_bridge
}  // namespace trek
