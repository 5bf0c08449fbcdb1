/*
 * Builds template-driven dialogs on the window system and runs them modal or modeless. Each
 * template control becomes a child window paired with a Control object that receives that window's
 * messages. The dialog window's procedure passes every message to the caller's procedure before
 * applying its own defaults. build picks a scale, sizes and centres the window, adds a scrolling
 * body when the content is taller than the room below the caption, creates the controls in
 * template order and then sends WM_INITDIALOG. runModal answers at once when a scripted or
 * headless answer applies, and otherwise hands the window to the system's modal loop until end()
 * sets ended_.
 */
#include "platform/gui/dialog/Dialog.h"

#include <algorithm>
#include <cstdio>

#include "platform/gui/Style.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/dialog/ButtonControls.h"
#include "platform/gui/dialog/DateTimeControl.h"
#include "platform/gui/dialog/ListControls.h"
#include "platform/gui/dialog/RangeControls.h"
#include "platform/gui/dialog/TabControl.h"
#include "platform/gui/dialog/TextControls.h"
#include "platform/gui/dialog/TreeViewControl.h"

namespace trek::platform {
namespace {

using Factory = std::unique_ptr<Control> (*)(Dialog&, Window&, const ControlTemplate&);

// One instantiation per table row gives every control kind's constructor the single Factory
// signature.
template <typename T>
std::unique_ptr<Control> Make(Dialog& d, Window& w, const ControlTemplate& t) {
    return std::make_unique<T>(d, w, t);
}

// Pairs a control kind with the window class name passed to the window system and the factory that
// wraps the created window.
struct ControlClass {
    ControlKind kind;
    const char* className;
    Factory make;
};

// One row per control kind: its window class and how it is made.
const ControlClass kControlClasses[] = {
    {ControlKind::Static, "STATIC", Make<StaticControl>},
    {ControlKind::Edit, "EDIT", Make<EditControl>},
    {ControlKind::Button, "BUTTON", Make<ButtonControl>},
    {ControlKind::CheckBox, "BUTTON", Make<CheckBoxControl>},
    {ControlKind::Radio, "BUTTON", Make<RadioControl>},
    {ControlKind::ComboBox, "COMBOBOX", Make<ComboBoxControl>},
    {ControlKind::ListBox, "LISTBOX", Make<ListBoxControl>},
    {ControlKind::ListView, "SysListView32", Make<ListViewControl>},
    {ControlKind::TreeView, "SysTreeView32", Make<TreeViewControl>},
    {ControlKind::DateField, "SysDateTimePick32", Make<DateTimeControl>},
    {ControlKind::TimeField, "SysDateTimePick32", Make<DateTimeControl>},
    {ControlKind::ProgressBar, "msctls_progress32", Make<ProgressBarControl>},
    {ControlKind::ScrollBar, "SCROLLBAR", Make<ScrollBarControl>},
    {ControlKind::Tab, "SysTabControl32", Make<TabControl>},
};

// Linear search of the table; a kind with no row gives nullptr, and build then skips that control
// without creating anything.
const ControlClass* ClassOf(ControlKind kind) {
    for (const auto& c : kControlClasses)
        if (c.kind == kind) return &c;
    return nullptr;
}

// Used only for the headless note on stderr; any id other than the four standard answers prints as
// the generic word.
const char* AnswerName(int id) {
    switch (id) {
        case IDOK: return "OK";
        case IDCANCEL: return "Cancel";
        case IDYES: return "Yes";
        case IDNO: return "No";
        default: return "button";
    }
}

}  // namespace

// Private: only runModal and createModeless construct dialogs, and each calls build right after.
Dialog::Dialog(WindowSystem& system, DialogProc proc, bool modal)
    : system_(system), proc_(std::move(proc)), modal_(modal) {}

// Destroys the window only while the system still maps its id to this same pointer, so a window
// already gone (WM_DESTROY also clears window_) is not destroyed again. The procedure is emptied
// first, so messages sent during destruction do not reach windowProc.
Dialog::~Dialog() {
    if (window_ && system_.find(window_->id()) == window_) {
        window_->setProc({});
        system_.destroy(window_);
    }
}

namespace {
// The dialog's own scale: the display's, or 1 for a template that would not fit.
const Style::Dialogs& Look(int scale) { return Style::forScale(scale).dialogs; }
}  // namespace

// Depends on scale_, so it only gives the scaled value after build has chosen the scale.
int Dialog::captionHeight() const { return Look(scale_).caption; }

// Returns false only when the main window cannot be created; a control whose kind has no class or
// whose window fails is skipped.
bool Dialog::build(const DialogTemplate& t, int64_t initParam) {
    Rect screen = system_.screenRect();
    // A template that does not fit the screen at the display scale is drawn at
    // scale 1: smaller, but with every control and button on the screen.
    // (A whole-screen template is measured by its controls.)
    scale_ = system_.scale();
    Size need = t.size;
    // A whole-screen template is measured by the far edges of its controls: with controls reaching
    // right 224 and bottom 294, need becomes {224, 294}.
    if (need.width <= 0 || need.height <= 0) {
        need = {0, 0};
        for (const auto& ct : t.controls) {
            need.width = std::max(need.width, ct.rect.right);
            need.height = std::max(need.height, ct.rect.bottom);
        }
    }
    // Example: display scale 2 with need 230 by 300 on a screen 400 wide gives 460 > 400, so the
    // dialog falls back to scale 1.
    if (scale_ > 1 && (need.width * scale_ > screen.width() || need.height * scale_ + Look(scale_).caption > screen.height()))
        scale_ = 1;
    const int s = scale_;
    caption_ = t.caption;
    // Without a template size the dialog covers the whole screen and contentHeight stays 0, so no
    // scrolling body is made.
    Rect r = screen;
    int contentHeight = 0;
    // Example: screen 480 by 800 at scale 2 with size 230 by 300 gives w 460 and left (480 - 460)
    // / 2 = 10. h is the content height 600 plus the caption, capped at 800, and the window is
    // centred the same way vertically.
    if (t.size.width > 0 && t.size.height > 0) {
        contentHeight = t.size.height * s;
        int w = std::min(t.size.width * s, screen.width());
        int h = std::min(contentHeight + captionHeight(), screen.height());
        r = Rect::fromSize((screen.width() - w) / 2, (screen.height() - h) / 2, w, h);
    }
    WindowDesc d;
    d.className = "Dialog";
    d.title = t.caption;
    d.rect = r;
    d.background = Look(scale_).dialog;
    d.topmost = true;
    d.visible = true;
    // The lambda holds a raw this; createModeless later replaces it with one that shares
    // ownership.
    window_ = system_.create(d, [this](Window& w, const Message& m) { return windowProc(w, m); });
    if (!window_) return false;
    // Controls that would be cut lie on a body that scrolls below the caption.
    int bodyHeight = r.height() - captionHeight();
    Window* parent = window_;
    int top = captionHeight();
    // contentHeight is unclamped while the window height was clamped to the screen, so this is
    // true only when the scaled content is taller than the window's area below the caption.
    if (contentHeight > bodyHeight && bodyHeight > 0) {
        WindowDesc bd;
        bd.className = "DialogBody";
        bd.parent = window_;
        // The body spans from the caption to the window's bottom edge, in the dialog's client
        // coordinates.
        bd.rect = {0, captionHeight(), r.width(), r.height()};
        bd.background = Look(scale_).dialog;
        bd.visible = true;
        body_ = system_.create(bd, [this](Window& w, const Message& m) { return bodyProc(w, m); });
        // If the body cannot be created, the controls go straight on the dialog window below the
        // caption and nothing scrolls.
        if (body_) {
            parent = body_;
            top = 0;
            // Example: 600 pixels of content in a 500-pixel body give maxScroll_ = 100.
            maxScroll_ = contentHeight - bodyHeight;
        }
    }
    for (const auto& ct : t.controls) {
        const ControlClass* cls = ClassOf(ct.kind);
        if (!cls) continue;
        WindowDesc cd;
        cd.className = cls->className;
        cd.parent = parent;
        cd.controlId = ct.id;
        // All four template edges are multiplied by the scale, and only the vertical edges get the
        // caption offset. Example: {6, 26, 224, 248} at scale 2 directly on the dialog with
        // caption c becomes {12, 52 + c, 448, 496 + c}.
        cd.rect = Rect{ct.rect.left * s, ct.rect.top * s + top, ct.rect.right * s, ct.rect.bottom * s + top};
        Window* cw = system_.create(cd);
        if (!cw) continue;
        auto control = cls->make(*this, *cw, ct);
        Control* raw = control.get();
        // isDialogMessage reads this back to learn which control owns a focused window.
        cw->userData = raw;
        // The raw pointer stays valid while controls_ owns the control, that is, for the dialog's
        // lifetime.
        cw->setProc([raw](Window&, const Message& m) { return raw->handle(m); });
        if (ct.style & WS_DISABLED) cw->setEnabled(false);
        // Only radio buttons are registered, so radioChecked only ever clears radios.
        if (ct.kind == ControlKind::Radio) groups_[raw] = ct.group;
        order_.push_back(raw);
        controls_[ct.id] = std::move(control);
    }
    // Sent after every control exists, so the procedure can fill them (the file chooser fills its
    // list here).
    const bool chooseFocus = window_->send(WM_INITDIALOG, 0, initParam) != 0;
    Window* focus = system_.focus();
    if (chooseFocus || !focus || (focus != window_ && !window_->isAncestorOf(focus))) {
        // As on the platform: a non-zero answer lets the dialog choose the first
        // control that takes focus. Keys never stay with the window behind a new
        // dialog (a list box over the manager sheet took the sheet's keys).
        for (Control* c : order_)
            if (c->takesFocus() && c->enabled()) {
                system_.setFocus(&c->window());
                break;
            }
    }
    return true;
}

// Returns the id given to end(), -1 when the window cannot be built, and IDCANCEL when the loop
// returns without the dialog ending.
int Dialog::runModal(WindowSystem& system, const DialogTemplate& t, DialogProc proc, int64_t initParam) {
    // A modal dialog takes the finger and the keys: a window holding the
    // capture (the own menus do while open) would get the taps meant for the
    // dialog. Both go back to their windows once the dialog is gone.
    struct InputBack {
        WindowSystem& system;
        // Ids are stored rather than pointers, so a window destroyed meanwhile is detected through
        // find instead of being used.
        WindowId focus = system.focus() ? system.focus()->id() : 0;
        WindowId capture = system.capture() ? system.capture()->id() : 0;
        // Focus and capture go back only to windows that still exist and only when nothing else
        // took them meanwhile. Capture also needs the window to be visible. Because inputBack is
        // declared before dialog, this runs after the dialog's window is gone.
        ~InputBack() {
            Window* f = focus ? system.find(focus) : nullptr;
            if (f && !system.focus()) system.setFocus(f);
            Window* c = capture ? system.find(capture) : nullptr;
            if (c && c->visible() && !system.capture()) system.setCapture(c);
        }
    } inputBack{system};
    if (system.capture()) system.releaseCapture();
    Dialog dialog(system, std::move(proc), true);
    if (!dialog.build(t, initParam)) return -1;
    // Sends WM_COMMAND first so the procedure sees the answer and windowProc can end a standard
    // button. end(id) then covers ids that neither of them ended.
    auto answer = [&dialog](int id) {
        dialog.command(id);
        if (!dialog.ended_) dialog.end(id);
    };
    if (auto scripted = system.takePendingAnswer()) {
        answer(*scripted);
    } else if (system.headless() && !system.scriptActive()) {
        int id = dialog.defaultId();
        std::fprintf(stderr, "dialog \"%s\": no answer, taking %s\n", t.caption.c_str(), AnswerName(id));
        answer(id);
    }
    if (!dialog.ended_) {
        WindowSystem::Modal modal;
        modal.window = dialog.window_;
        // Lets the loop hand key messages to the dialog first, so return, escape and tab are
        // handled before the focused control sees them.
        modal.filter = [&dialog](const Message& m) { return dialog.isDialogMessage(m); };
        modal.endWith = answer;
        // The loop stops once end() has set ended_, whether from a button, a key or endWith.
        modal.done = [&dialog] { return dialog.ended_; };
        modal.defaultAnswer = dialog.defaultId();
        modal.caption = t.caption;
        system.runModal(modal);
    }
    return dialog.ended_ ? dialog.result_ : IDCANCEL;
}

Dialog* Dialog::createModeless(WindowSystem& system, const DialogTemplate& t, DialogProc proc, int64_t initParam) {
    std::shared_ptr<Dialog> dialog(new Dialog(system, std::move(proc), false));
    if (!dialog->build(t, initParam)) return nullptr;
    // The window's procedure owns the dialog: it goes when the window is freed.
    dialog->window_->setProc([dialog](Window& w, const Message& m) { return dialog->windowProc(w, m); });
    // The caller gets a pointer it does not own.
    return dialog.get();
}

// The caller's procedure sees every message except WM_CREATE, before the defaults below; its
// return value is passed back except for paint and close.
int64_t Dialog::windowProc(Window& w, const Message& m) {
    if (m.message == WM_CREATE) return 0;  // a dialog procedure starts with WM_INITDIALOG
    int64_t handled = proc_ ? proc_(*this, m) : 0;
    switch (m.message) {
        case WM_PAINT: {
            Canvas c = w.canvas();
            paint(c);
            return 0;
        }
        case WM_COMMAND: {
            // A standard id ends the dialog only when the procedure returned 0 and the
            // notification is BN_CLICKED.
            int id = static_cast<int>(LoWord(m.wParam));
            if (!handled && (id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO) &&
                HiWord(m.wParam) == BN_CLICKED)
                end(id);
            return handled;
        }
        case WM_CLOSE:
            // Goes through command, so the procedure sees IDCANCEL and can keep the dialog open by
            // handling it.
            if (!handled) command(IDCANCEL);
            return 0;
        case WM_DESTROY:
            // Cleared here so command, end, isDialogMessage and the destructor do not use the
            // freed window.
            window_ = nullptr;
            return handled;
        default: return handled;
    }
}

// Example: with maxScroll_ 100, scrollTo(150) clamps to 100; from 0 that gives dy = -100, and
// every control window moves up 100 pixels.
void Dialog::scrollTo(int y) {
    if (!body_) return;
    y = std::clamp(y, 0, maxScroll_);
    if (y == scrollY_) return;
    int dy = scrollY_ - y;
    scrollY_ = y;
    for (Control* c : order_) c->window().move(c->window().rect().offset(0, dy));
    body_->invalidate();
}

// The body takes the drags that start between controls, and paints a thin
// bar at the right edge that shows where the view stands.
int64_t Dialog::bodyProc(Window& w, const Message& m) {
    const int y = YFromLParam(m.lParam);
    switch (m.message) {
        case WM_LBUTTONDOWN:
            // dragFrom_ of -1 means no drag; any other value is the y where the drag started.
            dragFrom_ = y;
            dragScroll_ = scrollY_;
            system_.setCapture(&w);
            return 0;
        case WM_MOUSEMOVE:
            // The view follows the finger. Example: a press at y 300 with scroll 40, then a move
            // to y 250, calls scrollTo(40 + 50) = 90.
            if (dragFrom_ >= 0) scrollTo(dragScroll_ - (y - dragFrom_));
            return 0;
        case WM_LBUTTONUP:
            dragFrom_ = -1;
            if (system_.capture() == &w) system_.releaseCapture();
            return 0;
        case WM_MOUSEWHEEL:
            // Each 120 units of wheel delta scroll 40 pixels times the scale. Example: +120 at
            // scale 2 scrolls up by 80, and a negative delta scrolls down.
            scrollTo(scrollY_ - static_cast<int16_t>(HiWord(m.wParam) & 0xFFFF) / 120 * 40 * scale_);
            return 0;
        case WM_PAINT: {
            Canvas c = w.canvas();
            Rect all = w.clientRect();
            c.fillRect(all, Look(scale_).dialog);
            int total = all.height() + maxScroll_;
            // Example: a body 500 high with maxScroll_ 100 gives total 600, bar 500 * 500 / 600 =
            // 416, and at scroll 50 the bar's top is 84 * 50 / 100 = 42.
            int bar = std::max(8, all.height() * all.height() / std::max(1, total));
            int at = (all.height() - bar) * scrollY_ / std::max(1, maxScroll_);
            c.fillRect({all.right - 4 * scale_, at, all.right, at + bar}, Look(scale_).borderColour);
            return 0;
        }
        default: return 0;
    }
}

void Dialog::paint(Canvas& c) {
    Rect all = window_->clientRect();
    c.fillRect(all, Look(scale_).dialog);
    // The caption band uses the same captionHeight by which build offsets the body and the
    // controls.
    Rect caption{0, 0, all.right, captionHeight()};
    c.fillRect(caption, Look(scale_).highlight);
    c.setFont(Look(scale_).bold);
    c.setBackgroundMode(BackgroundMode::Transparent);
    c.setTextColor(Look(scale_).white);
    c.drawText(caption_, caption.inflate(-Look(scale_).captionInset, 0), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    c.frameRect(all, Look(scale_).borderColour, 1);
}

// Only the first call counts, so the first result wins. A modal dialog only records it for the
// loop's done check. A modeless one destroys its window, which can free this dialog, so nothing
// may follow that call.
void Dialog::end(int result) {
    if (ended_) return;
    ended_ = true;
    result_ = result;
    if (!modal_ && window_) system_.destroy(window_);
}

// Order of choice: the first button with BS_DEFPUSHBUTTON, else the first control whose id is IDOK
// or IDYES, else IDOK even with no such control.
int Dialog::defaultId() const {
    for (Control* c : order_)
        if (c->kind() == ControlKind::Button && (c->style() & BS_DEFPUSHBUTTON)) return c->id();
    for (Control* c : order_)
        if (c->id() == IDOK || c->id() == IDYES) return c->id();
    return IDOK;
}

Control* Dialog::control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second.get();
}

// Returns a copy in template order, so callers cannot reorder the tab sequence.
std::vector<Control*> Dialog::controls() const { return order_; }

int64_t Dialog::command(int id, uint32_t code) {
    if (!window_) return 0;
    Control* c = control(id);
    // lParam carries the control's window id, or 0 when no control has this id (such as the IDOK
    // fallback of defaultId). After the window is gone the result is 0.
    return window_->send(WM_COMMAND, MakeWParam(static_cast<uint32_t>(id), code), c ? c->window().id() : 0);
}

std::string Dialog::itemText(int id) const {
    Control* c = control(id);
    return c ? c->text() : std::string();
}

bool Dialog::setItemText(int id, const std::string& text) {
    Control* c = control(id);
    if (!c) return false;
    c->setText(text);
    return true;
}

// Any control that is not a CheckBoxControl, and any unknown id, reads as unchecked.
bool Dialog::isChecked(int id) const {
    auto* b = dynamic_cast<CheckBoxControl*>(control(id));
    return b && b->checked();
}

bool Dialog::setChecked(int id, bool checked) {
    auto* b = dynamic_cast<CheckBoxControl*>(control(id));
    if (!b) return false;
    b->setChecked(checked);
    return true;
}

bool Dialog::setFocus(int id) {
    Control* c = control(id);
    if (!c) return false;
    system_.setFocus(&c->window());
    return true;
}

// Clears every other registered radio with the same group number; the radio just checked keeps its
// state.
void Dialog::radioChecked(Control* radio, int group) {
    for (auto& [control, g] : groups_)
        if (control != radio && g == group)
            if (auto* r = dynamic_cast<CheckBoxControl*>(control)) r->setChecked(false);
}

bool Dialog::isDialogMessage(const Message& m) {
    // Only key presses sent to the dialog window or one of its descendants are considered; true
    // means the key was used here.
    if (!window_ || m.message != WM_KEYDOWN) return false;
    Window* target = system_.find(m.window);
    if (!target || (target != window_ && !window_->isAncestorOf(target))) return false;
    // An open drop-down list takes return and escape itself: they close the list.
    Control* focused = target->userData ? static_cast<Control*>(target->userData) : nullptr;
    // The kind is checked first, so the cast is to the type the table creates for ComboBox.
    const bool listOpen = focused && focused->kind() == ControlKind::ComboBox &&
                          static_cast<ComboBoxControl*>(focused)->dropped();
    switch (m.wParam) {
        case VK_RETURN:
            if (listOpen) return false;
            // Goes through command, so an unhandled IDOK or IDYES default ends the dialog through
            // windowProc.
            command(defaultId());
            return true;
        case VK_ESCAPE:
            if (listOpen) return false;
            command(IDCANCEL);
            return true;
        case VK_TAB: {
            std::vector<Control*> focusable;
            // Rebuilt on every press, so disabled or hidden controls are skipped as they are now.
            for (Control* c : order_)
                if (c->takesFocus() && c->enabled() && c->window().isShown()) focusable.push_back(c);
            // Tab is taken even when there is nothing to move focus to.
            if (focusable.empty()) return true;
            auto it = std::find_if(focusable.begin(), focusable.end(),
                                   [this](Control* c) { return &c->window() == system_.focus(); });
            bool back = system_.keyDown(VK_SHIFT);
            size_t n = focusable.size();
            // Example with four focusable controls: from index 3 forward gives (3 + 1) % 4 = 0,
            // and from 0 backward gives (0 + 3) % 4 = 3. When focus is on none of them, both
            // directions go to index 0.
            size_t index = it == focusable.end() ? 0 : (it - focusable.begin() + (back ? n - 1 : 1)) % n;
            system_.setFocus(&focusable[index]->window());
            return true;
        }
        default: return false;
    }
}

}  // namespace trek::platform
