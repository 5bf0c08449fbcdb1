// The catalogue: list order, lookups, folder scans for maps and tours, rebuild
// and map loading.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "maps/calibration/DescriptionFile.h"
#include "maps/catalogue/CatalogueEntries.h"
#include "maps/catalogue/MapCatalogue.h"
#include "maps/catalogue/MapLoading.h"
#include "platform/core/UserMessage.h"
#include "maps/image/TiledMap.h"
#include "platform/core/Bitmap.h"

namespace trek {
namespace {

namespace fs = std::filesystem;

// Builds a folder under the system temp directory, named with the process id so that parallel test
// processes do not collide. Anything left over under the same name is removed first, so each test
// starts from an empty tree.
std::string Fresh(const std::string& name) {
    std::string d = fs::temp_directory_path().string() + "/trek_cat_" + std::to_string(getpid()) + "_" + name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// Binary mode keeps the "\r\n" line ends exactly as given. The temporary stream is flushed and
// closed when the statement ends, so the file is complete before the next line reads it.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// If writing fails, ASSERT_TRUE inside this void helper returns only from the helper. The calling
// test keeps running and fails later on the missing image.
void WritePng(const std::string& path, int w, int h) { ASSERT_TRUE(platform::Bitmap(w, h, 0xFF336699).writePng(path)); }

// The two reference points pin pixel (0,0) and pixel (99,79), which are the corners of the 100x80
// images the scan test writes. FILENAME names the image beside the description; when that image is
// absent, the scan makes no entry.
std::string Description(const std::string& name, const std::string& image) {
    return "TYPE:      RASTERMAP\r\nNAME:      " + name + "\r\nDATE:      2024/01/02\r\nVISIBLE:    YES\r\n"
           "REFERENCE_POINT: (0,0) ==> (8.0000000E,47.0000000N)\r\n"
           "REFERENCE_POINT: (99,79) ==> (8.0100000E,47.0100000N)\r\nPROJECTION:\t    WGS84\r\nFILENAME:  " +
           image + "\r\n";
}

// Only the type and the name are set, which is all that ordering and lookup need. The catalogue
// takes ownership through add.
std::unique_ptr<MapDescription> Entry(const std::string& name, uint8_t type = kMapTypeRaster) {
    auto e = std::make_unique<MapDescription>();
    e->type = type;
    e->setName(name);
    return e;
}

// Reads one list twice: forward through next from head, then backward through prev from tail,
// inserting at the front. Both passes and the count field must agree, so every call also checks
// that the double links are consistent.
std::vector<std::string> Names(const MapCatalogue& c, uint8_t type) {
    std::vector<std::string> names;
    for (const MapDescription* e = c.list(type).head; e; e = e->next) names.push_back(e->name);
    // The backward links tell the same story.
    std::vector<std::string> back;
    for (const MapDescription* e = c.list(type).tail; e; e = e->prev) back.insert(back.begin(), e->name);
    EXPECT_EQ(names, back);
    EXPECT_EQ(static_cast<int>(names.size()), c.list(type).count);
    return names;
}

// With true, add inserts by name without regard to case, so "Alpha" comes before "charlie".
// Without it, the entry goes to the end. That is why "delta", added first, stays between the
// sorted entries, and "bravo" trails "zulu".
TEST(MapCatalogue, AppendsSortsRemovesAndFinds) {
    MapCatalogue c;
    c.add(Entry("delta"));
    c.add(Entry("Alpha"), true);
    c.add(Entry("charlie"), true);
    c.add(Entry("zulu"), true);
    c.add(Entry("bravo"));  // appended, not sorted
    c.add(Entry("tour", kMapTypeTour));
    EXPECT_EQ(Names(c, kMapTypeRaster), (std::vector<std::string>{"Alpha", "charlie", "delta", "zulu", "bravo"}));
    EXPECT_EQ(Names(c, kMapTypeTour), (std::vector<std::string>{"tour"}));
    // find ignores case and searches only the list of the given type; the tour list has no
    // "alpha".
    ASSERT_TRUE(c.find(kMapTypeRaster, "ALPHA"));
    EXPECT_FALSE(c.find(kMapTypeTour, "alpha"));
    // Removing "Alpha" (the head) and "bravo" (the tail) exercises relinking at both ends of the
    // list.
    c.remove(c.find(kMapTypeRaster, "alpha"));
    c.remove(c.find(kMapTypeRaster, "bravo"));
    EXPECT_EQ(Names(c, kMapTypeRaster), (std::vector<std::string>{"charlie", "delta", "zulu"}));
}

TEST(MapCatalogue, OfflineFolderNames) {
    struct Case {
        const char* folder;
        const char* name;
        bool overlay;
    };
    // Each known folder name maps to a display name ending in "(offline)". Only the "OSMOvly"
    // folder sets the overlay flag.
    for (Case k : {Case{"OSM", "OpenStreetMap (offline)", false}, Case{"OSMTopo", "Topo (offline)", false},
                   Case{"OSMOvlyHiking", "Hiking (offline)", true}}) {
        bool overlay = false;
        EXPECT_EQ(OfflineFolderDisplayName(k.folder, &overlay), k.name);
        EXPECT_EQ(overlay, k.overlay);
    }
}

// Turns each progress callback into a string, so the test can look for the begin text, the folder
// texts and the advance counts in the order they arrived.
struct RecordingProgress : ScanProgress {
    std::vector<std::string> events;
    void begin(const std::string& t) override { events.push_back("begin " + t); }
    void folder(const std::string& t) override { events.push_back(t); }
    void advance(int n) override { events.push_back("+" + std::to_string(n)); }
    void end() override { events.push_back("end"); }
};

TEST(MapCatalogue, ScansAFolderTreeAsTheProgramDoes) {
    std::string root = Fresh("scan");
    fs::create_directories(root + "/sub/Cache");
    fs::create_directories(root + "/OSMOvlyRides");
    fs::create_directories(root + "/cachedTours");
    WritePng(root + "/sub/a.png", 100, 80);
    WriteText(root + "/sub/a.CAL", Description("Map A", "a.png"));
    // Inside "Cache": never scanned, neither for maps nor for tours.
    WritePng(root + "/sub/Cache/c.png", 100, 80);
    WriteText(root + "/sub/Cache/c.CAL", Description("Cached", "c.png"));
    WriteText(root + "/sub/Cache/hidden.TUR", "x");
    // A description whose image is missing makes no entry.
    WriteText(root + "/sub/lost.CAL", Description("Lost", "lost.png"));
    // The tour scan takes the entry name from the file name without its extension ("walk"), and a
    // lower-case ".tur" is found as well.
    WriteText(root + "/sub/walk.tur", std::string(120, '\0'));
    WriteText(root + "/cachedTours/skip.TUR", "x");  // "Cache" prefix, any case: skipped by the tour scan

    // The missing image of "lost.CAL" would otherwise reach the user-message hook. A do-nothing
    // hook keeps it quiet during both scans, and the previous hook is restored afterwards.
    auto old = platform::SetUserMessageHook([](const std::string&, const std::string&) {});
    MapCatalogue c;
    RecordingProgress progress;
    c.scanMaps(root, &progress);
    c.scanTours(root, &progress);
    platform::SetUserMessageHook(old);

    EXPECT_EQ(Names(c, kMapTypeRaster), (std::vector<std::string>{"Map A"}));
    // The "OSMOvlyRides" folder becomes an offline tile entry in the Other list, with the overlay
    // prefix removed from its display name.
    EXPECT_EQ(Names(c, kMapTypeOther), (std::vector<std::string>{"Rides (offline)"}));
    auto* offline = dynamic_cast<OfflineTileEntry*>(c.list(kMapTypeOther).head);
    ASSERT_TRUE(offline);
    EXPECT_TRUE(offline->overlay);
    EXPECT_EQ(offline->flags, kMapFlagTileMap | kMapFlagOffline);
    EXPECT_EQ(Names(c, kMapTypeTour), (std::vector<std::string>{"walk"}));
    const MapDescription* tour = c.list(kMapTypeTour).head;
    EXPECT_EQ(tour->date.size(), 10u);  // the file's date, "DD/MM/YYYY"
    EXPECT_EQ(tour->date[2], '/');
    EXPECT_TRUE(EntryLoaded(*tour));
    const MapDescription* map = c.list(kMapTypeRaster).head;
    EXPECT_TRUE(EntryLoaded(*map));
    EXPECT_TRUE(map->calibration().calibrated());

    EXPECT_EQ(progress.events.front(), "begin Scanning maps...");
    EXPECT_NE(std::find(progress.events.begin(), progress.events.end(), "Scanning " + root + "/sub/"),
              progress.events.end());
    // No folder event may name a path inside Cache, which shows that the scan never descends into
    // it.
    for (const std::string& e : progress.events) EXPECT_EQ(e.find("Cache/"), std::string::npos) << e;
    EXPECT_NE(std::find(progress.events.begin(), progress.events.end(), "+4"), progress.events.end());
}

// A rebuild drops existing entries such as "stale". It then calls the hooks in the order stop,
// sources, orders, shows the entry whose name matches the selection without regard to case, and
// adds a World entry.
TEST(MapCatalogue, RebuildReselectsAndAddsTheWorldMap) {
    std::string root = Fresh("rebuild");
    std::string program = Fresh("program");
    WritePng(root + "/m.png", 100, 80);
    WriteText(root + "/m.CAL", Description("Shown Map", "m.png"));
    // An empty WORLD.MAP in the program folder is enough to make the World entry.
    WriteText(program + "/WORLD.MAP", "");
    MapCatalogue c;
    c.add(Entry("stale"));
    std::vector<std::string> calls;
    MapDescription* shown = nullptr;
    c.hooks().stopTileLoaders = [&] { calls.push_back("stop"); };
    c.hooks().createTileSources = [&] { calls.push_back("sources"); };
    c.hooks().applyStoredOrders = [&] { calls.push_back("orders"); };
    c.hooks().showMap = [&](MapDescription* m) { shown = m; };
    // The second root, 200 characters long and never created, must not stop the rebuild of the
    // first.
    c.rebuild({root, std::string(200, 'x')}, CatalogueSelection{"shown map", "", ""}, program);
    EXPECT_EQ(calls, (std::vector<std::string>{"stop", "sources", "orders"}));
    EXPECT_EQ(Names(c, kMapTypeRaster), (std::vector<std::string>{"Shown Map"}));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->name, "Shown Map");
    EXPECT_EQ(Names(c, kMapTypeWorld), (std::vector<std::string>{"World"}));
}

// Loading a world file writes a description beside the image. With tiledCopy set, it also writes a
// .tvm container with 256-pixel tiles and an Osm-kind calibration.
TEST(MapLoading, WritesOurDescriptionBesideAForeignFileAndTheTiledCopy) {
    std::string root = Fresh("load");
    WritePng(root + "/scan.PNG", 300, 200);  // world files name the image in capitals
    // A world file: 0.001 degrees a pixel, upper-left corner at 8E 47N.
    WriteText(root + "/scan.pgw", "0.001\r\n0\r\n0\r\n-0.001\r\n8.0\r\n47.0\r\n");
    MapCatalogue c;
    MapLoadOptions options;
    options.tiledCopy = true;
    MapLoadResult result = LoadMap(root + "/scan.pgw", c, options);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.descriptionPath, root + "/scan.CAL");
    EXPECT_TRUE(IsDescriptionFile(root + "/scan.CAL"));
    EXPECT_EQ(result.tvmPath, root + "/scan.tvm");
    EXPECT_EQ(c.list(kMapTypeRaster).count, 1);
    auto tiled = TiledMap::openContainer(result.tvmPath);
    ASSERT_TRUE(tiled);
    EXPECT_EQ(tiled->imageWidth(), 300);
    EXPECT_EQ(tiled->tileWidth(), 256);
    EXPECT_EQ(tiled->calibration().kind(), CalibrationKind::Osm);

    // A foreign ".CAL" keeps its contents: ours goes to "_Trekvane.CAL".
    const std::string touratech = "name = 10 = scan\r\nfname = 10 = scan.PNG\r\nwest = 6 = 8.0\r\nost = 6 = 8.3\r\n"
                                  "nord = 6 = 47.2\r\nsued = 6 = 47.0\r\n";
    // The foreign description covers the same image by its bounds. LoadMap must leave the file
    // unchanged and write its own description under the suffixed name.
    WriteText(root + "/tt.CAL", touratech);
    result = LoadMap(root + "/tt.CAL", c);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.descriptionPath, root + "/tt_Trekvane.CAL");
    std::ifstream in(root + "/tt.CAL", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), touratech);

    // A bare image without a world file or description is refused.
    EXPECT_FALSE(LoadMap(root + "/scan.PNG", c).ok);  // not a map file
}

}  // namespace
}  // namespace trek
