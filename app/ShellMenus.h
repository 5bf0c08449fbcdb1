#pragma once
// The own finger menus in the running program: the toolkit over the main
// window, the menu tree, the dispatcher, and what its commands act on.
#include <memory>

#include "app/CatalogueBridge.h"

#include "ui/menus/MenuCommands.h"
#include "ui/menus/SettingsPages.h"
#include "ui/toolkit/UserControls.h"

namespace trek {

class Shell;

class ShellMenus final : public MenuEnvironment {
public:
    explicit ShellMenus(Shell& shell);
    ~ShellMenus() override;

    UserControls& toolkit() { return *toolkit_; }
    void layout() { toolkit_->layout(); }
    bool isOpen() const { return toolkit_->isOpen(); }
    // The key-taken flag, cleared as it is read (the key-up of a key the menus used).
    bool takeKey();
    // Button actions: the settings open the system menu; the manager list key
    // opens the lists or closes the menus when they are open.
    void openSettings();
    void toggleLists();

    // MenuEnvironment
    void trace(const std::string& text) override;
    void message(const std::string& text, const std::string& caption) override;
    void chooseLayout(uint32_t command) override;
    uint32_t layoutCommand() const override;
    bool destinationGuidance() const override;
    void setDestinationGuidance(bool on) override;
    bool quickMapSelection() override;
    void rotateDisplay() override;
    int displayOrientation() const override;
    bool recording() const override;
    bool recordingPaused() const override;
    void togglePause() override;
    bool closeTour() override;
    std::string tourFolder() const override;
    bool startTour(const std::string& path, std::string* error) override;
    bool writePoi(const std::string& symbol) override;
    std::vector<Symbol> poiSymbols() const override;
    std::vector<Entry> entries(List list) const override;
    bool selectMap(const std::string& name) override;
    bool selectTour(const std::string& name) override;
    int stepTourColour(const std::string& name) override;
    void rescanSearchPaths() override;
    void importTour(const std::string& path) override;
    bool openMap(const std::string& path, std::string* error) override;
    std::string searchPath(int number) const override;
    void setSearchPath(int number, const std::string& devicePath) override;
    std::string deviceFolders() const override;
    bool isDastra() const override;
    int language() const override;
    void setLanguage(int language) override;
    std::vector<std::string> managerFolders() const override;
    std::vector<manager::ManagerEntry> managerEntries(List list) const override;
    manager::ManagerCatalogue* managerCatalogue() override { return store_.get(); }
    std::optional<std::string> managerState(manager::ListKind kind) const override;
    void storeManagerState(manager::ListKind kind, const std::string& text) override;
    void managerChanged() override;
    bool ask(const std::string& text, const std::string& caption) override;
    UnitSystem units() const override;
    bool chooseExportOptions(ExportOptions& options) override;
    std::string exportReferencePoints(const std::string& name, std::string* error) override;
    std::string entryDescription(List list, const std::string& name) const override;
    std::string entryProperties(List list, const std::string& name) const override;
    void showInfo() override;
    void toBackground() override;
    void exitProgram() override;

private:
    void closed();

    Shell& shell_;
    std::unique_ptr<UserControls> toolkit_;
    std::unique_ptr<MenuCommands> commands_;
    std::unique_ptr<SettingsPages> settingsPages_;
    // The catalogue as the manager lists change it.
    std::unique_ptr<catalogue_bridge::ManagerStore> store_;
    void buildSettingsPages(const MenuTree& tree);
};

}  // namespace trek
