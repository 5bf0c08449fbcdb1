#pragma once
// The shared model of the three manager lists (maps, tours, POI lists): the
// search-path folders with their sub-folders as a tree, the entries of one
// list kind as its leaves, and the visibility (check) and expanded state of
// every node. The native manager window and the own menus both show it; the
// folder states survive a restart as a short text in the settings key.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trek::manager {

enum class ListKind { Maps = 0, Tours = 1, Pois = 2 };

// The settings value that keeps a list's folder states: "MMan", "TMan", "PMan".
const char* StateValueName(ListKind kind);

// Longest state text stored (bytes, as the value always was).
constexpr size_t kStateTextMax = 2048;

// One entry of the catalogue as a list shows it.
struct ManagerEntry {
    std::string name;    // the catalogue's name (unique within one list)
    std::string path;    // its main file (native path); empty for entries without a file
    std::string date;    // the catalogue's date text ("dd/mm/yyyy" or "yyyy/mm/dd")
    bool visible = false;
    int colour = -1;     // tours and POI lists: 0..6, -1 for an own colour
};

struct ManagerNode {
    // Folder: its name within its parent (a top folder: the search path as
    // given). Entry: the entry's name.
    std::string text;
    std::string folder;  // folder nodes: the native folder path
    bool isFolder = false;
    bool checked = false;
    bool expanded = false;
    ManagerEntry entry;  // entries only
    // Sub-folders first (by name), then the entries in catalogue order.
    std::vector<ManagerNode> children;

    bool hasChildren() const { return !children.empty(); }
};

class ManagerTree {
public:
    // Builds the tree of one list. `topFolders` are the search paths (native
    // paths) in their order; an entry lies in the deepest top folder that
    // holds its file and gets the folders between as sub-folder nodes.
    // Entries outside every top folder are grouped under their own folder, and
    // entries without a file (online maps) under a top node "Online". Folder
    // nodes that hold no entry are left out. A folder starts checked when an
    // entry below it is visible; top folders start expanded.
    static ManagerTree build(ListKind kind, const std::vector<std::string>& topFolders,
                             const std::vector<ManagerEntry>& entries);

    ListKind kind() const { return kind_; }
    const std::vector<ManagerNode>& roots() const { return roots_; }
    std::vector<ManagerNode>& roots() { return roots_; }

    // The folder states as stored: for every folder node with children, in
    // pre-order: its text, ";1"/";0" (checked), "1"/"0" (expanded), "(", its
    // child folders, ")"; a "(" with no child folder after it is dropped.
    // Closing brackets at the very end are implied and not written. Cut at a
    // folder boundary so that at most kStateTextMax bytes remain.
    std::string stateText() const;
    // Re-applies stored folder states: a folder takes the state of the stored
    // folder with the same text at the same place, sibling order kept. Folders
    // without a stored state, and all entries, keep theirs. Returns the number
    // of folders that took a stored state.
    int applyStateText(std::string_view text);

    // Finds a node by the folder path (folders) or entry name (entries); null when absent.
    ManagerNode* findFolder(const std::string& folder);
    ManagerNode* findEntry(const std::string& name);

    // Sets a node's check state and that of everything below it; calls
    // `entryChanged` for every entry whose visibility changes.
    template <typename F>
    static void setCheckedRecursive(ManagerNode& node, bool checked, F&& entryChanged) {
        node.checked = checked;
        if (!node.isFolder && node.entry.visible != checked) {
            node.entry.visible = checked;
            entryChanged(node.entry);
        }
        for (ManagerNode& child : node.children) setCheckedRecursive(child, checked, entryChanged);
    }

private:
    ListKind kind_ = ListKind::Maps;
    std::vector<ManagerNode> roots_;
};

}  // namespace trek::manager
