// The offline regions in the own menus: "osm_save" opens the region dialog
// on the view shown, "pre_mapregion" lists the saved regions of an offline
// map, and "region_goto" shows one of them whole.
#include "app/CatalogueBridge.h"
#include "app/Shell.h"
#include "app/Trace.h"
#include "maps/tiles/RegionDialog.h"
#include "maps/tiles/ServerMap.h"
#include "ui/menus/MenuExtensions.h"
#include "ui/toolkit/UserControls.h"
#include "ui/views/TrackingView.h"

namespace trek {

// The three extensions work together through MenuItem::data. "pre_mapregion" gives each
// "region_goto" child its own data plus a newline and the row index, and "region_goto" splits that
// text at the last newline. unregisterRegionCommands removes the same three names.
void Shell::registerRegionCommands() {
    RegisterMenuExtension("osm_save", {[this](UserControls& m, MenuItem&) {
                                           m.close();
                                           saveOfflineRegion();
                                           return false;
                                       },
                                       {}});
    RegisterMenuExtension("pre_mapregion", {[](UserControls& m, MenuItem& item) {
                                                // The old rows are cleared on every opening, so the
                                                // list shows the regions saved now and rows from an
                                                // earlier opening never pile up.
                                                m.clearChildren(&item);
                                                // A name that finds no map, or finds a map that is
                                                // not a ServerMap, gives an empty list and so the
                                                // single disabled row.
                                                auto* map = dynamic_cast<ServerMap*>(catalogue_bridge::FindMap(item.data));
                                                const std::vector<std::string> rows =
                                                    map ? RegionListEntries(*map) : std::vector<std::string>{};
                                                for (size_t i = 0; i < rows.size(); ++i) {
                                                    MenuItem* row = m.addItem(&item, rows[i], "region_goto");
                                                    // For example, map data "Alps" and the third row
                                                    // give "Alps\n2"; splitting at the last newline
                                                    // keeps a key that itself contains newlines whole.
                                                    row->data = item.data + "\n" + std::to_string(i);
                                                }
                                                if (rows.empty())
                                                    m.addItem(&item, "Keine Regionen")->state |= MenuItem::kDisabled;
                                                return true;
                                            },
                                            {}});
    RegisterMenuExtension("region_goto", {[this](UserControls& m, MenuItem& item) {
                                              const size_t cut = item.data.rfind('\n');
                                              if (cut == std::string::npos) return false;
                                              auto* map = dynamic_cast<ServerMap*>(
                                                  catalogue_bridge::FindMap(item.data.substr(0, cut)));
                                              const size_t index = std::stoul(item.data.substr(cut + 1));
                                              auto* view = dynamic_cast<TrackingView*>(host_.currentTrackingView());
                                              // The index is checked against the current region
                                              // count, so a region removed since the list was
                                              // built is refused instead of read out of range.
                                              if (!map || !view || index >= map->regions.size()) return false;
                                              // RegionGoto fits the region into the view's pixel
                                              // width and height and returns the scale and centre
                                              // to use.
                                              RegionView at = RegionGoto(map->regions[index], view->rect().width(),
                                                                         view->rect().height());
                                              // Following is turned off first, so the view stays
                                              // on the region instead of tracking the position.
                                              view->setFollowing(false);
                                              view->selectMap(map, at.scale, false);
                                              view->setCentre(at.centre);
                                              // The visible views are reactivated so they show the
                                              // new map, scale and centre.
                                              host_.reactivateVisibleViews();
                                              ShellTrace("region shown %s", map->regions[index].name.c_str());
                                              m.close();
                                              return false;
                                          },
                                          {}});
}

// The names match registerRegionCommands exactly; a name left registered would keep a lambda
// holding this Shell's this pointer.
void Shell::unregisterRegionCommands() {
    for (const char* name : {"osm_save", "pre_mapregion", "region_goto"}) UnregisterMenuExtension(name);
}

}  // namespace trek
