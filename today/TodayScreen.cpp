/*
 * Runs the start screen: one full-screen main window that paints a computed relief background,
 * plus item windows that libraries listed in the registry create. loadItems walks the item
 * subkeys, and loadItem opens each library and calls its init function. layout then stacks the
 * item windows from kTop by their cyp heights. On the refresh timer, rebuildIfChanged compares the
 * registry file's stamp and then its item values, and reloads every item only if they differ.
 * refresh then asks each item window whether it changed. Item windows are always destroyed before
 * their libraries are released.
 */
#include "today/TodayScreen.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/core/Paths.h"

namespace trek::today {

using platform::Canvas;
using platform::Message;
using platform::Point;
using platform::Rect;
using platform::Window;

TodayScreen::TodayScreen(Environment env) : env_(env) {
    // The event stays set once set: every later query sees the screen ready.
    ready_ = platform::OpenNamedEvent(kShellReadyEvent, true);
    platform::WindowDesc desc;
    desc.className = "DesktopExplorerWindow";
    desc.title = "Today";
    desc.rect = env_.system->screenRect();
    // The procedure captures this, so the TodayScreen must outlive the window, which the
    // destructor destroys.
    window_ = env_.system->create(desc, [this](Window& w, const Message& m) { return proc(w, m); });
    env_.system->setMainWindow(window_);
}

TodayScreen::~TodayScreen() {
    // Items go first: their windows run code from libraries that clearing items_ releases.
    unloadItems();
    if (window_) env_.system->destroy(window_);
    env_.system->collectGarbage();
}

void TodayScreen::unloadItems() {
    // The item windows hold procedures of the libraries: free them while those are loaded.
    for (auto& item : items_)
        if (Window* w = itemWindow(*item)) env_.system->destroy(w);
    env_.system->collectGarbage();
    // Clearing drops each Item together with its record and loaded library.
    items_.clear();
}

// Flattens every value of every item subkey to "key\nname\ntext\ndword". Comparing the vectors
// then catches any value that was added, removed, reordered or edited.
std::vector<std::string> TodayScreen::registrations() const {
    std::vector<std::string> out;
    for (const std::string& key : env_.registry->subkeys(platform::HKey::LocalMachine, kTodayItemsKey))
        for (const auto& v : env_.registry->values(platform::HKey::LocalMachine, std::string(kTodayItemsKey) + "\\" + key))
            out.push_back(key + "\n" + v.name + "\n" + v.text + "\n" + std::to_string(v.dword));
    return out;
}

std::string TodayScreen::fileStamp() const {
    struct stat st;
    // A missing file gives "-" on each call. It then compares equal to itself on each tick and
    // never triggers a reload.
    if (::stat(env_.registry->file().c_str(), &st) != 0) return "-";
    return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

// The cheap stamp check comes first. A file that is touched but has the same item values updates
// the stamp and keeps the loaded items. Returns true only when the items were rebuilt.
bool TodayScreen::rebuildIfChanged(std::vector<std::string>* problems) {
    const std::string stamp = fileStamp();
    if (stamp == loadedStamp_) return false;
    loadedStamp_ = stamp;
    env_.registry->reload();
    if (registrations() == loadedRegistrations_) return false;
    unloadItems();
    loadItems(problems);
    if (window_) window_->invalidate();
    return true;
}

int TodayScreen::loadItems(std::vector<std::string>* problems) {
    // Set here only on the first load. rebuildIfChanged has already stored the new stamp before it
    // calls this.
    if (loadedStamp_.empty()) loadedStamp_ = fileStamp();
    loadedRegistrations_ = registrations();
    const auto keys = env_.registry->subkeys(platform::HKey::LocalMachine, kTodayItemsKey);
    for (const std::string& key : keys) {
        std::string problem;
        // A rejected item is skipped and the others still load. A key whose Type is not
        // kCustomItemType leaves the problem empty, so nothing is reported for it.
        if (!loadItem(key, &problem) && problems && !problem.empty()) problems->push_back(problem);
    }
    layout();
    return static_cast<int>(items_.size());
}

bool TodayScreen::loadItem(const std::string& key, std::string* problem) {
    const std::string path = std::string(kTodayItemsKey) + "\\" + key;
    const auto* reg = env_.registry;
    auto type = reg->getDword(platform::HKey::LocalMachine, path, "Type");
    if (!type || *type != kCustomItemType) return false;  // the items the screen draws itself: none here
    auto dll = reg->getString(platform::HKey::LocalMachine, path, "DLL");
    if (!dll || dll->empty()) {
        *problem = "item " + key + ": no \"DLL\" value";
        return false;
    }
    auto item = std::make_unique<Item>();
    item->key = key;
    item->dll = *dll;
    // Copies at most 31 bytes. The last byte keeps the zero from the initializer, so a longer key
    // is cut but stays terminated.
    std::strncpy(item->record.name, key.c_str(), sizeof item->record.name - 1);
    item->record.type = *type;
    item->record.options = reg->getDword(platform::HKey::LocalMachine, path, "Options").value_or(0);
    // order counts the items loaded so far, so skipped keys leave no gaps. With keys A, B and C
    // where B is rejected, A gets 0 and C gets 1.
    item->record.order = static_cast<uint32_t>(items_.size());
    const std::string file = platform::MapPath(*dll);
    if (!item->library.open(file)) {
        *problem = "item " + key + ": cannot load " + file + ": " + item->library.error();
        return false;
    }
    item->record.library = &item->library;
    auto init = reinterpret_cast<InitializeCustomItemFn>(item->library.symbol(kInitializeCustomItemName));
    if (!init) {
        *problem = "item " + key + ": " + file + " has no " + kInitializeCustomItemName;
        return false;
    }
    // The record lives in the heap Item, and moving the unique_ptr into items_ keeps its address.
    // The pointer handed to init therefore stays valid while the item is loaded.
    item->record.custom = init(&item->record, window_);
    if (!item->record.custom) {
        *problem = "item " + key + ": " + file + " created no item window";
        return false;
    }
    item->windowId = item->record.custom->id();
    items_.push_back(std::move(item));
    return true;
}

void TodayScreen::signalReady() { ready_->set(); }

// Sends each item its own record as lParam so the item can set cyp. Returns how many items
// answered nonzero, and lays out and repaints only if at least one did.
int TodayScreen::refresh() {
    int changed = 0;
    for (auto& item : items_) {
        Window* w = itemWindow(*item);
        if (!w) continue;
        if (w->send(WM_TODAYCUSTOM_QUERYREFRESHCACHE, 0, reinterpret_cast<int64_t>(&item->record))) ++changed;
    }
    if (changed) {
        layout();
        window_->invalidate();
    }
    return changed;
}

// Windows stack at full client width from kTop. Heights of 40 and 60 give y = kTop..kTop+40 and
// kTop+40..kTop+100. A cyp still at 0 gives a window of zero height.
void TodayScreen::layout() {
    if (!window_) return;
    const int width = window_->clientRect().width();
    int y = kTop;
    for (auto& item : items_) {
        Window* w = itemWindow(*item);
        if (!w) continue;
        const int height = static_cast<int>(item->record.cyp);
        w->move(Rect::fromSize(0, y, width, height));
        y += height;
    }
}

uint32_t TodayScreen::watermarkPixel(int x, int y) const {
    // A pale relief map: contour lines of a few overlapping hills over a
    // green-to-sand gradient, computed from the screen position so that any
    // part of it matches the whole.
    const Rect screen = env_.system->screenRect();
    // One unit is a quarter of the screen width. At a width of 480, unit = 120 and x = 240 gives u
    // = 2. The max guards against a zero width.
    const double unit = std::max(1, screen.width()) / 4.0;
    const double u = x / unit, v = y / unit;
    const double h = std::sin(u * 1.3 + 0.4) * std::cos(v * 0.9 - 0.3) + 0.6 * std::sin(u * 0.7 - v * 1.1 + 1.7) +
                     0.3 * std::cos(u * 2.3 + v * 1.9);
    // t runs from 0 on the top row to 1 on the bottom row, so r goes from 226 to 244. A screen
    // height of 1 or less keeps t at 0.
    const double t = screen.height() > 1 ? static_cast<double>(y) / (screen.height() - 1) : 0.0;
    auto mix = [t](int a, int b) { return static_cast<uint8_t>(a + (b - a) * t + 0.5); };
    uint8_t r = mix(226, 244), g = mix(238, 236), b = mix(222, 214);
    const double level = h * 4.0;
    // A contour line is drawn where the fractional part of 4h is below 0.06. Its pixels are
    // darkened by 28, 22 and 26, which the smallest gradient values (226, 236, 214) can take
    // without wrapping.
    if (level - std::floor(level) < 0.06) {
        r = static_cast<uint8_t>(r - 28), g = static_cast<uint8_t>(g - 22), b = static_cast<uint8_t>(b - 26);
    }
    return platform::Rgb(r, g, b);
}

void TodayScreen::paintWatermark(Canvas& canvas, const Rect& rect, Point screenOffset) const {
    if (rect.empty()) return;
    // Each pixel is computed at its screen position, which is screenOffset plus its place in rect.
    // An item's background therefore lines up with the main window's.
    platform::Bitmap tile(rect.width(), rect.height());
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x)
            tile.setPixel(x, y, platform::ColorRefToPixel(watermarkPixel(screenOffset.x + rect.left + x,
                                                                          screenOffset.y + rect.top + y)));
    canvas.copyFrom(tile, {0, 0, rect.width(), rect.height()}, {rect.left, rect.top});
}

int64_t TodayScreen::proc(Window& w, const Message& m) {
    switch (m.message) {
        case platform::WM_PAINT: {
            Canvas canvas = w.canvas();
            paintWatermark(canvas, w.clientRect(), w.toScreen({0, 0}));
            return 0;
        }
        case TODAYM_DRAWWATERMARK: {
            auto* info = reinterpret_cast<const TODAYDRAWWATERMARKINFO*>(m.lParam);
            // Returns 1 only when it painted. A null info, canvas or window gives 0.
            if (!info || !info->canvas || !info->window) return 0;
            paintWatermark(*info->canvas, info->rc, info->window->toScreen({0, 0}));
            return 1;
        }
        case platform::WM_TIMER:
            // Problems are printed only when the items were rebuilt. refresh runs on every tick of
            // this timer either way.
            if (m.wParam == kRefreshTimer) {
                std::vector<std::string> problems;
                if (rebuildIfChanged(&problems))
                    for (const std::string& p : problems) std::fprintf(stderr, "trektoday: %s\n", p.c_str());
                refresh();
            }
            return 0;
        case platform::WM_SETTINGCHANGE:
            // The screen changed size: the window follows, the items keep their heights.
            w.move(env_.system->screenRect());
            layout();
            return 0;
        case platform::WM_DESTROY:
            // Clearing window_ makes the destructor and layout skip the destroyed window. Quitting
            // the loop then ends the program.
            window_ = nullptr;
            env_.system->loop().quit(0);
            return 0;
        default:
            return platform::DefaultWindowProc(w, m);
    }
}

}  // namespace trek::today
