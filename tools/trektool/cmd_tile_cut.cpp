// trektool tiles cut: a calibrated raster map cut into an offline tile folder
// ("OSM…" layout, "<folder>/z/x/y.png") that trekvane shows as an offline
// tile map and that a tile server can serve.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "maps/catalogue/MapLoading.h"
#include "maps/image/PixelRect.h"
#include "maps/image/RasterMap.h"
#include "maps/tiles/TileAddress.h"
#include "maps/tiles/TileCache.h"
#include "maps/tiles/TilePainter.h"
#include "platform/core/Bitmap.h"
#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "tools/trektool/Command.h"

namespace trek::tool {

namespace {

// Geo position of a point given in tile pixels of zoom z (inverse Web Mercator).
GeoPoint TilePixelToGeo(double px, double py, int z) {
    // n is the world width in pixels at zoom z: 256 at z 0, 512 at z 1; for example, px = 128 at z
    // 0 gives lon 0.
    const double n = std::ldexp(256.0, z);
    const double lon = px / n * 360.0 - 180.0;
    const double lat = std::atan(std::sinh(M_PI * (1 - 2 * py / n)));
    return {DegreesToGeoRounded(lon), int32_t(std::lround(lat * 1e8))};
}

// Decodes the whole map once, then for each tile of each zoom samples one map pixel per tile pixel
// and writes a PNG only for tiles that touch the map.
int RunCut(const std::vector<std::string>& args) {
    const char* usage = "usage: tiles cut MAP -z FROM-TO -o FOLDER";
    std::string file, zoom, folder;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-z" && i + 1 < args.size()) zoom = args[++i];
        else if (args[i] == "-o" && i + 1 < args.size()) folder = args[++i];
        else if (file.empty() && args[i][0] != '-') file = args[i];
        else return UsageError(usage);
    }
    int from, to;
    char tail;
    if (file.empty() || folder.empty() || zoom.empty()) return UsageError(usage);
    // Returning 2 means both numbers were read with nothing after them; for example, "15" falls
    // through to the second scan and gives 15-15, while "13-" and "13-16x" end as usage errors.
    if (std::sscanf(zoom.c_str(), "%d-%d%c", &from, &to, &tail) != 2) {
        if (std::sscanf(zoom.c_str(), "%d%c", &from, &tail) != 1) return UsageError("-z wants FROM-TO, e.g. 13-16");
        to = from;
    }
    if (from < 0 || to > kTileMaxZoom || from > to) return UsageError("-z wants 0 <= FROM <= TO <= 18");
    std::string error;
    auto map = OpenMapFile(file, &error);
    if (!map) return Failure(error);
    const MapCalibration& cal = map->calibration();
    if (!cal.calibrated()) return Failure(file + " is not calibrated");
    const int32_t w = map->imageWidth(), h = map->imageHeight();
    platform::Bitmap image;
    // The whole image is held in memory; the size check keeps the indexing in the sampling loop
    // inside the bitmap.
    if (!map->decodeRegion(PixelRect{0, 0, w - 1, h - 1}, image) || image.width() != w || image.height() != h)
        return Failure("cannot decode " + file);
    // The map's extent from its corners (pixel rows count upward from the bottom).
    int32_t west = INT32_MAX, east = INT32_MIN, north = INT32_MIN, south = INT32_MAX;
    // Only the four corners are converted, so the extent is the box around them.
    for (auto [x, y] : {std::pair{0, 0}, {w, 0}, {0, h}, {w, h}}) {
        const GeoPoint g = cal.pixelToGeo(x, y).geo;
        west = std::min(west, g.lon), east = std::max(east, g.lon);
        north = std::max(north, g.lat), south = std::min(south, g.lat);
    }
    int written = 0;
    for (int z = from; z <= to; ++z) {
        const TileRange r = TileRangeFor(west, north, east, south, z);
        // The limit is checked per zoom before that zoom is written, so tiles of lower zooms that
        // were already written stay on disk.
        if (r.count() > 100000) return Failure("zoom " + std::to_string(z) + " would need more than 100000 tiles");
        for (int32_t ty = r.y0; ty <= r.y1; ++ty)
            for (int32_t tx = r.x0; tx <= r.x1; ++tx) {
                // Tile pixels that no map pixel covers keep this fill colour.
                platform::Bitmap tile(kTileSize, kTileSize, 0xFFE0E0E0);
                int inside = 0;
                for (int py = 0; py < kTileSize; ++py)
                    for (int px = 0; px < kTileSize; ++px) {
                        // The half-pixel offset samples the centre of each tile pixel.
                        const GeoPoint g = TilePixelToGeo(tx * 256.0 + px + 0.5, ty * 256.0 + py + 0.5, z);
                        const PixelPoint p = cal.geoToPixel(g, true);
                        // geoToPixel's result is divided by 100 with floor; for example, 1234
                        // gives pixel 12 and -50 gives -1, which is skipped as outside.
                        const int ix = int(std::floor(p.x / 100.0)), iy = int(std::floor(p.y / 100.0));
                        if (ix < 0 || iy < 0 || ix >= w || iy >= h) continue;
                        // iy counts up from the bottom row, so it is mirrored into a bitmap row:
                        // with h = 1000, iy 0 reads row 999.
                        tile.setPixel(px, py, image.pixel(ix, h - 1 - iy));
                        ++inside;
                    }
                // Tiles that miss the map entirely are not written at all.
                if (inside == 0) continue;
                char path[64];
                std::snprintf(path, sizeof path, "/%d/%d/%d.png", z, tx, ty);
                const std::string out = folder + path;
                platform::MakeDirectories(platform::PathFolder(out));
                if (!tile.writePng(out, false, &error)) return Failure(error);
                ++written;
            }
        // This count is the whole tile range of the zoom, skipped empty tiles included.
        std::fprintf(stderr, "zoom %d: %lld tiles\n", z, (long long)r.count());
    }
    // written counts only the PNG files actually saved, across all zooms.
    std::printf("%d tiles written into %s\n", written, folder.c_str());
    return 0;
}

}  // namespace

TREKTOOL_COMMAND("tiles cut", "tiles cut MAP -z FROM-TO -o FOLDER  cut a calibrated map into an offline tile folder",
                 RunCut);

}  // namespace trek::tool
