/*
 * Opens single map files and adds them to the catalogue. OpenMapFile chooses its route by the kind
 * of file: a tiled container, a calibration or description file, or a plain image. LoadMap accepts
 * only calibration kinds. It writes its own description beside a foreign file, can write a tiled
 * .tvm copy, and adds the raster map only after every step has succeeded. WriteTvmCopy fills a
 * write request from the map, which decodes image regions on demand.
 */
#include "maps/catalogue/MapLoading.h"

#include "maps/calibration/DescriptionFile.h"
#include "maps/calibration/formats/MapFileReader.h"
#include "maps/image/ImageKinds.h"
#include "maps/image/TiledMap.h"
#include "maps/image/TvmWriter.h"
#include "platform/core/Paths.h"

namespace trek {

namespace {

// Always returns false; the error text is stored only when a target string is given.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// A description or calibration file turned into a raster map with its image.
std::unique_ptr<RasterMap> MapFromCalibrationFile(const std::string& path, MapFileResult& read, std::string* error) {
    auto map = std::make_unique<RasterMap>();
    // read is an output so that LoadMap can see which kind of file was read.
    read = ReadMapFile(path, *map);
    if (!read.ok) {
        Fail(error, read.error);
        return nullptr;
    }
    // Tour and world descriptions are rejected here.
    if (map->type != kMapTypeRaster) {
        Fail(error, "not a raster map: " + path);
        return nullptr;
    }
    if (!map->attachImage(true)) {
        Fail(error, "cannot read the image " + map->imagePath);
        return nullptr;
    }
    // A map that cannot be calibrated gets a linear calibration from the same reference points.
    if (!map->calibration().calibrated() && !map->calibration().calibrate()) {
        auto linear = CreateCalibration(CalibrationKind::Linear);
        linear->setReferencePoints(map->calibration().referencePoints());
        linear->calibrate();
        map->setCalibration(std::move(linear));
    }
    return map;
}

}  // namespace

std::string LoadedDescriptionPath(const std::string& path, bool foreignCal) {
    // For example, "maps/alps.map" gives "maps/alps.CAL" when the file is not a Touratech one.
    return foreignCal ? OwnDescriptionPathFor(path) : platform::PathWithoutExtension(path) + ".CAL";
}

std::unique_ptr<RasterMap> OpenMapFile(const std::string& path, std::string* error) {
    // Containers are checked first, so a container never reaches the calibration readers.
    if (ContainerKindFor(path) != ContainerKind::None) {
        auto map = TiledMap::openContainer(path);
        if (!map) Fail(error, "cannot read the container " + path);
        return map;
    }
    if (MapFileKindFor(path) != MapFileKind::Unknown) {
        MapFileResult read;
        return MapFromCalibrationFile(path, read, error);
    }
    // Every other path is tried as a plain image.
    auto map = RasterMap::openImage(path);
    if (!map) Fail(error, "cannot open " + path);
    return map;
}

MapLoadResult LoadMap(const std::string& path, MapCatalogue& catalogue, const MapLoadOptions& options) {
    MapLoadResult result;
    // Unlike OpenMapFile, containers and bare images are rejected.
    if (MapFileKindFor(path) == MapFileKind::Unknown) {
        result.error = "not a map file (" + MapFileExtensionList() + "): " + path;
        return result;
    }
    MapFileResult read;
    std::unique_ptr<RasterMap> map = MapFromCalibrationFile(path, read, &result.error);
    if (!map) return result;
    // Our own description goes beside the file; a foreign ".CAL" is never overwritten.
    const bool foreignCal = read.kind == MapFileKind::Touratech;
    // A file that is already our own description is not written again.
    if (read.kind != MapFileKind::Description) {
        map->setDescriptionPath(LoadedDescriptionPath(path, foreignCal));
        // On failure, ok stays false and the map is discarded.
        if (!WriteDescriptionFile(*map, options.eastLetter, &result.error)) return result;
    }
    result.descriptionPath = DescriptionTargetPath(*map);
    if (options.tiledCopy) {
        result.tvmPath = WriteTvmCopy(*map, "", options.tileSize, options.progress, &result.error);
        if (result.tvmPath.empty()) return result;
    }
    // The catalogue takes ownership only after every earlier step has succeeded.
    result.entry = catalogue.add(std::move(map));
    result.ok = true;
    return result;
}

std::string WriteTvmCopy(RasterMap& map, const std::string& target, int tileSize, std::function<void(int)> progress,
                         std::string* error) {
    TvmWriteRequest request;
    // For example, image "maps/alps.png" gives "maps/alps.tvm" when no target is given.
    request.path = target.empty() ? platform::PathWithoutExtension(map.imagePath) + ".tvm" : target;
    if (request.path == map.imagePath) {
        Fail(error, "the copy would replace the map itself");
        return {};
    }
    request.width = map.imageWidth();
    request.height = map.imageHeight();
    request.tileSize = tileSize;
    request.name = map.name;
    request.visible = map.visible;
    request.background = map.background;
    request.heightDiff = map.heightDiff;
    request.calibration = &map.calibration();
    // The source captures map by reference, which holds because WriteTvm runs before this function
    // returns.
    request.source = [&map](const PixelRect& region, platform::Bitmap& out) { return map.decodeRegion(region, out); };
    request.progress = std::move(progress);
    // An empty path is the failure signal that LoadMap checks.
    if (!WriteTvm(request, error)) return {};
    return request.path;
}

}  // namespace trek
