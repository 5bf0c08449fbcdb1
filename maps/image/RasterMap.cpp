/*
 * Turns one image file into a drawable map. openImage or attachImage picks a reader through the
 * image-kind lookup and copies its size, depth and dpi into the map. placementFor maps a
 * viewport's centre through the calibration to the image region it covers. drawPlacement decodes
 * that region, either as one cached window reused across draws or band by band, and copies rows
 * into the target. A process-wide overlay hook, swapped under a mutex, runs after each draw that
 * put pixels in the target; a shared stop flag can end banded draws early.
 */
#include "maps/image/RasterMap.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "maps/image/ImageKinds.h"
#include "maps/image/ImageMessages.h"
#include "platform/core/Paths.h"
#include "platform/core/UserMessage.h"

namespace trek {

namespace {
std::mutex g_hookMutex;
MapOverlayHook& Hook() {
    static MapOverlayHook hook;
    return hook;
}
}  // namespace

std::atomic<bool>& MapDrawStopFlag() {
    static std::atomic<bool> stop{false};
    return stop;
}

void SetMapOverlayHook(MapOverlayHook hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    Hook() = std::move(hook);
}

// Replaces only the first %s; a pattern without one comes back unchanged.
std::string FormatMapMessage(const char* pattern, const std::string& value) {
    std::string text(pattern);
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

RasterMap::RasterMap() = default;
RasterMap::~RasterMap() = default;

std::unique_ptr<RasterMap> RasterMap::openImage(const std::string& path) {
    auto map = std::make_unique<RasterMap>();
    map->setImagePath(path);
    map->setName(platform::PathFileName(path));
    // The image is attached before the description path and date are set, so a failed open returns
    // nullptr with its messages already shown.
    if (!map->attachImage(true)) return nullptr;
    map->setDescriptionPath(platform::PathWithoutExtension(path) + ".CAL");
    map->setDate(TodayDateText());
    map->visible = true;
    return map;
}

bool RasterMap::attachImage(bool showMessages) {
    releaseWindow();
    loaded_ = false;
    // The file must exist before any decoder is asked about it.
    ImageOpenStatus status = ImageOpenStatus::NotFound;
    reader_.reset();
    // access runs first, so a missing file yields NotFound with its message. An existing file with
    // no reader for its kind yields Unreadable and stays silent here.
    if (::access(imagePath.c_str(), F_OK) == 0) {
        reader_ = CreateImageReaderFor(imagePath);
        status = reader_ ? reader_->open(imagePath) : ImageOpenStatus::Unreadable;
    }
    switch (status) {
        case ImageOpenStatus::Ok: break;
        case ImageOpenStatus::NotFound:
            if (showMessages) platform::ShowUserMessage(FormatMapMessage(kFileNotFoundMessage, imagePath), "Error");
            reader_.reset();
            return false;
        case ImageOpenStatus::TooManyBits:
            if (showMessages) platform::ShowUserMessage(kTooManyBitsMessage, name);
            reader_.reset();
            return false;
        case ImageOpenStatus::Unreadable:
            reader_.reset();
            return false;
    }
    const ImageProperties& info = reader_->info();
    setImageSize(info.width, info.height, info.bitsPerPixel, info.dpi);
    progressive_ = info.progressive;
    // The progressive notice is only shown; the map still loads.
    if (progressive_ && showMessages) platform::ShowUserMessage(FormatMapMessage(kProgressiveJpegMessage, platform::PathFileName(imagePath)), "Map");
    loaded_ = true;
    return true;
}

bool RasterMap::decodeRegion(const PixelRect& region, platform::Bitmap& out) {
    if (!reader_) return false;
    return reader_->decodeRegion(region, out);
}

bool RasterMap::placementFor(const MapViewport& view, MapPlacement& placement) const {
    if (!visible || !calibration().calibrated() || view.width <= 0 || view.height <= 0) return false;
    PixelPoint c = calibration().geoToPixel(view.center);
    // Image pixel of the target's top-left corner; rows grow downward on screen.
    const int64_t originX = int64_t(c.x) - view.width / 2;
    const int64_t originY = int64_t(c.y) + view.height / 2;
    const int64_t left = originX, right = originX + view.width - 1;
    const int64_t top = originY, bottom = originY - view.height + 1;
    // int64 keeps the corners exact for centres far off the image; the view is rejected when it
    // lies wholly beside, below or above the image.
    if (right < 0 || top < 0 || left >= imageWidth() || bottom >= imageHeight()) return false;
    // The corners are clamped into int32 range before ClipToImage cuts them to the image.
    PixelRect wanted{static_cast<int32_t>(std::max<int64_t>(left, INT32_MIN)),
                     static_cast<int32_t>(std::max<int64_t>(bottom, INT32_MIN)),
                     static_cast<int32_t>(std::min<int64_t>(right, INT32_MAX)),
                     static_cast<int32_t>(std::min<int64_t>(top, INT32_MAX))};
    placement.region = ClipToImage(wanted, imageWidth(), imageHeight());
    if (placement.region.empty()) return false;
    // If the view starts left of the image, say originX −50, the clipped region starts at 0 and
    // lands 50 pixels into the target; targetY works the same way from the top.
    placement.targetX = static_cast<int>(placement.region.left - originX);
    placement.targetY = static_cast<int>(originY - placement.region.top);
    return true;
}

bool RasterMap::draw(platform::Bitmap& target, const MapViewport& view, DrawMode mode) {
    MapPlacement placement;
    if (!placementFor(view, placement)) return false;
    return drawPlacement(target, placement, mode);
}

void RasterMap::copyToTarget(platform::Bitmap& target, const platform::Bitmap& source, const PixelRect& sourceRect,
                             const PixelRect& region, const MapPlacement& placement) const {
    // region lies inside both sourceRect (what source holds) and placement.region.
    for (int32_t y = region.top; y >= region.bottom; --y) {
        // Rows are walked from the top down; ty counts from placement.region.top, so the
        // placement's top row lands at targetY.
        int ty = placement.targetY + (placement.region.top - y);
        if (ty < 0 || ty >= target.height()) continue;
        int tx = placement.targetX + (region.left - placement.region.left);
        int sx = region.left - sourceRect.left;
        int count = region.width();
        // A negative tx drops that many leading pixels from both source and copy; count is then
        // also trimmed at the target's right edge.
        if (tx < 0) {
            sx -= tx;
            count += tx;
            tx = 0;
        }
        count = std::min(count, target.width() - tx);
        if (count <= 0) continue;
        std::memcpy(target.row(ty) + tx, source.row(sourceRect.top - y) + sx, static_cast<size_t>(count) * 4);
    }
}

bool RasterMap::drawPlacement(platform::Bitmap& target, const MapPlacement& placement, DrawMode mode) {
    const PixelRect& region = placement.region;
    // A placement reaching past the image is refused rather than clipped, since the copy indexes
    // source rows from it.
    if (region.empty() || ClipToImage(region, imageWidth(), imageHeight()) != region) return false;
    bool drawn = false;
    if (mode == DrawMode::Cached) {
        if (!ensureWindow(region)) return false;
        copyToTarget(target, decoded_, window_, region, placement);
        drawn = true;
    } else {
        // Whole 256-pixel columns, bands of 256 rows from the top; each band is
        // decoded, copied and freed before the next.
        PixelRect wide = region;
        // Example: region x 300..700 widens to 256..767, clipped to the image's last column.
        wide.left = region.left / kBandSize * kBandSize;
        wide.right = std::min(imageWidth() - 1, (region.right / kBandSize + 1) * kBandSize - 1);
        platform::Bitmap band;
        // With region top 1000 and bottom 400, the bands are 1000..745, 744..489 and 488..400.
        for (int32_t top = region.top; top >= region.bottom; top -= kBandSize) {
            if (MapDrawStopFlag().load()) break;
            PixelRect bandRect{wide.left, std::max(region.bottom, top - kBandSize + 1), wide.right, top};
            // A failing band stops the draw but keeps the bands already copied; drawn then says
            // whether any landed.
            if (!decodeRegion(bandRect, band)) break;
            ++decodeCount_;
            PixelRect part{region.left, bandRect.bottom, region.right, bandRect.top};
            copyToTarget(target, band, bandRect, part, placement);
            drawn = true;
        }
    }
    // The hook is copied under the lock and called after release, so a hook may replace itself
    // through SetMapOverlayHook without blocking on the mutex.
    MapOverlayHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = Hook();
    }
    if (drawn && hook) hook(target, *this, placement);
    return drawn;
}

bool RasterMap::ensureWindow(const PixelRect& wanted) {
    // A held window is reused only when it covers all of wanted; a partial overlap is decoded
    // anew.
    if (!decoded_.empty() && window_.contains(wanted)) return true;
    // The old bitmap is freed before the new decode, so the two never occupy memory together.
    releaseWindow();
    if (!decodeRegion(wanted, decoded_)) {
        releaseWindow();
        return false;
    }
    ++decodeCount_;
    window_ = wanted;
    return true;
}

void RasterMap::releaseWindow() {
    decoded_ = platform::Bitmap();
    window_ = PixelRect{};
}

std::string RasterMap::infoText() const {
    char text[1024];
    // snprintf cuts the text at 1023 characters for a very long path.
    std::snprintf(text, sizeof text, "File: %s\r\nDate: %s\r\nWidth=%d, Height=%d\r\nBits per pixel: %d",
                  imagePath.c_str(), date.c_str(), imageWidth(), imageHeight(), bitsPerPixel());
    return text;
}

}  // namespace trek
