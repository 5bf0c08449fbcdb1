// Tile addressing, quadkeys, URL templates, the built-in sources, offline
// folders and the stored configuration of a source.
#include <gtest/gtest.h>

#include <cmath>

#include "maps/calibration/DescriptionFile.h"
#include "maps/calibration/OsmCalibration.h"
#include "maps/tiles/ServerMap.h"
#include "maps/tiles/SourceConfig.h"
#include "maps/tiles/TileAddress.h"
#include "maps/tiles/TileSource.h"

namespace trek {
namespace {

// Converts degrees to the integer geo units that the tile functions take, so that test coordinates
// can be written in degrees.
int32_t Deg(double d) { return DegreesToGeo(d); }

TEST(TileAddress, EdgesOfTheSquareWorld) {
    // Runs every zoom from 0 through kTileMaxZoom inclusive; SCOPED_TRACE reports which zoom
    // failed.
    for (int z = 0; z <= kTileMaxZoom; ++z) {
        SCOPED_TRACE(z);
        // The first argument is longitude and the second latitude, so longitude -180 is the
        // western edge and gives x 0 at every zoom.
        EXPECT_EQ(LatLonToTile(Deg(-180), Deg(0), z).x, 0);
        EXPECT_EQ(LatLonToTile(Deg(0), Deg(85.0511), z).y, 0);
        EXPECT_EQ(LatLonToTile(Deg(0), Deg(89.0), z).y, 0);  // beyond the limit: negative, clamped
        // n is the number of tiles per axis, 2 to the power z; at zoom 3 that is 8, so the last
        // index is 7.
        const int32_t n = 1 << z;
        // Just inside the south-east corner is the last tile; no upper clamp beyond it.
        EXPECT_EQ(LatLonToTile(Deg(179.99999), Deg(-85.0511), z), (TileAddress{z, n - 1, n - 1}));
        // Unlike the north, latitudes south of the limit are not clamped, so y reaches n or more.
        EXPECT_GE(LatLonToTile(Deg(0), Deg(-89.0), z).y, n);
    }
}

TEST(TileAddress, PositionsFallInsideTheirTileBounds) {
    // The pairs are {lon, lat}. The origin and a point just west of the prime meridian test which
    // side of a shared edge a position falls on.
    const std::pair<double, double> places[] = {{11.5755, 48.1372}, {-73.9857, 40.7484}, {151.2153, -33.8568},
                                                {-0.0005, 51.4779}, {0.0, 0.0}};
    for (auto [lon, lat] : places) {
        for (int z : {0, 1, 7, 13, 18}) {
            const TileAddress t = LatLonToTile(Deg(lon), Deg(lat), z);
            const TileEdges e = TileBounds(t.x, t.y, t.z);
            // Tiles are half-open: the west and north edges belong to the tile, the east and south
            // edges to its neighbours. So the origin at zoom 1 lands in tile (1,1).
            EXPECT_LE(e.west, Deg(lon));
            EXPECT_GT(e.east, Deg(lon));
            EXPECT_GE(e.north, Deg(lat));
            EXPECT_LT(e.south, Deg(lat));
        }
    }
    // A known tile: Munich's Marienplatz at zoom 13.
    EXPECT_EQ(LatLonToTile(Deg(11.5755), Deg(48.1372), 13), (TileAddress{13, 4359, 2842}));
}

// Tile 262000 is near the last of the 262144 tiles per axis at zoom 18, which tests precision at
// the far end.
TEST(TileAddress, BoundsAndAddressesAgreeAtHighZoom) {
    // The north-west corner of a tile, nudged a little inside, addresses that tile.
    for (auto [x, y] : {std::pair{1, 1}, {100000, 90000}, {140000, 170000}, {262000, 262000}}) {
        // TileBounds takes x, y, z, while TileAddress is brace-initialised as {z, x, y}.
        const TileEdges e = TileBounds(x, y, 18);
        // Each point is nudged 20 units inward, because the east and south edges themselves belong
        // to neighbouring tiles.
        EXPECT_EQ(LatLonToTile(e.west + 20, e.north - 20, 18), (TileAddress{18, x, y}));
        EXPECT_EQ(LatLonToTile(e.east - 20, e.south + 20, 18), (TileAddress{18, x, y}));
    }
}

TEST(TileAddress, BoundsOfTheWholeWorldAndNeighbours) {
    const TileEdges world = TileBounds(0, 0, 0);
    EXPECT_EQ(world.west, -314159265);
    EXPECT_EQ(world.east, 314159265);
    EXPECT_NEAR(GeoToDegrees(world.north), 85.0511287798, 1e-6);
    EXPECT_NEAR(GeoToDegrees(world.south), -85.0511287798, 1e-6);
    // Adjacent tiles share an edge value exactly in integer units, leaving no gap or overlap
    // between them.
    const TileEdges a = TileBounds(4359, 2842, 13), right = TileBounds(4360, 2842, 13), below = TileBounds(4359, 2843, 13);
    EXPECT_EQ(a.east, right.west);
    EXPECT_EQ(a.south, below.north);
    // The equator and the prime meridian are tile edges from zoom 1 on.
    EXPECT_EQ(TileBounds(1, 1, 1).north, 0);
    EXPECT_EQ(TileBounds(1, 1, 1).west, 0);
}

TEST(TileAddress, QuadkeysAndZoomFromScale) {
    // Each zoom level adds one digit, the x bit plus twice the y bit, starting at the top level.
    // For x=1 (01) and y=2 (10) at zoom 2 the digits are 0+2*1=2, then 1+2*0=1, giving "21".
    EXPECT_EQ(Quadkey({2, 1, 2}), "21");
    // Zoom 0 has no levels, so the quadkey is empty.
    EXPECT_EQ(Quadkey({0, 0, 0}), "");
    EXPECT_EQ(Quadkey({3, 7, 7}), "333");
    EXPECT_EQ(Quadkey({13, 4359, 2842}), "1202300022131");

    // Halving the scale from 442368000 to 221184000 raises the zoom from 0 to 1. Results are
    // clamped to the range 0 to 18, and a scale of 0 gives the highest zoom, 18.
    const std::pair<double, int> scales[] = {{25000, 14}, {100, 18}, {500000000, 0}, {442368000, 0}, {221184000, 1},
                                             {1000000, 8}, {0, 18}};
    for (auto [scale, z] : scales) EXPECT_EQ(ZoomFromScale(scale), z) << scale;
}

TEST(TileSource, BuiltInTable) {
    const auto sources = TileSources();
    int atStart = 0;
    // createdAtStart is summed as a bool, so the count is the number of flagged entries.
    for (const auto& s : sources) atStart += s.createdAtStart;
    EXPECT_EQ(atStart, 14);
    EXPECT_STREQ(sources[0].name, "GoogleMaps (Marking)");
    EXPECT_STREQ(sources[13].name, "Outdoor Südtirol");
    EXPECT_EQ(BuiltInTemplate("OpenStreetMap (online)"), "https://tile.openstreetmap.org/%d/%d/%d.png");
    EXPECT_EQ(BuiltInTemplate("OpenSeaMap (online)"), "https://tiles.openseamap.org/seamark/%d/%d/%d.png");
    EXPECT_EQ(BuiltInTemplate("OpenPisteMap (online)"), "/tiles/contours/%d/%d/%d.png");
    // An unknown name falls back to the OpenStreetMap template instead of failing.
    EXPECT_EQ(BuiltInTemplate("No Such Source"), BuiltInTemplate("OpenStreetMap (online)"));
    // Sources that need a key or a contract have no host until one is configured.
    for (const char* name : {"GoogleMaps (Road)", "VirtualEarth (Aerial)", "OpenCycleMap (online)", "Outdoor Germany"}) {
        // The result of FindTileSource is dereferenced, so each name must exist in the table.
        auto map = CreateTileSource(*FindTileSource(name));
        EXPECT_FALSE(map->hasServer()) << name;
        EXPECT_FALSE(TileUrl(*map, {1, 0, 0})) << name;
    }
}

TEST(TileSource, TemplatesAreFilledSafely) {
    const TileAddress t{2, 1, 2};
    // The three %d are filled in the order z, x, y.
    EXPECT_EQ(ExpandTileTemplate("https://h/%d/%d/%d.png", t, false), "https://h/2/1/2.png");
    EXPECT_EQ(ExpandTileTemplate("/vt/lyrs=m@113&hl=en&z=%d&x=%d&y=%d", t, false), "/vt/lyrs=m@113&hl=en&z=2&x=1&y=2");
    // In quadkey mode, a template without %s gets the quadkey plus ".png?g=1" appended. With %s,
    // as in the next line, the quadkey replaces it and nothing is appended.
    EXPECT_EQ(ExpandTileTemplate("/tiles/r", t, true), "/tiles/r21.png?g=1");
    EXPECT_EQ(ExpandTileTemplate("https://h/tiles/a%s.jpeg?g=9", t, true), "https://h/tiles/a21.jpeg?g=9");
    // "%%" yields a literal percent sign and takes no value.
    EXPECT_EQ(ExpandTileTemplate("/100%%/%d", t, false), "/100%/2");
    // These templates are rejected as a whole: %n, a fourth %d, a trailing lone %, other
    // conversions, and width fields.
    for (const char* bad : {"/%n/%d", "/%d/%d/%d/%d", "/%s%", "/%x", "/%5d"})
        EXPECT_FALSE(ExpandTileTemplate(bad, t, false)) << bad;
}

TEST(TileSource, SplitHostAndRequestPaths) {
    // SplitHost drops the scheme and keeps everything up to the first slash, including a port. A
    // template without a scheme yields an empty host.
    EXPECT_EQ(SplitHost("http://tile.example.org/a/%d/%d/%d.png"), "tile.example.org");
    EXPECT_EQ(SplitHost("https://h:8080"), "h:8080");
    EXPECT_EQ(SplitHost("/no/host"), "");
    // An empty path becomes "/", and a URL with an empty host fails to split.
    EXPECT_EQ(SplitUrl("http://h/x/y")->path, "/x/y");
    EXPECT_EQ(SplitUrl("http://h")->path, "/");
    EXPECT_FALSE(SplitUrl("http:///x"));

    auto osm = CreateTileSource(*FindTileSource("OpenStreetMap (online)"));
    // TilePath returns only the part after the host and takes z, x, y as separate arguments.
    EXPECT_EQ(TilePath(*osm, 13, 4359, 2842), "/13/4359/2842.png");
    EXPECT_EQ(TileUrl(*osm, {13, 4359, 2842}), "https://tile.openstreetmap.org/13/4359/2842.png");
    auto ve = CreateTileSource(*FindTileSource("VirtualEarth (Road)"));
    EXPECT_TRUE(ve->quadkey);
    EXPECT_EQ(TilePath(*ve, 2, 1, 2), "/tiles/r21.png?g=1");
}

TEST(ServerMap, EntriesOfTileMaps) {
    // Resets the serial counter, because each created source takes the next ownScale: 25000 for
    // the first and 25001 for the second. Creation order therefore matters.
    ResetServerMapSerials();
    auto a = CreateTileSource(*FindTileSource("OpenSeaMap (online)"));
    auto b = CreateTileSource(*FindTileSource("OpenStreetMap (online)"));
    EXPECT_EQ(a->ownScale, 25000);
    EXPECT_EQ(b->ownScale, 25001);
    EXPECT_TRUE(a->overlay);
    EXPECT_FALSE(b->overlay);
    EXPECT_EQ(a->flags, 16);
    EXPECT_EQ(a->zoom, 13);
    // dynamic_cast yields nullptr for another calibration type, and the ASSERT stops the test
    // before that pointer is used.
    auto* osm = dynamic_cast<OsmCalibration*>(&a->calibration());
    ASSERT_NE(osm, nullptr);
    EXPECT_EQ(osm->dx(), 4.77);
    EXPECT_EQ(osm->dy(), -4.77);
    EXPECT_EQ(osm->referencePoints().size(), 2u);
    std::string error;
    EXPECT_FALSE(WriteDescriptionFile(*a, 'E', &error));  // tile maps have no description file
}

TEST(ServerMap, OfflineFolders) {
    struct Case {
        const char* folder;
        const char* name;
        bool overlay;
    } cases[] = {
        {"OSM", "OpenStreetMap (offline)", false},
        {"OSMTopo", "Topo (offline)", false},
        {"OSMOvlyHiking", "Hiking (offline)", true},
    };
    for (const auto& c : cases) {
        // Folder names are matched case-sensitively, so "osm" is rejected below.
        EXPECT_TRUE(IsOfflineTileFolder(c.folder));
        // The path is passed with a trailing slash. The url drops that slash, and TilePath adds
        // the separator back before the zoom.
        auto map = CreateOfflineMap(std::string("/card/maps/") + c.folder + "/");
        EXPECT_EQ(map->name, c.name);
        EXPECT_EQ(map->overlay, c.overlay);
        EXPECT_EQ(map->flags, 17);
        EXPECT_FALSE(map->online);
        EXPECT_EQ(map->url, std::string("file:/card/maps/") + c.folder);
        EXPECT_EQ(TilePath(*map, 12, 2180, 1420), std::string("/card/maps/") + c.folder + "/12/2180/1420.png");
        // Offline maps have no server, so there is no URL to build.
        EXPECT_FALSE(TileUrl(*map, {12, 2180, 1420}));
    }
    EXPECT_FALSE(IsOfflineTileFolder("Maps"));
    EXPECT_FALSE(IsOfflineTileFolder("osm"));
}

TEST(SourceConfig, MissingKeyWritesTheDefaults) {
    MemorySourceConfigStore store;
    // SharedTileRegion is shared state that the next test also writes, so it is cleared here
    // first.
    SharedTileRegion() = {};
    auto map = CreateTileSource(*FindTileSource("OpenStreetMap (online)"));
    // A bad url shows that a missing key restores the built-in template.
    map->url = "garbage";
    // With the key absent, loading returns false and writes the defaults into the store, as the
    // checks below confirm.
    EXPECT_FALSE(LoadSourceConfig(*map, store));
    EXPECT_EQ(map->url, "https://tile.openstreetmap.org/%d/%d/%d.png");
    const std::string key = "SOFTWARE\\Ostrafen\\Trekvane\\Map_\\OpenStreetMap (online)";
    // The key is a fixed registry path followed by the source name.
    EXPECT_EQ(SourceConfigKey(map->name), key);
    EXPECT_EQ(store.getString(key, "URL"), map->url);
    EXPECT_EQ(store.getString(key, "Area"), "(0,14544,0,14544)");
    EXPECT_EQ(store.getDword(key, "Zoom"), 13u);
    EXPECT_EQ(store.getDword(key, "Cfg"), 1u);
    EXPECT_EQ(store.getDword(key, "Visible"), 0u);
    EXPECT_EQ(store.getDword(key, "p"), 0u);
}

TEST(SourceConfig, StoredValuesAreReadBack) {
    MemorySourceConfigStore store;
    // The store is filled before the map exists, so every value shown here comes from
    // LoadSourceConfig.
    const std::string key = SourceConfigKey("GoogleMaps (Road)");
    store.setString(key, "URL", "https://maps.example.com/vt?z=%d&x=%d&y=%d");
    store.setString(key, "Area", "(1,2,3,4)");
    store.setDword(key, "Zoom", 9);
    store.setDword(key, "ZoomF", 5);
    store.setDword(key, "ZoomT", 15);
    store.setDword(key, "Visible", 1);
    store.setDword(key, "bkgrnd", 1);
    store.setDword(key, "cache", 2);
    auto map = CreateTileSource(*FindTileSource("GoogleMaps (Road)"));
    ASSERT_TRUE(LoadSourceConfig(*map, store));
    EXPECT_EQ(map->url, "https://maps.example.com/vt?z=%d&x=%d&y=%d");
    EXPECT_TRUE(map->hasServer());
    EXPECT_EQ(TileUrl(*map, {9, 1, 2}), "https://maps.example.com/vt?z=9&x=1&y=2");
    EXPECT_EQ(map->sourceFlag, 1u);  // missing: kept
    EXPECT_TRUE(map->background);
    EXPECT_EQ(map->cacheMode, 2u);
    EXPECT_TRUE(map->visible);
    EXPECT_EQ(map->zoom, 9);
    // Area and the zoom range go into the shared region rather than into the map.
    const TileRegionSettings& region = SharedTileRegion();
    // The Area string "(1,2,3,4)" is parsed into area[0] through area[3] in order.
    EXPECT_EQ(region.area[0], 1);
    EXPECT_EQ(region.area[3], 4);
    EXPECT_EQ(region.zoomFrom, 5);
    EXPECT_EQ(region.zoomTo, 15);

    // A URL without "%" leaves the built-in template in force.
    store.setString(key, "URL", "https://maps.example.com/static.png");
    ASSERT_TRUE(LoadSourceConfig(*map, store));
    // A rejected URL restores the built-in template instead of keeping the custom URL loaded
    // earlier.
    EXPECT_EQ(map->url, BuiltInTemplate("GoogleMaps (Road)"));

    // Saving and loading into a fresh entry gives the same configuration.
    map->url = "https://x.example/%d/%d/%d";
    // A value not used earlier proves that cacheMode really round-trips.
    map->cacheMode = 7;
    MemorySourceConfigStore other;
    // Saving into a separate, empty store means the fresh entry can only get its values from what
    // SaveSourceConfig wrote.
    ASSERT_TRUE(SaveSourceConfig(*map, other));
    auto again = CreateTileSource(*FindTileSource("GoogleMaps (Road)"));
    ASSERT_TRUE(LoadSourceConfig(*again, other));
    EXPECT_EQ(again->url, map->url);
    EXPECT_EQ(again->cacheMode, 7u);
    EXPECT_EQ(again->visible, map->visible);
}

}  // namespace
}  // namespace trek
