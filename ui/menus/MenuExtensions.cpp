/*
 * Keeps one table of menu extensions keyed by the lowercased command name, filled by the register
 * and unregister calls and read by the lookup. The lookup tries the exact name first, then the
 * longest registered "prefix*" that starts the command.
 */
#include "ui/menus/MenuExtensions.h"

#include <map>

#include "platform/core/Text.h"

namespace trek {
namespace {

// The function-local static is built on its first call, so registrations made during start-up find
// it ready.
std::map<std::string, MenuExtension>& Table() {
    static std::map<std::string, MenuExtension> table;
    return table;
}

}  // namespace

void RegisterMenuExtension(const std::string& name, MenuExtension extension) {
    Table()[platform::ToLowerAscii(name)] = std::move(extension);
}

void UnregisterMenuExtension(const std::string& name) { Table().erase(platform::ToLowerAscii(name)); }

const MenuExtension* FindMenuExtension(const std::string& command) {
    const std::string key = platform::ToLowerAscii(command);
    auto& table = Table();
    if (auto it = table.find(key); it != table.end()) return &it->second;
    const MenuExtension* best = nullptr;
    size_t bestLength = 0;
    for (const auto& [name, extension] : table) {
        if (name.empty() || name.back() != '*') continue;
        const std::string prefix = name.substr(0, name.size() - 1);
        // With "cfg_*" and "cfg_map*" registered, "CFG_MAP_ZOOM" matches both, and the longer
        // prefix "cfg_map" wins.
        if (key.rfind(prefix, 0) == 0 && prefix.size() >= bestLength) {
            best = &extension;
            bestLength = prefix.size();
        }
    }
    return best;
}

}  // namespace trek
