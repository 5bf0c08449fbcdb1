#pragma once
// What every view's own table of sizes and colours is made of, and the two
// small text helpers the views share. Sizes are at display scale 1.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/gui/Font.h"

namespace trek {

struct ViewStyleRow {
    int item;         // the view's own item enum
    int size;         // pixels at scale 1
    uint32_t colour;  // COLORREF
};

// The program's face at a character height (pixels) and weight.
inline platform::Font ViewFont(int height, int weight = 400) {
    platform::Font f;
    f.height = -height;
    f.weight = weight;
    return f;
}

// A short formatted text (at most 95 bytes).
template <typename... Args>
std::string ViewPrintf(const char* format, Args... args) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

}  // namespace trek
