// trektool import / export: the exchange formats from the command line, with
// the same import frame (worker thread, messages) as the program.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "app/SettingsValues.h"
#include "platform/core/Paths.h"
#include "settings/Settings.h"
#include "tools/trektool/Command.h"
#include "tours/Tour.h"
#include "tours/TourWalker.h"
#include "tours/exchange/TourExport.h"
#include "tours/exchange/TourImport.h"

namespace trek::tool {

namespace {

// Progress as a bar on a terminal; messages as lines (errors on stderr).
class ConsoleImportObserver : public ImportObserver {
public:
    // Whether stderr is a terminal is decided once here. When it is not, no bar is drawn and only
    // the message lines appear.
    ConsoleImportObserver() : terminal_(isatty(STDERR_FILENO)) {}

    // Each callback takes the mutex, so that calls from the import's worker thread and the waiting
    // thread never interleave their output.
    void importStarted(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        label_ = text;
        if (terminal_) draw(0);
    }
    void importProgress(int percent) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (terminal_) draw(percent);
    }
    void importMessage(const std::string& text, const std::string& caption) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // A message first ends any bar line on stderr, so it does not run on after the bar text.
        endBar();
        // rfind(x, 0) == 0 is a prefix test. A message counts as an error when its caption is not
        // "Tour Import" or its text begins with "Error" or "Nothing".
        bool error = caption != "Tour Import" || text.rfind("Error", 0) == 0 || text.rfind("Nothing", 0) == 0;
        std::string line;  // one line: the message's CR LF become blanks
        // LF becomes a blank and CR is dropped, so "a\r\nb" prints as "a b".
        for (char c : text) {
            if (c == '\n') line += ' ';
            else if (c != '\r') line += c;
        }
        std::fprintf(error ? stderr : stdout, "%s\n", line.c_str());
    }

private:
    void draw(int percent) {
        const int width = 30;
        // The bar is 30 characters wide. For example, 50 percent gives 50 * 30 / 100 = 15 filled
        // characters.
        int filled = percent * width / 100;
        // %.*s prints the first `filled` hashes of the 30-hash literal, and %*s pads the rest with
        // blanks. The leading \r redraws the bar over itself on the same line.
        std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", label_.c_str(), filled, "##############################",
                     width - filled, "", percent);
        std::fflush(stderr);
        // drawn_ records that stderr is left in the middle of a bar line, which endBar then
        // finishes with a newline.
        drawn_ = true;
    }
    void endBar() {
        if (drawn_) std::fputc('\n', stderr);
        drawn_ = false;
    }
    std::mutex mutex_;
    bool terminal_;
    bool drawn_ = false;
    std::string label_;
};

// Options and the source may come in any order. Exactly one source is accepted.
int RunImport(const std::vector<std::string>& args) {
    ImportRequest request;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--poi") {
            request.kind = Tour::kSinglePoi;
        } else if (a == "--force") {
            request.replace = true;
        } else if (a == "-o") {
            if (i + 1 >= args.size()) return UsageError("-o needs a file name");
            request.target = args[++i];
        } else if (a.rfind("-", 0) == 0 && a.size() > 1) {
            return UsageError("unknown option " + a);
        } else if (request.source.empty()) {
            request.source = a;
        } else {
            return UsageError("one file at a time");
        }
    }
    if (request.source.empty()) return UsageError("import needs a file (see --help)");
    // The recorded tour's file and the import colour come from the saved settings, as in the
    // program.
    request.recordingPath = Settings::instance().loadRecordedTour().file;
    request.colour = ImportColourOf(Settings::instance().flags);

    ConsoleImportObserver observer;
    TourImport import;
    // Every result other than Started returns at once, with no worker to wait for.
    switch (import.start(request, observer)) {
    case TourImport::Start::Started: break;
    case TourImport::Start::TourFile: return Failure(request.source + " is a tour file already");
    case TourImport::Start::UnknownExtension:
        return Failure("no importer for " + request.source + " (gpx, kml, loc, csv, ov2, txt, tab, xml)");
    case TourImport::Start::CannotOpen: return Failure("cannot open " + request.source);
    case TourImport::Start::TargetIsRecording:
        return Failure("the target tour is being recorded; choose another name with -o");
    case TourImport::Start::TargetExists:
        return Failure(TourImport::targetOf(request) + " holds a tour that is not an import of " + request.source +
                       "; not replacing it (--force replaces it, -o chooses another name)");
    }
    // 0xFFFFFFFF >> 1 is 0x7FFFFFFF, the largest positive 32-bit value, passed as the wait limit.
    // The worker is then joined, so its result is complete before it is read.
    WaitImportFinished(0xFFFFFFFFu >> 1);
    import.join();
    const ImportResult& result = import.result();
    // A failed import exits 1 with no line of its own. Only a successful one prints the tour path.
    if (!result.ok) return 1;
    std::printf("%s\n", result.tourPath.c_str());
    return 0;
}

int RunExport(const std::vector<std::string>& args) {
    ExportOptions options = RunExportOptions();
    bool anyFormat = false;
    std::string file, folder;
    struct Flag {
        const char* name;
        bool ExportOptions::*field;
        bool value;
        bool format;
    };
    // The four format flags turn their format on and count as a format choice. --no-speed only
    // clears the speed extension.
    static const Flag kFlags[] = {
        {"--gpx", &ExportOptions::gpx, true, true},     {"--kml", &ExportOptions::kml, true, true},
        {"--loc", &ExportOptions::loc, true, true},     {"--txt", &ExportOptions::txt, true, true},
        {"--no-speed", &ExportOptions::speedExtension, false, false},
    };
    // The formats from the defaults are cleared, so only the formats named on the command line are
    // written. When none is named, GPX is chosen below.
    options.gpx = options.kml = options.loc = options.txt = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const Flag* flag = nullptr;
        for (const Flag& f : kFlags) {
            if (a == f.name) flag = &f;
        }
        if (flag) {
            options.*(flag->field) = flag->value;
            anyFormat = anyFormat || flag->format;
        } else if (a == "--gpx10") {
            options.gpx10 = true;
            // --gpx10 counts as a format, so given alone it does not add the default GPX 1.1 file.
            anyFormat = true;
        } else if (a == "-o") {
            if (i + 1 >= args.size()) return UsageError("-o needs a folder");
            folder = args[++i];
        } else if (a.rfind("-", 0) == 0 && a.size() > 1) {
            return UsageError("unknown option " + a);
        } else if (file.empty()) {
            file = a;
        } else {
            return UsageError("one tour at a time");
        }
    }
    if (file.empty()) return UsageError("export needs a tour file (see --help)");
    if (!anyFormat) options.gpx = true;
    // Without -o the files go beside the tour, or into "." when the path has no folder part.
    if (folder.empty()) {
        const std::string parent = platform::PathFolder(file);
        folder = parent.empty() ? std::string(".") : parent;
    } else {
        std::error_code ec;
        // The error code is ignored on purpose; the export's own write reports show the failure.
        std::filesystem::create_directories(folder, ec);  // a failure shows as "cannot write" below
    }
    // The tour is named after the file's stem.
    Tour tour(platform::PathStem(file), file);
    if (!tour.readHeader()) return Failure("cannot read the tour " + file);
    const TourCheck check = CheckTourFile(tour);
    // Only a tour that the check finds intact is exported. Any other state fails with the check's
    // text.
    if (check.state != TourCheck::State::Intact) return Failure(TourCheckText(check, file));
    auto reports = ExportTour(tour, folder, options);
    int result = 0;
    // Every report is handled: written files are listed, and a failed one sets a failing result
    // without stopping the rest.
    for (const ExportReport& r : reports) {
        if (r.written) {
            std::printf("%s\n", ExportReportText(r).c_str());
        } else {
            result = Failure("cannot write " + r.path);
        }
    }
    return result;
}

}  // namespace

TREKTOOL_COMMAND("import",
                 "import FILE [--poi] [--force] [-o OUT.TUR]   import GPX, KML, LOC, CSV, OV2, TXT, TAB or an address list (XML)\n"
                 "                                   (beside FILE with .TUR unless -o; --poi: a POI collection;\n"
                 "                                   a tour there that is not an earlier import of FILE is\n"
                 "                                   replaced only with --force); positions off the globe are\n"
                 "                                   refused; exits 1 when the file holds nothing to import or\n"
                 "                                   cannot be read to its end",
                 RunImport);
TREKTOOL_COMMAND("export",
                 "export FILE.TUR [--gpx] [--kml] [--loc] [--txt] [--gpx10] [--no-speed] [-o DIR]\n"
                 "                                   write the tour as GPX 1.1 (default), KML, LOC, TXT into DIR;\n"
                 "                                   --gpx10: GPX 1.0 (NAME_gpx10.GPX when --gpx is given too)",
                 RunExport);

}  // namespace trek::tool
