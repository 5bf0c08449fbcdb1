/*
 * Turns the menu art tables into bitmaps on the first request and then serves them by id. Each
 * character of an art row is looked up in the palette to get its pixel colour. The decoded bitmaps
 * stay in a function-static map.
 */
#include "ui/toolkit/MenuArt.h"

#include <map>
#include <mutex>

#include "res/menus/MenuArt.h"

namespace trek {

namespace {

platform::Bitmap Decode(const menuart::Art& art) {
    uint32_t colours[256] = {};
    // A character with no palette entry keeps colour 0. The cast to unsigned char keeps characters
    // above 127 inside the 256 slots.
    for (const auto& p : menuart::kPalette) colours[static_cast<unsigned char>(p.key)] = platform::ColorRefToPixel(p.colorRef);
    platform::Bitmap bitmap(art.width, art.height);
    for (int y = 0; y < art.height; ++y)
        for (int x = 0; x < art.width; ++x)
            bitmap.setPixel(x, y, colours[static_cast<unsigned char>(art.rows[y][x])]);
    return bitmap;
}

}  // namespace

const platform::Bitmap* MenuArtBitmap(int id) {
    static std::once_flag once;
    static std::map<int, platform::Bitmap> bitmaps;
    // call_once decodes every art entry exactly once, even when several threads ask first. After
    // that the map is only read, so the returned pointers stay valid.
    std::call_once(once, [] {
        for (const auto& art : menuart::kArt) bitmaps.emplace(art.id, Decode(art));
    });
    auto it = bitmaps.find(id);
    return it == bitmaps.end() ? nullptr : &it->second;
}

}  // namespace trek
