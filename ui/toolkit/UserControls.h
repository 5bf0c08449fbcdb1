#pragma once
// The own finger menus ("usrctrl"): one `UCWindow` over the main window, the
// item tree with its ring of root menus, the path of open submenus, the
// three modes (0 closed: only the menu button shows; 1 bar: the bottom row;
// 2 page: the whole client area), drawing into an off-screen bitmap, hit
// testing, paging and hardware keys. What an item does is not known here: a
// tap hands the item to the MenuHandler (the command dispatcher), and every
// draw asks the handler for the item's state.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Bitmap.h"
#include "platform/core/Sync.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Script.h"
#include "platform/gui/Style.h"
#include "ui/toolkit/MenuGeometry.h"
#include "ui/toolkit/MenuItem.h"

namespace trek {

namespace platform {
class Canvas;
class Window;
class WindowSystem;
struct Message;
}  // namespace platform

class UserControls;

// The command dispatcher and state query the toolkit calls.
class MenuHandler {
public:
    virtual ~MenuHandler() = default;
    // A tapped item. For an item with a submenu: true when the submenu is to
    // be opened as the current page; false when the command closed or left it.
    virtual bool execute(UserControls& menus, MenuItem& item) = 0;
    // Before an item is drawn: set its check state, disabled bit and value text.
    virtual void queryState(UserControls& menus, MenuItem& item) = 0;
    // Typed text while a page is open (the new-tour name).
    virtual void typed(UserControls& /*menus*/, const std::string& /*utf8*/) {}
};

class UserControls final : public platform::ScriptItemLocator {
public:
    static constexpr int kControlId = 26;
    static constexpr int kMaxPath = 5;
    static constexpr int kPoolSize = 60;

    enum class Mode { Closed = 0, Bar = 1, Page = 2 };

    struct Environment {
        platform::WindowSystem* system = nullptr;  // null: no window (tests, benchmarks)
        platform::Window* main = nullptr;
        // The end of the close sequence: settings saved with backup, views redrawn.
        std::function<void()> closed;
        // True on the device that drives the menus by keys only.
        bool tapsIgnored = false;
        std::function<void(const std::string&)> trace;
    };

    // What is on the screen now, as drawn and hit-tested.
    struct Placed {
        enum class Kind { Item, Header, Up, Down, Bar };
        Kind kind = Kind::Item;
        MenuItem* item = nullptr;
        platform::Rect rect;  // client coordinates of the main window
    };

    explicit UserControls(Environment env);
    ~UserControls() override;
    UserControls(const UserControls&) = delete;
    UserControls& operator=(const UserControls&) = delete;

    // The process-wide toolkit (null until the shell created one).
    static UserControls* instance();

    void setHandler(MenuHandler* handler) { handler_ = handler; }
    MenuHandler* handler() const { return handler_; }
    const platform::Style& style() const { return *style_; }
    const MenuGeometry& geometry() const { return geometry_; }

    // ---- building ----
    MenuItem* createItem(const std::string& label, const std::string& command = {},
                         const std::string& stateName = {}, int icon = 0, int group = 0, uint32_t flags = 0);
    MenuItem* append(MenuItem* parent, MenuItem* item);
    MenuItem* addItem(MenuItem* parent, const std::string& label, const std::string& command = {},
                      const std::string& stateName = {}, int icon = 0, int group = 0, uint32_t flags = 0) {
        return append(parent, createItem(label, command, stateName, icon, group, flags));
    }
    void addRoot(MenuItem* root, bool rotation = true);
    // Empties a list that is built from data (from child number keep on);
    // its items go back to the pool.
    void clearChildren(MenuItem* parent, size_t keep = 0);
    const std::vector<MenuItem*>& roots() const { return roots_; }
    size_t pooledFree() const { return free_.size(); }

    // ---- layout and window ----
    // Geometry from the main window's client size (or the given size without a window).
    void layout();
    void layout(int width, int height, int scale);

    // ---- state ----
    Mode mode() const { return mode_; }
    bool isOpen() const { return mode_ != Mode::Closed; }
    MenuItem* currentRoot() const { return root_; }
    MenuItem* currentPage() const { return page_; }
    MenuItem* selection() const { return selection_; }
    const std::vector<MenuItem*>& path() const { return path_; }
    bool keyTaken() const { return keyTaken_; }
    void clearKeyTaken() { keyTaken_ = false; }
    platform::Event& waitEvent() { return *wait_; }

    // ---- operations ----
    // Opens the menus (the menu button, a key): the bar, or the page of a page
    // root; a root given becomes the current root and opens as a page; any
    // other item with a submenu opens as the page.
    void open(MenuItem* item = nullptr);
    void close();
    void tap(platform::Point client);
    // Hardware key actions while open; true when the key was taken.
    bool key(uint32_t vk);
    void rotate();
    // Opens an item's submenu as the current page (pushed on the path).
    void openPage(MenuItem* item);
    // Back to the parent page; from a root page back to the bar.
    void back();
    void pageDown();
    void pageUp();
    void select(MenuItem* item) { selection_ = item; }
    void invalidate();
    // Runs fn on the UI thread (from the new-tour flow's thread); without a window, at once.
    void post(std::function<void()> fn);

    // Where the items of the page lie: the rows they take and their paging.
    void assignRows(MenuItem* page) const;
    std::vector<Placed> placed();
    // Draws the whole client area as it is now into the canvas.
    void draw(platform::Canvas& canvas);
    // WM_PAINT: draws into the off-screen bitmap and copies the window's part
    // (windowRect, in client coordinates) onto the window's canvas.
    void paint(platform::Canvas& window, const platform::Rect& windowRect);
    const platform::Bitmap& offscreen() const { return offscreen_; }

    // The script's "item NAME": the centre of the visible item whose command or
    // label (without break marks) is name, in screen coordinates.
    std::optional<platform::Point> locateItem(const std::string& name, std::string* visible) override;

    void trace(const std::string& text) const {
        if (env_.trace) env_.trace(text);
    }

private:
    int64_t windowProc(platform::Window& w, const platform::Message& m);
    void placeWindow();
    void act(MenuItem& item);
    void drawItem(platform::Canvas& c, MenuItem& item, const platform::Rect& r, bool highlighted);
    void drawBar(platform::Canvas& c);
    void drawCell(platform::Canvas& c, const platform::Rect& r, int icon, const std::string& label, bool enabled,
                  bool highlighted);
    void drawIcon(platform::Canvas& c, int id, const platform::Rect& cell, bool ownSize = true);
    void drawError(const MenuItem* item);
    std::string barTitle() const;
    void moveSelection(int delta);

    Environment env_;
    const platform::Style* style_;
    MenuHandler* handler_ = nullptr;
    MenuGeometry geometry_;
    platform::Window* window_ = nullptr;
    std::deque<MenuItem> pool_;
    std::vector<MenuItem*> free_;
    std::vector<MenuItem*> roots_;
    MenuItem* root_ = nullptr;
    MenuItem* page_ = nullptr;
    MenuItem* selection_ = nullptr;
    std::vector<MenuItem*> path_;
    Mode mode_ = Mode::Closed;
    bool keyTaken_ = false;
    bool errorShown_ = false;
    std::shared_ptr<platform::Event> wait_;
    platform::Bitmap offscreen_;
    // The special items of the bar, the header and the paging arrows.
    MenuItem header_, up_, down_, closeItem_, menuItem_, apply_, cancel_, rotateItem_;
};

}  // namespace trek
