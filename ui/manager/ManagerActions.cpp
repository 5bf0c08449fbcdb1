/*
 * Carries out the manager's edits of one list entry on the file system and passes the outcome to
 * the catalogue. Rename, move and remove each start from the catalogue's file list for the entry
 * and refuse when its main file is the tour being recorded. They check what they can before
 * touching a file and tell the catalogue only after the files have changed. Rename and move share
 * relocate, which changes all files or puts back the ones already changed. Every refusal and
 * failure reaches the user through the dialogs interface.
 */
#include "ui/manager/ManagerActions.h"

#include "geo/Units.h"
#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "tours/Tour.h"
#include "tours/TourWalker.h"

namespace trek::manager {

namespace {

constexpr const char* kCaption = "Manager";

// Everything after the last slash; a path without one comes back whole, and one ending in a slash
// gives an empty name.
std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Adds a slash only when the folder lacks one, so "/maps" and "/maps/" both give "/maps/x.img"; an
// empty folder gives the bare name.
std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

// The extension of a file name with its dot ("" when none).
std::string Extension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

bool Exists(const std::string& path) { return platform::FileExists(path) || platform::DirectoryExists(path); }

}  // namespace

// Only the first "%s" is replaced, and a format without one comes back unchanged: kRenameFailed
// with "Alps" gives "Error while renaming Alps!".
std::string WithName(const char* format, const std::string& name) {
    std::string text = format;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name);
    return text;
}

// Looks only at the main file, the first of the list, so an entry without files is never refused;
// true means refused, and the user has already been told.
bool ManagerActions::refuseRecording(const std::vector<std::string>& files, const std::string& name, const char* what) {
    if (files.empty() || !catalogue_.isRecording(files.front())) return false;
    dialogs_.tell("The tour " + name + " is being recorded and cannot be " + what +
                      ". End the recording (\"Beende Tour\") first.",
                  kCaption);
    return true;
}

// files and targets are parallel and must have the same length. done counts the files changed
// before the first failure, and the catalogue is told only when every file went. On any failure
// the changed files are walked back in reverse order, and errors of that undo are not reported.
bool ManagerActions::relocate(ListKind kind, const std::string& name, const std::vector<std::string>& files,
                              const std::vector<std::string>& targets, const std::string& newName, bool acrossFileSystems,
                              std::string* error) {
    size_t done = 0;
    for (; done < files.size(); ++done) {
        if (files[done] == targets[done]) continue;
        const bool ok = acrossFileSystems ? platform::MoveFile(files[done], targets[done], error)
                                          : platform::RenameNoReplace(files[done], targets[done], error);
        if (!ok) break;
    }
    bool ok = done == files.size() && catalogue_.entryRelocated(kind, name, targets, newName, error);
    if (ok) return true;
    // All or nothing: the files already changed go back where they were.
    while (done-- > 0) {
        if (files[done] == targets[done]) continue;
        if (acrossFileSystems) platform::MoveFile(targets[done], files[done]);
        else platform::RenameNoReplace(targets[done], files[done]);
    }
    return false;
}

bool ManagerActions::rename(ListKind kind, const std::string& name, const std::string& typed) {
    const std::vector<std::string> files = catalogue_.entryFiles(kind, name);
    if (refuseRecording(files, name, "renamed")) return false;
    auto fail = [&](const std::string& reason) {
        dialogs_.tell(WithName(kRenameFailed, name) + (reason.empty() ? "" : "\n" + reason), "Error");
        return false;
    };
    if (files.empty()) return fail("It has no file of its own.");
    std::string wanted = platform::SafeFileName(typed);
    const std::string mainName = BaseName(files.front());
    // Example: with main file "Alps.TUR", the typed name "Summit.tur" becomes "Summit" because the
    // comparison ignores case; a typed ".TUR" alone is kept, since the typed name must be longer
    // than the extension.
    const std::string extension = Extension(mainName);
    // A typed extension of the main file is not doubled.
    if (!extension.empty() && wanted.size() > extension.size() &&
        platform::EqualsNoCase(wanted.substr(wanted.size() - extension.size()), extension))
        wanted.resize(wanted.size() - extension.size());
    if (wanted.empty()) return fail("The new name is empty or holds no usable character.");
    // A POI list is one by its name: it keeps the "POI" in front.
    if (kind == ListKind::Pois && !platform::StartsWithNoCase(wanted, "POI")) wanted = "POI_" + wanted;
    const std::string stem = platform::PathStem(files.front());
    // A name equal to the current stem leaves the files and the catalogue untouched; the
    // comparison is case-sensitive, so "alps" for "Alps" goes on to rename.
    if (wanted == stem) return true;
    std::vector<std::string> targets;
    for (const std::string& file : files) {
        const std::string base = BaseName(file);
        // Companion files carry the main file's name in front of their own suffix.
        const std::string renamed = base.compare(0, stem.size(), stem) == 0 ? wanted + base.substr(stem.size()) : base;
        targets.push_back(Join(platform::PathFolder(file), renamed));
    }
    // Every clash is found before any file changes, so this refusal needs no undo; a target equal
    // to its source is not a clash.
    for (size_t i = 0; i < targets.size(); ++i)
        if (targets[i] != files[i] && Exists(targets[i])) return fail(BaseName(targets[i]) + " exists already.");
    std::string error;
    if (!relocate(kind, name, files, targets, wanted, false, &error)) return fail(error);
    return true;
}

bool ManagerActions::move(ListKind kind, const std::string& name, const std::string& folder) {
    const std::vector<std::string> files = catalogue_.entryFiles(kind, name);
    if (refuseRecording(files, name, "moved")) return false;
    auto fail = [&](const std::string& reason) {
        dialogs_.tell("Error while moving " + name + "!\n" + reason, "Error");
        return false;
    };
    if (files.empty()) return fail("It has no file of its own.");
    if (!platform::DirectoryExists(folder)) return fail("The folder " + platform::ToDevicePath(folder) + " does not exist.");
    std::vector<std::string> targets;
    for (const std::string& file : files) targets.push_back(Join(folder, BaseName(file)));
    if (targets == files) return true;
    for (size_t i = 0; i < targets.size(); ++i)
        if (Exists(targets[i])) return fail(BaseName(targets[i]) + " exists already in " + platform::ToDevicePath(folder) + ".");
    std::string error;
    if (!relocate(kind, name, files, targets, name, true, &error)) return fail(error);
    return true;
}

bool ManagerActions::remove(ListKind kind, const std::string& name) {
    const std::vector<std::string> files = catalogue_.entryFiles(kind, name);
    if (refuseRecording(files, name, "deleted")) return false;
    // Maps and POI lists always delete their files after the one question. For a tour, a No to the
    // second question, or a tour without files, only drops the list entry.
    bool deleteFiles = true;
    if (kind == ListKind::Tours) {
        if (!dialogs_.ask(WithName(kAskRemoveTour, name), kCaption)) return false;
        deleteFiles = !files.empty() && dialogs_.ask(WithName(kAskDeleteTourFile, BaseName(files.front())), kCaption);
    } else {
        if (!dialogs_.ask(WithName(kAskRemove, name), kCaption)) return false;
    }
    if (deleteFiles) {
        // A folder among the files stops the removal before anything is deleted.
        for (const std::string& file : files)
            if (platform::DirectoryExists(file)) {
                dialogs_.tell("The folder " + platform::ToDevicePath(file) + " is not deleted from the list.", "Error");
                return false;
            }
        for (const std::string& file : files) {
            if (!platform::FileExists(file)) continue;  // gone already: nothing to lose
            // A failing deletion stops the loop, and the entry then stays in the catalogue.
            if (!platform::RemoveFile(file)) {
                dialogs_.tell("Error while deleting " + platform::ToDevicePath(file) + "!", "Error");
                return false;
            }
        }
    }
    catalogue_.entryRemoved(kind, name);
    return true;
}

bool ManagerActions::toggleVisible(ListKind kind, ManagerNode& entry) {
    if (entry.isFolder) return false;
    const bool visible = !entry.entry.visible;
    // The node's flags change only after the catalogue has stored the new state, so a refusal
    // leaves the display as it was.
    if (!catalogue_.setVisible(kind, entry.entry.name, visible)) return false;
    entry.entry.visible = visible;
    entry.checked = visible;
    return true;
}

void ManagerActions::toggleFolder(ListKind kind, ManagerNode& folder) {
    // For each entry below the folder, the callback stores its visible flag; where the catalogue
    // refuses, the flag is inverted again.
    ManagerTree::setCheckedRecursive(folder, !folder.checked, [&](ManagerEntry& e) {
        if (!catalogue_.setVisible(kind, e.name, e.visible)) e.visible = !e.visible;
    });
}

std::optional<double> ManagerActions::tourLength(const std::string& name) {
    Tour* tour = catalogue_.tour(name);
    if (!tour) return std::nullopt;
    TourWalker walker;
    if (!walker.walk(tour)) return std::nullopt;
    return walker.statistics().distance;
}

std::string ManagerActions::lengthText(double metres, UnitSystem units) { return FormatDistance("%.2f uu", metres, units); }

std::vector<ExportReport> ManagerActions::exportTour(const std::string& name, const std::string& folder,
                                                     const ExportOptions& options) {
    Tour* tour = catalogue_.tour(name);
    if (!tour) {
        dialogs_.tell("The tour " + name + " cannot be read.", "Error");
        return {};
    }
    // An empty folder exports beside the tour file, and the exporter's own messages are shown
    // through the same dialogs.
    const std::string target = folder.empty() ? platform::PathFolder(tour->path()) : folder;
    return ExportTour(*tour, target, options, [this](const std::string& text, const std::string& caption) { dialogs_.tell(text, caption); });
}

}  // namespace trek::manager
