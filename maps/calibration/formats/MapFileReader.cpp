/*
 * Picks the reader for a calibration file by its extension and, for .CAL, by its first bytes, then
 * reads at most the first 4096 bytes and calibrates the resulting map. The kExtensions table
 * drives both the kind lookup and the extension list used in messages. FormatFor hands out one
 * shared reader object for each foreign kind.
 */
#include "maps/calibration/formats/MapFileReader.h"

#include <fstream>

#include "maps/calibration/DescriptionFile.h"
#include "maps/calibration/TextScan.h"
#include "maps/calibration/formats/GlopusKal.h"
#include "maps/calibration/formats/OziMap.h"
#include "maps/calibration/formats/TouratechCal.h"
#include "maps/calibration/formats/WorldFile.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"

namespace trek {

namespace {

struct ExtensionRow {
    const char* extension;  // without the dot, spelt as messages name it; matched without case
    MapFileKind kind;
};

// The table's order is the order of the message list, and the kind lookup uses the first row whose
// extension matches.
constexpr ExtensionRow kExtensions[] = {
    {"CAL", MapFileKind::Description},  // own description, or Touratech's
    {"KAL", MapFileKind::Glopus},
    {"MAP", MapFileKind::Ozi},
    {"bpw", MapFileKind::WorldFile},
    {"jgw", MapFileKind::WorldFile},
    {"pgw", MapFileKind::WorldFile},
    {"tfw", MapFileKind::WorldFile},
};

}  // namespace

const std::string& MapFileExtensionList() {
    // The list is built once, on the first call, as a function-local static.
    static const std::string list = [] {
        std::string text;
        for (const auto& row : kExtensions) text += (text.empty() ? "." : ", .") + std::string(row.extension);
        return text;
    }();
    return list;
}

MapFileKind MapFileKindFor(const std::string& path, std::string_view firstBytes) {
    const std::string ext = platform::PathExtension(path);
    for (const auto& row : kExtensions) {
        if (!platform::EqualsNoCase(ext, row.extension)) continue;
        // A .CAL file whose first bytes are not description text is read as Touratech.
        if (row.kind == MapFileKind::Description && !IsDescriptionText(firstBytes)) return MapFileKind::Touratech;
        return row.kind;
    }
    return MapFileKind::Unknown;
}

const CalibrationFormat* FormatFor(MapFileKind kind) {
    // The readers are created once as function-local statics, so the pointers returned stay valid
    // for the rest of the program.
    static const TouratechCalFormat touratech;
    static const GlopusKalFormat glopus;
    static const WorldFileFormat worldFile;
    static const OziMapFormat ozi;
    switch (kind) {
    case MapFileKind::Touratech: return &touratech;
    case MapFileKind::Glopus: return &glopus;
    case MapFileKind::WorldFile: return &worldFile;
    case MapFileKind::Ozi: return &ozi;
    default: return nullptr;
    }
}

MapFileResult ReadMapFile(const std::string& path, MapDescription& map, const CalibrationReadContext& context) {
    MapFileResult result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.error = "cannot open " + path;
        return result;
    }
    // The buffer is filled up to the limit and then cut to gcount(), so a short file yields only
    // its own bytes.
    std::string text(kCalibrationReadLimit, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));

    result.kind = MapFileKindFor(path, text);
    if (result.kind == MapFileKind::Unknown) {
        result.error = "not a calibration file (" + MapFileExtensionList() + "): " + path;
        return result;
    }
    if (result.kind == MapFileKind::Description) {
        ParseDescription(text, path, map);
        // The description path gets its image size straight from the context's probe; an empty
        // probe leaves the size at its default.
        if (auto info = context.imageInfo ? context.imageInfo(map.imagePath) : std::nullopt) result.image = *info;
        result.ok = true;
    } else {
        CalibrationReadResult r = FormatFor(result.kind)->read(text, path, context, map);
        result.ok = r.ok;
        result.image = r.image;
        result.messages = std::move(r.messages);
        // The error line is the last message, which is where a reader's failure ends up.
        if (!r.ok) result.error = result.messages.empty() ? "unreadable calibration" : result.messages.back().text;
    }
    // calibrate() runs only after a successful read, and its result is not checked, so ok here
    // means the file was read, not that the calibration succeeded.
    if (result.ok) map.calibration().calibrate();
    return result;
}

}  // namespace trek
