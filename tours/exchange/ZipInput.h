#pragma once
// The KML inside a KMZ file (a zip archive, as Google Earth, My Maps and most
// phone apps share their places): the entry "doc.kml", else the first entry
// whose name ends in ".kml", read forward and inflated as it is read, so that
// memory does not grow with the file. Stored and deflated entries are read;
// anything else (encrypted, zip64, another method) is refused at open.
#include <zlib.h>

#include <cstdint>
#include <string>

#include "tours/exchange/InputSource.h"

namespace trek {

class ZipEntryInput : public InputSource {
public:
    // Reads the archive `source` (which stays owned by the caller and must
    // allow reading from the start); false with a reason when no KML entry
    // can be read.
    ZipEntryInput() = default;
    ~ZipEntryInput() override;
    ZipEntryInput(const ZipEntryInput&) = delete;
    ZipEntryInput& operator=(const ZipEntryInput&) = delete;

    // `archive`: the whole zip file in memory (KMZ files are small; the
    // inflated KML is what can be large, and that is streamed).
    bool open(std::string archive, std::string* error = nullptr);
    const std::string& entryName() const { return name_; }

    long read(char* buffer, size_t n) override;
    uint64_t size() const override { return uncompressed_; }
    uint64_t position() const override { return position_; }

private:
    std::string archive_;
    std::string name_;
    size_t dataStart_ = 0;
    uint64_t compressed_ = 0;
    uint64_t uncompressed_ = 0;
    uint64_t position_ = 0;
    uint64_t consumed_ = 0;  // compressed bytes handed to zlib
    int method_ = 0;         // 0 stored, 8 deflated
    bool zInit_ = false;
    bool done_ = false;
    z_stream z_{};
};

// A file whose name ends in ".kmz" (any case).
bool IsKmzPath(const std::string& path);

}  // namespace trek
