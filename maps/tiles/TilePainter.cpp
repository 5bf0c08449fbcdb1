#include "maps/tiles/TilePainter.h"

#include <algorithm>
#include <cstdio>

#include "maps/tiles/ServerMap.h"
#include "platform/gui/Canvas.h"
#include "platform/io/Network.h"

namespace trek {

namespace {

constexpr uint32_t kPlaceholderGrey = 0xE0E0E0;  // red, green and blue 224
constexpr uint32_t kPlaceholderText = 0x0000FF;  // red (COLORREF)
constexpr uint32_t kFillerWhite = 0xF8F8F8;

platform::Bitmap MakePlaceholder(const char* text) {
    platform::Bitmap b(kTileSize, kTileSize, platform::ColorRefToPixel(kPlaceholderGrey));
    if (text) {
        platform::Canvas c(b);
        platform::Font font;
        font.face = "Arial";
        font.height = -32;
        font.weight = 700;
        c.setFont(font);
        c.setTextColor(kPlaceholderText);
        c.setBackgroundMode(platform::BackgroundMode::Transparent);
        c.drawText(text, platform::Rect{0, 0, kTileSize, kTileSize}, platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE);
    }
    return b;
}

}  // namespace

const platform::Bitmap& PlaceholderTile(TilePlaceholder kind) {
    // Made once, shared by all tile maps for the whole run.
    static const platform::Bitmap tiles[] = {MakePlaceholder(nullptr), MakePlaceholder(kTileLoadingText),
                                             MakePlaceholder(kTileErrorText), MakePlaceholder(kTileNoMapText)};
    return tiles[int(kind)];
}

TileRange TileRangeFor(int west, int north, int east, int south, int z) {
    const TileAddress nw = LatLonToTile(west, north, z), se = LatLonToTile(east, south, z);
    const int32_t last = int32_t((int64_t(1) << z) - 1);
    TileRange r;
    r.z = z;
    r.x0 = std::clamp(nw.x, 0, last);
    r.y0 = std::clamp(nw.y, 0, last);
    r.x1 = std::clamp(se.x, 0, last);
    r.y1 = std::clamp(se.y, 0, last);
    return r;
}

TileDrawResult DrawServerMap(platform::Canvas& canvas, ServerMap& map, const TileViewRequest& view,
                             const TileLoaderEnvironment& env, const std::function<void()>& onConnectionFailed) {
    TileDrawResult result;
    if (!map.visible || !view.toScreen) return result;
    const int z = ZoomFromScale(view.scale);
    const TileRange range = TileRangeFor(view.west, view.north, view.east, view.south, z);
    result.range = range;
    // A view at low zoom can cover thousands of tiles; beyond two screens of
    // them nothing sensible can be shown anyway.
    if (range.count() > 512) return result;
    const std::shared_ptr<TileMapState>& state = map.tileState();
    // About two screens of tiles in each direction plus a margin.
    const platform::Rect area = canvas.clipRect();
    const size_t wanted = TileMemoryCache::capacityForScreen(area.right - area.left, area.bottom - area.top);
    if (state->memory.capacity() < wanted) state->memory.setCapacity(wanted);
    const int pane = view.pane & 1;
    TileWindow window = state->window(pane);
    TileRange filling;
    {
        std::lock_guard lock(state->mutex);
        filling = state->filling[pane];
    }
    // Tiles that failed are asked for again, but not at every repaint.
    const bool retry = window.missing > 0 && map.online && TileSteadySeconds() - window.finishedAt >= kTileRetrySeconds;
    const bool held = window.range.contains(range) && window.complete && !retry;
    const bool underWay = filling.contains(range) && state->pendingLoads > 0;
    if ((!held && !underWay) || state->reload) {
        if (view.allowLoad) {
            if (map.online && !platform::Network::ensureConnection(map.url)) {
                result.connectionFailed = true;
                if (onConnectionFailed) onConnectionFailed();  // drawing goes on; tiles show the error
            }
            StartTileLoader(state, TileSourceView::of(map), range, pane, env);
            result.loaderStarted = true;
            state->reload = false;
        }
    }
    // What the window holds is drawn at once; the rest shows why it is missing.
    const bool loading = result.loaderStarted || state->pendingLoads > 0;
    for (int32_t y = range.y0; y <= range.y1; ++y) {
        for (int32_t x = range.x0; x <= range.x1; ++x) {
            const TileEdges e = TileBounds(x, y, z);
            const platform::Point a = view.toScreen({e.west, e.north}), b = view.toScreen({e.east, e.south});
            const platform::Rect dst{a.x, a.y, b.x, b.y};
            if (dst.right <= dst.left || dst.bottom <= dst.top) continue;
            TileBitmap tile = window.at({z, x, y});
            if (tile) {
                canvas.stretchFrom(*tile, {0, 0, tile->width(), tile->height()}, dst);
                continue;
            }
            ++result.placeholders;
            const TilePlaceholder kind = loading ? TilePlaceholder::Loading
                                         : map.online ? TilePlaceholder::ErrorLoading
                                                      : TilePlaceholder::NoMap;
            if (dst.right - dst.left == kTileSize && dst.bottom - dst.top == kTileSize) {
                canvas.copyFrom(PlaceholderTile(kind), {0, 0, kTileSize, kTileSize}, {dst.left, dst.top});
                continue;
            }
            // A tile drawn larger or smaller than 256 pixels: the placeholder's
            // text keeps its size instead of being stretched out of the view.
            canvas.fillRect(dst, kPlaceholderGrey);
            // The text centred in the part of the tile that is on the screen.
            const platform::Rect clip = canvas.clipRect();
            const platform::Rect visible{std::max(dst.left, clip.left), std::max(dst.top, clip.top),
                                         std::min(dst.right, clip.right), std::min(dst.bottom, clip.bottom)};
            platform::Font font;
            font.height = -std::clamp((dst.right - dst.left) / 8, 12, 32 * std::max(1, view.displayScale));
            font.weight = 700;
            canvas.setFont(font);
            canvas.setTextColor(kPlaceholderText);
            canvas.setBackgroundMode(platform::BackgroundMode::Transparent);
            const char* text = kind == TilePlaceholder::Loading        ? kTileLoadingText
                               : kind == TilePlaceholder::ErrorLoading ? kTileErrorText
                                                                       : kTileNoMapText;
            // Smaller where only a sliver of the tile shows, so that the word stays whole.
            auto fits = [&] {
                const platform::Size size = canvas.textExtent(text);
                return size.width <= visible.right - visible.left - 8 && size.height <= visible.bottom - visible.top - 4;
            };
            while (font.height < -12 && !fits()) {
                font.height += 2;
                canvas.setFont(font);
            }
            // A strip too thin for the word shows only the grey.
            if (fits()) canvas.drawText(text, visible, platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE);
        }
    }
    // The progress, or why tiles are missing, in the status corner.
    const int progress = state->progress;
    const int status = state->loadStatus;
    std::string text;
    if (progress >= 0) {
        text = std::string(kTileLoadingText) + " " + std::to_string(progress) + "%";
    } else if (map.online && status == kTileServerPage) {
        text = std::string(kTileErrorText) + ": the server sent a page, not tiles";
    } else if (map.online && status == kTileNotObtained && result.placeholders > 0) {
        text = kTileErrorText;
    }
    if (!text.empty()) {
        const int s = std::max(1, view.displayScale);
        platform::Font font;
        font.height = -12 * s;
        font.weight = 700;
        canvas.setFont(font);
        const platform::Size size = canvas.textExtent(text);
        const platform::Rect clip = canvas.clipRect();
        // Top right: the name lines take the top left, the scale bar and zoom buttons the bottom.
        const platform::Rect box{clip.right - size.width - 8 * s, clip.top, clip.right, clip.top + size.height + 6 * s};
        canvas.fillRect(box, kFillerWhite);
        canvas.setTextColor(progress >= 0 ? 0x000000 : kPlaceholderText);
        canvas.setBackgroundMode(platform::BackgroundMode::Transparent);
        canvas.textOut(box.left + 4 * s, box.top + 3 * s, text);
    }
    return result;
}

}  // namespace trek
