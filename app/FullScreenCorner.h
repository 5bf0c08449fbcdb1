#pragma once
// The touch way back from full screen: a small button in the top-right corner
// of the main window, above the panes, shown only while the menu bar is
// hidden. A tap on it leaves full screen; the keys do the same (Escape, "2",
// 0xC3), so that no state of the screen is a dead end for a finger.
#include <functional>

#include "platform/gui/Geometry.h"

namespace trek {

namespace platform {
class Window;
class WindowSystem;
}  // namespace platform

class FullScreenCorner {
public:
    static constexpr int kSize = 28;  // times the display scale

    FullScreenCorner(platform::WindowSystem& system, platform::Window* main, std::function<void()> onTap);
    ~FullScreenCorner();
    FullScreenCorner(const FullScreenCorner&) = delete;
    FullScreenCorner& operator=(const FullScreenCorner&) = delete;

    // Shown in full screen at the top-right of the main window's client area.
    void update(bool fullScreen);
    platform::Window* window() const { return window_; }
    platform::Rect screenRect() const;

private:
    platform::WindowSystem& system_;
    platform::Window* main_;
    platform::Window* window_ = nullptr;
    std::function<void()> onTap_;
    bool pressed_ = false;
};

}  // namespace trek
