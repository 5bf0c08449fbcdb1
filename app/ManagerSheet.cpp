/*
 * Runs a modeless property sheet with three list pages (maps, tours, POI lists) and a settings
 * page. Each list page keeps a ManagerTree model built from the environment's folders and entries.
 * A tree control mirrors that model through a map from control item to model node, and a list view
 * shows the entries of one folder. Control notifications go through proc and onNotify to handlers
 * for check boxes, selection, header taps and context menus. Those handlers change entries through
 * actions_ and then call refresh, which rebuilds the model and carries the folder states over as
 * state text. The states are written back to the environment on close, on destruction and before
 * the sheet is laid out again.
 */
#include "app/ManagerSheet.h"

#include <algorithm>
#include <cstdio>

#include "app/ExportOptionsDialog.h"
#include "app/NativeDialogs.h"
#include "platform/core/Paths.h"
#include "platform/gui/Menu.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Style.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/ListControls.h"
#include "platform/gui/dialog/PropertySheet.h"
#include "platform/gui/dialog/TreeViewControl.h"
#include "settings/LanguageTable.h"
#include "tours/Tour.h"
#include "ui/manager/ManagerSort.h"
#include "ui/manager/MemoryFigure.h"

namespace trek {

using manager::ListKind;
using manager::ManagerEntry;
using manager::ManagerNode;
using platform::ControlKind;
using platform::ControlTemplate;
using platform::Dialog;
using platform::ListViewControl;
using platform::Message;
using platform::NotifyHeader;
using platform::Rect;
using platform::TreeViewControl;

namespace {

// Caption of the dialog and of the message about an entry that has no other folder to move to.
constexpr const char* kCaption = "Manager";

// The string-table text, or the English one when the table lacks it.
std::string Text(uint32_t id, const char* fallback) {
    // An empty string counts as missing, so the English fallback is used.
    std::string s = UiString(id);
    return s.empty() ? fallback : s;
}

// One row per list page: its title, its hint and help texts, what its list shows.
struct PageRow {
    ListKind kind;
    // With titleId 0, title is used as it stands; otherwise it is only the fallback.
    uint32_t titleId;  // 0: a fixed title
    const char* title;
    uint32_t hintId, helpId;
};
// The order must follow the ListKind values. pageOf indexes pages_ by kind, and page() turns the
// sheet's page index into a ManagerPage.
constexpr PageRow kPages[] = {
    {ListKind::Maps, 40184, "Map", 40176, 40177},
    {ListKind::Tours, 0, "Tour", 40178, 40179},
    {ListKind::Pois, 0, "POI's", 40223, 40224},
};

// The columns of a page's list view.
enum Column { kName = 0, kColour = 1, kThird = 2, kDate = 3 };

std::string DeviceFolder(const std::string& native) { return platform::ToDevicePath(native); }

// Visits every node below `nodes` (pre-order).
template <typename F>
void ForEachNode(std::vector<ManagerNode>& nodes, F&& f) {
    // Each node is visited before its children, and the same callable is passed down by reference.
    for (ManagerNode& n : nodes) {
        f(n);
        ForEachNode(n.children, f);
    }
}

}  // namespace

// ---- pure parts ----------------------------------------------------------------

std::vector<int> ManagerMenuItems(ListKind kind) {
    switch (kind) {
        case ListKind::Maps:
            // A 0 marks a separator. Map lists get neither delete nor export.
            return {IDM_MANAGER_RENAME, IDM_MANAGER_MOVE, 0, IDM_MANAGER_ONOFF, IDM_MANAGER_SORT};
        case ListKind::Pois:
            return {IDM_MANAGER_RENAME, IDM_MANAGER_DELETE, IDM_MANAGER_MOVE, 0, IDM_MANAGER_ONOFF, IDM_MANAGER_EXPORT,
                    IDM_MANAGER_SORT};
        case ListKind::Tours:
            return {IDM_MANAGER_RENAME, IDM_MANAGER_DELETE, IDM_MANAGER_MOVE, 0, IDM_MANAGER_ONOFF, IDM_MANAGER_EXPORT,
                    IDM_MANAGER_DISTANCE, IDM_MANAGER_SORT};
    }
    return {};
}

platform::Menu ManagerContextMenu(ListKind kind) {
    // English texts when the language module lacks an item.
    static const std::map<int, const char*> kFallback = {
        {IDM_MANAGER_RENAME, "Rename"}, {IDM_MANAGER_DELETE, "Delete"},  {IDM_MANAGER_MOVE, "Move"},
        {IDM_MANAGER_ONOFF, "On/Off"},  {IDM_MANAGER_EXPORT, "Export"},  {IDM_MANAGER_DISTANCE, "Calculate distance"},
        {IDM_MANAGER_SORT, "Sort"},
    };
    platform::Menu menu;
    for (int id : ManagerMenuItems(kind)) {
        if (id == 0) menu.appendSeparator();
        else menu.append(id, Text(static_cast<uint32_t>(id), kFallback.at(id)));
    }
    return menu;
}

ManagerSheetLayout LayOutManagerSheet(platform::Size logical) {
    // The size is clamped to at least 200 by 240 logical units.
    const int w = std::max(logical.width, 200), h = std::max(logical.height, 240);
    constexpr int kGap = 4, kHint = 32, kTabs = 32, kOk = 52, kHelp = 32;
    ManagerSheetLayout l;
    // For 240 by 320 the hint is {4,2,200,34}, help is {204,2,236,34}, tabs are {0,288,184,320}
    // and OK is {188,290,238,318}.
    l.hint = {kGap, 2, w - kHelp - 2 * kGap, 2 + kHint};
    l.help = {w - kHelp - kGap, 2, w - kGap, 2 + kHint};
    l.tabs = {0, h - kTabs, w - kOk - kGap, h};
    l.ok = {w - kOk, h - kTabs + 2, w - 2, h - 2};
    const int top = l.hint.bottom + kGap, bottom = l.tabs.top - kGap;
    // The tree takes two fifths; the list, with its header, the rest.
    const int split = top + (bottom - top) * 2 / 5;
    l.tree = {kGap, top, w - kGap, split};
    l.list = {kGap, split + kGap, w - kGap, bottom};
    // A wide layout gives the tour list a fourth column for the date.
    l.wide = w >= 320;
    return l;
}

// ---- the sheet -------------------------------------------------------------------

struct ManagerSheet::ListPage {
    ListKind kind = ListKind::Maps;
    manager::ManagerTree tree;
    // These pointers lead into tree, so the map is cleared before the tree is rebuilt or sorted
    // again.
    std::map<int, ManagerNode*> nodes;  // tree-control item -> model node
    std::string folder;                 // the folder the list shows (native path; "" for "Online")
    bool hasFolder = false;
    std::vector<ManagerEntry> listed;   // the list's rows
    // Lengths are kept only while refresh still finds an entry of that name.
    std::map<std::string, double> lengths;  // "Calculate distance", by entry name
    int sortMode = manager::kSortNameUp;
    bool byThird = false;  // sorted by the third column
    bool thirdDown = false;
    bool treeFailed = false;

    // Control ids are offset by the page's kind, so each page's controls stay apart.
    int treeId() const { return IDC_MANAGER_TREE + static_cast<int>(kind); }
    int listId() const { return IDC_MANAGER_LIST + static_cast<int>(kind); }
    bool coloured() const { return kind != ListKind::Maps; }
};

// pages_ is filled in kPages order, which is what lets pageOf index it by kind.
ManagerSheet::ManagerSheet(ManagerSheetEnvironment& env) : env_(env), actions_(env.catalogue(), *this) {
    for (const PageRow& row : kPages) {
        auto p = std::make_unique<ListPage>();
        p->kind = row.kind;
        pages_.push_back(std::move(p));
    }
}

// The states are stored and dialog_ is cleared before the dialog ends, so the WM_DESTROY branch in
// proc finds nothing left to undo.
ManagerSheet::~ManagerSheet() {
    if (dialog_) {
        storeStates();
        env_.setModeless(nullptr);
        Dialog* d = dialog_;
        dialog_ = nullptr;
        d->end(platform::IDCANCEL);  // destroys the window and with it the dialog
    }
}

ManagerSheet::ListPage& ManagerSheet::pageOf(ListKind kind) { return *pages_[static_cast<int>(kind)]; }

ManagerPage ManagerSheet::page() const {
    // Falls back to the map page when no sheet exists or the sheet reports no page.
    return sheet_ && sheet_->page() >= 0 ? static_cast<ManagerPage>(sheet_->page()) : ManagerPage::Maps;
}

bool ManagerSheet::open(ManagerPage page) {
    platform::WindowSystem& system = env_.system();
    // When the sheet is already open, it is brought to the front and switched to the requested
    // page.
    if (dialog_) {
        dialog_->window().bringToTop();
        sheet_->showPage(*dialog_, static_cast<int>(page));
        return true;
    }
    const int s = system.scale();
    const platform::Size screen = system.screenSize();
    const int caption = platform::Style::forScale(s).dialogs.caption;
    // The layout works in logical units. A 480 by 640 screen at scale 2 with a 52-pixel caption
    // gives 240 by 294.
    layout_ = LayOutManagerSheet({screen.width / s, (screen.height - caption) / s});
    // proc compares this size on a settings change to decide whether to lay the sheet out again.
    laidOutFor_ = screen;

    std::vector<platform::PropertyPage> pages;
    for (const PageRow& row : kPages) {
        platform::PropertyPage p;
        p.title = row.titleId ? Text(row.titleId, row.title) : row.title;
        const int k = static_cast<int>(row.kind);
        p.controls.push_back(ControlTemplate(ControlKind::Static, IDC_MANAGER_HINT + k, layout_.hint,
                                             UiString(row.hintId)));
        p.controls.push_back(ControlTemplate(ControlKind::Button, IDC_MANAGER_HELP + k, layout_.help, "?"));
        p.controls.push_back(ControlTemplate(ControlKind::TreeView, IDC_MANAGER_TREE + k, layout_.tree));
        // Columns: the name (its header shows the sort), the colour swatch,
        // the third column (tours: the length, POI lists: the date), and the
        // date of a tour where there is room.
        const int width = layout_.list.width() - 4;
        std::vector<std::string> columns;
        if (row.kind == ListKind::Maps) {
            columns = {"Name:" + std::to_string(width - 80), "Date:80"};
        } else {
            const int third = row.kind == ListKind::Tours ? 76 : 80;
            const int date = row.kind == ListKind::Tours && layout_.wide ? 80 : 0;
            columns = {"Name:" + std::to_string(width - 36 - third - date), "Col.:36",
                       std::string(row.kind == ListKind::Tours ? "Length" : "Date") + ":" + std::to_string(third)};
            if (date) columns.push_back("Date:" + std::to_string(date));
        }
        p.controls.push_back(ControlTemplate(ControlKind::ListView, IDC_MANAGER_LIST + k, layout_.list, {}, 0, 0, columns));
        pages.push_back(std::move(p));
    }
    platform::PropertyPage settings;
    settings.title = Text(40182, "Settings");
    // The settings page uses the area from the hint's top down to the list's bottom.
    const Rect area{layout_.tree.left, layout_.hint.top, layout_.tree.right, layout_.list.bottom};
    settings.controls = {
        {ControlKind::Static, IDC_MANAGER_PATHS_TITLE, {area.left, area.top, area.right, area.top + 26},
         "Search paths of the lists:"},
        {ControlKind::ListBox, IDC_MANAGER_PATHS, {area.left, area.top + 28, area.right, area.bottom - 40}},
        {ControlKind::Button, IDC_MANAGER_RESCAN, {area.left, area.bottom - 36, (area.left + area.right) / 2 - 2, area.bottom},
         "Rescan"},
        {ControlKind::Button, IDC_MANAGER_SETTINGS, {(area.left + area.right) / 2 + 2, area.bottom - 36, area.right, area.bottom},
         "Settings..."},
    };
    pages.push_back(std::move(settings));
    sheet_ = std::make_unique<platform::PropertySheet>(std::move(pages), layout_.tabs);
    platform::DialogTemplate t = sheet_->dialogTemplate(kCaption);
    // OK belongs to every page: it lies beside the strip.
    t.controls.push_back(ControlTemplate(ControlKind::Button, platform::IDOK, layout_.ok, "OK", platform::BS_DEFPUSHBUTTON));

    // The callback captures this, so the sheet must end the dialog before it goes away, as the
    // destructor does.
    dialog_ = Dialog::createModeless(system, t, [this](Dialog& d, const Message& m) { return proc(d, m); });
    if (!dialog_) return false;
    env_.setModeless(dialog_);
    for (const PageRow& row : kPages) {
        ListPage& p = pageOf(row.kind);
        p.hasFolder = false;
        p.treeFailed = false;
        p.tree = {};  // built anew from the stored states: the own menus may have changed them
        // The tree control is made with the window; without it the page cannot list anything.
        if (!dialog_->get<TreeViewControl>(p.treeId())) {
            platform::ShowMessageBox(system, "could not create tv!", "treeview", platform::MB_OK | platform::MB_TOPMOST);
            p.treeFailed = true;
            continue;
        }
        if (auto* list = dialog_->get<ListViewControl>(p.listId())) {
            // Each page sits behind a unique_ptr, so the address the painter captures stays valid.
            ListPage* page = &p;
            list->setCellPainter([page](platform::Canvas& c, int row, int column, const Rect& cell, bool) {
                // The painter draws only the colour cell of a real row on tour and POI pages; for
                // any other cell it returns false.
                if (!page->coloured() || column != kColour || row < 0 || row >= static_cast<int>(page->listed.size()))
                    return false;
                const int colour = page->listed[row].colour;
                const Rect swatch = cell.inflate(-cell.height() / 4, -cell.height() / 4);
                // A colour index outside the table still gets the grey frame, but no fill.
                if (colour >= 0 && colour < TourColour::kCount) c.fillRect(swatch, TourColour::kTable[colour]);
                c.frameRect(swatch, 0x808080, 1);
                return true;
            });
        }
        // On this first pass the tree is empty, so refresh reads the stored state text.
        refresh(row.kind);
    }
    fillSettingsPage();
    sheet_->showPage(*dialog_, static_cast<int>(page));
    env_.trace("manager open " + std::to_string(static_cast<int>(page)));
    return true;
}

void ManagerSheet::close() {
    if (!dialog_) return;
    // dialog_ stays set until WM_DESTROY arrives for this dialog.
    storeStates();
    env_.trace("manager closed");
    env_.requestClose(*dialog_);
}

void ManagerSheet::storeStates() {
    // A page whose tree failed is skipped, so the state stored for it stays as it was.
    for (auto& p : pages_)
        if (!p->treeFailed) env_.storeStateText(p->kind, p->tree.stateText());
}

int64_t ManagerSheet::proc(Dialog& d, const Message& m) {
    switch (m.message) {
        case platform::WM_NOTIFY:
            // Tab switches are handled by the sheet itself and do not reach onNotify.
            if (sheet_->handleNotify(d, m)) {
                env_.trace("manager page " + std::to_string(sheet_->page()));
                return 1;
            }
            onNotify(m);
            return 0;
        case platform::WM_COMMAND:
            onCommand(static_cast<int>(platform::LoWord(m.wParam)));
            return 1;  // the sheet ends only by close()
        case platform::WM_SETTINGCHANGE:
            // The display turned or the window changed its size: the sheet is
            // laid out anew on the page it showed, its folder states kept.
            if (m.wParam == platform::SETTINGCHANGE_RESET && env_.system().screenSize() != laidOutFor_ && dialog_ == &d) {
                const ManagerPage shown = page();
                storeStates();
                dialog_ = nullptr;
                env_.setModeless(nullptr);
                d.end(platform::IDCANCEL);
                env_.trace("manager laid out anew");
                open(shown);
            }
            return 0;
        case platform::WM_DESTROY:
            // Only the current dialog clears dialog_. A dialog ended during a relayout does not
            // clear its successor.
            if (dialog_ == &d) {
                dialog_ = nullptr;
                env_.setModeless(nullptr);
            }
            return 0;
        default: return 0;
    }
}

void ManagerSheet::onCommand(int id) {
    switch (id) {
        case platform::IDOK:
        case platform::IDCANCEL: close(); return;
        case IDC_MANAGER_RESCAN:
            env_.rescan();
            refreshAll();
            fillSettingsPage();
            return;
        case IDC_MANAGER_SETTINGS:
            close();
            env_.openSettingsPages();
            return;
        default: break;
    }
    // Help buttons are offset by kind like the other controls. The help text is shown under the
    // page's title.
    for (const PageRow& row : kPages)
        if (id == IDC_MANAGER_HELP + static_cast<int>(row.kind)) {
            tell(UiString(row.helpId), row.titleId ? Text(row.titleId, row.title) : row.title);
            return;
        }
}

void ManagerSheet::onNotify(const Message& m) {
    auto* n = platform::FromLParam<NotifyHeader>(m.lParam);
    if (!n) return;
    for (auto& pp : pages_) {
        ListPage& p = *pp;
        if (n->controlId == p.treeId()) {
            if (n->code == platform::TVN_CHECKCHANGED) checkChanged(p, n->item);
            else if (n->code == platform::TVN_ITEMEXPANDED) {
                // For an expansion, subItem carries the new state, which is kept in the node so
                // that stateText saves it.
                if (ManagerNode* node = nodeOfItem(p, n->item)) node->expanded = n->subItem != 0;
            } else if (n->code == platform::TVN_SELCHANGED) {
                showFolderOf(p, n->item);
            } else if (n->code == platform::NM_RCLICK) {
                ManagerNode* node = nodeOfItem(p, n->item);
                // Only entries get a context menu; folders do not.
                if (node && !node->isFolder) contextMenu(p, node->entry.name, {n->left, n->top});
            }
            return;
        }
        if (n->controlId == p.listId()) {
            // The notification's item must index a listed row before a cell click or a right-click
            // is acted on.
            const bool row = n->item >= 0 && n->item < static_cast<int>(p.listed.size());
            if (n->code == platform::LVN_COLUMNCLICK) headerTapped(p, n->subItem);
            else if (n->code == platform::NM_CLICK && row && p.coloured() && n->subItem == kColour) {
                const std::string name = p.listed[n->item].name;
                // stepColour returns the new colour index. refresh then repaints the swatch from
                // the rebuilt list.
                const int colour = actions_.stepColour(name);
                env_.trace("manager colour " + name + " " + std::to_string(colour));
                refresh(p.kind);
            } else if (n->code == platform::NM_RCLICK && row) {
                contextMenu(p, p.listed[n->item].name, {n->left, n->top});
            }
            return;
        }
    }
}

ManagerNode* ManagerSheet::nodeOfItem(ListPage& p, int item) {
    auto it = p.nodes.find(item);
    return it == p.nodes.end() ? nullptr : it->second;
}

// ---- building the pages ------------------------------------------------------------

void ManagerSheet::refresh(ListKind kind) {
    ListPage& p = pageOf(kind);
    // A page whose tree control failed is never rebuilt.
    if (p.treeFailed) return;
    // Collect and store the states first: the new tree takes them back.
    // The chosen row stays chosen across the rebuild; the old nodes go now.
    const Chosen chosen = chosenOf(p);
    p.nodes.clear();
    // The first build takes the environment's stored state. Later builds take the live tree's
    // state and store it first.
    const bool first = p.tree.roots().empty();
    std::string state = first ? env_.stateText(kind) : p.tree.stateText();
    if (!first) env_.storeStateText(kind, state);
    p.tree = manager::ManagerTree::build(kind, env_.topFolders(), env_.entries(kind));
    // An empty state leaves the folder and visibility states that build() gave.
    if (!state.empty()) p.tree.applyStateText(state);
    manager::SortTree(p.tree, p.sortMode);
    // Lengths of entries that are gone are forgotten.
    for (auto it = p.lengths.begin(); it != p.lengths.end();)
        it = p.tree.findEntry(it->first) ? std::next(it) : p.lengths.erase(it);
    // Without a dialog only the model is rebuilt.
    if (!dialog_) return;
    fillTree(p, chosen);
    // fillTree may have marked the page failed, in which case the list is left alone.
    if (!p.treeFailed) fillList(p);
    env_.listsChanged();
}

ManagerSheet::Chosen ManagerSheet::chosenOf(ListPage& p) {
    Chosen c;
    auto* tree = dialog_ ? dialog_->get<TreeViewControl>(p.treeId()) : nullptr;
    if (ManagerNode* n = tree ? nodeOfItem(p, tree->selectedItem()) : nullptr) {
        c.any = true;
        c.folder = n->isFolder;
        // A selection is remembered by folder path or entry name, because the old items vanish
        // with the rebuild.
        c.key = n->isFolder ? n->folder : n->entry.name;
    }
    return c;
}

void ManagerSheet::refreshAll() {
    if (!dialog_) return;
    for (auto& p : pages_) refresh(p->kind);
}

void ManagerSheet::fillTree(ListPage& p, const Chosen& chosen) {
    auto* tree = dialog_->get<TreeViewControl>(p.treeId());
    if (!tree) return;
    // Every top-level item is deleted before the map is cleared, so no stale item maps to a node.
    for (TreeViewControl::Item item : tree->children(TreeViewControl::kRoot)) tree->deleteItem(item);
    p.nodes.clear();
    tree->setCheckBoxes(true);
    // After a failure the tree control is destroyed and the page marked failed, so later refreshes
    // and storeStates skip it.
    if (!buildTree(p)) {
        // A half-filled tree would show states that are not stored: it goes.
        platform::ShowMessageBox(env_.system(), "delete tv!", "treeview", platform::MB_OK | platform::MB_TOPMOST);
        p.nodes.clear();
        p.treeFailed = true;
        env_.system().destroy(&tree->window());
        return;
    }
    int select = 0;
    // When several items match, the one with the highest item number wins. A value of 0 means
    // nothing is selected.
    for (auto& [item, node] : p.nodes)
        if (chosen.any && node->isFolder == chosen.folder && (node->isFolder ? node->folder : node->entry.name) == chosen.key)
            select = item;
    if (select) tree->selectItem(select);
}

bool ManagerSheet::buildTree(ListPage& p) {
    auto* tree = dialog_->get<TreeViewControl>(p.treeId());
    bool ok = true;
    // Pre-order, so that a parent's item exists before its children's.
    auto add = [&](auto&& self, TreeViewControl::Item parent, std::vector<ManagerNode>& nodes, bool top) -> void {
        for (ManagerNode& n : nodes) {
            std::string text = n.text;
            // Only top-level folders with a path show their memory figure.
            if (top && n.isFolder && !n.folder.empty()) text += manager::MemoryFigureOf(n.folder);
            TreeViewControl::Item item = tree->insertItem(parent, text);
            if (item == TreeViewControl::kRoot) {
                ok = false;
                return;
            }
            p.nodes[item] = &n;
            tree->setChecked(item, n.isFolder ? n.checked : n.entry.visible);
            self(self, item, n.children, false);
            if (!ok) return;
            // An item is expanded only after its children have been inserted.
            if (n.expanded) tree->expand(item, true);
        }
    };
    add(add, TreeViewControl::kRoot, p.tree.roots(), true);
    return ok;
}

void ManagerSheet::showFolderOf(ListPage& p, int treeItem) {
    ManagerNode* node = nodeOfItem(p, treeItem);
    if (!node) return;
    std::string folder = node->folder;
    // For an entry, the list shows the folder of its parent item.
    if (!node->isFolder)
        if (ManagerNode* parent = nodeOfItem(p, dialog_->get<TreeViewControl>(p.treeId())->parentOf(treeItem)))
            folder = parent->folder;
    // Choosing the folder that is already shown does not rebuild the list.
    if (p.hasFolder && folder == p.folder) return;
    p.folder = folder;
    p.hasFolder = true;
    fillList(p);
}

void ManagerSheet::fillList(ListPage& p) {
    // A folder that is gone (or none chosen yet): the first one that holds entries.
    if (!p.hasFolder || !p.tree.findFolder(p.folder)) {
        p.hasFolder = false;
        ForEachNode(p.tree.roots(), [&](ManagerNode& n) {
            if (p.hasFolder || !n.isFolder) return;
            for (const ManagerNode& c : n.children)
                if (!c.isFolder) {
                    p.hasFolder = true;
                    p.folder = n.folder;
                    return;
                }
        });
    }
    p.listed.clear();
    if (ManagerNode* folder = p.hasFolder ? p.tree.findFolder(p.folder) : nullptr)
        for (ManagerNode& c : folder->children)
            if (!c.isFolder) p.listed.push_back(c.entry);
    sortList(p);
}

void ManagerSheet::sortList(ListPage& p) {
    auto* list = dialog_ ? dialog_->get<ListViewControl>(p.listId()) : nullptr;
    // Only tour lists sort by length. A length not yet worked out counts as -1.
    if (p.byThird && p.kind == ListKind::Tours) {
        std::vector<double> lengths;
        for (const ManagerEntry& e : p.listed) {
            auto it = p.lengths.find(e.name);
            lengths.push_back(it == p.lengths.end() ? -1.0 : it->second);
        }
        manager::SortByLength(p.listed, lengths, p.thirdDown);
    } else {
        manager::SortEntries(p.listed, p.sortMode);
    }
    setHeaders(p);
    if (!list) return;
    // The selected row is remembered by name and selected again after the rows are rebuilt; -1
    // clears it.
    std::string chosen = list->curSel() >= 0 && list->curSel() < list->count() ? list->cellText(list->curSel(), kName) : "";
    list->clear();
    int select = -1;
    for (const ManagerEntry& e : p.listed) {
        std::string third = e.date;
        if (p.kind == ListKind::Tours) {
            auto it = p.lengths.find(e.name);
            third = it == p.lengths.end() ? "-" : manager::ManagerActions::lengthText(it->second, env_.units());
        }
        // Non-map rows leave the colour cell empty for the cell painter to draw.
        int row = p.kind == ListKind::Maps ? list->addRow({e.name, e.date}) : list->addRow({e.name, "", third, e.date});
        if (e.name == chosen) select = row;
    }
    list->setCurSel(select);
    // What the list shows now, for whoever reads the trace.
    std::string names;
    for (const ManagerEntry& e : p.listed) names += (names.empty() ? "" : ", ") + e.name;
    env_.trace("manager list " + std::to_string(static_cast<int>(p.kind)) + " '" + list->columns()[kName].title +
               "': " + names);
}

void ManagerSheet::setHeaders(ListPage& p) {
    auto* list = dialog_ ? dialog_->get<ListViewControl>(p.listId()) : nullptr;
    if (!list) return;
    list->setColumnTitle(kName, manager::SortHeaderText(p.kind, p.sortMode));
    if (p.kind == ListKind::Maps) return;  // name and date only
    const std::string third = p.kind == ListKind::Tours ? "Length" : "Date";
    // While the list is sorted by the third column, its title carries an arrow showing the
    // direction.
    list->setColumnTitle(kThird, p.byThird ? third + (p.thirdDown ? " v" : " ^") : third);
}

void ManagerSheet::headerTapped(ListPage& p, int column) {
    // A tap on the name header cycles the sort mode and ends any sort by length.
    if (column == kName) {
        p.sortMode = manager::NextSortMode(p.sortMode);
        p.byThird = false;
    } else if (column == kThird && p.kind == ListKind::Tours) {
        // The length column; a second tap turns the direction round.
        p.thirdDown = p.byThird && !p.thirdDown;
        p.byThird = true;
        sortList(p);
        return;
    } else if (column == kThird) {
        // The date column of a POI list: by date, a second tap the other way.
        p.sortMode = p.sortMode == manager::kSortDateUp ? manager::kSortDateDown : manager::kSortDateUp;
    } else {
        // Taps on the colour or fourth column change nothing.
        return;
    }
    // The catalogue order follows: the tree's entries are sorted as well.
    const Chosen chosen = chosenOf(p);
    // The map is cleared before SortTree moves the nodes its pointers lead to.
    p.nodes.clear();
    manager::SortTree(p.tree, p.sortMode);
    fillTree(p, chosen);
    sortList(p);
}

void ManagerSheet::checkChanged(ListPage& p, int treeItem) {
    ManagerNode* node = nodeOfItem(p, treeItem);
    if (!node) return;
    if (node->isFolder) {
        actions_.toggleFolder(p.kind, *node);
    } else {
        actions_.toggleVisible(p.kind, *node);
    }
    env_.trace("manager visible " + (node->isFolder ? node->text : node->entry.name) + " " +
               (node->isFolder ? (node->checked ? "1" : "0") : (node->entry.visible ? "1" : "0")));
    // A refresh shows the new check states and stores the folder states.
    refresh(p.kind);
}

// ---- entry menus ---------------------------------------------------------------------

void ManagerSheet::contextMenu(ListPage& p, const std::string& entry, platform::Point at) {
    platform::Menu menu = ManagerContextMenu(p.kind);
    env_.trace("manager menu " + entry);
    const int command = platform::TrackPopupMenu(env_.system(), menu, at);
    // A command of 0 means the menu was dismissed.
    if (command != 0) runCommand(p, command, entry);
}

void ManagerSheet::runCommand(ListPage& p, int command, const std::string& entry) {
    env_.trace("manager command " + std::to_string(command) + " " + entry);
    platform::WindowSystem& system = env_.system();
    switch (command) {
        case IDM_MANAGER_RENAME: {
            auto typed = RunNameDialog(system, Text(IDM_MANAGER_RENAME, "Rename"), "New name of " + entry + ":", entry);
            // Cancelling the name dialog changes nothing.
            if (!typed) return;
            actions_.rename(p.kind, entry, *typed);
            break;
        }
        case IDM_MANAGER_DELETE: actions_.remove(p.kind, entry); break;
        case IDM_MANAGER_MOVE: moveEntry(p, entry); break;
        case IDM_MANAGER_ONOFF:
            if (ManagerNode* node = p.tree.findEntry(entry)) actions_.toggleVisible(p.kind, *node);
            break;
        case IDM_MANAGER_EXPORT: {
            // The dialog edits the options object that RunExportOptions returns by reference.
            ExportOptions& options = RunExportOptions();
            if (!RunExportOptionsDialog(system, options)) return;
            // Each written file is reported as the exporter words it.
            auto reports = actions_.exportTour(entry, {}, options);
            env_.trace("manager exported " + entry + " " + std::to_string(reports.size()));
            return;
        }
        case IDM_MANAGER_DISTANCE: {
            auto metres = actions_.tourLength(entry);
            if (!metres) {
                tell("The tour " + entry + " cannot be read.", "Error");
                return;
            }
            // The length is kept by name, and sortList shows it in the length column.
            p.lengths[entry] = *metres;
            env_.trace("manager length " + entry + " " + manager::ManagerActions::lengthText(*metres, env_.units()));
            break;
        }
        // Sort acts like a tap on the name header, which already refreshes the tree and the list.
        case IDM_MANAGER_SORT: headerTapped(p, kName); return;
        default: return;
    }
    // Rename, delete, move, on/off and distance all end here with a rebuild of the page.
    refresh(p.kind);
}

void ManagerSheet::moveEntry(ListPage& p, const std::string& entry) {
    // The folders the lists know: the search paths and every folder of the tree.
    std::vector<std::string> folders;
    auto addFolder = [&](const std::string& f) {
        if (!f.empty() && std::find(folders.begin(), folders.end(), f) == folders.end()) folders.push_back(f);
    };
    for (const std::string& top : env_.topFolders()) addFolder(top);
    for (auto& page : pages_)
        ForEachNode(page->tree.roots(), [&](ManagerNode& n) {
            // Tree folders are offered only when their path begins with '/'.
            if (n.isFolder && n.folder.rfind('/', 0) == 0) addFolder(n.folder);
        });
    std::string current;
    ForEachNode(p.tree.roots(), [&](ManagerNode& n) {
        // The current folder is the one holding the entry directly; if the name appears in several
        // folders, the last one visited wins.
        for (const ManagerNode& c : n.children)
            if (!c.isFolder && c.entry.name == entry) current = n.folder;
    });
    folders.erase(std::remove(folders.begin(), folders.end(), current), folders.end());
    std::sort(folders.begin(), folders.end());
    if (folders.empty()) {
        tell("There is no other folder to move " + entry + " to.", kCaption);
        return;
    }
    std::vector<std::string> labels;
    // Labels are shown as device paths. The chosen index points back into folders.
    for (const std::string& f : folders) labels.push_back(DeviceFolder(f));
    auto chosen = RunChoiceListDialog(env_.system(), Text(IDM_MANAGER_MOVE, "Move") + ": " + entry, labels,
                                      Text(IDM_MANAGER_MOVE, "Move"));
    if (!chosen) return;
    actions_.move(p.kind, entry, folders[*chosen]);
}

void ManagerSheet::fillSettingsPage() {
    if (!dialog_) return;
    auto* paths = dialog_->get<platform::ListBoxControl>(IDC_MANAGER_PATHS);
    if (!paths) return;
    paths->reset();
    for (const std::string& line : env_.searchPathLines()) paths->addString(line);
}

// ---- questions -------------------------------------------------------------------------

bool ManagerSheet::ask(const std::string& text, const std::string& caption) {
    // The answer counts as yes only for IDYES.
    return platform::ShowMessageBox(env_.system(), text, caption, platform::MB_YESNO | platform::MB_TOPMOST) ==
           platform::IDYES;
}

void ManagerSheet::tell(const std::string& text, const std::string& caption) {
    platform::ShowMessageBox(env_.system(), text, caption, platform::MB_OK | platform::MB_TOPMOST);
}

}  // namespace trek
