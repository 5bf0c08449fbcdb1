#pragma once
// Export of a tour to GPX, KML, LOC and TXT. Each writer is a TourWalker that
// walks the tour file once or twice and appends fixed text templates to its
// output file, which lands in the target folder under the tour's base name.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tours/Tour.h"
#include "tours/TourWalker.h"
#include "tours/exchange/ExportText.h"

namespace trek {

// Held for the program's run, not stored.
struct ExportOptions {
    bool gpx = true;
    bool kml = false;
    bool loc = false;
    bool txt = false;
    bool speedExtension = true;
    char gpxVersion = '1';  // '1': GPX 1.1, '0': GPX 1.0
    // A GPX 1.0 file as well: "<name>_gpx10.GPX" beside the GPX file (or the GPX
    // file itself when no other GPX is asked for).
    bool gpx10 = false;
};
ExportOptions& RunExportOptions();

// The maker's address in creator, source and description fields.
constexpr const char* kProductName = "Trekvane";
constexpr const char* kMakerAddress = "https://trekvane.example";
constexpr const char* kMakerDomain = "trekvane.example";

// One finished output file.
struct ExportReport {
    std::string path;
    long points = 0;      // points of the writer's last pass (LOC: waypoints)
    bool written = false; // the tour was read and the file written completely
    bool waypointsOnly = false;  // LOC
};

// What the user is told of one file: "%ld points exported to %s!", for LOC the
// waypoints (or that there were none), or "Error while writing file %s!".
std::string ExportReportText(const ExportReport& report);

// Shows ExportReportText ("Tour Export", "Error" for a failure); empty for a silent export.
using ExportMessage = std::function<void(const std::string& text, const std::string& caption)>;

// Writes the selected formats in the order GPX, KML, LOC, TXT into `folder`.
std::vector<ExportReport> ExportTour(Tour& tour, const std::string& folder, const ExportOptions& options,
                                     const ExportMessage& message = {});

// folder + "/" + the tour file's name without folder and extension + extension.
std::string ExportPath(const Tour& tour, const std::string& folder, const std::string& extension);

// The writers; each writes its whole file in write().
// The opening and closing tags a format writes a POI's name, description and
// symbol in.
struct ExportPoiTags {
    const char* nameOpen;
    const char* nameClose;
    const char* descriptionOpen;
    const char* descriptionClose;
    const char* symbolOpen;
    const char* symbolClose;
};

class ExportWriter : public TourWalker {
public:
    ExportWriter(Tour& tour, const std::string& path) : tour_(tour), out_(path) {}
    // Walks the tour and writes the file; returns the points of the last pass.
    virtual long write() = 0;
    // False when the file could not be written or the tour could not be read.
    bool commit() {
        if (!failed_) return out_.commit();
        out_.discard();
        return false;
    }
    const std::string& path() const { return out_.path(); }

protected:
    // Name, description and symbol of an attached record, read with the rules
    // every format shares.
    struct PoiFields {
        bool timeStamp = false;
        uint32_t time = 0;
        bool hasName = false, hasDescription = false;
        std::string name, description;  // UTF-8
        std::string symbol;             // 8-bit as stored; empty for a timestamp mark
    };
    PoiFields readPoi(const AttachedRecord& record);
    // Writes each of the POI's texts that is there in the format's tags.
    static void appendPoiTexts(std::string& t, const PoiFields& f, const ExportPoiTags& tags);
    const std::string& title();
    bool usable(const AttachedRecord& record) const { return !record.removed() && version() >= 6; }
    std::string& text() { return out_.buffer(); }
    void flushMaybe() { out_.maybeFlush(); }

    Tour& tour_;
    ExportFile out_;
    TourPoint last_;  // the point that owns the next attached record
    long count_ = 0;
    bool failed_ = false;  // a walk failed
    std::optional<std::string> title_;
};

class GpxWriter : public ExportWriter {
public:
    GpxWriter(Tour& tour, const std::string& path, const ExportOptions& options)
        : ExportWriter(tour, path), options_(options) {}
    long write() override;

private:
    void onPoint(const TourPoint& point) override;
    void onAttachedRecord(const AttachedRecord& record) override;
    bool trackPass_ = false;
    bool firstTrackPoint_ = true;
    ExportOptions options_;
};

class KmlWriter : public ExportWriter {
public:
    using ExportWriter::ExportWriter;
    long write() override;

private:
    void onPoint(const TourPoint& point) override;
    void onAttachedRecord(const AttachedRecord& record) override;
    bool placemarkPass_ = false;
};

class LocWriter : public ExportWriter {
public:
    using ExportWriter::ExportWriter;
    long write() override;

private:
    void onPoint(const TourPoint& point) override;
    void onAttachedRecord(const AttachedRecord& record) override;
};

class TxtWriter : public ExportWriter {
public:
    using ExportWriter::ExportWriter;
    long write() override;

private:
    void onPoint(const TourPoint& point) override;
    void onAttachedRecord(const AttachedRecord& record) override;
};

}  // namespace trek
