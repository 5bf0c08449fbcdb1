#pragma once
// A device root and registry file of the test's own, the item's registration,
// and the art the item draws, for comparing screens pixel by pixel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Bitmap.h"
#include "platform/core/Paths.h"
#include "platform/core/Registry.h"
#include "res/today/TodayArt.h"
#include "settings/SettingsKeys.h"
#include "tests/gui/ProcessSupport.h"
#include "today/TodayInterface.h"

namespace trek::today::testing {

inline std::string LibraryPath() { return std::string(TREK_BIN_DIR) + "/libtrektoday.so"; }

// The item as trekvane registers it, and an installation folder.
inline void RegisterItem(platform::Registry& registry, const std::string& dll, const std::string& installFolder) {
    registry.setString(platform::HKey::LocalMachine, kTodayItemKey, "DLL", dll);
    registry.setDword(platform::HKey::LocalMachine, kTodayItemKey, "Type", kCustomItemType);
    registry.setDword(platform::HKey::LocalMachine, kTodayItemKey, "Options", 0);
    if (!installFolder.empty()) registry.setString(platform::HKey::LocalMachine, kSettingsKey, "InsDir", installFolder);
}

// A stand-in for trekvane: writes its arguments and its view of the data
// locations to `marker` when started.
inline void WriteStandIn(const std::string& folder, const std::string& marker) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/trekvane";
    std::ofstream(path) << "#!/bin/sh\n"
                        << "echo \"args:$#\" > '" << marker << ".tmp'\n"
                        << "echo \"registry:$TREKVANE_REGISTRY\" >> '" << marker << ".tmp'\n"
                        << "echo \"root:$TREKVANE_ROOT\" >> '" << marker << ".tmp'\n"
                        << "mv '" << marker << ".tmp' '" << marker << "'\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

struct Art {
    const today_art::IconImage* icons;  // 16, 32, 48
    const today_art::BannerImage* banner;
};
inline Art NormalArt() { return {today_art::kIcon101, &today_art::kBanner1003}; }
inline Art SiblingArt() { return {today_art::kIcon102, &today_art::kBanner1004}; }

inline const uint32_t* IconPixels(const Art& art, int size) {
    for (int i = 0; i < 3; ++i)
        if (art.icons[i].size == size) return art.icons[i].argb;
    return nullptr;
}

// Counts the pixels of `screen` that differ from what the item should show at
// item row top `top` with scale s: the icon's opaque pixels at (2s, 2s), the
// banner at (28s, 2s) enlarged s times, and `background(x, y)` (COLORREF)
// wherever the banner is transparent. `where` names the first difference.
template <typename Background>
int ItemDifferences(const platform::Bitmap& screen, int top, int s, const Art& art, Background background,
                    std::string* where) {
    int differing = 0;
    auto check = [&](int x, int y, uint32_t expectedColorRef, const char* what) {
        const uint32_t actual = platform::PixelToColorRef(screen.pixel(x, y));
        if (actual == expectedColorRef) return;
        if (differing++ == 0 && where) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "%s at (%d, %d): 0x%06X instead of 0x%06X", what, x, y, actual, expectedColorRef);
            *where = buf;
        }
    };
    const int iconSize = 16 * s;
    const uint32_t* icon = IconPixels(art, iconSize);
    for (int y = 0; y < iconSize && icon; ++y)
        for (int x = 0; x < iconSize; ++x) {
            const uint32_t p = icon[y * iconSize + x];
            if ((p >> 24) == 0xFF) check(2 * s + x, top + 2 * s + y, platform::PixelToColorRef(p), "icon");
        }
    const auto& b = *art.banner;
    for (int y = 0; y < b.height * s; ++y)
        for (int x = 0; x < b.width * s; ++x) {
            const uint32_t rgb = b.rgb[(y / s) * b.width + x / s];
            const int sx = 28 * s + x, sy = top + 2 * s + y;
            if (rgb == 0xE6C78A)
                check(sx, sy, background(sx, sy), "background under the banner");
            else
                check(sx, sy, platform::PixelToColorRef(rgb), "banner");
        }
    return differing;
}

}  // namespace trek::today::testing
