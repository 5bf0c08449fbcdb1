/*
 * Orders manager entries for the list and tree views. The name and date modes share one
 * comparison, and dates become yyyymmdd numbers. Every sort is stable, so entries with equal keys
 * keep their order. The length sort orders a permutation of indices and then moves the entries
 * into that order.
 */
#include "ui/manager/ManagerSort.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/Text.h"

namespace trek::manager {

// Modes out of range, negative ones included, start again at 0.
int NextSortMode(int mode) { return mode >= 0 && mode < 3 ? mode + 1 : 0; }

std::string SortHeaderText(ListKind kind, int mode) {
    // One row per mode: the sort key and its direction mark.
    static const char* const kModes[] = {"Name ^", "Name v", "Date ^", "Date v"};
    const char* list = kind == ListKind::Tours ? "Tour" : kind == ListKind::Pois ? "POI" : "Map";
    // A mode outside 0..3 shows the text of mode 0.
    return std::string(list) + " (" + kModes[mode >= 0 && mode <= 3 ? mode : 0] + ")";
}

// Example: "24/12/2023" reads a=24 and gives 20231224; "2023-12-24" has a>31, so the year comes
// first and gives the same key. Mixed separators, or a month above 12, give 0.
int DateKey(const std::string& date) {
    int a = 0, b = 0, c = 0;
    char s1 = 0, s2 = 0;
    if (std::sscanf(date.c_str(), "%d%c%d%c%d", &a, &s1, &b, &s2, &c) != 5 || s1 != s2 || (s1 != '/' && s1 != '-' && s1 != '.'))
        return 0;
    // A four-digit first field is the year.
    const bool yearFirst = a > 31;
    const int year = yearFirst ? a : c, month = b, day = yearFirst ? c : a;
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 0 || year > 9999) return 0;
    return year * 10000 + month * 100 + day;
}

namespace {

// Whether a sorts before b in the mode; equal keys compare as equal (stable sorts keep them).
bool Before(const ManagerEntry& x, const ManagerEntry& y, int mode) {
    // A descending mode swaps the operands. Dates decide first, and equal dates fall back to the
    // name, so undated entries (key 0) lead an ascending date sort.
    const bool down = mode == kSortNameDown || mode == kSortDateDown;
    const ManagerEntry& a = down ? y : x;
    const ManagerEntry& b = down ? x : y;
    if (mode == kSortDateUp || mode == kSortDateDown) {
        const int da = DateKey(a.date), db = DateKey(b.date);
        if (da != db) return da < db;
    }
    return platform::CompareNoCase(a.name, b.name) < 0;
}

void SortNode(ManagerNode& node, int mode) {
    // Sub-folders stay in front; only the entries after them are sorted.
    auto firstEntry = std::stable_partition(node.children.begin(), node.children.end(), [](const ManagerNode& n) { return n.isFolder; });
    std::stable_sort(firstEntry, node.children.end(),
                     [mode](const ManagerNode& a, const ManagerNode& b) { return Before(a.entry, b.entry, mode); });
    for (ManagerNode& child : node.children)
        if (child.isFolder) SortNode(child, mode);
}

}  // namespace

void SortEntries(std::vector<ManagerEntry>& entries, int mode) {
    std::stable_sort(entries.begin(), entries.end(), [mode](const ManagerEntry& a, const ManagerEntry& b) { return Before(a, b, mode); });
}

void SortTree(ManagerTree& tree, int mode) {
    for (ManagerNode& root : tree.roots()) SortNode(root, mode);
}

void SortByLength(std::vector<ManagerEntry>& entries, const std::vector<double>& lengths, bool descending) {
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // lengths runs parallel to entries; an index past its end counts as not calculated.
    auto length = [&](size_t i) { return i < lengths.size() ? lengths[i] : -1.0; };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const double la = length(a), lb = length(b);
        if ((la < 0) != (lb < 0)) return lb < 0;  // not calculated: last
        // Two uncalculated entries compare equal, so they keep their original order in both
        // directions.
        if (la < 0) return false;
        return descending ? la > lb : la < lb;
    });
    std::vector<ManagerEntry> sorted;
    for (size_t i : order) sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
}

}  // namespace trek::manager
