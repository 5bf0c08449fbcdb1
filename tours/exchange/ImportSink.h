#pragma once
// What every importer hands on: track points, POIs and the tour's own
// description, in the order of the file. The tour-file sink writes them with
// the recorder; tests collect them. Importers know nothing of the tour file.
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

namespace trek {

// An altitude the source did not give (the tour file's kNoAltitude).
constexpr int32_t kImportNoAltitude = INT32_MIN;

struct ImportPoint {
    int32_t lon = 0;         // geo units
    int32_t lat = 0;         // geo units
    int32_t altitude = 0;    // centimetres; kImportNoAltitude when not given
    uint16_t speed = 0;      // tenths of km/h
    uint8_t satellites = 0;
    uint8_t fix = 0;         // 2 or 3 (2D, 3D), 1 none; 0 when the source does not say
    uint32_t time = 0;       // tour time (local)
    friend bool operator==(const ImportPoint&, const ImportPoint&) = default;
};

struct ImportPoi {
    std::string symbol;       // 8-bit symbol name as the tour file stores it (cut to 31 there)
    std::string name;         // UTF-8
    std::string description;  // UTF-8
    bool waypoint = true;     // the waypoint bit; the text import leaves it off
};

class ImportSink {
public:
    virtual ~ImportSink() = default;
    virtual void trackPoint(const ImportPoint& point, bool segmentStart) = 0;
    virtual void poi(const ImportPoint& point, const ImportPoi& poi) = 0;
    // A POI whose point is to be appended after the whole document (KML keeps
    // its placemarks apart from the track lines that way); the sink decides
    // where the texts wait meanwhile. flushDeferred() appends them.
    virtual void deferPoi(const ImportPoint& point, const ImportPoi& poi) = 0;
    virtual void flushDeferred() = 0;
    virtual void tourDescription(std::string_view text) = 0;
    // The file's own name for the tour (GPX metadata or track name, KML
    // document name) and its own time (GPX metadata time); first one wins.
    virtual void tourName(std::string_view text) { (void)text; }
    virtual void tourTime(uint32_t tourTime) { (void)tourTime; }
    // A new recording run begins (written by importers whose source has no times).
    virtual void runStart() {}
};

// Stands in front of another sink and refuses every position off the globe
// (latitude beyond ±90°, longitude beyond ±180°), point by point: one bad
// marker must not stretch a track across the world. A refused segment start
// passes to the next point that is kept.
class GlobeCheckedSink : public ImportSink {
public:
    explicit GlobeCheckedSink(ImportSink& next) : next_(next) {}
    static bool onGlobe(const ImportPoint& p);

    void trackPoint(const ImportPoint& point, bool segmentStart) override;
    void poi(const ImportPoint& point, const ImportPoi& poi) override;
    void deferPoi(const ImportPoint& point, const ImportPoi& poi) override;
    void flushDeferred() override { next_.flushDeferred(); }
    void tourDescription(std::string_view text) override { next_.tourDescription(text); }
    void tourName(std::string_view text) override { next_.tourName(text); }
    void tourTime(uint32_t tourTime) override { next_.tourTime(tourTime); }
    void runStart() override { next_.runStart(); }

    long refusedTrackPoints = 0;
    long refusedPois = 0;

private:
    ImportSink& next_;
    bool segmentPending_ = false;
};

// Capacities of the text fields while a file is parsed; longer text is cut.
constexpr size_t kImportNameCapacity = 260;
constexpr size_t kImportSymbolCapacity = 260;
constexpr size_t kImportDescriptionCapacity = 46096;

// Appends UTF-8 text but never beyond `capacity` bytes, and never splits a
// multi-byte character.
void AppendBounded(std::string& out, std::string_view text, size_t capacity);

// Name, symbol and style texts ignore pieces that begin with a control
// character below U+0014 (the layout white space between elements).
void AppendTextPiece(std::string& out, std::string_view text, size_t capacity);

// Degrees to geo units, rounded to the nearest unit so that positions written
// with enough decimals read back exactly. A value beyond ±360 degrees, or not
// a number, becomes ±360 degrees: still off the globe, so that the import
// refuses it and counts it with the other refused positions (true always).
bool DegreesToImportUnits(double degrees, int32_t& units);

// A double in metres to centimetres, and km/h to tenths (kept to 16 bits).
int32_t MetresToCentimetres(double metres);
uint16_t KmhToTenths(double kmh);

}  // namespace trek
