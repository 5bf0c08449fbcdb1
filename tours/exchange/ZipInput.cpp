/*
 * Finds one KML entry in a zip archive held in memory and hands it out as a forward-only stream.
 * open() looks for the end record near the tail and walks the central directory to choose the
 * entry. It then checks the entry's local header, works out where its data begins, and for
 * deflated entries sets up zlib on that data. read() then either copies stored bytes directly or
 * inflates into the caller's buffer, counting the position until the data runs out or the stream
 * ends.
 */
#include "tours/exchange/ZipInput.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Paths.h"
#include "platform/core/Text.h"

namespace trek {

namespace {

constexpr uint32_t kEndOfDirectory = 0x06054b50;
constexpr uint32_t kDirectoryEntry = 0x02014b50;
constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kDirectoryEntrySize = 46;
constexpr size_t kLocalHeaderSize = 30;

// Zip fields are little-endian: the low byte comes first.
uint16_t U16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t U32(const std::string& b, size_t at) { return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16; }

bool EndsWithKml(const std::string& name) { return platform::EqualsNoCase(platform::PathExtension(name), "kml"); }

// Fills in the reason when the caller asked for one and always yields false, so the open checks
// can return it in one line.
bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

}  // namespace

bool IsKmzPath(const std::string& path) {
    return platform::EqualsNoCase(platform::PathExtension(path), "kmz");
}

// inflateEnd is called only when inflateInit2 succeeded, which zInit_ records.
ZipEntryInput::~ZipEntryInput() {
    if (zInit_) inflateEnd(&z_);
}

bool ZipEntryInput::open(std::string archive, std::string* error) {
    archive_ = std::move(archive);
    const std::string& b = archive_;
    // An archive shorter than an end record cannot hold one.
    if (b.size() < kEndRecordSize) return Fail(error, "not a zip archive (too short)");
    // The end record lies in the last 64 KiB + 22 bytes (a comment may follow it).
    size_t end = std::string::npos;
    // For a 100000-byte archive, lowest = 100000 - 65535 - 22 = 34443. For archives up to 65557
    // bytes the whole file is searched.
    const size_t lowest = b.size() > 65535 + kEndRecordSize ? b.size() - 65535 - kEndRecordSize : 0;
    // Searches backwards from the last place a whole end record fits, so the last signature match
    // wins over any earlier bytes that look alike.
    for (size_t at = b.size() - kEndRecordSize + 1; at-- > lowest;)
        if (U32(b, at) == kEndOfDirectory) {
            end = at;
            break;
        }
    if (end == std::string::npos) return Fail(error, "not a zip archive (no directory)");
    const uint16_t entries = U16(b, end + 10);
    const uint32_t dirSize = U32(b, end + 12), dirStart = U32(b, end + 16);
    // These all-ones values mark an archive whose real counts live in zip64 records.
    if (dirStart == 0xFFFFFFFFu || entries == 0xFFFF) return Fail(error, "zip64 archives are not read");
    // The directory has to end at or before the end record; uint64 keeps the sum from wrapping.
    if (uint64_t{dirStart} + dirSize > end) return Fail(error, "damaged zip directory");

    // The entry to read: "doc.kml" wins, else the first ".kml".
    size_t at = dirStart, chosen = std::string::npos;
    for (uint16_t i = 0; i < entries; ++i) {
        // Every directory entry is bounds-checked and must start with its signature before any of
        // its fields are read.
        if (at + kDirectoryEntrySize > end || U32(b, at) != kDirectoryEntry) return Fail(error, "damaged zip directory");
        const uint16_t nameLen = U16(b, at + 28), extraLen = U16(b, at + 30), commentLen = U16(b, at + 32);
        if (at + kDirectoryEntrySize + nameLen > end) return Fail(error, "damaged zip directory");
        const std::string name = b.substr(at + kDirectoryEntrySize, nameLen);
        // For entries "a.kml", "doc.kml" and "b.kml", a.kml is chosen first, doc.kml replaces it,
        // and b.kml cannot replace doc.kml. The name test ignores case.
        if (EndsWithKml(name) && (chosen == std::string::npos || platform::EqualsNoCase(name, "doc.kml"))) chosen = at;
        at += kDirectoryEntrySize + nameLen + extraLen + commentLen;
    }
    if (chosen == std::string::npos) return Fail(error, "no KML file in the archive");

    // Bit 0 of the general-purpose flags marks encryption.
    const uint16_t flags = U16(b, chosen + 8);
    method_ = U16(b, chosen + 10);
    compressed_ = U32(b, chosen + 20);
    uncompressed_ = U32(b, chosen + 24);
    name_ = b.substr(chosen + kDirectoryEntrySize, U16(b, chosen + 28));
    const uint32_t local = U32(b, chosen + 42);
    if (flags & 1) return Fail(error, "encrypted zip entries are not read");
    if (method_ != 0 && method_ != 8) return Fail(error, "unknown zip compression method");
    if (uint64_t{local} + kLocalHeaderSize > b.size() || U32(b, local) != kLocalHeader)
        return Fail(error, "damaged zip entry");
    // The local header has its own name and extra lengths, which may differ from the directory's,
    // so the data offset is taken from them.
    dataStart_ = local + kLocalHeaderSize + U16(b, local + 26) + U16(b, local + 28);
    // The check is written as a subtraction so that the addition of dataStart_ and compressed_
    // cannot wrap.
    if (dataStart_ > b.size() || compressed_ > b.size() - dataStart_) return Fail(error, "damaged zip entry");
    if (method_ == 8) {
        // Negative window bits select raw deflate data, which is the form zip entries store,
        // without a zlib header.
        if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) return Fail(error, "cannot start inflating");
        zInit_ = true;
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(b.data() + dataStart_));
        // The whole compressed entry is given to zlib at once, so read() only has to supply output
        // space.
        z_.avail_in = static_cast<uInt>(compressed_);
    }
    return true;
}

long ZipEntryInput::read(char* buffer, size_t n) {
    // Once the data has run out, each later read returns 0, which marks the end.
    if (done_ || n == 0) return 0;
    if (method_ == 0) {
        // A stored entry holds its bytes as they are, so the remaining compressed count is also
        // what is left to copy.
        const size_t take = static_cast<size_t>(std::min<uint64_t>(n, compressed_ - consumed_));
        std::memcpy(buffer, archive_.data() + dataStart_ + consumed_, take);
        consumed_ += take;
        position_ += take;
        if (consumed_ == compressed_) done_ = true;
        return static_cast<long>(take);
    }
    // A deflated entry whose zlib setup never ran reports a read error.
    if (!zInit_) return -1;
    z_.next_out = reinterpret_cast<Bytef*>(buffer);
    // Limited to 1 GiB so that the count fits zlib's uInt.
    z_.avail_out = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
    const int r = inflate(&z_, Z_NO_FLUSH);
    // The number of bytes produced is how far zlib moved next_out.
    const size_t got = static_cast<size_t>(reinterpret_cast<char*>(z_.next_out) - buffer);
    position_ += got;
    // The stream's end may come with data still in the buffer, so that data is returned and the
    // next call returns 0.
    if (r == Z_STREAM_END) {
        done_ = true;
        return static_cast<long>(got);
    }
    // A cut or damaged stream is a read error, not the end of the file.
    if ((r != Z_OK && r != Z_BUF_ERROR) || got == 0) return -1;
    return static_cast<long>(got);
}

}  // namespace trek
