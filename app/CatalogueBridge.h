#pragma once
// What the shell asks of the data catalogue (maps, tour lists, POI lists):
// a rebuild from the search paths and the map loader's "open this file".
// Kept to these calls so that the shell does not depend on how the
// catalogue stores its entries.
#include <cstdint>
#include <string>
#include <vector>

namespace trek {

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

}  // namespace catalogue_bridge
}  // namespace trek
