/*
 * A software window manager for a single display surface. It owns every window in an id-keyed map
 * and keeps z-order as a top-level list with topmost windows at its end, plus a child list per
 * window. Input from the backend is turned into posted messages for the window under the point,
 * the capture or the key target. Invalidation marks a window and whatever is drawn after it and
 * overlaps; nextPaint erases one marked window at a time and hands out its WM_PAINT; present sends
 * the possibly rotated back buffer to the backend. getMessage decides the order: a finished modal
 * loop, queued input, paints, presenting, idle work (script steps, headless defaults, auto-close)
 * and only then waiting.
 */
#include "platform/gui/WindowSystem.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/gui/DisplayOptions.h"
#include "platform/gui/Script.h"
#include "platform/core/Text.h"
#include "platform/gui/VirtualKeys.h"

namespace trek::platform {

namespace {
constexpr uint32_t kDesktopColor = 0x000000;

std::mutex g_screenMutex;
// Guarded by g_screenMutex so VirtualScreenSize can read it from any thread; set on construction,
// orientation change and resize, and cleared to an empty size on destruction.
Size g_virtualScreen;

void SetVirtualScreen(Size s) {
    std::lock_guard lock(g_screenMutex);
    g_virtualScreen = s;
}
}  // namespace

Size VirtualScreenSize() {
    std::lock_guard lock(g_screenMutex);
    return g_virtualScreen;
}

int64_t DefaultWindowProc(Window& window, const Message& m) {
    // Only WM_CLOSE does anything here, destroying the window; every message returns 0.
    if (m.message == WM_CLOSE) window.system().destroy(&window);
    return 0;
}

WindowSystem::WindowSystem(MessageLoop& loop, std::unique_ptr<Backend> backend)
    : loop_(loop), backend_(std::move(backend)) {
    Size s = backend_->size();
    // Clamped to at least 1 x 1, so the back buffer is never zero-sized even if the backend
    // reports nothing.
    displaySize_ = {std::max(1, s.width), std::max(1, s.height)};
    backBuffer_.reset(displaySize_.width, displaySize_.height, 0xFF000000u);
    SetVirtualScreen(screenSize());
}

WindowSystem::~WindowSystem() {
    // The owners of window procedures may be gone already: no WM_DESTROY now.
    tearingDown_ = true;
    while (!topLevel_.empty()) destroyTree(topLevel_.back());
    // Removes handlers of any window still in the map, which the loop above only reaches through
    // the top-level list.
    for (auto& [id, w] : windows_) loop_.removeHandler(id);
    SetVirtualScreen({});
}

int WindowSystem::scale() const { return DisplayScale(backend_->dpi()); }

// ---- windows ---------------------------------------------------------------

Window* WindowSystem::create(const WindowDesc& desc, WindowProc proc) {
    WindowId id = nextId_++;
    auto owned = std::make_unique<Window>(*this, id, desc);
    Window* w = owned.get();
    w->proc_ = std::move(proc);
    windows_[id] = std::move(owned);
    // Children are appended to their parent's list; the end of a list is the top of that z-order.
    if (w->parent_) {
        w->parent_->children_.push_back(w);
    } else {
        auto firstTopmost = std::find_if(topLevel_.begin(), topLevel_.end(), [](Window* t) { return t->topmost_; });
        // Plain windows go just below the first topmost window and topmost ones at the very end:
        // with [A, B, T] and T topmost, a new plain C gives [A, B, C, T].
        topLevel_.insert(w->topmost_ ? topLevel_.end() : firstTopmost, w);
    }
    // The handler holds the id, not the pointer, and looks the window up on each message, so a
    // message for a destroyed window returns 0.
    loop_.setHandler(id, [this, id](const Message& m) -> int64_t {
        Window* target = find(id);
        if (!target) return 0;
        return target->proc_ ? target->proc_(*target, m) : DefaultWindowProc(*target, m);
    });
    // A WM_CREATE handler returning -1 cancels creation: the window is destroyed again and the
    // caller gets nullptr.
    if (loop_.send(id, WM_CREATE) == -1) {
        destroy(w);
        return nullptr;
    }
    invalidate(w);
    return w;
}

Window* WindowSystem::find(WindowId id) const {
    auto it = windows_.find(id);
    return it == windows_.end() || it->second->destroyed_ ? nullptr : it->second.get();
}

Window* WindowSystem::findTopLevel(const std::string& className) const {
    for (Window* w : topLevel_)
        if (w->className_ == className) return w;
    return nullptr;
}

void WindowSystem::setMainWindow(Window* window) {
    main_ = window;
    if (window) backend_->setTitle(window->title());
}

void WindowSystem::detach(Window* w) {
    if (w->parent_) {
        auto& siblings = w->parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    } else {
        topLevel_.erase(std::remove(topLevel_.begin(), topLevel_.end(), w), topLevel_.end());
    }
}

void WindowSystem::destroyTree(Window* w) {
    // A window already destroyed is skipped, so destroying it twice does nothing.
    if (w->destroyed_) return;
    // The platform sends WM_DESTROY to the parent before its children.
    if (!tearingDown_) loop_.send(w->id_, WM_DESTROY);
    while (!w->children_.empty()) destroyTree(w->children_.back());
    w->destroyed_ = true;
    loop_.killTimers(w->id_);
    loop_.removeHandler(w->id_);
    if (capture_ == w) capture_ = nullptr;
    if (focus_ == w) focus_ = nullptr;
    detach(w);
    auto it = windows_.find(w->id_);
    if (it != windows_.end()) {
        graveyard_.push_back(std::move(it->second));  // freed once no handler can be running on it
        windows_.erase(it);
    }
}

void WindowSystem::destroy(Window* window) {
    if (!window || window->destroyed_) return;
    // Taken before the tree goes, so the exit screenshot still shows the main window.
    if (window == main_) writeExitScreenshot();
    // The uncovered area is invalidated so the windows beneath repaint.
    if (window->isShown()) invalidateScreen(window->visibleScreenRect());
    destroyTree(window);
    if (window == main_) {
        main_ = nullptr;
        // Nothing is left to show: a program that forgot PostQuitMessage would hang headless.
        loop_.quit(0);
    }
}

void WindowSystem::collectGarbage() { graveyard_.clear(); }

void WindowSystem::show(Window* w, bool visible) {
    // Unchanged visibility returns early, so no duplicate WM_SHOWWINDOW is sent.
    if (!w || w->visible_ == visible) return;
    // Must run before visible_ changes, since isShown() would be false afterwards.
    if (!visible && w->isShown()) invalidateScreen(w->visibleScreenRect());
    w->visible_ = visible;
    if (!visible) {
        // Hiding a window takes capture and focus away from it and from any of its descendants.
        if (capture_ && (capture_ == w || w->isAncestorOf(capture_))) releaseCapture();
        if (focus_ && (focus_ == w || w->isAncestorOf(focus_))) setFocus(nullptr);
    }
    loop_.send(w->id_, WM_SHOWWINDOW, visible ? 1 : 0);
    if (visible) invalidate(w);
}

void WindowSystem::move(Window* w, const Rect& rect) {
    if (!w || w->rect_ == rect) return;
    // WM_SIZE only follows a change of width or height; any change of the rect sends WM_MOVE.
    bool resized = w->rect_.width() != rect.width() || w->rect_.height() != rect.height();
    // The old area is invalidated before the rect changes; invalidate(w) below covers the new one.
    if (w->isShown()) invalidateScreen(w->visibleScreenRect());
    w->rect_ = rect;
    if (resized) loop_.send(w->id_, WM_SIZE, 0, MakeLParam(rect.width(), rect.height()));
    loop_.send(w->id_, WM_MOVE, 0, MakeLParam(rect.left, rect.top));
    invalidate(w);
}

void WindowSystem::bringToTop(Window* w) {
    if (!w) return;
    if (w->parent_) {
        auto& siblings = w->parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
        // Appending to the siblings puts the child on top: painting walks the list forward and hit
        // testing backward.
        siblings.push_back(w);
    } else {
        // A top-level window is reinserted with the same rule as in create, so plain windows stay
        // below topmost ones.
        detach(w);
        auto firstTopmost = std::find_if(topLevel_.begin(), topLevel_.end(), [](Window* t) { return t->topmost_; });
        topLevel_.insert(w->topmost_ ? topLevel_.end() : firstTopmost, w);
    }
    invalidate(w);
}

void WindowSystem::setEnabled(Window* w, bool enabled) {
    if (!w || w->enabled_ == enabled) return;
    w->enabled_ = enabled;
    // Only capture held by the window itself is released; focus is kept.
    if (!enabled && capture_ == w) releaseCapture();
    invalidate(w);
}

// ---- painting --------------------------------------------------------------

void WindowSystem::collectPaintOrder(Window* w, std::vector<Window*>& out) const {
    // A hidden window hides its whole subtree; a parent always comes before its children.
    if (!w->visible_) return;
    out.push_back(w);
    for (Window* c : w->children_) collectPaintOrder(c, out);
}

std::vector<Window*> WindowSystem::paintOrder() const {
    std::vector<Window*> order;
    for (Window* t : topLevel_) collectPaintOrder(t, order);
    return order;
}

// A window repaints whole; whatever lies above it and overlaps repaints after
// it. A window marked so repaints whole as well: its children and whatever
// lies above it in turn repaint too (a dialog over a sheet over the info strip).
void WindowSystem::invalidate(Window* w) {
    if (!w || !w->isShown()) return;
    markFrom(w, w->visibleScreenRect());
}

// Walks the paint order; nothing before first is marked. From first on, a window is marked when it
// overlaps the growing area or descends from a marked window, and each mark widens the area. So a
// strip above a dialog that only overlaps the dialog, not the invalidated sheet beneath, still
// repaints. With first null, marking starts at the first window.
void WindowSystem::markFrom(Window* first, Rect area) {
    std::vector<Window*> marked;
    bool started = first == nullptr;
    for (Window* o : paintOrder()) {
        bool mark = o == first;
        if (started && !mark) {
            mark = o->visibleScreenRect().intersects(area);
            for (size_t i = 0; !mark && i < marked.size(); ++i) mark = marked[i]->isAncestorOf(o);
        }
        started = started || mark;
        if (!mark) continue;
        o->invalid_ = true;
        marked.push_back(o);
        area = area.unite(o->visibleScreenRect());
    }
    // Set even when no window got marked, so the next present still runs.
    dirty_ = true;
}

void WindowSystem::invalidateScreen(const Rect& rect) {
    Rect area = rect.intersect(screenRect());
    if (area.empty()) return;
    // The union is filled with the desktop colour before the next paint, so areas no window covers
    // do not keep stale pixels.
    desktopDirty_ = desktopDirty_.unite(area);
    markFrom(nullptr, area);
}

bool WindowSystem::hasInvalid() const {
    if (!desktopDirty_.empty()) return true;
    for (Window* o : paintOrder())
        if (o->invalid_) return true;
    return false;
}

void WindowSystem::erase(Window* w) {
    // A window without a background is not erased and must paint its whole client area itself.
    if (!w->background_) return;
    Canvas c(backBuffer_, w->screenRect(), w->visibleScreenRect());
    c.fillRect(w->clientRect(), *w->background_);
}

bool WindowSystem::nextPaint(Message& out) {
    if (!desktopDirty_.empty()) {
        Canvas c(backBuffer_);
        c.fillRect(desktopDirty_, kDesktopColor);
        desktopDirty_ = {};
    }
    // One WM_PAINT per call, in paint order, so lower windows paint before those above them;
    // invalid_ is cleared first, so a repaint requested during WM_PAINT is queued again.
    for (Window* w : paintOrder()) {
        if (!w->invalid_) continue;
        w->invalid_ = false;
        erase(w);
        dirty_ = true;
        out = Message{};
        out.window = w->id_;
        out.message = WM_PAINT;
        out.time = loop_.now();
        return true;
    }
    return false;
}

namespace {

// Orientations 1 and 4 swap width and height; 2 turns the drawing upside down.
bool Sideways(uint32_t orientation) { return orientation == 1 || orientation == 4; }

}  // namespace

const Bitmap& WindowSystem::shown() {
    // Upright returns the back buffer itself without copying.
    if (orientation_ == 0) return backBuffer_;
    const int w = backBuffer_.width(), h = backBuffer_.height();
    const int dw = Sideways(orientation_) ? h : w, dh = Sideways(orientation_) ? w : h;
    if (turned_.width() != dw || turned_.height() != dh) turned_.reset(dw, dh, 0xFF000000u);
    // Walk the display's pixels row by row; each comes from one drawing pixel.
    for (int py = 0; py < dh; ++py) {
        uint32_t* out = turned_.row(py);
        for (int px = 0; px < dw; ++px) {
            // Each display pixel is pulled from its drawing pixel, so every target pixel is
            // written once; with orientation 1 on a 4 x 3 display, pixel (0, 0) comes from drawing
            // pixel (2, 0).
            Point d = toDrawing({px, py});
            out[px] = backBuffer_.row(d.y)[d.x];
        }
    }
    return turned_;
}

Point WindowSystem::toDrawing(Point p) const {
    const int dw = displaySize_.width, dh = displaySize_.height;
    switch (orientation_) {
        case 1: return {dh - 1 - p.y, p.x};  // the drawing's top at the display's left
        case 2: return {dw - 1 - p.x, dh - 1 - p.y};
        case 4: return {p.y, dw - 1 - p.x};  // the drawing's top at the display's right
        default: return p;
    }
}

Point WindowSystem::toDisplay(Point p) const {
    const int dw = displaySize_.width, dh = displaySize_.height;
    switch (orientation_) {
        // The inverse of toDrawing: with orientation 1 and a display 3 high, drawing point (2, 0)
        // maps back to (0, 0).
        case 1: return {p.y, dh - 1 - p.x};
        case 2: return {dw - 1 - p.x, dh - 1 - p.y};
        case 4: return {dw - 1 - p.y, p.x};
        default: return p;
    }
}

void WindowSystem::setOrientation(uint32_t orientation) {
    // Any unknown value means upright.
    if (orientation != 1 && orientation != 2 && orientation != 4) orientation = 0;
    if (orientation == orientation_) return;
    orientation_ = orientation;
    Size drawing = Sideways(orientation_) ? Size{displaySize_.height, displaySize_.width} : displaySize_;
    // The buffer is reallocated, losing its content, only when the drawing size changes; the whole
    // screen is then invalidated and every top-level window told to reset.
    if (drawing != screenSize()) backBuffer_.reset(drawing.width, drawing.height, 0xFF000000u);
    SetVirtualScreen(screenSize());
    invalidateScreen(screenRect());
    for (Window* t : topLevel_) loop_.post(t->id_, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
}

void WindowSystem::present() {
    // Nothing drawn since the last present means nothing is sent to the backend.
    if (!dirty_) return;
    dirty_ = false;
    backend_->present(shown());
}

void WindowSystem::updateNow() {
    Message m;
    while (nextPaint(m)) dispatch(m);
    present();
}

// ---- capture, focus, routing ----------------------------------------------

Window* WindowSystem::setCapture(Window* w) {
    Window* previous = capture_;
    capture_ = w;
    // Only a previous holder that loses capture to another window hears of it; lParam carries the
    // new holder's id or 0.
    if (previous && previous != w) loop_.send(previous->id_, WM_CAPTURECHANGED, 0, w ? w->id_ : 0);
    return previous;
}

void WindowSystem::releaseCapture() { setCapture(nullptr); }

Window* WindowSystem::setFocus(Window* w) {
    Window* previous = focus_;
    // Setting the window that already has focus sends nothing.
    if (previous == w) return previous;
    focus_ = w;
    if (previous) loop_.send(previous->id_, WM_KILLFOCUS, w ? w->id_ : 0);
    // A WM_KILLFOCUS handler may move focus elsewhere; then w gets no WM_SETFOCUS.
    if (w && focus_ == w) loop_.send(w->id_, WM_SETFOCUS, previous ? previous->id_ : 0);
    return previous;
}

Window* WindowSystem::deepestAt(Window* w, Point p) const {
    if (!w->visible_ || !w->screenRect().contains(p)) return nullptr;
    // Children are tried topmost first; a point outside a parent never reaches its children.
    for (auto it = w->children_.rbegin(); it != w->children_.rend(); ++it)
        if (Window* hit = deepestAt(*it, p)) return hit;
    return w;
}

Window* WindowSystem::windowAt(Point p) const {
    Window* modal = modalWindow();
    for (auto it = topLevel_.rbegin(); it != topLevel_.rend(); ++it) {
        Window* hit = deepestAt(*it, p);
        if (!hit) continue;
        // While a modal window runs, only it and windows above it (its popups) take input.
        if (modal) {
            auto modalPos = std::find(topLevel_.begin(), topLevel_.end(), modal);
            auto hitPos = std::find(topLevel_.begin(), topLevel_.end(), hit->topLevel());
            // A hit below the modal window drops the input rather than passing it to another
            // window.
            if (hitPos < modalPos) return nullptr;
        }
        // Any disabled ancestor blocks input as well.
        for (Window* a = hit; a; a = a->parent_)
            if (!a->enabled_) return nullptr;
        return hit;
    }
    return nullptr;
}

// keys_ follows the key messages the program has taken, not the raw input in liveKeys_.
bool WindowSystem::keyDown(uint32_t vk) const { return keys_[vk & 0xFF] != 0; }

void WindowSystem::postMouse(Window* target, uint32_t message, Point screen, uint64_t keys) {
    if (!target) return;
    Point c = target->fromScreen(screen);
    // Shift and Control come from the live key state at the moment of posting.
    if (liveKeys_[VK_SHIFT]) keys |= MK_SHIFT;
    if (liveKeys_[VK_CONTROL]) keys |= MK_CONTROL;
    loop_.post(target->id_, message, keys, MakeLParam(c.x, c.y));
}

void WindowSystem::mouseDown(Point display) {
    Point p = toDrawing(display);
    buttonDown_ = true;
    // While a window holds capture, it gets all button input wherever it lands.
    postMouse(capture_ ? capture_ : windowAt(p), WM_LBUTTONDOWN, p, MK_LBUTTON);
}

void WindowSystem::mouseMove(Point display) {
    Point p = toDrawing(display);
    postMouse(capture_ ? capture_ : windowAt(p), WM_MOUSEMOVE, p, buttonDown_ ? uint64_t{MK_LBUTTON} : 0);
}

void WindowSystem::mouseUp(Point display) {
    Point p = toDrawing(display);
    buttonDown_ = false;
    postMouse(capture_ ? capture_ : windowAt(p), WM_LBUTTONUP, p, 0);
}

Window* WindowSystem::keyTarget() const {
    // Focus counts only while its window is shown; otherwise the modal window, then the main
    // window, takes keys.
    if (focus_ && focus_->isShown()) return focus_;
    if (Window* modal = modalWindow()) return modal;
    return main_;
}

void WindowSystem::wheel(int delta) {
    // The wheel goes to the key target, not to the window under the pointer.
    if (Window* t = keyTarget()) loop_.post(t->id_, WM_MOUSEWHEEL, MakeWParam(0, static_cast<uint32_t>(delta)), 0);
}

void WindowSystem::key(uint32_t vk, bool down) {
    vk &= 0xFF;
    // A down while the key is already down counts as a repeat.
    bool repeat = down && liveKeys_[vk];
    liveKeys_[vk] = down;
    Window* t = keyTarget();
    if (!t) return;
    bool alt = liveKeys_[VK_MENU] && vk != VK_MENU;
    // Alt held makes every other key a WM_SYSKEY message: with Alt down, pressing F gives
    // WM_SYSKEYDOWN with lParam 1 | 1 << 29, and releasing F also sets bits 30 and 31.
    uint32_t message = alt ? (down ? uint32_t{WM_SYSKEYDOWN} : uint32_t{WM_SYSKEYUP}) : (down ? uint32_t{WM_KEYDOWN} : uint32_t{WM_KEYUP});
    // lParam as the platform fills it: repeat count, context (Alt) bit 29, previous state 30, transition 31.
    int64_t lParam = 1 | (alt ? (1 << 29) : 0) | ((repeat || !down) ? (1 << 30) : 0) | (down ? 0 : (1u << 31));
    loop_.post(t->id_, message, vk, lParam);
}

void WindowSystem::text(const std::string& utf8) {
    Window* t = keyTarget();
    if (!t) return;
    // One WM_CHAR per code point; NextCodePoint advances pos.
    for (size_t pos = 0; pos < utf8.size();) loop_.post(t->id_, WM_CHAR, NextCodePoint(utf8, pos), 1);
}

void WindowSystem::resize(Size display) {
    // Non-positive or unchanged sizes are ignored.
    if (display.width <= 0 || display.height <= 0 || display == displaySize_) return;
    displaySize_ = display;
    Size size = Sideways(orientation_) ? Size{display.height, display.width} : display;
    Bitmap fresh(size.width, size.height, 0xFF000000u);
    // The old picture is kept at the top left until the full repaint below replaces it.
    fresh.blit(backBuffer_, 0, 0);
    backBuffer_ = std::move(fresh);
    SetVirtualScreen(size);
    invalidateScreen(screenRect());
    for (Window* t : topLevel_) loop_.post(t->id_, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
}

void WindowSystem::activate(bool active) {
    if (main_) loop_.post(main_->id_, WM_ACTIVATE, active ? uint64_t{WA_ACTIVE} : uint64_t{WA_INACTIVE}, 0);
}

// ---- the loop --------------------------------------------------------------

void WindowSystem::noteTaken(const Message& m) {
    // Updated when a message is handed out, so keyDown matches what the program has already read.
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) keys_[m.wParam & 0xFF] = 1;
    if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) keys_[m.wParam & 0xFF] = 0;
}

bool WindowSystem::scriptActive() const { return script_ && !script_->finished(); }

bool WindowSystem::scriptFailed() const { return script_ && script_->failed(); }

// Script commands run only when everything before them has been handled and
// painted, so that a screenshot shows the effect of the input before it.
bool WindowSystem::idleWork() {
    // At most one script command per idle pass; returning true makes getMessage look again, so its
    // effects are handled and painted before the next command.
    if (script_ && script_->step(*this, loop_.now())) return true;
    if (headless() && !scriptActive() && !modal_.empty()) {
        // Nobody is left to answer: a headless run never waits for a finger.
        const Modal& m = modal_.back();
        std::fprintf(stderr, "dialog \"%s\": script ended, taking the default button\n", m.caption.c_str());
        m.endWith(m.defaultAnswer);
        return true;
    }
    // closeSent_ makes the automatic close happen only once; without a main window the loop quits
    // directly.
    if (headless() && closeWhenIdle_ && !scriptActive() && modal_.empty() && !closeSent_) {
        closeSent_ = true;
        if (main_)
            loop_.post(main_->id_, WM_CLOSE);
        else
            loop_.quit(0);
        return true;
    }
    return false;
}

bool WindowSystem::getMessage(Message& out) {
    // Windows destroyed during earlier dispatches are freed here.
    collectGarbage();
    for (;;) {
        // An empty message returns so runModal's loop can test done() and leave.
        if (!modal_.empty() && modal_.back().done()) {
            // A modal window just ended: let its loop see that before more input arrives.
            out = Message{};
            out.time = loop_.now();
            return true;
        }
        backend_->pump(*this);
        if (loop_.peek(out, true)) {
            if (out.message == WM_QUIT) {
                writeExitScreenshot();
                return false;
            }
            noteTaken(out);
            return true;
        }
        // Paints only come when the queue is empty, so input goes ahead of painting.
        if (nextPaint(out)) return true;
        present();
        if (idleWork()) continue;
        uint32_t wait = 1000;
        // The wait is cut short by the next due script command and, for polling backends, to at
        // most 8 ms.
        if (script_ && !script_->finished()) wait = std::min(wait, script_->msUntilDue(loop_.now()));
        if (backend_->needsPolling()) wait = std::min<uint32_t>(wait, 8);
        if (loop_.getFor(out, wait)) {
            noteTaken(out);
            return true;
        }
        // A failed wait that produced WM_QUIT ends the loop; a timeout simply loops again.
        if (out.message == WM_QUIT) {
            writeExitScreenshot();
            return false;
        }
    }
}

bool WindowSystem::peekMessage(Message& out, bool remove) {
    backend_->pump(*this);
    if (loop_.peek(out, remove)) {
        if (remove) noteTaken(out);
        return true;
    }
    // A peek that does not remove never hands out a paint, since nextPaint clears the window's
    // mark.
    if (remove && nextPaint(out)) return true;
    return false;
}

void WindowSystem::translateMessage(const Message& m) {
    // Only Backspace, Tab, Return and Escape key-downs yield WM_CHAR here; other characters come
    // through text().
    if (m.message != WM_KEYDOWN) return;
    static constexpr uint32_t kCharKeys[] = {VK_BACK, VK_TAB, VK_RETURN, VK_ESCAPE};
    for (uint32_t k : kCharKeys)
        if (m.wParam == k) loop_.post(m.window, WM_CHAR, k, m.lParam);
}

int WindowSystem::run(const std::function<bool(const Message&)>& filter) {
    Message m;
    while (getMessage(m)) {
        // A filter returning true swallows the message.
        if (filter && filter(m)) continue;
        translateMessage(m);
        dispatch(m);
    }
    // After WM_QUIT, m holds the quit message and its wParam is the exit code.
    return static_cast<int>(m.wParam);
}

std::optional<int> WindowSystem::takePendingAnswer() {
    if (pendingAnswers_.empty()) return std::nullopt;
    const int a = pendingAnswers_.front();
    pendingAnswers_.pop_front();
    return a;
}

bool WindowSystem::answerModal(int answer) {
    if (modal_.empty()) return false;
    // Only the innermost modal window is ended.
    modal_.back().endWith(answer);
    return true;
}

void WindowSystem::runModal(const Modal& modal) {
    modal_.push_back(modal);
    Message m;
    while (!modal.done()) {
        if (!getMessage(m)) {
            break;  // WM_QUIT stays set in the loop: the outer loop ends as well
        }
        if (modal.filter && modal.filter(m)) continue;
        translateMessage(m);
        dispatch(m);
    }
    // Popped whether the modal ended or WM_QUIT broke the loop.
    modal_.pop_back();
}

// ---- scripts and screenshots ----------------------------------------------

bool WindowSystem::loadScript(const std::string& path, std::string* error) {
    auto player = std::make_unique<ScriptPlayer>();
    // On a load failure any earlier script stays in place.
    if (!player->load(path, error)) return false;
    script_ = std::move(player);
    return true;
}

void WindowSystem::setScript(std::vector<ScriptCommand> commands) {
    script_ = std::make_unique<ScriptPlayer>(std::move(commands));
}

bool WindowSystem::screenshot(const std::string& path, std::string* error) {
    // Pending paints are flushed first so the file shows the latest state.
    updateNow();
    Bitmap shown;
    // The backend's own read-back is preferred; otherwise the possibly rotated back buffer is
    // written.
    if (backend_->readBack(shown) && !shown.empty()) return shown.writePng(path, false, error);
    return this->shown().writePng(path, false, error);
}

void WindowSystem::writeExitScreenshot() {
    // Written at most once, whether the main window's destruction or WM_QUIT comes first, and only
    // when a path is set.
    if (exitScreenshot_.empty() || exitScreenshotWritten_) return;
    exitScreenshotWritten_ = true;
    std::string error;
    if (!screenshot(exitScreenshot_, &error))
        std::fprintf(stderr, "screenshot %s failed: %s\n", exitScreenshot_.c_str(), error.c_str());
}

}  // namespace trek::platform
