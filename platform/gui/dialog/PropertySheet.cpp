/*
 * Builds one dialog template that holds every page's controls at once and then switches which
 * page's controls are visible. dialogTemplate places the tab strip first, with one item per page
 * title in page order, so tab index i always names page i. showPage hides and shows controls by
 * the ids in each page's templates and keeps focus off hidden ones. handleNotify turns the strip's
 * TCN_SELCHANGE into a showPage call, using the notification's item as the page index.
 */
#include "platform/gui/dialog/PropertySheet.h"

#include "platform/gui/WindowSystem.h"
#include "platform/gui/dialog/TabControl.h"

namespace trek::platform {

PropertySheet::PropertySheet(std::vector<PropertyPage> pages, Rect tabRect)
    : pages_(std::move(pages)), tabRect_(tabRect) {}

DialogTemplate PropertySheet::dialogTemplate(const std::string& caption, Size size) const {
    DialogTemplate t;
    t.caption = caption;
    t.size = size;
    std::vector<std::string> titles;
    for (const auto& p : pages_) titles.push_back(p.title);
    t.controls.push_back(ControlTemplate(ControlKind::Tab, kTabId, tabRect_, {}, 0, 0, titles));
    for (const auto& p : pages_) t.controls.insert(t.controls.end(), p.controls.begin(), p.controls.end());
    return t;
}

int PropertySheet::pageOf(int controlId) const {
    for (size_t i = 0; i < pages_.size(); ++i)
        for (const auto& c : pages_[i].controls)
            if (c.id == controlId) return static_cast<int>(i);
    return -1;
}

bool PropertySheet::showPage(Dialog& dialog, int index) {
    if (index < 0 || index >= pageCount()) return false;
    page_ = index;
    if (auto* tabs = dialog.get<TabControl>(kTabId)) tabs->setCurSel(index);
    // Hide first, then show: a control never lies over one of another page.
    for (int i = 0; i < pageCount(); ++i)
        if (i != index)
            for (const auto& c : pages_[i].controls)
                if (Control* control = dialog.control(c.id)) control->window().show(false);
    for (const auto& c : pages_[index].controls)
        if (Control* control = dialog.control(c.id)) control->window().show(true);
    // Focus on a hidden control would take keys the user cannot see.
    Window* focus = dialog.system().focus();
    // Focus outside this dialog is left alone; only a focus now hidden inside it moves to the tab
    // strip.
    if (focus && dialog.window().isAncestorOf(focus) && !focus->isShown()) dialog.setFocus(kTabId);
    return true;
}

bool PropertySheet::handleNotify(Dialog& dialog, const Message& m) {
    if (m.message != WM_NOTIFY) return false;
    auto* n = FromLParam<NotifyHeader>(m.lParam);
    if (!n || n->controlId != kTabId || n->code != TCN_SELCHANGE) return false;
    // An item that is not a page leaves the shown page unchanged, yet the message still counts as
    // handled.
    showPage(dialog, n->item);
    return true;
}

}  // namespace trek::platform
