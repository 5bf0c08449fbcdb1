#pragma once
// The native "Manager" window: a property sheet with a page for each of the
// three manager lists (maps, tours, POI lists) and a settings page. A list
// page shows the folder tree with a check box per folder and entry (tree
// control 102, 103 or 104), the entries of the chosen folder in a list view
// whose name header cycles the sort, and a hint. A finger held on an entry
// opens its context menu; the colour cell of a tour or POI list steps its
// colour. After every change the page is rebuilt from the catalogue with the
// folder states kept; the folder states are stored when the sheet closes.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "geo/Units.h"
#include "platform/gui/Geometry.h"
#include "ui/manager/ManagerActions.h"
#include "ui/manager/ManagerTree.h"

namespace trek::platform {
class Dialog;
class PropertySheet;
class WindowSystem;
struct Message;
class Menu;
}  // namespace trek::platform

namespace trek {

enum : int {
    IDC_MANAGER_TREE = 102,   // + list kind: 102 maps, 103 tours, 104 POI lists
    IDC_MANAGER_LIST = 112,   // + list kind
    IDC_MANAGER_HINT = 122,   // + list kind
    IDC_MANAGER_HELP = 132,   // + list kind: the "?" button
    IDC_MANAGER_PATHS = 140,  // settings page: the search paths
    IDC_MANAGER_RESCAN = 141,
    IDC_MANAGER_SETTINGS = 142,
    IDC_MANAGER_PATHS_TITLE = 143,
};

// The pages in their order.
enum class ManagerPage { Maps = 0, Tours = 1, Pois = 2, Settings = 3 };

// Context-menu commands: the string ids of their texts.
enum : int {
    IDM_MANAGER_RENAME = 40112,
    IDM_MANAGER_DELETE = 40117,
    IDM_MANAGER_MOVE = 40254,
    IDM_MANAGER_ONOFF = 203,
    IDM_MANAGER_EXPORT = 40124,
    IDM_MANAGER_DISTANCE = 40215,
    IDM_MANAGER_SORT = 40214,
};

// The context menu of an entry of a list, items in their order (0 = separator).
std::vector<int> ManagerMenuItems(manager::ListKind kind);
platform::Menu ManagerContextMenu(manager::ListKind kind);

// Where the controls of a page lie for a screen of `logical` size (display
// scale 1 pixels, the caption not counted): all pages share one layout.
struct ManagerSheetLayout {
    platform::Rect hint, help, tree, list, tabs, ok;
    // Whether the tour list has room for a date column beside the length.
    bool wide = false;
};
ManagerSheetLayout LayOutManagerSheet(platform::Size logical);

// What the sheet needs of the program.
class ManagerSheetEnvironment {
public:
    virtual ~ManagerSheetEnvironment() = default;
    virtual platform::WindowSystem& system() = 0;
    // The search paths (native paths) the lists are built under, and the
    // catalogue's entries of a list.
    virtual std::vector<std::string> topFolders() = 0;
    virtual std::vector<manager::ManagerEntry> entries(manager::ListKind kind) = 0;
    virtual manager::ManagerCatalogue& catalogue() = 0;
    // The stored folder states ("MMan", "TMan", "PMan"); empty when none.
    virtual std::string stateText(manager::ListKind kind) = 0;
    virtual void storeStateText(manager::ListKind kind, const std::string& text) = 0;
    virtual UnitSystem units() = 0;
    // Something the maps draw changed: the views re-activate.
    virtual void listsChanged() = 0;
    // The settings page: the search paths as the user set them ("1: \Maps"),
    // a rescan, and the settings pages of the own menus.
    virtual std::vector<std::string> searchPathLines() = 0;
    virtual void rescan() = 0;
    virtual void openSettingsPages() = 0;
    // The sheet's window registered for dialog keys, and its deferred close.
    virtual void setModeless(platform::Dialog* dialog) = 0;
    virtual void requestClose(platform::Dialog& dialog) = 0;
    virtual void trace(const std::string& text) = 0;
};

class ManagerSheet : private manager::ManagerDialogs {
public:
    explicit ManagerSheet(ManagerSheetEnvironment& env);
    ~ManagerSheet() override;
    ManagerSheet(const ManagerSheet&) = delete;
    ManagerSheet& operator=(const ManagerSheet&) = delete;

    // Opens the sheet on `page`; when it is open already it comes to the
    // front on that page. False when the window could not be made.
    bool open(ManagerPage page);
    bool isOpen() const { return dialog_ != nullptr; }
    // Stores the folder states of the three lists and asks for the window to go.
    void close();
    platform::Dialog* dialog() const { return dialog_; }
    ManagerPage page() const;

    // Rebuilds a list page from the catalogue, keeping its folder states and
    // the chosen entry.
    void refresh(manager::ListKind kind);
    void refreshAll();

private:
    struct ListPage;
    ListPage& pageOf(manager::ListKind kind);

    int64_t proc(platform::Dialog& d, const platform::Message& m);
    void onNotify(const platform::Message& m);
    void onCommand(int id);
    bool buildTree(ListPage& p);
    // The row chosen in a tree, found again after a rebuild by folder path or entry name.
    struct Chosen {
        bool any = false;
        bool folder = false;
        std::string key;
    };
    Chosen chosenOf(ListPage& p);
    void fillTree(ListPage& p, const Chosen& chosen);
    void fillList(ListPage& p);
    void showFolderOf(ListPage& p, int treeItem);
    void setHeaders(ListPage& p);
    void sortList(ListPage& p);
    void headerTapped(ListPage& p, int column);
    void checkChanged(ListPage& p, int treeItem);
    void contextMenu(ListPage& p, const std::string& entry, platform::Point at);
    void runCommand(ListPage& p, int command, const std::string& entry);
    void moveEntry(ListPage& p, const std::string& entry);
    void storeStates();
    void fillSettingsPage();
    manager::ManagerNode* nodeOfItem(ListPage& p, int item);

    // ManagerDialogs: message boxes over the sheet.
    bool ask(const std::string& text, const std::string& caption) override;
    void tell(const std::string& text, const std::string& caption) override;

    ManagerSheetEnvironment& env_;
    manager::ManagerActions actions_;
    std::unique_ptr<platform::PropertySheet> sheet_;
    platform::Dialog* dialog_ = nullptr;
    ManagerSheetLayout layout_;
    platform::Size laidOutFor_;  // the screen the layout was made for
    std::vector<std::unique_ptr<ListPage>> pages_;
};

}  // namespace trek
