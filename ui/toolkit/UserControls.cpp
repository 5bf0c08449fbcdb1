/*
 * UserControls keeps menu trees of pooled MenuItems, lays them out on a MenuGeometry and shows
 * them in a child window of the main window. It has three modes: Closed shows only the menu
 * button, Bar shows the bottom bar, and Page fills the window with a header, item rows and the
 * bar. placed() is the one source of positions. Drawing, taps, key navigation and the script
 * lookup all recompute it, so they agree. Taps and keys arrive through windowProc and change
 * page_, path_, selection_ and mode_, and placeWindow then resizes the window. An optional handler
 * executes items, fills their state before each draw and receives typed text.
 */
#include "ui/toolkit/UserControls.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/core/Text.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/GuiMessages.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/TextLayout.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WindowSystem.h"
#include "ui/toolkit/MenuArt.h"

namespace trek {

using platform::Canvas;
using platform::Point;
using platform::Rect;

namespace {

// Set by the last constructed instance. The destructor clears it only while it still points at
// that object.
UserControls* g_instance = nullptr;

// Private messages above WM_USER. A draw error is posted so its message box appears outside the
// paint that found it. UM_RUN carries a function queued by post().
constexpr uint32_t UM_DRAW_ERROR = platform::WM_USER + 1;
constexpr uint32_t UM_RUN = platform::WM_USER + 2;  // payload: std::function<void()>

// What a folder-browser item shows: the title after ";" up to the line feed.
std::string FolderBrowserTitle(const std::string& label) {
    // Example: "fdlg;Maps\nrest" gives "Maps". Without a ";" only the first four characters are
    // cut, so "fdlgMaps" gives "Maps".
    size_t semi = label.find(';');
    if (semi == std::string::npos) return label.substr(4);
    size_t end = label.find('\n', semi);
    return label.substr(semi + 1, end == std::string::npos ? std::string::npos : end - semi - 1);
}

// A row background: the strip's colours run down the rectangle, each band one fill.
void DrawStrip(Canvas& c, int id, const Rect& r) {
    // Only column 0 of the strip is read. Each rectangle row maps proportionally onto a strip row,
    // and equal neighbouring colours merge into one fill. Example: a strip 4 pixels high on a
    // rectangle 40 high gives rows 0..9 strip row 0, rows 10..19 strip row 1, and so on, so at
    // most four fills.
    const platform::Bitmap* strip = MenuArtBitmap(id);
    if (!strip || r.empty()) return;
    int bandTop = r.top;
    uint32_t bandColour = 0;
    // The loop runs one step past the last row, to r.bottom. At that step the colour is forced to
    // 0 and the test below flushes the last open band.
    for (int y = r.top; y <= r.bottom; ++y) {
        uint32_t colour = 0;
        if (y < r.bottom) {
            // The product is taken in 64 bits so a tall rectangle times the strip height cannot
            // overflow int.
            const int sy = static_cast<int>(static_cast<int64_t>(y - r.top) * strip->height() / r.height());
            colour = platform::PixelToColorRef(strip->pixel(0, sy));
        }
        // On the first row the band takes that row's colour, so no empty band is filled before it.
        if (y == r.top) bandColour = colour;
        if (y == r.bottom || colour != bandColour) {
            c.fillRect({r.left, bandTop, r.right, y}, bandColour);
            bandTop = y;
            bandColour = colour;
        }
    }
}

// A non-empty shown text replaces everything. Otherwise the label, or a folder browser's title,
// gets the value appended after a space. Example: label "Zoom" with value "12" gives "Zoom 12",
// and an empty label gives just "12".
std::string ShownLabel(const MenuItem& item) {
    if (!item.shown.empty()) return item.shown;
    std::string label = item.isFolderBrowser() ? FolderBrowserTitle(item.label) : item.label;
    if (!item.value.empty()) label += (label.empty() ? "" : " ") + item.value;
    return label;
}

// Only spaces are trimmed. An empty or all-space string gives an empty string.
std::string Trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    size_t e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A name asked for may carry the break marks too ("Sys=tem" finds "System").
bool SameName(const std::string& a, const std::string& b) {
    // The first argument must be non-empty after trimming. An item with an empty command therefore
    // never matches by command. Only the second argument, the asked name, is flattened with
    // LabelOneLine. The comparison ignores case.
    const std::string t = Trimmed(a);
    return !t.empty() && platform::EqualsNoCase(t, Trimmed(platform::LabelOneLine(b)));
}

}  // namespace

UserControls::UserControls(Environment env)
    : env_(std::move(env)),
      style_(&platform::Style::forScale(env_.system ? env_.system->scale() : 1)),
      wait_(platform::OpenNamedEvent(platform::kUsrCtrlWaitEvent, false)) {
    // The pool the fixed tree is built from; lists built from data add to it.
    for (int i = 0; i < kPoolSize; ++i) free_.push_back(&pool_.emplace_back());
    // Reversed so that free_.back() is the first pool entry, and createItem hands out entries in
    // pool order.
    std::reverse(free_.begin(), free_.end());

    header_.command = "header";
    up_.command = up_.label = "Up";
    down_.command = down_.label = "Down";
    closeItem_.command = "closemenu";
    closeItem_.label = "Menü";
    menuItem_.command = "Menu";
    apply_.command = "apply";
    apply_.label = "OK";
    cancel_.command = "cancel";
    cancel_.label = "Abbrechen";
    rotateItem_.command = "rotatemenu";
    // These items are members, not pool entries. pooled = false keeps clearChildren from resetting
    // them or putting them on the free list.
    for (MenuItem* special : {&header_, &up_, &down_, &closeItem_, &menuItem_, &apply_, &cancel_, &rotateItem_})
        special->pooled = false;

    // With no window system or main window no window is created. post() then runs functions at
    // once, and placeWindow and invalidate do nothing.
    if (env_.system && env_.main) {
        platform::WindowDesc d;
        d.className = "UCWindow";
        d.parent = env_.main;
        d.controlId = kControlId;
        d.background = style_->menus.windowBrush;
        d.visible = false;
        window_ = env_.system->create(d, [this](platform::Window& w, const platform::Message& m) { return windowProc(w, m); });
        // Makes locateItem answer the script's item lookups.
        env_.system->setScriptItemLocator(this);
    }
    g_instance = this;
}

// Each registration is undone only if it still names this object. The window procedure is emptied
// before the window is destroyed, so no message reaches windowProc during teardown.
UserControls::~UserControls() {
    if (g_instance == this) g_instance = nullptr;
    if (env_.system) {
        if (env_.system->scriptItemLocator() == this) env_.system->setScriptItemLocator(nullptr);
        if (window_ && env_.system->find(window_->id()) == window_) {
            if (env_.system->capture() == window_) env_.system->releaseCapture();
            window_->setProc({});
            env_.system->destroy(window_);
        }
    }
}

UserControls* UserControls::instance() { return g_instance; }

// ---- building ----------------------------------------------------------------------

MenuItem* UserControls::createItem(const std::string& label, const std::string& command, const std::string& stateName,
                                   int icon, int group, uint32_t flags) {
    // The free list is used first. The pool grows only when the free list is empty.
    MenuItem* item;
    if (!free_.empty()) {
        item = free_.back();
        free_.pop_back();
    } else {
        item = &pool_.emplace_back();
    }
    *item = MenuItem{};
    item->label = label;
    item->command = command;
    // An empty stateName falls back to the command, and the state query uses that name.
    item->stateName = stateName.empty() ? command : stateName;
    item->icon = icon;
    item->group = group;
    item->flags = flags;
    return item;
}

// A null parent is allowed and leaves the item parentless, as roots are. Appending gives the
// parent a submenu, so tapping it opens a page. Duplicates are not checked.
MenuItem* UserControls::append(MenuItem* parent, MenuItem* item) {
    if (!item) return nullptr;
    item->parent = parent;
    if (parent) {
        parent->children.push_back(item);
        parent->submenu = true;
    }
    return item;
}

void UserControls::addRoot(MenuItem* root, bool rotation) {
    root->rotation = rotation;
    roots_.push_back(root);
    // Only the first rotation root becomes current, and only while there is no current root yet.
    if (!root_ && rotation) root_ = root;
}

// Frees children from index keep onward, depth first. References to them in selection_, page_ and
// path_ are dropped so none stay pointing at a freed entry. If the open page is freed, its parent
// becomes the page. Example: keep = 2 with five children frees children 2..4 and shrinks the
// vector to two. Scrolling and the remembered child are reset because the list changed.
void UserControls::clearChildren(MenuItem* parent, size_t keep) {
    if (!parent || parent->children.size() <= keep) return;
    for (size_t i = keep; i < parent->children.size(); ++i) {
        MenuItem* child = parent->children[i];
        clearChildren(child);
        if (selection_ == child) selection_ = nullptr;
        if (page_ == child) page_ = parent;
        std::erase(path_, child);
        if (child->pooled) {
            *child = MenuItem{};
            free_.push_back(child);
        }
    }
    parent->children.resize(keep);
    parent->remembered = nullptr;
    parent->firstVisibleRow = 0;
}

// ---- geometry --------------------------------------------------------------------------

void UserControls::layout() {
    if (!env_.main) return;
    Rect client = env_.main->clientRect();
    // The geometry is built from the main window's client area, in the same coordinates
    // placeWindow later uses to move the window.
    layout(client.width(), client.height(), env_.system ? env_.system->scale() : 1);
}

void UserControls::layout(int width, int height, int scale) {
    style_ = &platform::Style::forScale(scale);
    geometry_ = MenuGeometry(width, height, *style_);
    // The offscreen bitmap is kept at least 1x1 even for an empty client area.
    offscreen_.reset(std::max(1, width), std::max(1, height));
    // The open page's rows are reassigned because itemRows, and with it paging and scrolling,
    // depend on the new height.
    if (page_) assignRows(page_);
    placeWindow();
}

// Pairs half-width items on shared rows. A half item that follows an unpaired half item takes the
// same row, whether it is flagged left or right. Example: full, half, half, half gives rows 0, 1,
// 1, 2 and rowCount 3. Then it sets or clears kPaging on the page and all its children. It clamps
// scrolling to 0..rowCount - itemRows. Example: 10 rows with 6 visible allows firstVisibleRow
// 0..4.
void UserControls::assignRows(MenuItem* page) const {
    int row = 0;
    bool openHalf = false;  // the row holds one half-width item so far
    for (MenuItem* child : page->children) {
        if (child->halfWidth() && openHalf) {
            child->rowIndex = row - 1;
            openHalf = false;
            continue;
        }
        child->rowIndex = row++;
        openHalf = child->halfWidth();
    }
    page->rowCount = row;
    const int visible = geometry_.itemRows();
    const bool paging = row > visible;
    auto mark = [paging](MenuItem* item) {
        item->flags = paging ? item->flags | MenuItem::kPaging : item->flags & ~MenuItem::kPaging;
    };
    mark(page);
    for (MenuItem* child : page->children) mark(child);
    page->firstVisibleRow = std::clamp(page->firstVisibleRow, 0, std::max(0, row - visible));
}

// Positions of everything visible, in tap priority order, because tap acts on the first rectangle
// that contains the point. The list is empty while the geometry has no rows.
std::vector<UserControls::Placed> UserControls::placed() {
    std::vector<Placed> out;
    if (geometry_.rows() == 0) return out;
    using K = Placed::Kind;
    if (mode_ == Mode::Closed) {
        out.push_back({K::Bar, &closeItem_, geometry_.menuButton()});
        return out;
    }
    if (mode_ == Mode::Page && page_) {
        assignRows(page_);
        header_.label = page_->isFolderBrowser() ? FolderBrowserTitle(page_->label) : page_->label;
        out.push_back({K::Header, &header_, geometry_.rowRect(0)});
        const int first = page_->firstVisibleRow;
        const int rows = geometry_.itemRows();
        const bool paging = (page_->flags & MenuItem::kPaging) != 0;
        // While paging, the right side column is left free for the Up and Down buttons.
        const int right = geometry_.width() - (paging ? geometry_.side() : 0);
        int lastRow = -1;
        int pull = 0;
        const MenuItem* previous = nullptr;
        for (MenuItem* child : page_->children) {
            const int r = child->rowIndex - first;
            const bool sameRow = child->rowIndex == lastRow;
            lastRow = child->rowIndex;
            // A group block closes its gaps: each further item moves up by 2 more pixels.
            pull = child->group != 0 && previous && previous->group == child->group ? pull + style_->menus.groupPull : 0;
            previous = child;
            if (r < 0 || r >= rows) continue;
            // Geometry row 0 is the header, so visible item row r sits on geometry row 1 + r.
            Rect rect = geometry_.rowRect(1 + r);
            rect.right = right;
            // The first item of a half pair takes the left half up to right / 2. The second takes
            // the right half.
            if (child->halfWidth()) {
                const int mid = right / 2;
                if (sameRow) rect.left = mid;
                else rect.right = mid;
            }
            // Only the top moves, so a pulled item also grows taller by its pull.
            rect.top -= pull;
            out.push_back({K::Item, child, rect});
        }
        const int side = geometry_.side();
        // Up sits in the side column of the first item row and appears only once the page is
        // scrolled.
        if (paging && first > 0)
            out.push_back({K::Up, &up_, {right, geometry_.rowTop(1), geometry_.width(), geometry_.rowTop(1) + geometry_.rowHeight()}});
        // Down sits in the side column of geometry row itemRows, which is the last item row,
        // because the bar takes the row after it.
        if (paging && first + rows < page_->rowCount) {
            const int top = geometry_.rowTop(rows);
            out.push_back({K::Down, &down_, {geometry_.width() - side, top, geometry_.width(), top + geometry_.rowHeight()}});
        }
    }
    // The bar.
    menuItem_.label = barTitle();
    // OK and Abbrechen appear only while an open page has an apply command.
    const bool confirm = mode_ == Mode::Page && page_ && !page_->applyCommand.empty();
    // The close cell is listed first among the bar cells, so it wins any overlap when tapped.
    out.push_back({K::Bar, &closeItem_, geometry_.barCell(4)});
    // Without "OK" and "Abbrechen" the title takes their cells too.
    Rect title = geometry_.barCell(1);
    if (!confirm) title.right = geometry_.barCell(3).right;
    out.push_back({K::Bar, &menuItem_, title});
    if (confirm) {
        // The apply command is copied from the page on each call. Both buttons get the page as
        // parent, so the handler sees which page they confirm.
        apply_.command = page_->applyCommand;
        apply_.parent = page_;
        cancel_.parent = page_;
        out.push_back({K::Bar, &apply_, geometry_.barCell(2)});
        out.push_back({K::Bar, &cancel_, geometry_.barCell(3)});
    }
    out.push_back({K::Bar, &rotateItem_, geometry_.barCell(0)});
    return out;
}

std::string UserControls::barTitle() const {
    return root_ ? platform::LabelOneLine(root_->label) : std::string("Menü");
}

// ---- the window ------------------------------------------------------------------------------

void UserControls::placeWindow() {
    // window_ exists only when env_.system was set, so the calls on env_.system below always have
    // it. Closed shows only the button, Bar only the bar row, and Page the whole area.
    if (!window_ || geometry_.rows() == 0) return;
    Rect r = mode_ == Mode::Closed ? geometry_.menuButton()
             : mode_ == Mode::Bar  ? geometry_.barRect()
                                   : Rect{0, 0, geometry_.width(), geometry_.height()};
    window_->move(r);
    window_->show(true);
    window_->bringToTop();
    // While open the window holds capture and focus, so taps and keys go to it. On closing,
    // capture is released and focus returns to the main window.
    if (mode_ != Mode::Closed) {
        if (env_.system->capture() != window_) env_.system->setCapture(window_);
        env_.system->setFocus(window_);
    } else if (env_.system->capture() == window_) {
        env_.system->releaseCapture();
        if (env_.main) env_.system->setFocus(env_.main);
    }
    window_->invalidate();
}

void UserControls::invalidate() {
    if (window_) window_->invalidate();
}

// Without a window the function runs at once, on the caller's stack. Otherwise it is queued and
// run later by windowProc's UM_RUN case. The shared_ptr keeps it alive until then.
void UserControls::post(std::function<void()> fn) {
    if (!window_) {
        fn();
        return;
    }
    window_->post(UM_RUN, 0, 0, std::make_shared<std::function<void()>>(std::move(fn)));
}

int64_t UserControls::windowProc(platform::Window& w, const platform::Message& m) {
    switch (m.message) {
        case platform::WM_PAINT: {
            Canvas c = w.canvas();
            paint(c, w.rect());
            return 0;
        }
        case platform::WM_LBUTTONDOWN: {
            // The coordinates are signed 16-bit halves of lParam, so negative positions survive.
            // They are relative to the window, and adding the window's rect turns them into the
            // main-window coordinates that placed() uses.
            const int x = static_cast<int16_t>(platform::LoWord(static_cast<uint64_t>(m.lParam)));
            const int y = static_cast<int16_t>(platform::HiWord(static_cast<uint64_t>(m.lParam)));
            const Rect r = w.rect();
            tap({x + r.left, y + r.top});
            return 0;
        }
        case platform::WM_KEYDOWN:
            // Only the low byte of wParam is passed on as the key code.
            key(static_cast<uint32_t>(m.wParam) & 0xFF);
            return 0;
        case platform::WM_CHAR: {
            const uint32_t ch = static_cast<uint32_t>(m.wParam);
            // Typed text reaches the handler only while a page is open. Backspace is sent as "\b",
            // other characters below 0x20 are dropped, and the rest are UTF-8 encoded.
            if (!handler_ || mode_ != Mode::Page) return 0;
            if (ch == platform::VK_BACK) handler_->typed(*this, "\b");
            else if (ch >= 0x20) {
                std::string utf8;
                platform::AppendUtf8(utf8, static_cast<char32_t>(ch));
                handler_->typed(*this, utf8);
            }
            invalidate();
            return 0;
        }
        case UM_RUN: {
            if (auto* fn = static_cast<const std::function<void()>*>(m.payload.get())) (*fn)();
            return 0;
        }
        case UM_DRAW_ERROR: {
            auto* text = static_cast<const std::string*>(m.payload.get());
            // drawError posts this at most once per object, because it sets errorShown_ first.
            if (text && env_.system)
                platform::ShowMessageBox(*env_.system, *text, "usrctrl::draw", platform::MB_OK | platform::MB_TOPMOST);
            return 0;
        }
        default:
            return platform::DefaultWindowProc(w, m);
    }
}

// ---- operations ---------------------------------------------------------------------------------

void UserControls::open(MenuItem* item) {
    // Without a current root the first root is used.
    if (!root_ && !roots_.empty()) root_ = roots_.front();
    // A root asked for becomes the current root and opens as a page.
    const bool isRoot = item && std::find(roots_.begin(), roots_.end(), item) != roots_.end();
    if (isRoot) root_ = item;
    keyTaken_ = true;
    path_.clear();
    page_ = nullptr;
    selection_ = nullptr;
    mode_ = Mode::Bar;
    // A root that is a page, or a root asked for directly, opens its page only when there is no
    // handler or the handler's execute returns true.
    if (root_ && (root_->isPage() || isRoot)) {
        if (!handler_ || handler_->execute(*this, *root_)) openPage(root_);
    }
    // A non-root submenu opens on top of whatever opened above. After the root page, the path is
    // [root, item], so back() returns to the root page.
    if (item && !isRoot && item->submenu) openPage(item);
    trace("menus open");
    placeWindow();
}

void UserControls::close() {
    mode_ = Mode::Closed;
    keyTaken_ = true;
    root_ = nullptr;
    // The current root returns to the first rotation root in roots_ order, or to null if there is
    // none.
    for (MenuItem* r : roots_)
        if (r->rotation) {
            root_ = r;
            break;
        }
    path_.clear();
    page_ = nullptr;
    selection_ = nullptr;
    trace("menus closed");
    // The closed callback runs before the window shrinks back to the menu button.
    if (env_.closed) env_.closed();
    placeWindow();
}

void UserControls::openPage(MenuItem* item) {
    if (!item) return;
    // The path holds at most five pages; a deeper page opens without growing it.
    if (static_cast<int>(path_.size()) < kMaxPath && (path_.empty() || path_.back() != item)) path_.push_back(item);
    page_ = item;
    mode_ = Mode::Page;
    selection_ = nullptr;
    assignRows(item);
    trace("menu page " + platform::LabelOneLine(item->isFolderBrowser() ? FolderBrowserTitle(item->label) : item->label));
    placeWindow();
}

void UserControls::back() {
    if (!page_) return;
    if (!path_.empty() && path_.back() == page_) path_.pop_back();
    MenuItem* left = page_;
    page_ = path_.empty() ? nullptr : path_.back();
    // On the page it returns to, the page just left is selected, so the entry that led there is
    // highlighted.
    selection_ = left;
    if (!page_) {
        mode_ = Mode::Bar;
        selection_ = nullptr;
        trace("menu bar");
    } else {
        assignRows(page_);
        trace("menu page " + platform::LabelOneLine(page_->isFolderBrowser() ? FolderBrowserTitle(page_->label) : page_->label));
    }
    placeWindow();
}

void UserControls::pageDown() {
    if (!page_) return;
    // Rows are reassigned first so rowCount is current. Example: rowCount 12, itemRows 5 and
    // pageStep 4 move firstVisibleRow 0, then 4, then 7, where the upper limit 12 - 5 stops it.
    assignRows(page_);
    const int rows = geometry_.itemRows();
    page_->firstVisibleRow = std::min(page_->firstVisibleRow + geometry_.pageStep(), std::max(0, page_->rowCount - rows));
    invalidate();
}

void UserControls::pageUp() {
    if (!page_) return;
    // Only the lower bound is needed here, because scrolling up only shrinks firstVisibleRow.
    page_->firstVisibleRow = std::max(0, page_->firstVisibleRow - geometry_.pageStep());
    invalidate();
}

void UserControls::rotate() {
    if (roots_.empty()) return;
    auto it = std::find(roots_.begin(), roots_.end(), root_);
    // The search starts after the current root and wraps around. If the current root is not in the
    // list it starts after index 0, so index 0 is tried last. If no other root rotates, the
    // current one is found again at the end.
    size_t start = it == roots_.end() ? 0 : static_cast<size_t>(it - roots_.begin());
    for (size_t i = 1; i <= roots_.size(); ++i) {
        MenuItem* next = roots_[(start + i) % roots_.size()];
        if (!next->rotation) continue;
        root_ = next;
        break;
    }
    path_.clear();
    page_ = nullptr;
    selection_ = nullptr;
    mode_ = Mode::Bar;
    trace("menu root " + platform::LabelOneLine(root_->label));
    if (root_->isPage() && (!handler_ || handler_->execute(*this, *root_))) openPage(root_);
    placeWindow();
}

void UserControls::tap(Point p) {
    // While taps are ignored, no tap changes the menus.
    if (env_.tapsIgnored) return;
    if (geometry_.rows() == 0) return;
    // In Closed mode only the menu button reacts, and it opens the menus.
    if (mode_ == Mode::Closed) {
        if (geometry_.menuButton().contains(p)) open();
        return;
    }
    for (const Placed& placed : placed()) {
        if (!placed.rect.contains(p)) continue;
        switch (placed.kind) {
            case Placed::Kind::Up: pageUp(); break;
            case Placed::Kind::Down: pageDown(); break;
            // Tapping the header goes back one page.
            case Placed::Kind::Header: back(); break;
            default: act(*placed.item); break;
        }
        invalidate();
        return;
    }
}

void UserControls::act(MenuItem& item) {
    // The bar's special items are recognised by address, not by command.
    if (&item == &closeItem_) {
        close();
        return;
    }
    if (&item == &rotateItem_) {
        rotate();
        return;
    }
    if (&item == &menuItem_) {
        // The title of the bar opens the current root menu.
        path_.clear();
        page_ = nullptr;
        if (root_ && (!handler_ || handler_->execute(*this, *root_))) openPage(root_);
        return;
    }
    if (item.disabled()) {
        trace("menu item disabled " + item.command);
        return;
    }
    // Apply and cancel are never selected, so the keys stay on the page's items.
    if (&item != &apply_ && &item != &cancel_) selection_ = &item;
    // For submenus and folder browsers the handler runs first. The page opens only if execute
    // returns true and the menus are still open afterwards, since the handler may close them.
    if (item.submenu || item.isFolderBrowser()) {
        const bool keep = !handler_ || handler_->execute(*this, item);
        if (keep && isOpen()) {
            if (item.parent) item.parent->remembered = &item;
            openPage(&item);
        }
        return;
    }
    // For a plain item the handler's result does not matter.
    if (handler_) handler_->execute(*this, item);
}

// Works on the enabled items that placed() shows now. With none, the page scrolls instead. At the
// first or last item the page scrolls and the search restarts with no selection, so the selection
// lands on the first or last item of the new view. If scrolling did not move, the selection stays.
// key() passes only +1 or -1, so it + delta stays inside items.
void UserControls::moveSelection(int delta) {
    std::vector<MenuItem*> items;
    for (const Placed& p : placed())
        if (p.kind == Placed::Kind::Item && !p.item->disabled()) items.push_back(p.item);
    if (items.empty()) {
        if (delta > 0) pageDown();
        else pageUp();
        return;
    }
    auto it = std::find(items.begin(), items.end(), selection_);
    if (it == items.end()) {
        selection_ = delta > 0 ? items.front() : items.back();
    } else if ((delta > 0 && it + 1 == items.end()) || (delta < 0 && it == items.begin())) {
        const int before = page_ ? page_->firstVisibleRow : 0;
        delta > 0 ? pageDown() : pageUp();
        if (page_ && page_->firstVisibleRow == before) return;
        selection_ = nullptr;
        moveSelection(delta);
    } else {
        selection_ = *(it + delta);
    }
    invalidate();
}

bool UserControls::key(uint32_t vk) {
    // Returning false only while closed lets the caller pass the key on. In every other mode each
    // key counts as taken, unknown ones included.
    if (mode_ == Mode::Closed) return false;
    keyTaken_ = true;
    switch (vk) {
        case platform::VK_UP: moveSelection(-1); break;
        case platform::VK_DOWN: moveSelection(1); break;
        case platform::VK_LEFT:
            // Left goes back a page, or closes the menus when only the bar is open.
            if (mode_ == Mode::Page) back();
            else close();
            break;
        case platform::VK_RIGHT:
        case platform::VK_RETURN:
            // In Bar mode, Right and Return open the root through the bar title. On a page they
            // act on the selected item.
            if (mode_ == Mode::Bar) act(menuItem_);
            else if (selection_) act(*selection_);
            break;
        case platform::VK_ESCAPE: close(); break;
        default: return true;
    }
    invalidate();
    return true;
}

// ---- drawing -----------------------------------------------------------------------------------

void UserControls::drawIcon(Canvas& c, int id, const Rect& cell, bool ownSize) {
    const platform::Bitmap* b = MenuArtBitmap(id);
    if (!b) return;
    const int s = style_->scale;
    // With ownSize the bitmap is drawn at its size times the scale. Otherwise it is stretched to
    // the cell. Either way it is capped to the cell and centred. Example: a 16x16 bitmap at scale
    // 2 in a 40x30 cell is drawn 32x30 at offset (4, 0).
    int w = ownSize ? b->width() * s : cell.width(), h = ownSize ? b->height() * s : cell.height();
    w = std::min(w, cell.width());
    h = std::min(h, cell.height());
    Rect dst = Rect::fromSize(cell.left + (cell.width() - w) / 2, cell.top + (cell.height() - h) / 2, w, h);
    c.transparentFrom(*b, {0, 0, b->width(), b->height()}, dst, style_->menus.iconKey);
}

void UserControls::drawCell(Canvas& c, const Rect& r, int icon, const std::string& label, bool enabled,
                            bool highlighted) {
    const auto& m = style_->menus;
    DrawStrip(c, highlighted ? BMP_ROW_HIGHLIGHT : BMP_BAR, r);
    c.frameRect(r, m.grey, 1);
    Rect inner = r.inflate(-m.textInset, 0);
    // An icon without a label takes the whole inner cell. This is how the bar's buttons and the Up
    // and Down cells are drawn.
    if (icon && label.empty()) {
        drawIcon(c, icon, inner);
        return;
    }
    if (icon) {
        drawIcon(c, icon, {inner.left, inner.top, inner.left + m.iconCell, inner.bottom});
        inner.left += m.iconCell;
    }
    c.setFont(m.label);
    c.setTextColor(!enabled ? m.textDisabled : highlighted ? m.textHighlighted : m.text);
    const std::string text = platform::FitWithEllipsis(label, inner.width(), [&](std::string_view t) {
        return c.textExtent(std::string(t)).width;
    });
    c.drawText(text, inner, platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE | platform::DT_NOPREFIX);
}

void UserControls::drawItem(Canvas& c, MenuItem& item, const Rect& rect, bool highlighted) {
    const auto& m = style_->menus;
    // Items are drawn one pixel inside their rectangle, so neighbouring frames do not overlap.
    Rect r = rect.inflate(-1, -1);
    DrawStrip(c, highlighted ? BMP_ROW_HIGHLIGHT : BMP_ROW, r);
    c.frameRect(r, highlighted ? m.highlight : m.grey, m.penWidth);

    Rect text = r.inflate(-m.textInset, 0);
    // altIcon replaces icon only while the check state is 0, for example an unchecked look for a
    // toggle.
    const int icon = item.altIcon && item.check() == 0 ? item.altIcon : item.icon;
    if (item.image || icon) {
        // Half rows keep their room for the label: the icon cell shrinks to the icon.
        const int cellWidth = item.halfWidth() && !item.image ? m.iconCell * 2 / 3 : m.iconCell;
        Rect cell{text.left, r.top, text.left + cellWidth, r.bottom};
        if (item.image) {
            const platform::Bitmap& b = *item.image;
            // The symbol is drawn square. It is no wider than the cell, 4 pixels shorter than the
            // cell, and no larger than the bitmap's longer side times the scale.
            int side = std::min({cell.width(), cell.height() - 4, std::max(b.width(), b.height()) * style_->scale});
            Rect dst = Rect::fromSize(cell.left + (cell.width() - side) / 2, cell.top + (cell.height() - side) / 2, side, side);
            // POI symbols (the selector and "pre_selectedpoi") keep silver as their transparent colour.
            c.transparentFrom(b, {0, 0, b.width(), b.height()}, dst, m.symbolKey);
        } else {
            drawIcon(c, icon, cell, true);
        }
        text.left = cell.right + ((item.flags & MenuItem::kNoIconGap) ? 0 : m.iconGap);
    }
    // The submenu arrow is drawn only on full-width rows. It takes 12 pixels times the scale on
    // the right, and the text stops before it.
    if (item.submenu && !item.halfWidth()) {
        Rect arrow{text.right - 12 * style_->scale, r.top, text.right, r.bottom};
        drawIcon(c, BMP_SUBMENU, arrow, false);
        text.right = arrow.left;
    }
    const std::string label = ShownLabel(item);
    // With no label and no second text, only the background, frame and icon are drawn.
    if (label.empty() && item.secondText.empty()) return;
    c.setBackgroundMode(platform::BackgroundMode::Transparent);
    c.setTextColor(item.disabled() ? m.textDisabled : highlighted ? m.textHighlighted : m.text);
    c.setFont(m.label);
    auto measure = [&](std::string_view t) { return c.textExtent(std::string(t)).width; };
    const uint32_t flags = platform::DT_LEFT | platform::DT_SINGLELINE | platform::DT_NOPREFIX | platform::DT_VCENTER;
    // With a second text the label gets one line in the upper half, and the second text, in the
    // small font, gets the lower half.
    if (!item.secondText.empty()) {
        platform::TextLines lines = platform::LayoutLabel(label, text.width(), measure, 1);
        const int mid = r.top + r.height() / 2;
        c.drawText(lines.first, Rect{text.left, r.top, text.right, mid + 2}, flags);
        c.setFont(m.small);
        std::string second = platform::FitWithEllipsis(item.secondText, text.width(), measure);
        c.drawText(second, Rect{text.left, mid, text.right, r.bottom - 2}, flags);
        return;
    }
    // Without a second text the label may wrap to two lines, which are centred together as one
    // block.
    platform::TextLines lines = platform::LayoutLabel(label, text.width(), measure, 2);
    if (lines.count <= 1) {
        c.drawText(lines.first, text, flags);
    } else {
        const int line = c.lineHeight();
        const int top = r.top + (r.height() - 2 * line) / 2;
        c.drawText(lines.first, Rect{text.left, top, text.right, top + line}, flags);
        c.drawText(lines.second, Rect{text.left, top + line, text.right, top + 2 * line}, flags);
    }
}

void UserControls::drawError(const MenuItem* item) {
    char text[160];
    // Pointers are reduced to their low 32 bits to fit %X. Each call is traced, but the message
    // box is posted only once.
    std::snprintf(text, sizeof text, "n=%d error(NULL) %s; cur=%X - File=%X -sel=%X", geometry_.rows(),
                  item ? platform::LabelOneLine(item->label).c_str() : "",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(page_) & 0xFFFFFFFF), 0u,
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(selection_) & 0xFFFFFFFF));
    trace(text);
    if (!errorShown_ && window_) {
        errorShown_ = true;
        window_->post(UM_DRAW_ERROR, 0, 0, std::make_shared<std::string>(text));
    }
}

void UserControls::paint(Canvas& window, const Rect& windowRect) {
    {
        // The whole menu picture is drawn offscreen at main-window size. The canvas is scoped so
        // drawing has finished before its pixels are copied.
        Canvas off(offscreen_);
        draw(off);
    }
    // The window's part of the picture, row by row, within what the window may draw on.
    platform::Bitmap& screen = window.target();
    const Point origin = window.origin();
    const Rect clip = window.clipRect().intersect({0, 0, windowRect.width(), windowRect.height()});
    for (int y = clip.top; y < clip.bottom; ++y) {
        // sy is the matching row in the offscreen picture, which uses main-window coordinates. dy
        // is the destination row in the window's target.
        const int sy = y + windowRect.top, dy = y + origin.y;
        const int sx = clip.left + windowRect.left, dx = clip.left + origin.x;
        if (sy < 0 || sy >= offscreen_.height() || dy < 0 || dy >= screen.height()) continue;
        // Each row is cut to fit both bitmaps and copied as 4 bytes per pixel.
        const int width = std::min({clip.width(), offscreen_.width() - sx, screen.width() - dx});
        if (width <= 0 || sx < 0 || dx < 0) continue;
        std::memcpy(screen.row(dy) + dx, offscreen_.row(sy) + sx, static_cast<size_t>(width) * 4);
    }
}

void UserControls::draw(Canvas& c) {
    const auto& m = style_->menus;
    if (geometry_.rows() == 0) {
        c.fillRect({0, 0, geometry_.width(), geometry_.height()}, 0xFFFFFF);
        return;
    }
    // White under the bar, the page background above it (one pass over the pixels).
    const int pageBottom = mode_ == Mode::Page ? geometry_.barRect().top : 0;
    if (pageBottom > 0) c.fillRect({0, 0, geometry_.width(), pageBottom}, m.background);
    c.fillRect({0, pageBottom, geometry_.width(), geometry_.height()}, 0xFFFFFF);
    c.setBackgroundMode(platform::BackgroundMode::Transparent);
    // Page mode without an open page cannot be drawn. It is reported through drawError with the
    // current root.
    if (mode_ == Mode::Page && !page_) {
        drawError(root_);
        return;
    }
    for (const Placed& p : placed()) {
        MenuItem& item = *p.item;
        switch (p.kind) {
            case Placed::Kind::Item: {
                // Value and shown text are cleared before the state query, so the handler's answer
                // from the last draw does not linger.
                item.value.clear();
                item.shown.clear();
                if (handler_) handler_->queryState(*this, item);
                drawItem(c, item, p.rect, &item == selection_);
                break;
            }
            case Placed::Kind::Header: {
                drawCell(c, p.rect, 0, {}, true, false);
                // The back icon fills the header's side column, and the title takes the rest of
                // the row.
                Rect back{p.rect.left, p.rect.top, p.rect.left + geometry_.side(), p.rect.bottom};
                drawIcon(c, BMP_BACK, back);
                c.setFont(m.label);
                c.setTextColor(m.text);
                Rect text{back.right, p.rect.top, p.rect.right - m.textInset, p.rect.bottom};
                std::string title = platform::FitWithEllipsis(platform::LabelOneLine(item.label), text.width(),
                                                              [&](std::string_view t) { return c.textExtent(std::string(t)).width; });
                c.drawText(title, text, platform::DT_LEFT | platform::DT_VCENTER | platform::DT_SINGLELINE | platform::DT_NOPREFIX);
                break;
            }
            case Placed::Kind::Up: drawCell(c, p.rect, BMP_UP, {}, true, false); break;
            case Placed::Kind::Down: drawCell(c, p.rect, BMP_DOWN, {}, true, false); break;
            case Placed::Kind::Bar: {
                int icon = 0;
                std::string label;
                // The close cell shows the menu icon while closed and the close icon otherwise. In
                // Closed mode every bar cell is drawn highlighted.
                if (&item == &closeItem_) icon = mode_ == Mode::Closed ? BMP_MENU : BMP_CLOSE;
                else if (&item == &rotateItem_) icon = BMP_ROTATE;
                else if (&item == &apply_) icon = BMP_APPLY, label = item.label;
                else if (&item == &cancel_) icon = BMP_CANCEL, label = item.label;
                else label = item.label;
                drawCell(c, p.rect, icon, label, true, mode_ == Mode::Closed);
                break;
            }
        }
    }
}

// ---- the script's "item NAME" -------------------------------------------------------------------

std::optional<Point> UserControls::locateItem(const std::string& name, std::string* visible) {
    // A name matches an item's command, its label as drawn now, or its plain label. The first
    // match in placed() order wins, and its centre is returned in screen coordinates. On a miss, a
    // comma-separated list of the visible names is written to *visible if it was given.
    std::vector<Placed> items = placed();
    auto centre = [this](const Rect& r) {
        Point p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        return env_.main ? env_.main->toScreen(p) : p;
    };
    // With the menus closed the menu button stands for "closemenu".
    for (const Placed& p : items) {
        MenuItem& item = *p.item;
        if (p.kind == Placed::Kind::Item) {
            // The label as drawn now (values and texts come from the state query).
            item.value.clear();
            item.shown.clear();
            if (handler_) handler_->queryState(*this, item);
        }
        const std::string label = p.kind == Placed::Kind::Item ? platform::LabelOneLine(ShownLabel(item))
                                                               : platform::LabelOneLine(item.label);
        const std::string plain = platform::LabelOneLine(item.isFolderBrowser() ? FolderBrowserTitle(item.label) : item.label);
        if (SameName(item.command, name) || SameName(label, name) || SameName(plain, name)) return centre(p.rect);
    }
    if (visible) {
        for (const Placed& p : items) {
            if (!visible->empty()) *visible += ", ";
            // The command is listed when there is one, and the label otherwise.
            const std::string& shownName = p.item->command.empty() ? p.item->label : p.item->command;
            *visible += shownName.empty() ? platform::LabelOneLine(p.item->label) : shownName;
        }
    }
    return std::nullopt;
}

}  // namespace trek
