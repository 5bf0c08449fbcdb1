// catalog DIR...: scan folders as the program does, one JSON line per entry.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "maps/catalogue/CatalogueEntries.h"
#include "maps/catalogue/MapCatalogue.h"
#include "platform/core/Files.h"
#include "tools/trektool/Command.h"
#include "tools/trektool/Json.h"

namespace trek::tool {

namespace {

// Every argument is checked before any folder is scanned, so one bad argument fails the whole
// command and prints nothing. All folders then feed one catalogue, whose lists are printed type by
// type.
int RunCatalog(const std::vector<std::string>& args) {
    if (args.empty()) return UsageError("catalog DIR...");
    for (const std::string& dir : args) {
        // The command takes no options, so any word starting with '-' is a usage error.
        if (!dir.empty() && dir[0] == '-') return UsageError("catalog DIR...");
        // A folder that is not there would list nothing, which reads as "no maps".
        if (!platform::DirectoryExists(dir)) {
            // stat tells apart a path that exists but is no folder from one that does not exist at
            // all.
            struct stat st;
            return Failure(dir + (::stat(dir.c_str(), &st) == 0 ? ": not a folder" : ": no such folder"));
        }
    }
    // The catalogue is a single shared instance, so entries from all the given folders pile up in
    // the same lists.
    MapCatalogue& catalogue = MapCatalogue::instance();
    for (const std::string& dir : args) {
        catalogue.scanMaps(dir);
        catalogue.scanTours(dir);
    }
    for (int type = 0; type < kCatalogueTypes; ++type)
        for (const MapDescription* e = catalogue.list(static_cast<uint8_t>(type)).head; e; e = e->next) {
            // An uncalibrated entry prints a scale of 0.
            double scale = e->calibration().calibrated() ? e->calibration().scaleMetresPerPixel() : 0.0;
            std::printf("{\"type\":%d,\"name\":%s,\"path\":%s,\"visible\":%s,\"loaded\":%s,\"scale\":%.6g}\n", type,
                        JsonString(e->name).c_str(), JsonString(e->imagePath).c_str(), e->visible ? "true" : "false",
                        EntryLoaded(*e) ? "true" : "false", scale);
        }
    return 0;
}

}  // namespace

TREKTOOL_COMMAND("catalog", "catalog DIR...   scan folders for maps and tours; one JSON line per entry", RunCatalog);

}  // namespace trek::tool
