#pragma once
// Menu commands whose targets live elsewhere (the settings pages, the
// manager lists, the offline regions) are registered here at start by the
// pieces that own them. The dispatcher asks this table before its own
// fallback, so a later piece only adds a registration.
#include <functional>
#include <string>

namespace trek {

class UserControls;
struct MenuItem;

struct MenuExtension {
    // The item was tapped. For an item with a submenu: true opens it as a page.
    std::function<bool(UserControls&, MenuItem&)> execute;
    // Before drawing: check state, disabled bit, value text.
    std::function<void(UserControls&, MenuItem&)> queryState;
};

// Not a command: called with a dummy item as the menus close, so that the
// manager lists can store the visibility states of their trees.
inline constexpr const char* kMenusClosedHook = "menus_closed";

// name: a command name, or a prefix followed by "*" ("cfg_*"). Case does not matter.
void RegisterMenuExtension(const std::string& name, MenuExtension extension);
void UnregisterMenuExtension(const std::string& name);
// The extension for a command name (exact names before prefixes), or null.
const MenuExtension* FindMenuExtension(const std::string& command);

}  // namespace trek
