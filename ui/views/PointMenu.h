#pragma once
// The menu of a point on the map: a popup of finger-sized rows opened where
// the finger rests, as the platform opens a context menu. It is not modal: a
// chosen row calls back with its command id; a tap outside closes it. The
// release of the press that opened it does not choose (the finger lies on
// the first row then).
#include <functional>
#include <string>

#include "platform/gui/Menu.h"
#include "platform/gui/Window.h"

namespace trek {

class PointMenu {
public:
    static constexpr int kRowHeight = 32;  // times the display scale
    static constexpr int kMinWidth = 140;  // times the display scale

    // Where a menu of `rows` rows opened at `at` lies on a screen of `screen`
    // size: its top-left at the point, moved inward where it would not fit.
    static platform::Rect placement(platform::Point at, int width, int rows, int scale, platform::Size screen);

    // Opens `menu` at the screen point; a menu already open closes first.
    static void open(platform::WindowSystem& system, const platform::Menu& menu, platform::Point at,
                     std::function<void(int id)> chosen);
    static void close();
    static bool isOpen();
};

}  // namespace trek
