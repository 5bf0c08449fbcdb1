#pragma once
// What the menu commands act on, handed in by the application: the views,
// the recording, the catalogue, the settings and the program itself. The
// menus never reach for global state; the shell implements this.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/FlagWords.h"
#include "tours/exchange/TourExport.h"
#include "ui/manager/ManagerActions.h"
#include "ui/manager/ManagerTree.h"

namespace trek {

namespace platform {
class Bitmap;
}

class MenuEnvironment {
public:
    virtual ~MenuEnvironment() = default;

    virtual void trace(const std::string& text) = 0;
    virtual void message(const std::string& text, const std::string& caption) = 0;

    // ---- views ----
    // A view layout 40003..40008 as if chosen from the native menu.
    virtual void chooseLayout(uint32_t command) = 0;
    virtual uint32_t layoutCommand() const = 0;
    virtual bool destinationGuidance() const = 0;
    // Off also clears the destination name texts.
    virtual void setDestinationGuidance(bool on) = 0;
    // Whether a tracking view is there to show a quickly chosen map.
    virtual bool quickMapSelection() = 0;
    virtual void rotateDisplay() = 0;
    virtual int displayOrientation() const = 0;  // 0, 1, 2, 4

    // ---- recording ----
    virtual bool recording() const = 0;
    virtual bool recordingPaused() const = 0;
    virtual void togglePause() = 0;
    virtual bool closeTour() = 0;
    // The folder new tours are written to (a native path).
    virtual std::string tourFolder() const = 0;
    // Starts recording a new tour into the file and adds it to the tour list.
    virtual bool startTour(const std::string& path, std::string* error) = 0;
    // A POI with the symbol at the current position in the recorded tour.
    virtual bool writePoi(const std::string& symbol) = 0;

    struct Symbol {
        std::string name;
        const platform::Bitmap* bitmap = nullptr;
    };
    virtual std::vector<Symbol> poiSymbols() const = 0;

    // ---- catalogue ----
    struct Entry {
        std::string name;
        std::string folder;  // where it was found
        bool selected = false;
        int colour = -1;     // tours: 0..6, or -1 for an own colour
    };
    enum class List { Maps, Tours, Pois };
    virtual std::vector<Entry> entries(List list) const = 0;
    virtual bool selectMap(const std::string& name) = 0;
    // Selecting the selected one again clears the selection; true when selected now.
    virtual bool selectTour(const std::string& name) = 0;
    // The next of the seven colours; the new index (-1: an own colour kept, or no such tour).
    virtual int stepTourColour(const std::string& name) = 0;
    virtual void rescanSearchPaths() = 0;
    // Import on the worker thread; progress and result are the importer's.
    virtual void importTour(const std::string& path) = 0;
    virtual bool openMap(const std::string& path, std::string* error) = 0;

    // ---- manager lists ----
    // The search paths as native folders, in their order.
    virtual std::vector<std::string> managerFolders() const { return {}; }
    virtual std::vector<manager::ManagerEntry> managerEntries(List) const { return {}; }
    // The catalogue the entry actions change; null: the lists only show.
    virtual manager::ManagerCatalogue* managerCatalogue() { return nullptr; }
    // The stored folder states of a list ("MMan", "TMan", "PMan" in the settings key).
    virtual std::optional<std::string> managerState(manager::ListKind) const { return std::nullopt; }
    virtual void storeManagerState(manager::ListKind, const std::string&) {}
    // Visibility, names or files of entries changed: the views draw anew.
    virtual void managerChanged() {}
    // A Yes/No question; true for Yes.
    virtual bool ask(const std::string&, const std::string&) { return false; }
    virtual UnitSystem units() const { return UnitSystem::Metric; }
    // The formats to export in, chosen by the user (starting from the last choice); false when cancelled.
    virtual bool chooseExportOptions(ExportOptions& options) {
        options = {};
        return true;
    }
    // A map's calibration reference points written as waypoints; the file, or "" with a reason.
    virtual std::string exportReferencePoints(const std::string&, std::string* error) {
        if (error) *error = "not available";
        return {};
    }
    // Texts of an entry: its description and its properties.
    virtual std::string entryDescription(List, const std::string&) const { return {}; }
    virtual std::string entryProperties(List, const std::string&) const { return {}; }

    // ---- settings and the program ----
    virtual std::string searchPath(int number) const = 0;  // 1..9, "" when unset
    virtual void setSearchPath(int number, const std::string& devicePath) = 0;
    // The built-in folders of a recognised device ("\\" alone: none).
    virtual std::string deviceFolders() const = 0;
    virtual bool isDastra() const = 0;
    virtual int language() const = 0;  // 0 English, 1 German
    virtual void setLanguage(int language) = 0;
    virtual void showInfo() = 0;
    virtual void toBackground() = 0;
    virtual void exitProgram() = 0;
};

}  // namespace trek
