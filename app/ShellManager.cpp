// What the native manager sheet asks of the shell: the catalogue's lists and
// the store of their entry actions (shared with the own menus), the stored
// folder states, the views to redraw, and the sheet's place in the loop.
#include <cstdio>

#include "app/ManagerSheet.h"
#include "app/Shell.h"
#include "app/ShellMenus.h"
#include "app/Trace.h"
#include "platform/core/Paths.h"
#include "platform/gui/dialog/Dialog.h"
#include "settings/Settings.h"

namespace trek {

class Shell::ManagerHost final : public ManagerSheetEnvironment {
public:
    explicit ManagerHost(Shell& shell) : shell_(shell) {}

    platform::WindowSystem& system() override { return shell_.system_; }
    std::vector<std::string> topFolders() override { return shell_.menus_->managerFolders(); }
    std::vector<manager::ManagerEntry> entries(manager::ListKind kind) override {
        return shell_.menus_->managerEntries(static_cast<MenuEnvironment::List>(kind));
    }
    manager::ManagerCatalogue& catalogue() override { return *shell_.menus_->managerCatalogue(); }
    std::string stateText(manager::ListKind kind) override { return shell_.menus_->managerState(kind).value_or(""); }
    void storeStateText(manager::ListKind kind, const std::string& text) override {
        shell_.menus_->storeManagerState(kind, text);
    }
    UnitSystem units() override { return shell_.menus_->units(); }
    void listsChanged() override { shell_.menus_->managerChanged(); }
    std::vector<std::string> searchPathLines() override {
        std::vector<std::string> lines;
        const auto& paths = shell_.settings_.searchPaths;
        for (size_t i = 0; i < paths.size(); ++i)
            if (!paths[i].empty()) lines.push_back(std::to_string(i + 1) + ": " + paths[i]);
        return lines;
    }
    void rescan() override { shell_.reloadCatalogue(true); }
    void openSettingsPages() override { shell_.openSettings(); }
    void setModeless(platform::Dialog* dialog) override {
        // Only our own registration is taken back.
        if (dialog || shell_.host_.modelessDialog() == mine_) shell_.host_.setModelessDialog(dialog);
        mine_ = dialog;
    }
    void requestClose(platform::Dialog& dialog) override { shell_.host_.requestDeferredClose(&dialog.window()); }
    void trace(const std::string& text) override { ShellTrace("%s", text.c_str()); }

private:
    Shell& shell_;
    platform::Dialog* mine_ = nullptr;
};

void Shell::openManagerSheet() {
    // The entry actions live with the own menus' catalogue store.
    if (!menus_ || !menus_->managerCatalogue()) return;
    if (!managerEnv_) managerEnv_ = std::make_unique<ManagerHost>(*this);
    if (!managerSheet_) managerSheet_ = std::make_unique<ManagerSheet>(*managerEnv_);
    if (!managerSheet_->open(managerSheet_->page())) ShellTrace("manager sheet failed");
}

}  // namespace trek
