#pragma once
// Import of a foreign file into a new tour: the importer is chosen by the file's
// extension, the tour is written beside the source under the same base name
// with ".TUR", and the work runs on a thread of its own that reports progress,
// shows the completion message and signals "TourImportFinished".
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "tours/Tour.h"
#include "tours/exchange/Importer.h"

namespace trek {

// One row of the dispatch table.
struct ImportFormat {
    std::string_view extension;     // lower case, without the dot
    int kind;                       // tour kind; 0: asked (tour or POI collection)
    std::string_view progressText;  // "" when no import runs (TUR)
    std::unique_ptr<Importer> (*make)(const std::string& sourcePath);  // nullptr for TUR
};

// The row for the file's extension (compared without case), or nullptr.
const ImportFormat* FindImportFormat(const std::string& path);

// What the user sees of an import. Called on the worker thread.
class ImportObserver {
public:
    virtual ~ImportObserver() = default;
    virtual void importStarted(const std::string& progressText) { (void)progressText; }
    virtual void importProgress(int percent) { (void)percent; }
    // Error and completion messages (caption "Tour Import", "KML Import").
    virtual void importMessage(const std::string& text, const std::string& caption) = 0;
    // The tour is in place (or the import failed); the tour list selects it, the views refresh.
    virtual void importFinished(const std::string& tourPath, bool ok) {
        (void)tourPath;
        (void)ok;
    }
};

struct ImportRequest {
    std::string source;
    std::string target;         // empty: beside the source, extension ".TUR"
    int kind = 1;               // for the formats that ask: 1 tour, 2 POI collection
    std::string recordingPath;  // the tour being recorded, which an import must not replace
    // Replace a target that is not an earlier import of this source (the user
    // said so). The tour being recorded is never replaced.
    bool replace = false;
    // Colour index of the new tour: the settings' colour of new tours (cfg4),
    // whose default is 6.
    int colour = 6;
};

// What an import leaves in its tour besides the points: the source file's name,
// so that importing the same file again may replace the tour, and the source's
// own name for the tour. Both are text records (-8) that belong to no POI, so
// every reader skips them.
struct ImportMarks {
    std::string source;  // file name of the source, without folder ("" for other tours)
    std::string name;    // the source's own name for the tour ("" when it had none)
};
ImportMarks ReadImportMarks(Tour& tour);
// The name to show for a tour: the imported file's own name, else the file name.
std::string TourTitle(Tour& tour);
// True when `target` holds a tour imported from a file of the same name as `source`.
bool IsEarlierImportOf(const std::string& target, const std::string& source);

struct ImportResult {
    bool ok = false;            // read to the end without an error
    bool stored = false;        // the tour file is in place
    std::string tourPath;
    long trackPoints = 0;
    long waypoints = 0;
    long refused = 0;           // positions off the globe, not stored
    std::string message;        // the completion text
    std::string error;          // the error text, if any
};

class TourImport {
public:
    // TargetExists: the target holds a tour that is not an earlier import of
    // this source (a recording, another file's import); asked to replace it
    // (request.replace) or to choose another name (freeTargetPath).
    enum class Start { Started, TourFile, UnknownExtension, CannotOpen, TargetIsRecording, TargetExists };

    TourImport() = default;
    ~TourImport();  // waits for the worker
    TourImport(const TourImport&) = delete;
    TourImport& operator=(const TourImport&) = delete;

    // Starts the worker thread unless the file has no importer (TUR files are
    // added to the tour list as they are), cannot be opened, or would replace
    // the tour being recorded.
    Start start(const ImportRequest& request, ImportObserver& observer);
    // Waits for the worker; the result is complete afterwards.
    void join();
    const ImportResult& result() const { return result_; }

    static std::string targetPathFor(const std::string& source);
    // "walk.TUR", else "walk_2.TUR", "walk_3.TUR", ...: the first that does not
    // exist or (with a source) holds an earlier import of the source.
    static std::string freeTargetPath(const std::string& target, const std::string& source = "");
    // The target the request would write (beside the source unless given).
    static std::string targetOf(const ImportRequest& request);

private:
    void run();

    ImportRequest request_;
    const ImportFormat* format_ = nullptr;
    ImportObserver* observer_ = nullptr;
    std::unique_ptr<InputSource> input_;
    ImportResult result_;
    std::thread worker_;
};

// The completion message: the counts of what was stored, or that nothing was
// (an error), and how many positions off the globe were refused.
std::string ImportCompletionText(const std::string& source, long trackPoints, long waypoints, long refused);

// The named auto-reset event "TourImportFinished" that the worker signals at its end.
void SignalImportFinished();
// Waits for that event; false when it was not signalled within timeoutMs.
bool WaitImportFinished(uint32_t timeoutMs);

}  // namespace trek
