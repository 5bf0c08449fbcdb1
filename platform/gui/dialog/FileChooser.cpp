/*
 * Runs a list-based file picker as a modal Dialog: a static control shows the current folder and a
 * list box holds that folder's rows. The dialog procedure fills the list on WM_INITDIALOG and
 * routes each LBN_SELCHANGE from the list to Chooser::picked. picked opens folders by refilling
 * the list, records a file in single mode, or toggles its mark in multiple mode. Folder contents
 * come from ListFolder, which keeps sub-folders and matching regular files and sorts both without
 * case. Only an IDOK result returns the chosen paths.
 */
#include "platform/gui/dialog/FileChooser.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/ListControls.h"

namespace trek::platform {

namespace {

enum : int { IDC_CHOOSER_FOLDER = 3001, IDC_CHOOSER_LIST = 3002 };

constexpr const char* kUp = "..";
constexpr const char* kMark = "\xE2\x9C\x93 ";  // check mark before a marked file

// The folder above; the root stays the root.
std::string Parent(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Trailing slashes are stripped first except on a lone "/", and an empty folder part becomes
    // the root.
    std::string up = PathFolder(folder);
    return up.empty() ? "/" : up;
}

// Appended piece by piece (g++ 12 warns wrongly about chained operator+ here).
std::string Row(std::string_view before, std::string_view name, std::string_view after = {}) {
    std::string out;
    out.reserve(before.size() + name.size() + after.size());
    out.append(before).append(name).append(after);
    return out;
}

// The list's rows for one folder: "..", "[folder]"s, then files.
class Chooser {
public:
    // The filter patterns are worked out once; an empty start folder means the root.
    Chooser(const FileChooserOptions& o)
        : options_(o), patterns_(FilterPatterns(o.filterText)), folder_(o.folder.empty() ? std::string("/") : o.folder) {}

    // The row layout here must match the index arithmetic in picked: row 0 is "..", then one row
    // per folder, then one per file.
    void fill(Dialog& d) {
        listing_ = ListFolder(folder_, patterns_);
        auto* list = d.get<ListBoxControl>(IDC_CHOOSER_LIST);
        list->reset();
        list->addString(kUp);
        for (const auto& f : listing_.folders) list->addString(Row("[", f, "]"));
        for (const auto& f : listing_.files)
            list->addString(Row(marked_.count(PathJoin(folder_, f)) ? kMark : "", f));
        d.setItemText(IDC_CHOOSER_FOLDER, folder_);
    }

    // A tap on a row: folders open at once, files are selected or marked.
    void picked(Dialog& d, int row) {
        // -1 (no selection) is ignored.
        if (row < 0) return;
        if (row == 0) {
            folder_ = Parent(folder_);
            fill(d);
            return;
        }
        // Example: with folders {a, b} and files {x, y}, row 3 gives index 2; that is past the
        // folders, so 2 - 2 = 0 picks file x.
        size_t index = static_cast<size_t>(row - 1);
        if (index < listing_.folders.size()) {
            folder_ = PathJoin(folder_, listing_.folders[index]);
            fill(d);
            return;
        }
        index -= listing_.folders.size();
        if (index >= listing_.files.size()) return;
        std::string path = PathJoin(folder_, listing_.files[index]);
        // In single mode the last file tapped wins and nothing is redrawn.
        if (!options_.multiple) {
            single_ = path;
            return;
        }
        // erase returns 0 when the path was not marked, so the same call toggles the mark either
        // way.
        if (!marked_.erase(path)) marked_.insert(path);
        auto* list = d.get<ListBoxControl>(IDC_CHOOSER_LIST);
        // Only this row's text is replaced. Deleting it clears the selection, so setCurSel
        // restores it; setCurSel sends no notification, so picked is not called again.
        list->deleteString(row);
        list->insertString(row, Row(marked_.count(path) ? kMark : "", listing_.files[index]));
        list->setCurSel(row);
    }

    std::vector<std::string> chosen() const {
        // Marks take priority over a single selection, and they come back sorted by path because
        // they are kept in a set.
        if (!marked_.empty()) return {marked_.begin(), marked_.end()};
        if (!single_.empty()) return {single_};
        return {};
    }

private:
    FileChooserOptions options_;
    std::vector<std::string> patterns_;
    std::string folder_;
    FolderListing listing_;
    std::set<std::string> marked_;
    std::string single_;
};

}  // namespace

// Example: "Tour files (*.tur; *.GPX)" gives "*.tur" and "*.gpx". Pieces not starting with '*' are
// dropped, and the text without brackets is used whole.
std::vector<std::string> FilterPatterns(std::string_view filterText) {
    std::vector<std::string> out;
    size_t open = filterText.find('('), close = filterText.rfind(')');
    std::string_view inside =
        open != std::string_view::npos && close != std::string_view::npos && close > open
            ? filterText.substr(open + 1, close - open - 1)
            : filterText;
    size_t start = 0;
    // Using <= also reads the last piece after the final ';'; start ends one past the size.
    while (start <= inside.size()) {
        size_t end = inside.find(';', start);
        if (end == std::string_view::npos) end = inside.size();
        std::string_view p = inside.substr(start, end - start);
        while (!p.empty() && p.front() == ' ') p.remove_prefix(1);
        while (!p.empty() && p.back() == ' ') p.remove_suffix(1);
        if (!p.empty() && p.front() == '*') out.push_back(ToLowerAscii(p));
        start = end + 1;
    }
    if (out.empty()) out.push_back("*");
    return out;
}

// Example: "Route.TUR" lowers to "route.tur" and ends with ".tur", so it matches. A name no longer
// than the suffix never matches.
bool MatchesFilter(std::string_view fileName, const std::vector<std::string>& patterns) {
    std::string name = ToLowerAscii(fileName);
    for (const auto& p : patterns) {
        if (p == "*" || p == "*.*") return true;
        std::string_view suffix = std::string_view(p).substr(1);  // ".tur"
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    }
    return false;
}

// A folder that cannot be opened gives an empty listing.
FolderListing ListFolder(const std::string& folder, const std::vector<std::string>& patterns) {
    FolderListing out;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        // Skipping every name that starts with '.' drops ".", ".." and hidden entries; fill adds
        // its own ".." row.
        if (name.empty() || name[0] == '.') continue;
        struct stat st;
        // stat follows symbolic links, so a link to a folder lists as a folder; entries that
        // cannot be stat'ed are left out.
        if (::stat(PathJoin(folder, name).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            out.folders.push_back(name);
        else if (S_ISREG(st.st_mode) && MatchesFilter(name, patterns))
            out.files.push_back(name);
    }
    ::closedir(d);
    // Compared lower-cased, so "b" and "B" sort together.
    auto byName = [](const std::string& a, const std::string& b) { return ToLowerAscii(a) < ToLowerAscii(b); };
    std::sort(out.folders.begin(), out.folders.end(), byName);
    std::sort(out.files.begin(), out.files.end(), byName);
    return out;
}

std::vector<std::string> RunFileChooser(WindowSystem& system, const FileChooserOptions& options) {
    DialogTemplate t;
    t.caption = options.caption;
    // Sizes are scale-1 pixels; build scales them and may fall back to scale 1.
    t.size = {230, 300};
    t.controls = {
        {ControlKind::Static, IDC_CHOOSER_FOLDER, {6, 4, 224, 24}, ""},
        {ControlKind::ListBox, IDC_CHOOSER_LIST, {6, 26, 224, 248}},
        {ControlKind::Button, IDOK, {6, 254, 113, 294}, "Open", BS_DEFPUSHBUTTON},
        {ControlKind::Button, IDCANCEL, {117, 254, 224, 294}, "Cancel"},
    };
    Chooser chooser(options);
    // The lambda captures chooser by reference; chooser outlives runModal, which returns only
    // after the dialog is gone.
    int result = Dialog::runModal(system, t, [&](Dialog& d, const Message& m) -> int64_t {
        if (m.message == WM_INITDIALOG) {
            chooser.fill(d);
            return 0;
        }
        if (m.message == WM_COMMAND && LoWord(m.wParam) == IDC_CHOOSER_LIST && HiWord(m.wParam) == LBN_SELCHANGE) {
            chooser.picked(d, d.get<ListBoxControl>(IDC_CHOOSER_LIST)->curSel());
            // Returning 1 marks the list's notification as handled.
            return 1;
        }
        return 0;
    });
    if (result != IDOK) return {};
    return chooser.chosen();
}

}  // namespace trek::platform
