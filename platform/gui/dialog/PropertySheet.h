#pragma once
// A property sheet: pages of controls under one caption, with a tab strip of
// the page titles. Only the selected page's controls are shown; the others
// keep their state while hidden. The sheet is an ordinary dialog of the kit:
// its procedure hands WM_NOTIFY to handleNotify() so that a tap on a tab
// switches pages.
#include <string>
#include <vector>

#include "platform/gui/dialog/Dialog.h"

namespace trek::platform {

struct PropertyPage {
    std::string title;
    std::vector<ControlTemplate> controls;
};

class PropertySheet {
public:
    static constexpr int kTabId = 0x3020;  // the tab strip's id in a sheet, as on the platform

    // tabRect: where the strip lies, in template pixels (display scale 1).
    PropertySheet(std::vector<PropertyPage> pages, Rect tabRect);

    // The dialog template: the tab strip, then every page's controls.
    DialogTemplate dialogTemplate(const std::string& caption, Size size = {}) const;

    // Shows page index (selecting its tab) and hides the other pages'
    // controls. False for an index that is not a page.
    bool showPage(Dialog& dialog, int index);
    int page() const { return page_; }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    const PropertyPage& pageAt(int index) const { return pages_.at(index); }
    // The page a control id belongs to; -1 for the strip and unknown ids.
    int pageOf(int controlId) const;

    // True when m is the strip's TCN_SELCHANGE; the sheet has then switched
    // to the tapped page.
    bool handleNotify(Dialog& dialog, const Message& m);

private:
    std::vector<PropertyPage> pages_;
    Rect tabRect_;
    int page_ = -1;
};

}  // namespace trek::platform
