/*
 * Push buttons, check boxes and radio buttons, drawn and driven through the Control hooks. A press
 * marks the button pressed and takes mouse capture. Moves with the button held track whether the
 * pointer is still inside, and a release inside calls clicked(). Check boxes turn clicked() into a
 * toggle plus BN_CLICKED. Radio buttons check themselves, which hands the group over to the dialog
 * through radioChecked().
 */
#include "platform/gui/dialog/ButtonControls.h"

#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/dialog/Dialog.h"

namespace trek::platform {

// The keyboard path: it never touches pressed_ or capture and does nothing on a disabled button.
void ButtonControl::click() {
    if (!enabled()) return;
    clicked();
    invalidate();
}

void ButtonControl::paint(Canvas& c) {
    Rect r = window_.clientRect();
    bool focused = window_.system().focus() == &window_;
    bool isDefault = style_ & BS_DEFPUSHBUTTON;
    // A focused or default button gets the highlight border at focus width, so the default button
    // looks focused even when it is not.
    c.setPen(Pen{focused || isDefault ? look().highlight : look().borderColour, focused || isDefault ? look().focusBorder : look().line});
    c.setBrush(Brush{pressed_ ? look().highlight : look().face});
    c.roundRect(r, look().corner);
    if (pressed_) c.setTextColor(look().white);
    c.drawText(text_, r.inflate(-look().inset, 0), DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}

void ButtonControl::mouseDown(Point) {
    pressed_ = true;
    window_.system().setCapture(&window_);
    invalidate();
}

void ButtonControl::mouseMove(Point p, bool down) {
    // Runs only while the left button is held and this button owns capture. Sliding out un-presses
    // and sliding back re-presses, with a repaint only when the state flips.
    if (!down || window_.system().capture() != &window_) return;
    bool inside = window_.clientRect().contains(p);
    if (inside != pressed_) {
        pressed_ = inside;
        invalidate();
    }
}

void ButtonControl::mouseUp(Point p) {
    // A release this button did not capture is ignored, so a drag that started elsewhere never
    // clicks it.
    if (window_.system().capture() != &window_) return;
    bool inside = window_.clientRect().contains(p);
    pressed_ = false;
    window_.system().releaseCapture();
    invalidate();
    // clicked() runs last, after pressed_ and capture are already cleared.
    if (inside) clicked();
}

void ButtonControl::keyDown(uint32_t vk) {
    if (vk == VK_SPACE) click();
}

void CheckBoxControl::setChecked(bool checked) {
    if (checked_ == checked) return;
    checked_ = checked;
    invalidate();
}

void CheckBoxControl::clicked() {
    // The toggle comes before BN_CLICKED, so the dialog reads the new state.
    setChecked(!checked_);
    notify(BN_CLICKED);
}

void CheckBoxControl::drawMark(Canvas& c, const Rect& box) {
    c.setPen(Pen{look().borderColour, 1});
    c.setBrush(Brush{enabled() ? look().white : look().face});
    c.rectangle(box);
    if (!checked_) return;
    // The tick scales with the box: for u = 20 it runs (4,10), (8,15), (16,5) from the box corner
    // with a pen of max(2, 20/8) = 2.
    int u = box.width();
    c.setPen(Pen{enabled() ? look().text : look().grey, std::max(2, u / 8)});
    Point tick[] = {{box.left + u / 5, box.top + u / 2},
                    {box.left + u * 2 / 5, box.top + u * 3 / 4},
                    {box.left + u * 4 / 5, box.top + u / 4}};
    c.polyline(tick);
}

void CheckBoxControl::paint(Canvas& c) {
    Rect r = window_.clientRect();
    int box = look().checkBox;
    // The box starts look().small from the left and is centred vertically: a height of 30 and a
    // box of 16 give top 7.
    Rect boxRect = Rect::fromSize(look().small, (r.height() - box) / 2, box, box);
    drawMark(c, boxRect);
    if (window_.system().focus() == &window_) c.frameRect(r, look().highlight, 1);
    c.drawText(text_, Rect{boxRect.right + look().checkGap, 0, r.right, r.bottom},
               DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}

void RadioControl::setChecked(bool checked) {
    CheckBoxControl::setChecked(checked);
    // Only checking calls the dialog; unchecking does not call back, so the dialog can uncheck
    // group members without recursion.
    if (checked) dialog_.radioChecked(this, group_);
}

void RadioControl::clicked() {
    // A tap on a checked radio keeps it checked and still notifies.
    setChecked(true);
    notify(BN_CLICKED);
}

void RadioControl::drawMark(Canvas& c, const Rect& box) {
    c.setPen(Pen{look().borderColour, 1});
    c.setBrush(Brush{enabled() ? look().white : look().face});
    c.ellipse(box);
    if (!checked_) return;
    c.setPen(Pen{0, 1, PenStyle::Null});
    c.setBrush(Brush{enabled() ? look().text : look().grey});
    // The inner dot is inset a quarter on each side, half the box: a box of 16 gives a dot of 8.
    c.ellipse(box.inflate(-box.width() / 4, -box.height() / 4));
}

}  // namespace trek::platform
