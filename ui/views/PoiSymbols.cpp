/*
 * Supplies the bitmaps for POI symbols and draws one POI. scan rebuilds the registry and loads
 * each symbol's bitmap file into a map keyed by lower-case name. The time-stamp and question-mark
 * bitmaps are built from pixel art in the constructor. bitmapFor falls back to the question mark
 * when no bitmap was loaded. draw and drawnRect both place the symbol through symbolOrigin, so the
 * rectangle reported for labels matches what is drawn.
 */
#include "ui/views/PoiSymbols.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "maps/image/BmpReader.h"
#include "res/symbols/BuiltinSymbols.h"
#include "tours/TourFormat.h"
#include "ui/views/MapOverlays.h"

namespace trek {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Fails when the file won't open or either side lies outside 1..1024. Otherwise it decodes the
// whole image, passing the last column and row as the region's far corner.
bool LoadBmp(const std::string& path, platform::Bitmap& out) {
    BmpReader reader;
    if (reader.open(path) != ImageOpenStatus::Ok) return false;
    const BmpHeader& h = reader.header();
    if (h.width <= 0 || h.height <= 0 || h.width > 1024 || h.height > 1024) return false;
    return reader.decodeRegion(PixelRect{0, 0, h.width - 1, h.height - 1}, out);
}

}  // namespace

// Each character is looked up in the art palette. Characters not in the palette leave the pixel
// transparent, and a row that ends early (at a NUL) leaves the rest of that row transparent.
platform::Bitmap BitmapFromArt(const char* const* rows, int size) {
    platform::Bitmap bmp(size, size, platform::ColorRefToPixel(PoiSymbolLibrary::kTransparent));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size && rows[y][x]; ++x) {
            for (const auto& entry : symbols::kArtPalette) {
                if (entry.key != rows[y][x]) continue;
                bmp.setPixel(x, y, platform::ColorRefToPixel(entry.colorRef));
                break;
            }
        }
    }
    return bmp;
}

PoiSymbolLibrary::PoiSymbolLibrary()
    : question_(BitmapFromArt(symbols::kQuestionMarkArt, symbols::kArtSize)),
      timeStamp_(BitmapFromArt(symbols::kTimeStampArt, symbols::kArtSize)) {}

PoiSymbolLibrary& PoiSymbolLibrary::instance() {
    static PoiSymbolLibrary library;
    return library;
}

void PoiSymbolLibrary::scan(const std::string& poiFolder, const std::function<void(const std::string&)>& progress) {
    if (progress) progress("Scanning directories...");
    if (progress) progress("Scanning symbols " + poiFolder);
    // The old bitmaps are dropped before the rescan. A symbol whose file fails to load gets no
    // entry and so draws as the question mark.
    bitmaps_.clear();
    registry_.scan(poiFolder);
    for (const PoiSymbol& symbol : registry_.symbols()) {
        if (symbol.bitmapPath.empty()) continue;
        platform::Bitmap bmp;
        // The key is lower-cased here and in bitmapFor, so name lookups ignore case.
        if (LoadBmp(symbol.bitmapPath, bmp)) bitmaps_.emplace(Lower(symbol.name), std::move(bmp));
        if (progress) progress(std::string());
    }
}

const platform::Bitmap& PoiSymbolLibrary::bitmapFor(const PoiSymbol& symbol) const {
    // The time-stamp name is checked before the map, so it always gets the built-in bitmap.
    if (symbol.name == tourfile::kTimeStampName) return timeStamp_;
    auto it = bitmaps_.find(Lower(symbol.name));
    return it != bitmaps_.end() ? it->second : question_;
}

platform::Point PoiSymbolLibrary::symbolOrigin(const PoiSymbol& symbol, platform::Point position,
                                               platform::Point direction, int s) {
    // The hotspot is halved before scaling, with integer division. A hotspot of 15 at s = 2 gives
    // an offset of 14.
    if (symbol.hotspotX >= 0 && symbol.hotspotY >= 0)
        return {position.x - symbol.hotspotX / 2 * s, position.y - symbol.hotspotY / 2 * s};
    // Centred one symbol size away in the given direction.
    const int size = kDrawnSize * s;
    // With direction (1, 0) and s = 1, the size is 32 and the origin is position.x + 16, so the
    // symbol's centre sits 32 pixels to the right.
    return {position.x + direction.x * size - size / 2, position.y + direction.y * size - size / 2};
}

platform::Rect PoiSymbolLibrary::drawnRect(std::string_view name, platform::Point position, platform::Point direction,
                                          int s) const {
    const platform::Point origin = symbolOrigin(symbolFor(name), position, direction, s);
    return platform::Rect::fromSize(origin.x, origin.y, kDrawnSize * s, kDrawnSize * s);
}

void PoiSymbolLibrary::draw(platform::Canvas& canvas, std::string_view name, platform::Point position,
                            platform::Point direction, int s) const {
    const PoiSymbol& symbol = symbolFor(name);
    const platform::Bitmap& bmp = bitmapFor(symbol);
    const int size = kDrawnSize * s;
    const platform::Point origin = symbolOrigin(symbol, position, direction, s);
    const bool hotspot = symbol.hotspotX >= 0 && symbol.hotspotY >= 0;
    if (!hotspot) {
        // The joining line starts at the circle's rim, so that the position stays clear.
        const double dx = origin.x + size / 2 - position.x, dy = origin.y + size / 2 - position.y;
        // (dx, dy) runs from the position to the symbol's centre. Clamping len to at least 1
        // avoids dividing by zero when the direction is (0, 0). With dx = 32 and dy = 0, the line
        // starts 6 pixels right of the position, on the circle's rim.
        const double len = std::max(1.0, std::hypot(dx, dy));
        canvas.setPen({kCircleColour, 2});
        canvas.line(position.x + static_cast<int>(std::lround(dx * kCircleRadius / len)),
                    position.y + static_cast<int>(std::lround(dy * kCircleRadius / len)), origin.x + size / 2,
                    origin.y + size / 2);
        canvas.setBrush(platform::Brush::hollow());
        DrawEllipse(canvas, {position.x - kCircleRadius, position.y - kCircleRadius, position.x + kCircleRadius + 1,
                        position.y + kCircleRadius + 1});
    }
    // The bitmap is stretched to size×size whatever its own dimensions, and its silver pixels are
    // skipped.
    canvas.transparentFrom(bmp, {0, 0, bmp.width(), bmp.height()}, platform::Rect::fromSize(origin.x, origin.y, size, size),
                           kTransparent);
}

}  // namespace trek
