/*
 * Holds the map-type name table and the MapDescription operations that are not inline: copying,
 * replacing the owned calibration, and text setters that cut each field to its bound. The
 * constructor and setCalibration both install a UtmCalibration when no other is given. That is why
 * calibration() and copyFrom can dereference the pointer without a check. CutUtf8 and
 * TodayDateText are the helpers the setters and readers use.
 */
#include "maps/calibration/MapDescription.h"

#include <ctime>

#include "maps/calibration/UtmCalibration.h"

namespace trek {

namespace {

constexpr MapTypeEntry kMapTypes[] = {
    {"dummy", 0},   {"RASTERMAP", kMapTypeRaster}, {"VECTORMAP", kMapTypeVector},
    {"PERSON", kMapTypePerson}, {"COMPANY", kMapTypeCompany}, {"TOURMAP", kMapTypeTour},
    {"LOCATION", kMapTypeLocation}, {"WORLDMAP", kMapTypeWorld},
};

}  // namespace

const MapTypeEntry* MapTypeTable(size_t* count) {
    if (count) *count = std::size(kMapTypes);
    return kMapTypes;
}

std::optional<uint8_t> MapTypeFromText(std::string_view value) {
    std::optional<uint8_t> found;
    for (const auto& row : kMapTypes)
        if (value.starts_with(row.name)) found = row.code;
    return found;
}

const char* MapTypeName(uint8_t code) {
    // Row 0 is a placeholder; the first real row with the code names it.
    for (size_t i = 1; i < std::size(kMapTypes); ++i)
        if (kMapTypes[i].code == code) return kMapTypes[i].name;
    return nullptr;
}

MapDescription::MapDescription() : calibration_(std::make_unique<UtmCalibration>()) {}

MapDescription::~MapDescription() = default;

// Only the flag is stored; the reader flag and the reserved value are ignored here.
void MapDescription::setVisible(bool isVisible, bool, int) { visible = isVisible; }

void MapDescription::copyFrom(const MapDescription& other) {
    type = other.type;
    flags = other.flags;
    name = other.name;
    date = other.date;
    imagePath = other.imagePath;
    visible = other.visible;
    heightDiff = other.heightDiff;
    background = other.background;
    descriptionPath = other.descriptionPath;
    // The calibration is cloned, not shared, so later edits on one description leave the other
    // untouched; next and prev keep their current values.
    calibration_ = other.calibration_->clone();
}

void MapDescription::setCalibration(std::unique_ptr<MapCalibration> calibration) {
    calibration_ = calibration ? std::move(calibration) : std::make_unique<UtmCalibration>();
}

void MapDescription::setName(std::string_view text) { name = CutUtf8(text, kMapNameMax); }
void MapDescription::setDate(std::string_view text) { date = CutUtf8(text, kMapDateMax); }
void MapDescription::setImagePath(std::string_view path) { imagePath = CutUtf8(path, kMapPathMax); }
void MapDescription::setDescriptionPath(std::string_view path) { descriptionPath = CutUtf8(path, kMapPathMax); }

std::string TodayDateText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions; the fixed widths zero-pad
    // month and day to two digits.
    std::snprintf(text, sizeof text, "%4.4d/%2.2d/%2.2d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

std::string CutUtf8(std::string_view text, size_t maxChars) {
    size_t chars = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (chars == maxChars) break;
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length, and a stray continuation or invalid byte counts
        // as a one-byte character. For "héllo" with maxChars 2, the loop takes "h" (1 byte) and
        // "é" (2 bytes) and returns 3 bytes.
        size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        // A sequence cut short at the end of the text is taken as far as it goes, so i never
        // passes the text size.
        if (i + len > text.size()) len = text.size() - i;
        i += len;
        ++chars;
    }
    return std::string(text.substr(0, i));
}

}  // namespace trek
