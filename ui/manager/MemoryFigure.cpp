/*
 * Formats the used and total size of a storage as the bracketed figure shown after a folder name.
 * It picks MB or GB for each figure and writes the unit only once when both figures share it.
 */
#include "ui/manager/MemoryFigure.h"

#include <cstdio>

namespace trek::manager {

std::string MemoryFigureText(const std::optional<platform::StorageSpace>& space) {
    // A missing query result and a zero total both give the unknown figure. Without the zero check
    // a zero total would still print as " (0/0MB)".
    if (!space || space->totalBytes == 0) return " (-/-MB)";
    constexpr unsigned long long kMb = 1024ull * 1024ull;
    const unsigned long long total = space->totalBytes / kMb;
    // A free size above the total is clamped to the total, so used becomes 0 instead of wrapping
    // below zero.
    const unsigned long long free = space->freeBytes > space->totalBytes ? total : space->freeBytes / kMb;
    const unsigned long long used = total - free;
    // GB with two decimals: whole GB and hundredths, cut.
    auto gb = [](unsigned long long mb, long long* hundredths) {
        *hundredths = static_cast<long long>((mb % 1024) * 100 / 1024);
        return static_cast<long long>(mb / 1024);
    };
    char text[96];
    int n;
    long long h = 0;
    // The used figure carries "MB" only when the total will be in GB. For example, 500 used of
    // 2000 MB gives " (500MB/"; the total then gives 2000/1024 = 1 and 976*100/1024 = 95, so
    // "1.95GB)".
    if (used < 1024) {
        n = std::snprintf(text, sizeof text, total < 1024 ? " (%lld/" : " (%lldMB/", static_cast<long long>(used));
    } else {
        const long long whole = gb(used, &h);
        n = std::snprintf(text, sizeof text, total >= 1024 ? " (%lld.%2.2lld/" : " (%lld.%2.2lldGB/", whole, h);
    }
    if (total < 1024) {
        std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%lldMB)", static_cast<long long>(total));
    } else {
        const long long whole = gb(total, &h);
        std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%lld.%2.2lldGB)", whole, h);
    }
    return text;
}

std::string MemoryFigureOf(const std::string& folder) { return MemoryFigureText(platform::QueryStorageSpace(folder)); }

}  // namespace trek::manager
