/*
 * Formatting helpers for the export writers, plus ExportFile, which collects text in a buffer and
 * writes it to a ".part" file beside the target. The writer appends to buffer() and calls
 * maybeFlush; commit flushes, syncs, closes and renames the file into place. discard drops
 * everything, and the destructor commits if neither call came first.
 */
#include "tours/exchange/ExportText.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "geo/GeoUnits.h"

namespace trek {

void AppendXmlEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default:
            // The byte is compared as unsigned, so UTF-8 bytes of 0x80 and above are kept rather
            // than taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') break;
            out.push_back(c);
        }
    }
}

void AppendFormat(std::string& out, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Output longer than 511 characters is cut to what fits in the buffer; a formatting error (n
    // below 0) appends nothing.
    if (n > 0) out.append(text, std::min(static_cast<size_t>(n), sizeof text - 1));
}

void AppendAltitude(std::string& out, int32_t cm) {
    // The sign goes in front of the whole metres, or "-0.50" would lose it.
    int64_t value = cm;
    const char* sign = value < 0 ? "-" : "";
    int64_t magnitude = value < 0 ? -value : value;
    // E.g. -5 cm gives "-0.05" and 12345 cm gives "123.45".
    AppendFormat(out, "%s%lld.%2.2lld", sign, static_cast<long long>(magnitude / 100),
                 static_cast<long long>(magnitude % 100));
}

// E.g. 123 tenths give "12.3".
void AppendSpeed(std::string& out, uint16_t tenths) { AppendFormat(out, "%d.%1.1d", tenths / 10, tenths % 10); }

void AppendDegrees(std::string& out, int32_t units, int decimals) {
    AppendFormat(out, "%.*f", decimals, units * geo::kDegreesPerUnit);
}

ExportFile::ExportFile(std::string path) : path_(std::move(path)) {
    tempPath_ = path_ + ".part";
    // When fopen fails, file_ stays null: flush then drops the text and commit returns false.
    file_ = std::fopen(tempPath_.c_str(), "wb");
    buffer_.reserve(kFlushBytes + 4096);
}

ExportFile::~ExportFile() {
    // Commits only when neither commit nor discard has run.
    if (!committed_) commit();
}

void ExportFile::flush() {
    if (file_ && !buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
        failed_ = true;
    }
    // The buffer is cleared even without a file or after a failed write; the failure is remembered
    // in failed_ for commit.
    buffer_.clear();
}

void ExportFile::discard() {
    committed_ = true;
    buffer_.clear();
    if (file_) std::fclose(file_);
    file_ = nullptr;
    std::remove(tempPath_.c_str());
}

bool ExportFile::commit() {
    // Marked committed first, so the destructor never runs commit a second time, even when it
    // fails.
    committed_ = true;
    if (!file_) {
        buffer_.clear();
        return false;
    }
    flush();
    // fsync puts the data on disk before the rename replaces the target; the file is closed
    // whatever the outcome.
    bool ok = !failed_ && std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && std::rename(tempPath_.c_str(), path_.c_str()) == 0) return true;
    // On any failure the temporary file is removed and the target keeps its old contents.
    std::remove(tempPath_.c_str());
    return false;
}

}  // namespace trek
