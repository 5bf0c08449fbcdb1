#pragma once
// The tab strip of a property sheet: one cell per page title across the
// control, each as wide as its title needs plus an equal share of the rest. A tap on a title selects its page and sends
// TCN_SELCHANGE (item = the page) to the dialog. The strip sits below the
// pages, where the handheld platform puts it: the selected tab joins the page.
#include <string>
#include <vector>

#include "platform/gui/dialog/Control.h"

namespace trek::platform {

class TabControl : public Control {
public:
    // Template items are the page titles.
    TabControl(Dialog& dialog, Window& window, const ControlTemplate& t);
    ControlKind kind() const override { return ControlKind::Tab; }
    bool takesFocus() const override { return true; }

    int count() const { return static_cast<int>(titles_.size()); }
    int curSel() const { return selected_; }
    void setCurSel(int index);  // does not notify
    std::string itemText(int index) const;
    bool setItemText(int index, const std::string& text);
    std::string text() const override { return itemText(selected_); }

    Rect tabRect(int index) const;  // client coordinates
    int tabAt(Point p) const;       // -1 outside every tab
    // As a finger tap on tab index.
    void tapTab(int index);

protected:
    void paint(Canvas& c) override;
    void mouseDown(Point p) override;
    void mouseUp(Point p) override;
    void keyDown(uint32_t vk) override;

private:
    std::vector<std::string> titles_;
    int selected_ = -1;
    int downTab_ = -1;
};

}  // namespace trek::platform
