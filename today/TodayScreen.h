#pragma once
// The start screen as trektoday plays it: one full-screen window with a
// background picture (the watermark) and the registered items stacked from the
// top, each drawn by the library its "DLL" value names. The screen asks every
// item whether it changed (WM_TODAYCUSTOM_QUERYREFRESHCACHE) and lays them out
// again by the heights they set; taps reach the item windows as on any window.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/DynamicLibrary.h"
#include "platform/core/Registry.h"
#include "platform/core/Sync.h"
#include "platform/gui/WindowSystem.h"
#include "today/TodayInterface.h"

namespace trek::today {

class TodayScreen {
public:
    struct Environment {
        platform::WindowSystem* system = nullptr;
        platform::Registry* registry = nullptr;
    };

    struct Item {
        std::string key;     // the item's key name below kTodayItemsKey
        std::string dll;     // the "DLL" value as stored
        TODAYLISTITEM record;
        platform::DynamicLibrary library;
        platform::WindowId windowId = 0;
    };

    explicit TodayScreen(Environment env);
    // Destroys the item windows, then unloads their libraries.
    ~TodayScreen();
    TodayScreen(const TodayScreen&) = delete;
    TodayScreen& operator=(const TodayScreen&) = delete;

    // The screen window, full screen, made the main window.
    platform::Window* window() const { return window_; }

    // Reads the custom items of the registry, loads each library and lets it
    // create its item window. Returns the number of items shown; each item
    // that could not be shown adds a line to `problems`.
    int loadItems(std::vector<std::string>* problems);

    // Rereads the registry file when it changed, and shows the items anew when
    // their registrations changed (trekvane registers its item when it first
    // starts). True when the items were rebuilt; `problems` as for loadItems.
    bool rebuildIfChanged(std::vector<std::string>* problems);

    // Sets the ready event; items size themselves only after it.
    void signalReady();
    bool ready() const { return ready_->isSet(); }

    // Asks every item whether it changed; lays out and repaints when one did.
    // Returns how many answered TRUE.
    int refresh();

    const std::vector<std::unique_ptr<Item>>& items() const { return items_; }
    // The item's window while it exists.
    platform::Window* itemWindow(const Item& item) const { return env_.system->find(item.windowId); }

    // The watermark's colour at a screen point (COLORREF): a pale relief map.
    uint32_t watermarkPixel(int x, int y) const;

    static constexpr uint32_t kRefreshTimer = 1;
    static constexpr uint32_t kRefreshMs = 500;
    static constexpr int kTop = 0;  // items start at the top of the screen

private:
    int64_t proc(platform::Window& w, const platform::Message& m);
    void layout();
    void paintWatermark(platform::Canvas& canvas, const platform::Rect& rect, platform::Point screenOffset) const;
    bool loadItem(const std::string& key, std::string* problem);
    void unloadItems();
    // What the items' registrations say, to see whether they changed.
    std::vector<std::string> registrations() const;
    std::string fileStamp() const;

    Environment env_;
    platform::Window* window_ = nullptr;
    std::shared_ptr<platform::Event> ready_;
    std::vector<std::unique_ptr<Item>> items_;
    std::vector<std::string> loadedRegistrations_;
    std::string loadedStamp_;
};

}  // namespace trek::today
