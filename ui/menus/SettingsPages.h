#pragma once
// The settings pages of the own menus. One table holds every settings item:
// its page, name (command and state name alike), kind, flag-word field,
// label and value format. The command and the state query both read it, so
// a row added to the table is a working item on its page.
//
// Changes go to the flag words in memory at once and are handed to the
// environment (views laid out and re-activated); the menus' close writes them.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "settings/FlagWords.h"

namespace trek {

class UserControls;
struct MenuItem;
struct MenuTree;

enum class SettingKind {
    Toggle,   // one bit; a tap inverts it
    Choice,   // the field takes `value`; its siblings on the field exclude it
    Cycle,    // the field steps +1 and after `value` back to 0
    Level,    // shows a level; no action of its own
    Stepper,  // the field steps by `value` (+1 or -1) within its limits
    Command,  // an action of its own (disp_set, static navigation)
    List,     // opens a page of values built when tapped
    Inert,    // shown, no action behind it
};

enum class SettingFormat {
    None,
    Metres,  // the manual distance "%dm" after the label
    Clock,   // the local time "%s %2.2d:%2.2d"
    Level,   // the level's number after the label
    Port,    // the receiver port after the label
    Baud,    // the baud rate after the label
    Swatch,  // the tour colour's swatch as the icon
    Own,     // the number in the item's own label ("50m") is the value
};

struct SettingItem {
    const char* page;  // the command of the page entry the item hangs under
    const char* name;
    SettingKind kind;
    uint32_t FlagWords::*word;  // null: not a flag-word field
    unsigned lo;
    unsigned width;
    int value;       // choice value, last cycle value, stepper step
    const char* label;
    SettingFormat format = SettingFormat::None;
    int alias = -1;                // a second stored value meaning the same choice (nautical = 2 or 3)
    const char* excludes = nullptr;   // a toggle switched off when this one goes on
    const char* enabledBy = nullptr;  // shown disabled while that toggle is off
    int group = 0;
    uint32_t flags = 0;  // half-width rows
};

// The whole table, in page order.
std::span<const SettingItem> SettingsTable();
// The rows of a name (cfg_flt_distsel has three), empty when not a setting.
std::vector<const SettingItem*> FindSettings(const std::string& name);
// The page entries the table fills (their commands).
std::vector<std::string> SettingsPageCommands();

// The flag-word side of a tap, without any UI: what a toggle, choice, cycle
// or stepper does to the words. `label` is the item's label (for Own rows).
// False when nothing changed (a stepper at its limit).
bool ApplySetting(const SettingItem& row, FlagWords& flags, const std::string& label = {});
// Whether the item shows its check mark.
bool SettingChecked(const SettingItem& row, const FlagWords& flags, const std::string& label = {});

// The receiver's baud rates offered on the GPS page.
std::span<const uint32_t> GpsBaudRates();

class SettingsPages {
public:
    struct Environment {
        FlagWords* flags = nullptr;
        // After a flag change: splits laid out again, views re-activated.
        std::function<void(const SettingItem&)> changed;
        // The backlight as the view host holds it.
        std::function<int()> backlightLevel;
        std::function<void(int)> setBacklight;
        std::function<bool()> backlightWokenByInput;
        // The receiver.
        std::function<bool()> gpsConnected;
        std::function<bool()> staticNavigation;
        std::function<void(bool)> setStaticNavigation;
        std::function<std::vector<std::string>()> ports;
        std::function<std::string()> port;
        std::function<void(const std::string&)> setPort;
        std::function<uint32_t()> baud;
        std::function<void(uint32_t)> setBaud;
        // The local time (hour, minute) for the clock item.
        std::function<std::pair<int, int>()> localTime;
        std::function<void(const std::string&)> trace;
    };

    explicit SettingsPages(Environment env);
    ~SettingsPages();
    SettingsPages(const SettingsPages&) = delete;
    SettingsPages& operator=(const SettingsPages&) = delete;

    // Adds the items under the page entries of the tree.
    void build(UserControls& menus, const MenuTree& tree);
    // Registers the commands and state queries with the menu extensions.
    void registerCommands();

    bool execute(UserControls& menus, MenuItem& item);
    void queryState(UserControls& menus, MenuItem& item);

private:
    bool executeRow(UserControls& menus, MenuItem& item, const SettingItem& row);
    void traceChange(const std::string& name, const FlagWords& before);

    Environment env_;
    std::vector<std::string> registered_;
};

}  // namespace trek
