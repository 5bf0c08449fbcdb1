#pragma once
// The dispatcher of the own menus: a tapped item's command name is looked up
// (case-insensitively) in one table and the row's action runs; the same names
// answer the state query that draws check marks and values. Folder browsers,
// the POI symbol selector and the new-tour flow live here too; commands whose
// targets are built elsewhere go through the MenuExtensions table.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "ui/manager/ManagerActions.h"
#include "ui/manager/ManagerTree.h"
#include "ui/menus/MenuEnvironment.h"
#include "ui/menus/MenuTree.h"
#include "ui/toolkit/UserControls.h"

namespace trek {

class MenuCommands final : public MenuHandler {
public:
    MenuCommands(MenuEnvironment& env, MenuTree tree);
    ~MenuCommands() override;
    MenuCommands(const MenuCommands&) = delete;
    MenuCommands& operator=(const MenuCommands&) = delete;

    bool execute(UserControls& menus, MenuItem& item) override;
    void queryState(UserControls& menus, MenuItem& item) override;
    void typed(UserControls& menus, const std::string& utf8) override;

    const MenuTree& tree() const { return tree_; }
    // The file name the new-tour flow proposes for a local time.
    static std::string proposedTourName(int year, int month, int day, int hour, int minute);
    // The file a typed tour name becomes in the folder (".TUR" added, unsafe characters replaced).
    static std::string tourPathFor(const std::string& folder, const std::string& typed);
    // Whether a file name matches a folder-browser filter ("Tour files (*.tur;*.gpx)", "*.-" = folders only).
    static bool matchesFilter(const std::string& name, const std::string& filter);

private:
    using Command = bool (MenuCommands::*)(UserControls&, MenuItem&);
    struct Row {
        const char* name;
        Command command;
    };
    static const Row kCommands[];

    // lists
    bool openMapList(UserControls& m, MenuItem& item);
    bool openTourList(UserControls& m, MenuItem& item);
    bool openPoiList(UserControls& m, MenuItem& item);
    // The list's folder tree as rows: folders (tap: visibility of all below)
    // and entries (tap: their menu). The list left before stores its folder states.
    void fillList(UserControls& m, MenuItem& root, size_t keep, manager::ListKind kind);
    void addRows(UserControls& m, MenuItem& root, const manager::ManagerNode& node, int depth);
    void storeOpenList();
    // After an entry changed: back on the list's page, built anew.
    void backToList(UserControls& m);
    manager::ManagerActions* actions();
    bool openContext(UserControls& m, MenuItem& item);
    // manager entries
    bool toggleFolder(UserControls& m, MenuItem& item);
    bool showDescription(UserControls& m, MenuItem& item);
    bool showProperties(UserControls& m, MenuItem& item);
    bool exportReferences(UserControls& m, MenuItem& item);
    bool openRename(UserControls& m, MenuItem& item);
    bool clearRename(UserControls& m, MenuItem& item);
    bool applyRename(UserControls& m, MenuItem& item);
    bool deleteEntry(UserControls& m, MenuItem& item);
    bool destination(UserControls& m, MenuItem& item);
    bool exportEntry(UserControls& m, MenuItem& item);
    bool moveEntry(UserControls& m, MenuItem& browser, const std::string& folder);
    bool openPage(UserControls& m, MenuItem& item);
    // views and tools
    bool showLayout(UserControls& m, MenuItem& item);
    bool toggleDestination(UserControls& m, MenuItem& item);
    bool quickMap(UserControls& m, MenuItem& item);
    bool scanSearchPaths(UserControls& m, MenuItem& item);
    bool rotateView(UserControls& m, MenuItem& item);
    // POIs
    bool openPoiSelector(UserControls& m, MenuItem& item);
    bool choosePoi(UserControls& m, MenuItem& item);
    bool writePoi(UserControls& m, MenuItem& item);
    // tours
    bool newTour(UserControls& m, MenuItem& item);
    bool clearNewTourName(UserControls& m, MenuItem& item);
    bool applyNewTour(UserControls& m, MenuItem& item);
    bool cancel(UserControls& m, MenuItem& item);
    bool pauseTour(UserControls& m, MenuItem& item);
    bool closeTour(UserControls& m, MenuItem& item);
    bool selectMap(UserControls& m, MenuItem& item);
    bool selectTour(UserControls& m, MenuItem& item);
    bool tourColour(UserControls& m, MenuItem& item);
    // system
    bool info(UserControls& m, MenuItem& item);
    bool background(UserControls& m, MenuItem& item);
    bool exitProgram(UserControls& m, MenuItem& item);
    bool language(UserControls& m, MenuItem& item);
    // folder browsers
    bool openFolder(UserControls& m, MenuItem& item);
    bool chooseEntry(UserControls& m, MenuItem& item);
    // what later pieces provide
    bool notAvailable(UserControls& m, MenuItem& item);

    // The questions of the entry actions, asked through the environment.
    struct Dialogs final : manager::ManagerDialogs {
        explicit Dialogs(MenuEnvironment& env) : env(env) {}
        bool ask(const std::string& text, const std::string& caption) override { return env.ask(text, caption); }
        void tell(const std::string& text, const std::string& caption) override { env.message(text, caption); }
        MenuEnvironment& env;
    };

    void runNewTourFlow(UserControls* m, std::string folder, std::string proposed);
    void stopFlow();

    MenuEnvironment& env_;
    MenuTree tree_;
    std::string chosenSymbol_;
    // the new-tour flow
    MenuItem* flowPage_ = nullptr;
    MenuItem* flowFile_ = nullptr;
    MenuItem* flowName_ = nullptr;
    std::thread flow_;
    std::atomic<bool> flowRunning_{false};
    std::mutex flowMutex_;
    std::string typedName_;
    std::string proposed_;
    bool cancelled_ = false;
    bool quitting_ = false;
    // the manager list shown last
    std::optional<manager::ManagerTree> list_;
    MenuItem* listRoot_ = nullptr;
    size_t listKeep_ = 0;
    std::map<std::string, std::string> memory_;  // top folder -> memory figure
    Dialogs dialogs_{env_};
    std::unique_ptr<manager::ManagerActions> actions_;
    // the rename page
    MenuItem* renamePage_ = nullptr;
    std::string renameTyped_;
};

}  // namespace trek
