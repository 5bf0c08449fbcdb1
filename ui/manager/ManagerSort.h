#pragma once
// Sorting of the manager's entry lists: the four modes of the name column
// (name or date, ascending or descending) with their header texts, and the
// sort by the third column (the length found by "Calculate distance").
#include <string>
#include <vector>

#include "ui/manager/ManagerTree.h"

namespace trek::manager {

enum SortMode : int { kSortNameUp = 0, kSortNameDown = 1, kSortDateUp = 2, kSortDateDown = 3 };

// A tap on the name header: 0 -> 1 -> 2 -> 3 -> 0 (anything else starts at 0).
int NextSortMode(int mode);
// "Tour (Name ^)", "Tour (Name v)", "Tour (Date ^)", "Tour (Date v)"; "POI (...)"
// for POI lists and "Map (...)" for maps.
std::string SortHeaderText(ListKind kind, int mode);

// A date text of the catalogue ("dd/mm/yyyy" of a tour file, "yyyy/mm/dd" of
// a description) as yyyymmdd; 0 when it is neither ("today" sorts first).
int DateKey(const std::string& date);

// Sorts in place; equal keys keep their order, names compare without case.
void SortEntries(std::vector<ManagerEntry>& entries, int mode);
// The entries of every folder of the tree in that order (sub-folders stay first).
void SortTree(ManagerTree& tree, int mode);

// The third column: entries with a known length (metres, >= 0) by length,
// those not yet calculated (negative) after them.
void SortByLength(std::vector<ManagerEntry>& entries, const std::vector<double>& lengths, bool descending);

}  // namespace trek::manager
