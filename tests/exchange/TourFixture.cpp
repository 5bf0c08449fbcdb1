/*
 * Test helpers for the exchange tests. TempFolder is a temporary folder that is deleted with its
 * contents on destruction. ReadTour walks a tour file into a list of points, each with any POI
 * symbol and texts that follow it. AppendPoint writes a point, and optionally a POI, through a
 * TourRecorder. The round-trip tests use AppendPoint to build a tour and ReadTour to compare it
 * after export and import. ReadFile and WriteFile move whole files as raw bytes.
 */
#include "tests/exchange/TourFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace trek::test {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "exchange-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the buffer and creates the directory. On failure path_ stays
    // empty, and the destructor then removes nothing.
    path_ = mkdtemp(pattern.data()) ? pattern : "";
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps a removal failure from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

namespace {
class Reader : public TourWalker {
public:
    std::vector<ReadPoint> points;
    // Each point starts without a POI. Attached records that follow fill in the most recent point.
    void onPoint(const TourPoint& p) override { points.push_back({p, false, "", "", ""}); }
    void onAttachedRecord(const AttachedRecord& record) override {
        // Attached records that come before any point, or that are marked removed, are skipped.
        if (points.empty() || record.removed()) return;
        ReadPoint& r = points.back();
        r.poi = true;
        // Only a named POI record supplies a symbol and texts. Any other attached record just sets
        // poi.
        if (auto named = NamedPoiRecord::from(record)) {
            r.symbol = named->symbol;
            // Text offsets are relative to the owning point's offset. A text that cannot be read
            // becomes "?".
            if (named->nameOffset) r.name = tour()->readText(ownerOffset() + named->nameOffset).value_or("?");
            if (named->descOffset)
                r.description = tour()->readText(ownerOffset() + named->descOffset).value_or("?");
        }
    }
};
}  // namespace

std::vector<ReadPoint> ReadTour(const std::string& path) {
    Tour tour("read", path);
    Reader reader;
    // A failed walk returns an empty list, not the points read so far.
    if (!reader.walk(&tour)) return {};
    return reader.points;
}

void AppendPoint(TourRecorder& recorder, Tour& tour, const TourPoint& p, uint32_t extraBits, const PoiSpec* poi) {
    recorder.appendRecord(p, poi != nullptr, extraBits, poi != nullptr);
    if (!poi) return;
    // setPoiTexts takes the offset of the point record itself, read before the attached record is
    // appended.
    uint32_t offset = recorder.lastPointOffset();
    recorder.appendAttached(poi->symbol);
    std::optional<std::string> name, description;
    // An empty name or description is passed as absent rather than as empty text.
    if (!poi->name.empty()) name = poi->name;
    if (!poi->description.empty()) description = poi->description;
    TourRecorder::setPoiTexts(tour, offset, name, description);
}

// Binary mode passes the bytes through unchanged. A file that cannot be opened gives an empty
// string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

}  // namespace trek::test
