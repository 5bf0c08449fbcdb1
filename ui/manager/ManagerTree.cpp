/*
 * Builds the manager's folder tree from the configured search folders and the catalogue entries,
 * and saves and restores which folders are ticked and open. build places each entry under the
 * deepest search folder that holds it, creating sub-folders on the way, and gathers the rest under
 * roots of their own. It then derives every folder's tick from the entries below. stateText writes
 * the folder flags as nested "name;CE(...)" text of at most kStateTextMax characters, and
 * applyStateText reads such text back onto a tree built the same way.
 */
#include "ui/manager/ManagerTree.h"

#include <algorithm>

#include "platform/core/Paths.h"
#include "platform/core/Text.h"

namespace trek::manager {

// A kind outside the switch falls back to the maps' name.
const char* StateValueName(ListKind kind) {
    switch (kind) {
        case ListKind::Maps: return "MMan";
        case ListKind::Tours: return "TMan";
        case ListKind::Pois: return "PMan";
    }
    return "MMan";
}

namespace {

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Whether `folder` is `top` or lies below it; `rest` gets the part below.
bool Below(const std::string& folder, const std::string& top, std::string* rest) {
    if (top.empty()) return false;
    if (folder == top) {
        rest->clear();
        return true;
    }
    // The added slash keeps "/maps2" from counting as below "/maps"; the folder "/maps/alps/x"
    // under "/maps" gives the rest "alps/x".
    const std::string prefix = top == "/" ? top : top + "/";
    if (folder.compare(0, prefix.size(), prefix) != 0) return false;
    *rest = folder.substr(prefix.size());
    return true;
}

ManagerNode MakeFolder(std::string text, std::string folder) {
    ManagerNode node;
    node.text = std::move(text);
    node.folder = std::move(folder);
    node.isFolder = true;
    return node;
}

// The sub-folder node `name` of `parent`, created in name order after the other sub-folders.
ManagerNode& SubFolder(ManagerNode& parent, const std::string& name) {
    auto& c = parent.children;
    // An existing sub-folder is matched by exact text. A new one goes before the first entry, or
    // before the first folder whose name sorts after it without case, so folders stay in order and
    // in front.
    for (ManagerNode& child : c)
        if (child.isFolder && child.text == name) return child;
    auto at = std::find_if(c.begin(), c.end(), [&](const ManagerNode& n) {
        return !n.isFolder || platform::CompareNoCase(n.text, name) > 0;
    });
    // Below the root folder "/", the path is "/name", not "//name".
    const std::string path = parent.folder == "/" ? "/" + name : parent.folder + "/" + name;
    return *c.insert(at, MakeFolder(name, path));
}

// A folder is ticked when something below it is visible.
bool DeriveChecks(ManagerNode& node) {
    if (!node.isFolder) return node.entry.visible;
    bool any = false;
    // The recursive call comes before the ||, so every nested folder gets its tick even after a
    // visible entry has been found.
    for (ManagerNode& child : node.children) any = DeriveChecks(child) || any;
    node.checked = any;
    return any;
}

void WriteLevel(const std::vector<ManagerNode>& level, std::string& out, std::vector<size_t>& cuts) {
    for (const ManagerNode& node : level) {
        // Entries and empty folders are not written. Example: an open, ticked "/maps" holding a
        // closed, unticked "alps" gives "/maps;11(alps;00)". cuts records each place where the
        // text can end, after a folder's marks or after its closing bracket.
        if (!node.isFolder || !node.hasChildren()) continue;
        out += node.text;
        out += node.checked ? ";1" : ";0";
        out += node.expanded ? '1' : '0';
        cuts.push_back(out.size());
        out += '(';
        WriteLevel(node.children, out, cuts);
        // When the children wrote nothing, the folder drops its "(" instead of writing "()".
        if (out.back() == '(') out.pop_back();
        else out += ')';
        cuts.push_back(out.size());
    }
}

struct StoredFolder {
    std::string text;
    bool checked = false;
    bool expanded = false;
    std::vector<StoredFolder> children;
};

bool IsMark(char c) { return c == '0' || c == '1'; }

// One level of a state text; stops after the ")" that closes it. A text cut
// short ends every open level.
void ParseLevel(std::string_view text, size_t& pos, std::vector<StoredFolder>& level) {
    // A name ends at the first ";" that is followed by two marks, so a folder named "a;b" is read
    // whole. Example: "a;11(b;00)c;10" gives a with the child b, then c.
    while (pos < text.size()) {
        if (text[pos] == ')') {
            ++pos;
            return;
        }
        size_t semi = pos;
        for (;;) {
            semi = text.find(';', semi);
            if (semi == std::string_view::npos || semi + 2 >= text.size() ||
                (IsMark(text[semi + 1]) && IsMark(text[semi + 2])))
                break;
            ++semi;
        }
        if (semi == std::string_view::npos || semi + 2 >= text.size()) {
            pos = text.size();  // no complete folder left
            return;
        }
        StoredFolder folder;
        folder.text = std::string(text.substr(pos, semi - pos));
        folder.checked = text[semi + 1] == '1';
        folder.expanded = text[semi + 2] == '1';
        pos = semi + 3;
        // Only a "(" right after the marks opens a child level, and the recursion consumes the
        // text up to its ")".
        if (pos < text.size() && text[pos] == '(') {
            ++pos;
            ParseLevel(text, pos, folder.children);
        }
        level.push_back(std::move(folder));
    }
}

// Stored folders are matched by text in order, so two folders of the same name take two stored
// ones in turn. Folders without a stored match keep their derived tick. Returns how many folders
// took stored flags, counting every level.
int ApplyLevel(std::vector<ManagerNode>& level, const std::vector<StoredFolder>& stored) {
    int applied = 0;
    size_t next = 0;
    for (ManagerNode& node : level) {
        if (!node.isFolder || !node.hasChildren()) continue;
        // The next stored folder of that text; the ones skipped were removed since.
        size_t j = next;
        while (j < stored.size() && stored[j].text != node.text) ++j;
        if (j == stored.size()) continue;
        node.checked = stored[j].checked;
        node.expanded = stored[j].expanded;
        ++applied;
        applied += ApplyLevel(node.children, stored[j].children);
        next = j + 1;
    }
    return applied;
}

// Depth-first, with parents before their children; the first match wins.
template <typename Match>
ManagerNode* FindIn(std::vector<ManagerNode>& level, const Match& match) {
    for (ManagerNode& node : level) {
        if (match(node)) return &node;
        if (ManagerNode* found = FindIn(node.children, match)) return found;
    }
    return nullptr;
}

}  // namespace

ManagerTree ManagerTree::build(ListKind kind, const std::vector<std::string>& topFolders,
                               const std::vector<ManagerEntry>& entries) {
    ManagerTree tree;
    tree.kind_ = kind;
    std::vector<std::string> tops;
    for (const std::string& t : topFolders) {
        std::string folder = WithoutTrailingSlash(t);
        // Search folders are compared without trailing slashes, and empty or duplicate ones are
        // dropped.
        if (!folder.empty() && std::find(tops.begin(), tops.end(), folder) == tops.end()) tops.push_back(folder);
    }
    // One node per top folder, in the configured order; unused ones go at the end.
    for (const std::string& t : tops) tree.roots_.push_back(MakeFolder(platform::ToDevicePath(t), t));
    std::vector<ManagerNode> extra;
    for (const ManagerEntry& entry : entries) {
        ManagerNode leaf;
        leaf.text = entry.name;
        leaf.entry = entry;
        leaf.checked = entry.visible;
        ManagerNode* parent = nullptr;
        if (entry.path.empty()) {
            // Entries without a path gather in one "Online" root whose folder path is empty.
            auto it = std::find_if(extra.begin(), extra.end(), [](const ManagerNode& n) { return n.folder.empty(); });
            if (it == extra.end()) it = extra.insert(extra.end(), MakeFolder("Online", ""));
            parent = &*it;
        } else {
            const std::string folder = WithoutTrailingSlash(platform::PathFolder(entry.path));
            // The deepest search path that holds the file.
            size_t best = tops.size();
            std::string rest;
            for (size_t i = 0; i < tops.size(); ++i) {
                std::string r;
                // The longest matching search folder is the deepest one: with "/data" and
                // "/data/maps", "/data/maps/alps/a.img" goes under "/data/maps" with the rest
                // "alps".
                if (Below(folder, tops[i], &r) && (best == tops.size() || tops[i].size() > tops[best].size())) {
                    best = i;
                    rest = r;
                }
            }
            if (best < tops.size()) {
                parent = &tree.roots_[best];
                size_t start = 0;
                while (start < rest.size()) {
                    size_t end = rest.find('/', start);
                    const std::string part = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
                    // Empty parts from doubled slashes create no folder.
                    if (!part.empty()) parent = &SubFolder(*parent, part);
                    if (end == std::string::npos) break;
                    start = end + 1;
                }
            } else {
                // Files under no search folder get one root per directory, shown by its device
                // path.
                auto it = std::find_if(extra.begin(), extra.end(), [&](const ManagerNode& n) { return n.folder == folder; });
                if (it == extra.end()) it = extra.insert(extra.end(), MakeFolder(platform::ToDevicePath(folder), folder));
                parent = &*it;
            }
        }
        parent->children.push_back(std::move(leaf));
    }
    for (ManagerNode& e : extra) tree.roots_.push_back(std::move(e));
    // Empty search paths show nothing.
    tree.roots_.erase(std::remove_if(tree.roots_.begin(), tree.roots_.end(), [](const ManagerNode& n) { return n.children.empty(); }),
                      tree.roots_.end());
    for (ManagerNode& root : tree.roots_) {
        DeriveChecks(root);
        // Every remaining root starts expanded, with its ticks derived from its entries.
        root.expanded = true;
    }
    return tree;
}

std::string ManagerTree::stateText() const {
    std::string out;
    std::vector<size_t> cuts;
    WriteLevel(roots_, out, cuts);
    // Beyond kStateTextMax, the text is cut at the last folder boundary that fits and never inside
    // a name; the parser closes the levels left open.
    if (out.size() > kStateTextMax) {
        size_t keep = 0;
        for (size_t c : cuts)
            if (c <= kStateTextMax) keep = std::max(keep, c);
        out.resize(keep);
    }
    // What follows the last folder's marks is only closing brackets.
    while (!out.empty() && (out.back() == ')' || out.back() == '(')) out.pop_back();
    return out;
}

int ManagerTree::applyStateText(std::string_view text) {
    std::vector<StoredFolder> stored;
    size_t pos = 0;
    while (pos < text.size()) ParseLevel(text, pos, stored);  // a stray ")" does not end the text
    return ApplyLevel(roots_, stored);
}

ManagerNode* ManagerTree::findFolder(const std::string& folder) {
    return FindIn(roots_, [&](const ManagerNode& n) { return n.isFolder && n.folder == folder; });
}

ManagerNode* ManagerTree::findEntry(const std::string& name) {
    return FindIn(roots_, [&](const ManagerNode& n) { return !n.isFolder && n.entry.name == name; });
}

}  // namespace trek::manager
