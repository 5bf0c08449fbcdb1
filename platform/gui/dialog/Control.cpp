/*
 * The plumbing shared by every dialog control. handle() is each control's window procedure: it
 * decodes the message and calls the virtual hooks the concrete controls override, always returning
 * 0. notify() reports back to the dialog's window as WM_COMMAND or WM_NOTIFY, and the display
 * scale comes from the dialog.
 */
#include "platform/gui/dialog/Control.h"

#include "platform/gui/WindowSystem.h"
#include "platform/gui/dialog/Dialog.h"

namespace trek::platform {

Control::Control(Dialog& dialog, Window& window, const ControlTemplate& t)
    : dialog_(dialog), window_(window), id_(t.id), style_(t.style), text_(t.text) {}

void Control::setText(const std::string& text) {
    text_ = text;
    invalidate();
}

int Control::s() const { return dialog_.scale(); }

void Control::notify(uint32_t code) {
    // The wParam packs the control id with the notification code; the lParam carries the control's
    // window id.
    dialog_.window().send(WM_COMMAND, MakeWParam(static_cast<uint32_t>(id_), code), window_.id());
}

int64_t Control::notify(NotifyHeader& header) {
    // The sender fields are filled here, so callers set only the code and their own fields; the
    // dialog's result is returned.
    header.fromWindow = window_.id();
    header.controlId = id_;
    return dialog_.window().send(WM_NOTIFY, static_cast<uint64_t>(id_), ToLParam(&header));
}

void Control::drawFrame(Canvas& c, const Rect& r, uint32_t fill) const {
    c.setPen(Pen{look().borderColour, 1});
    c.setBrush(Brush{fill});
    c.rectangle(r);
}

int64_t Control::handle(const Message& m) {
    // It is decoded for every message, but only the mouse cases use it.
    Point p{XFromLParam(m.lParam), YFromLParam(m.lParam)};
    switch (m.message) {
        case WM_PAINT: {
            Canvas c = window_.canvas();
            c.setFont(font());
            c.setBackgroundMode(BackgroundMode::Transparent);
            // The canvas comes preset with font, transparent background and text colour (grey when
            // disabled), so paint() changes only what differs.
            c.setTextColor(enabled() ? look().text : look().grey);
            paint(c);
            return 0;
        }
        case WM_LBUTTONDOWN:
            // Focus moves before mouseDown(), so the hook and the next paint already see this
            // control focused.
            if (takesFocus()) window_.system().setFocus(&window_);
            mouseDown(p);
            return 0;
        case WM_MOUSEMOVE: mouseMove(p, m.wParam & MK_LBUTTON); return 0;
        case WM_LBUTTONUP: mouseUp(p); return 0;
        case WM_KEYDOWN: keyDown(static_cast<uint32_t>(m.wParam)); return 0;
        case WM_CHAR: charInput(static_cast<char32_t>(m.wParam)); return 0;
        case WM_MOUSEWHEEL: wheel(WheelDelta(m.wParam)); return 0;
        case WM_TIMER: timer(static_cast<uint32_t>(m.wParam)); return 0;
        case WM_SETFOCUS: focusChanged(true); return 0;
        case WM_KILLFOCUS: focusChanged(false); return 0;
        case WM_CAPTURECHANGED:
            // Losing capture mid-press clears the pressed look, so a button does not stay drawn
            // pushed in.
            if (pressed_) {
                pressed_ = false;
                invalidate();
            }
            return 0;
        default: return 0;
    }
}

}  // namespace trek::platform
