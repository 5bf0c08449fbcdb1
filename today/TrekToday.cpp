// Trektoday: Trekvane's start-screen item. A one-line strip with the
// program's icon and banner; a tap starts the program from the installation
// folder named by "InsDir". It shares nothing with the program at run time.
//
// The library is loaded into the host's process: its global Module is built
// when the host loads it (attach) and destroyed when the host unloads it
// (detach). Only the two entry points are exported.
#include <sys/stat.h>

#include <string>

#include "platform/core/Bitmap.h"
#include "platform/core/Paths.h"
#include "platform/core/Process.h"
#include "platform/core/Registry.h"
#include "platform/core/Sync.h"
#include "platform/core/Text.h"
#include "platform/gui/WindowSystem.h"
#include "res/today/TodayArt.h"
#include "settings/SettingsKeys.h"
#include "today/TodayInterface.h"

namespace trek::today {
namespace {

using platform::Bitmap;
using platform::Canvas;
using platform::Message;
using platform::Rect;
using platform::Window;

constexpr const char* kClassName = "Trektoday";
// The banners' transparent colour.
constexpr uint32_t kTransparent = platform::Rgb(230, 199, 138);
// Either shortcut means the sibling program is installed too: the item then
// shows the variant icon and banner.
constexpr const char* kSiblingShortcuts[] = {
    "\\Windows\\Startmenü\\Programme\\Pathwick.lnk",
    "\\Windows\\Startup\\Program Files\\Pathwick.lnk",
};
// The sibling program's build of this library does not look for itself.
constexpr bool kSiblingBuild = false;
constexpr int kItemHeight = 20;          // pixels at scale 1
constexpr size_t kInstallDirMax = 260;   // characters of "InsDir", terminator excluded
constexpr int kIconNormal = 101, kIconSibling = 102;
constexpr int kBannerNormal = 1003, kBannerSibling = 1004;

constexpr int64_t kTrue = 1, kFalse = 0;

// An icon resource at size x size: the stored image of that size, else the
// nearest larger one (else the largest) scaled to it.
template <size_t N>
Bitmap LoadIconImage(const today_art::IconImage (&images)[N], int size) {
    const today_art::IconImage* best = &images[0];
    for (const auto& image : images) {
        const bool fits = image.size >= size, bestFits = best->size >= size;
        if ((fits && (!bestFits || image.size < best->size)) || (!fits && !bestFits && image.size > best->size))
            best = &image;
    }
    Bitmap out(size, size, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            out.setPixel(x, y, best->argb[(y * best->size / size) * best->size + x * best->size / size]);
    return out;
}

Bitmap LoadIconResource(int id, int size) {
    return id == kIconSibling ? LoadIconImage(today_art::kIcon102, size) : LoadIconImage(today_art::kIcon101, size);
}

Bitmap LoadBannerResource(int id) {
    const today_art::BannerImage& image = id == kBannerSibling ? today_art::kBanner1004 : today_art::kBanner1003;
    Bitmap out(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) out.setPixel(x, y, 0xFF000000u | image.rgb[y * image.width + x]);
    return out;
}

bool PathExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Module-wide state, set at attach.
struct Module {
    Module() {
        if (!kSiblingBuild)
            for (const char* shortcut : kSiblingShortcuts)
                if (PathExists(platform::MapPath(shortcut))) sibling = true;
        scale = platform::VirtualScreenSize().width < 480 ? 1 : 2;
        icon = LoadIconResource(sibling ? kIconSibling : kIconNormal, 16 * scale);
        item = nullptr;
    }
    ~Module() {
        icon = Bitmap();
        // A window the host did not destroy must not call into unloaded code.
        if (item) item->setProc({});
    }

    int scale = 1;
    bool sibling = false;
    Bitmap icon;
    Window* item = nullptr;
};

Module g_module;

// Starts the program from the installation folder; silent when there is none.
void StartProgram() {
    platform::Registry registry(platform::RegistryFile());  // read now: the program may have moved
    if (!registry.keyExists(platform::HKey::LocalMachine, kSettingsKey)) return;
    auto folder = registry.getString(platform::HKey::LocalMachine, kSettingsKey, "InsDir");
    // A value longer than the folder buffer is refused, not cut into another path.
    if (!folder || folder->empty() || platform::Utf8ToUtf16(*folder).size() > kInstallDirMax) return;
    std::string program = platform::MapPath(platform::JoinDevicePath(*folder, "trekvane"));
    platform::StartProcess({program});
}

void Paint(Window& w) {
    const int s = g_module.scale;
    Canvas canvas = w.canvas();
    // Beginning to paint erases the window first, as the platform's BeginPaint does.
    w.send(platform::WM_ERASEBKGND, reinterpret_cast<uint64_t>(&canvas));
    canvas.setBackgroundMode(platform::BackgroundMode::Transparent);
    const Bitmap& icon = g_module.icon;
    canvas.alphaBlendFrom(icon, {0, 0, icon.width(), icon.height()}, Rect::fromSize(2 * s, 2 * s, icon.width(), icon.height()));
    Bitmap banner = LoadBannerResource(g_module.sibling ? kBannerSibling : kBannerNormal);
    const int w0 = banner.width(), h0 = banner.height();
    canvas.transparentFrom(banner, {0, 0, w0, h0}, Rect::fromSize(28 * s, 2 * s, w0 * s, h0 * s), kTransparent);
}

int64_t ItemWindowProc(Window& w, const Message& m) {
    switch (m.message) {
        case WM_TODAYCUSTOM_QUERYREFRESHCACHE: {
            auto* item = reinterpret_cast<TODAYLISTITEM*>(m.lParam);
            // Until the host is ready the item does not size itself.
            auto ready = platform::OpenNamedEvent(kShellReadyEvent, true);
            if (!ready->wait(0) || !item) return kFalse;
            if (item->cyp != 0) return kFalse;
            item->cyp = static_cast<uint32_t>(kItemHeight * g_module.scale);
            return kTrue;
        }
        case platform::WM_ERASEBKGND: {
            TODAYDRAWWATERMARKINFO info;
            info.canvas = reinterpret_cast<Canvas*>(m.wParam);
            info.rc = w.clientRect();
            info.window = &w;
            if (w.parent()) w.parent()->send(TODAYM_DRAWWATERMARK, 0, reinterpret_cast<int64_t>(&info));
            return kTrue;
        }
        case platform::WM_PAINT:
            Paint(w);
            return platform::DefaultWindowProc(w, m);
        case platform::WM_LBUTTONUP:
            StartProgram();
            return platform::DefaultWindowProc(w, m);
        case platform::WM_DESTROY:
            if (g_module.item == &w) g_module.item = nullptr;
            return 0;
        default:
            return platform::DefaultWindowProc(w, m);
    }
}

}  // namespace
}  // namespace trek::today

using trek::platform::Window;

extern "C" __attribute__((visibility("default"))) Window* InitializeCustomItem(trek::today::TODAYLISTITEM* item,
                                                                               Window* parent) {
    using namespace trek::today;
    (void)item;
    if (!parent) return nullptr;
    trek::platform::WindowDesc desc;
    desc.className = kClassName;
    desc.title = kClassName;
    desc.parent = parent;
    // Width 240 and no height: the host gives the item its row once it has sized itself.
    desc.rect = Rect::fromSize(0, 0, 240, 0);
    desc.visible = false;
    Window* window = parent->system().create(desc, ItemWindowProc);
    if (!window) return nullptr;
    window->show(true);
    parent->system().updateNow();
    g_module.item = window;
    return window;
}

extern "C" __attribute__((visibility("default"))) int CustomItemOptionsDlgProc(Window*, uint32_t, uint64_t, int64_t) {
    return 0;  // the item has no options page
}
