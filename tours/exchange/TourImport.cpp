#include "tours/exchange/TourImport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "platform/core/Sync.h"
#include "tours/Tour.h"
#include "tours/TourRecorder.h"
#include "tours/TourTime.h"
#include "tours/exchange/AddressListImporter.h"
#include "tours/exchange/GpxImporter.h"
#include "tours/exchange/KmlImporter.h"
#include "tours/exchange/LocImporter.h"
#include "tours/exchange/TextImporters.h"
#include "tours/TourWalker.h"
#include "tours/exchange/TourSink.h"
#include "tours/exchange/ZipInput.h"

namespace trek {

namespace {

// The imported tour reaches storage before it takes the target's name, so a
// power loss right after the rename cannot leave an empty tour behind.
bool SyncFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fdatasync(fd) == 0;
    ::close(fd);
    return ok;
}

template <class T>
std::unique_ptr<Importer> Make(const std::string&) {
    return std::make_unique<T>();
}
std::unique_ptr<Importer> MakeCsv(const std::string& source) { return std::make_unique<CsvImporter>(platform::PathStem(source)); }
std::unique_ptr<Importer> MakeAddressList(const std::string& source) {
    return std::make_unique<AddressListImporter>(source, CurrentAddressGeocoder());
}
std::unique_ptr<Importer> MakeOv2(const std::string& source) {
    return std::make_unique<Ov2Importer>(platform::PathStem(source), TourTimeNow());
}

const ImportFormat kFormats[] = {
    {"tur", 0, "", nullptr},
    {"gpx", 0, "Importing GPX file...", Make<GpxImporter>},
    {"kml", 0, "Importing KML file...", Make<KmlImporter>},
    {"kmz", 0, "Importing KMZ file...", Make<KmlImporter>},  // the KML inside the zip
    {"loc", 2, "Importing LOC file...", Make<LocImporter>},
    {"csv", 2, "Importing CSV file...", MakeCsv},
    {"ov2", 2, "Importing ov2 file...", MakeOv2},
    {"txt", 1, "Importing TXT file...", Make<TxtImporter>},
    {"tab", 1, "Importing TXT file...", Make<TabImporter>},
    {"xml", 1, "Importing and geocoding XML file...", MakeAddressList},
};

bool SamePath(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ec1, ec2;
    auto ca = std::filesystem::weakly_canonical(a, ec1);
    auto cb = std::filesystem::weakly_canonical(b, ec2);
    if (ec1 || ec2) return a == b;
    return ca == cb;
}

// Auto-reset: one signal releases one waiter.
std::shared_ptr<platform::Event> FinishedEvent() {
    return platform::OpenNamedEvent(platform::kTourImportFinishedEvent, false);
}

void ProgressToObserver(void* context, int percent) { static_cast<ImportObserver*>(context)->importProgress(percent); }

}  // namespace

std::string ImportCompletionText(const std::string& source, long trackPoints, long waypoints, long refused) {
    char text[160];
    std::string message;
    if (trackPoints == 0 && waypoints == 0) {
        message = "Nothing imported: " + platform::PathFileName(source) + " holds no track points or waypoints/POI's!";
    } else {
        std::snprintf(text, sizeof text, "%ld track points and %ld waypoints/POI's imported!", trackPoints, waypoints);
        message = text;
    }
    if (refused > 0) {
        std::snprintf(text, sizeof text, "\r\n%ld positions outside the globe refused.", refused);
        message += text;
    }
    return message;
}

void SignalImportFinished() { FinishedEvent()->set(); }

bool WaitImportFinished(uint32_t timeoutMs) { return FinishedEvent()->wait(timeoutMs); }

const ImportFormat* FindImportFormat(const std::string& path) {
    const std::string extension = platform::PathExtension(path);
    for (const ImportFormat& f : kFormats) {
        if (platform::EqualsNoCase(extension, f.extension)) return &f;
    }
    return nullptr;
}

namespace {

constexpr std::string_view kSourceMark = "import:";
constexpr std::string_view kNameMark = "name:";

}  // namespace

ImportMarks ReadImportMarks(Tour& tour) {
    struct MarkWalker : TourWalker {
        ImportMarks marks;
        void onPoint(const TourPoint&) override {}
        // The marks follow the points: closed blocks are skipped unread.
        int onBlock(const TourBounds&, uint32_t) override { return kSkipBlock; }
        void onSecondaryData(const DataRecord& r) override {
            // Header records (the description offset at 96) are no marks.
            if (r.backRef != 0 || r.offset < tourfile::kNewTourBytes) return;
            const std::string text = DecodeTourText(r.data, r.size);
            if (text.rfind(kSourceMark, 0) == 0 && marks.source.empty()) marks.source = text.substr(kSourceMark.size());
            if (text.rfind(kNameMark, 0) == 0 && marks.name.empty()) marks.name = text.substr(kNameMark.size());
        }
    } walker;
    walker.walk(&tour);
    return walker.marks;
}

std::string TourTitle(Tour& tour) {
    std::string name = ReadImportMarks(tour).name;
    return name.empty() ? tour.displayName() : name;
}

bool IsEarlierImportOf(const std::string& target, const std::string& source) {
    Tour tour("target", target);
    const std::string mark = ReadImportMarks(tour).source;
    // Compared without case, as the file systems of cards do.
    return !mark.empty() && strcasecmp(mark.c_str(), platform::PathFileName(source).c_str()) == 0;
}

std::string TourImport::freeTargetPath(const std::string& target, const std::string& source) {
    std::error_code ec;
    if (!std::filesystem::exists(target, ec)) return target;
    const std::string stem = platform::PathWithoutExtension(target);
    const std::string named = platform::PathExtension(target);
    const std::string extension = named.empty() ? std::string(".TUR") : "." + named;
    for (int n = 2;; ++n) {
        std::string candidate = stem + "_" + std::to_string(n) + extension;
        if (!std::filesystem::exists(candidate, ec)) return candidate;
        if (!source.empty() && IsEarlierImportOf(candidate, source)) return candidate;
    }
}

std::string TourImport::targetOf(const ImportRequest& request) {
    return request.target.empty() ? targetPathFor(request.source) : request.target;
}

std::string TourImport::targetPathFor(const std::string& source) {
    return platform::PathWithoutExtension(source) + ".TUR";
}

TourImport::~TourImport() { join(); }

void TourImport::join() {
    if (worker_.joinable()) worker_.join();
}

TourImport::Start TourImport::start(const ImportRequest& request, ImportObserver& observer) {
    join();
    format_ = FindImportFormat(request.source);
    if (!format_) return Start::UnknownExtension;
    if (!format_->make) return Start::TourFile;
    request_ = request;
    if (request_.target.empty()) request_.target = targetPathFor(request_.source);
    if (request_.kind != 1 && request_.kind != 2) request_.kind = 1;
    if (format_->kind != 0) request_.kind = format_->kind;
    if (SamePath(request_.target, request_.recordingPath)) return Start::TargetIsRecording;
    std::unique_ptr<InputSource> file;
    if (IsKmzPath(request_.source)) {
        // A KMZ is a zip: its KML entry is inflated as the importer reads it.
        constexpr size_t kMaxArchive = size_t(256) << 20;
        auto bytes = platform::ReadWholeFile(request_.source, kMaxArchive);
        auto zip = std::make_unique<ZipEntryInput>();
        if (!bytes || !zip->open(std::move(*bytes))) return Start::CannotOpen;
        file = std::move(zip);
    } else {
        auto plain = std::make_unique<FileInput>();
        if (!plain->open(request_.source)) return Start::CannotOpen;
        file = std::move(plain);
    }
    // Importing a file again replaces its earlier import; anything else in the
    // target's place (a recorded track, another file's import) is somebody's
    // data and is replaced only when the user said so.
    std::error_code ec;
    if (!request_.replace && std::filesystem::exists(request_.target, ec) &&
        !IsEarlierImportOf(request_.target, request_.source))
        return Start::TargetExists;
    input_ = std::move(file);
    observer_ = &observer;
    result_ = ImportResult{};
    worker_ = std::thread([this] { run(); });
    return Start::Started;
}

void TourImport::run() {
    ImportObserver& observer = *observer_;
    observer.importStarted(std::string(format_->progressText));

    // The new tour is written under a temporary name and replaces the target
    // only at the end, so a failing import never costs the user a tour.
    const std::string& target = request_.target;
    const std::string temp = target + ".part";
    std::remove(temp.c_str());

    Tour tour(platform::PathStem(target), temp);
    tour.setKind(request_.kind);
    ImportOutcome outcome;
    std::string description;
    bool written = false;
    long refused = 0;
    {
        TourRecorder::Options options;
        options.fix = nullptr;
        options.timeMarks = false;
        options.colour = request_.colour;
        options.kind = request_.kind;
        options.periodicSync = false;  // the finished file is synced once before the rename
        TourRecorder recorder(tour, options);
        if (recorder.start()) {
            TourSink sink(recorder, tour);
            GlobeCheckedSink checked(sink);
            ProgressMeter meter(ProgressToObserver, &observer);
            std::unique_ptr<Importer> importer = format_->make(request_.source);
            outcome = importer->run(*input_, checked, &meter);
            // The importers count what they handed on; the refused points were not stored.
            outcome.trackPoints = std::max(0L, outcome.trackPoints - checked.refusedTrackPoints);
            outcome.waypoints = std::max(0L, outcome.waypoints - checked.refusedPois);
            refused = checked.refusedTrackPoints + checked.refusedPois;
            // The marks that tell a later import of the same file that it may
            // replace this tour, and the source's own name for it.
            recorder.appendText(tourfile::kSecondaryData, std::string(kSourceMark) + platform::PathFileName(request_.source));
            if (!sink.name().empty()) recorder.appendText(tourfile::kSecondaryData, std::string(kNameMark) + sink.name());
            // The tour is dated by the file (its own time or its first point),
            // not by the day of the import.
            if (const uint32_t time = sink.time()) {
                const CalendarTime day = CalendarFromTourTime(time);
                char date[32];
                std::snprintf(date, sizeof date, "%4.4d/%2.2d/%2.2d", day.year, day.month, day.day);
                tour.setDateText(date);
            }
            written = recorder.flush();
            description = sink.description();
        } else {
            outcome.ok = false;
        }
    }
    input_.reset();
    bool toldByRecorder = !written;  // it reports a failed start or write itself
    if (written) {
        tour.setVisible(1);
        written = tour.writeHeader(false);
        if (written && !description.empty()) written = tour.setDescription(description);
    }

    // A file with nothing to import is an error: no empty tour is left behind.
    const bool empty = outcome.trackPoints == 0 && outcome.waypoints == 0;
    result_.ok = outcome.ok && written && !empty;
    result_.trackPoints = outcome.trackPoints;
    result_.waypoints = outcome.waypoints;
    result_.refused = refused;
    result_.error = outcome.error;
    // A failed import leaves nothing behind: no tour of half a file, no tour
    // of nothing, and the tour that was there stays.
    bool keep = written && !empty && outcome.ok && SyncFile(temp);
    if (keep && std::rename(temp.c_str(), target.c_str()) == 0) {
        result_.stored = true;
        result_.tourPath = target;
    } else {
        std::remove(temp.c_str());
    }

    if (!outcome.ok && !outcome.error.empty()) observer.importMessage(outcome.error, outcome.errorCaption);
    if (!outcome.notice.empty()) observer.importMessage(outcome.notice, outcome.noticeCaption);
    if (written) {
        result_.message = ImportCompletionText(request_.source, outcome.trackPoints, outcome.waypoints, refused);
        if (empty && result_.error.empty()) result_.error = result_.message;
        observer.importMessage(result_.message, "Tour Import");
    } else if (result_.error.empty()) {
        // Counts of points that were not stored would be untrue; the recorder
        // has already told the person when it could not write.
        result_.error = "Error while writing file " + target + "!";
        if (!toldByRecorder) observer.importMessage(result_.error, "Tour Import");
    }
    observer.importFinished(result_.tourPath, result_.stored);
    SignalImportFinished();
}

}  // namespace trek
