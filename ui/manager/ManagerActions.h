#pragma once
// What the user does to one entry of a manager list, shared by the native
// manager window and the own menus: rename, move, delete (with the same
// questions), visibility of an entry or a whole folder, the track colour, the
// length of a tour and its export. The files are changed here; the catalogue
// side (its lists, a map's description file) is told through ManagerCatalogue.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/FlagWords.h"
#include "tours/exchange/TourExport.h"
#include "ui/manager/ManagerTree.h"

namespace trek {

class Tour;

namespace manager {

// Questions and messages; both forms of the lists show them in message boxes.
class ManagerDialogs {
public:
    virtual ~ManagerDialogs() = default;
    // A Yes/No question; true for Yes.
    virtual bool ask(const std::string& text, const std::string& caption) = 0;
    virtual void tell(const std::string& text, const std::string& caption) = 0;
};

// The catalogue as the actions need it; the application implements it.
class ManagerCatalogue {
public:
    virtual ~ManagerCatalogue() = default;
    // The files that make up the entry, its main file first (maps: the image
    // and its description file; tours and POI lists: the ".TUR"). Empty for
    // an entry without files of its own (online maps).
    virtual std::vector<std::string> entryFiles(ListKind kind, const std::string& name) = 0;
    // The files were renamed or moved (`files` in the order of entryFiles):
    // the catalogue follows them (and a map's description names its new
    // image). newName is the entry's new name. False with a reason when it
    // could not; the actions then put the files back.
    virtual bool entryRelocated(ListKind kind, const std::string& name, const std::vector<std::string>& files,
                                const std::string& newName, std::string* error) = 0;
    // The entry leaves the list (its files are gone, or only the list forgets it).
    virtual void entryRemoved(ListKind kind, const std::string& name) = 0;
    virtual bool setVisible(ListKind kind, const std::string& name, bool visible) = 0;
    // The tour's next palette colour written to its file; the new index, -1 when not.
    virtual int stepColour(const std::string& name) = 0;
    // The tour or POI list of that name, null when unknown or unreadable.
    virtual Tour* tour(const std::string& name) = 0;
    // Whether the file is the tour being recorded (it stays open and cannot go).
    virtual bool isRecording(const std::string& path) = 0;
};

// Texts of the string table the actions use.
inline constexpr const char* kAskRemove = "Do you want to remove '%s' ?";                        // 40118
inline constexpr const char* kAskRemoveTour = "Do you want to remove tour %s from the manager?";  // 40205
inline constexpr const char* kAskDeleteTourFile = "Do you also want to delete the tour file '%s'?";  // 40206
inline constexpr const char* kRenameFailed = "Error while renaming %s!";                        // 40135

// A text with its one "%s" replaced.
std::string WithName(const char* format, const std::string& name);

class ManagerActions {
public:
    ManagerActions(ManagerCatalogue& catalogue, ManagerDialogs& dialogs) : catalogue_(catalogue), dialogs_(dialogs) {}

    // Gives the entry the typed name (made safe as a file name; a tour file
    // keeps its extension, a map's files their suffixes; a POI list keeps the
    // "POI" in front that makes it one: "POI_" is added when typed without).
    // Refuses an existing name and the tour being recorded; on failure nothing
    // is changed and the user was told ("Error while renaming %s!"). True
    // when renamed.
    bool rename(ListKind kind, const std::string& name, const std::string& typed);
    // Moves the entry's files into the folder (which must exist). Across file
    // systems each file is copied and flushed before its source goes; when a
    // step fails the files already moved go back. True when moved.
    bool move(ListKind kind, const std::string& name, const std::string& folder);
    // Asks and deletes. Maps and POI lists: "Do you want to remove '%s' ?",
    // then the files go. Tours: "...remove tour %s from the manager?", then
    // "Do you also want to delete the tour file '%s'?" (No keeps the file and
    // only the list forgets it). True when the entry left the list.
    bool remove(ListKind kind, const std::string& name);

    // One entry on or off; true when stored.
    bool toggleVisible(ListKind kind, ManagerNode& entry);
    // A folder and everything below it takes the opposite of the folder's check.
    void toggleFolder(ListKind kind, ManagerNode& folder);
    int stepColour(const std::string& name) { return catalogue_.stepColour(name); }

    // The tour's length in metres (segment gaps not counted); nullopt when it cannot be read.
    std::optional<double> tourLength(const std::string& name);
    // "12.35 km" / "7.67 mi" / "6.67 nm".
    static std::string lengthText(double metres, UnitSystem units);

    // Writes the formats chosen in `options` into `folder` (empty: beside the
    // tour file); each file's result is told as the exporter words it.
    std::vector<ExportReport> exportTour(const std::string& name, const std::string& folder, const ExportOptions& options);

private:
    bool refuseRecording(const std::vector<std::string>& files, const std::string& name, const char* what);
    // Renames/moves files[i] to targets[i], all or none.
    bool relocate(ListKind kind, const std::string& name, const std::vector<std::string>& files,
                  const std::vector<std::string>& targets, const std::string& newName, bool acrossFileSystems,
                  std::string* error);

    ManagerCatalogue& catalogue_;
    ManagerDialogs& dialogs_;
};

}  // namespace manager
}  // namespace trek
