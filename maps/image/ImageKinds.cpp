/*
 * Picks an image decoder for a path. The file extension is matched first against a
 * case-insensitive table; when that gives nothing, the file's first bytes are compared with known
 * signatures. CreateImageReaderFor chains the two lookups and hands the resulting kind to
 * CreateImageReader, which builds the matching reader or returns nullptr for None.
 */
#include "maps/image/ImageKinds.h"

#include <cstdio>
#include <cstring>

#include "maps/image/BmpReader.h"
#include "maps/image/GifReader.h"
#include "maps/image/JpegReader.h"
#include "maps/image/PngReader.h"
#include "maps/image/TiffReader.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"

namespace trek {

namespace {

struct ExtensionRow {
    const char* extension;
    ImageKind kind;
};
// Searched front to back; an extension absent here gives None, which sends CreateImageReaderFor on
// to the signature check.
constexpr ExtensionRow kExtensions[] = {
    {"BMP", ImageKind::Bmp}, {"JPG", ImageKind::Jpeg}, {"JPEG", ImageKind::Jpeg}, {"PNG", ImageKind::Png},
    {"TIF", ImageKind::Tiff}, {"TIFF", ImageKind::Tiff}, {"GIF", ImageKind::Gif},
};

struct SignatureRow {
    const char* bytes;
    size_t length;
    ImageKind kind;
};
// Each row is compared over its own length only and rows are tried in order, so the first matching
// prefix decides the kind.
constexpr SignatureRow kSignatures[] = {
    {"BM", 2, ImageKind::Bmp},
    {"\xFF\xD8\xFF", 3, ImageKind::Jpeg},
    {"\x89PNG\r\n\x1A\n", 8, ImageKind::Png},
    {"II*\0", 4, ImageKind::Tiff},
    {"MM\0*", 4, ImageKind::Tiff},
    {"GIF8", 4, ImageKind::Gif},
};

}  // namespace

ImageKind ImageKindFromExtension(std::string_view path) {
    const std::string ext = platform::PathExtension(path);
    for (const ExtensionRow& row : kExtensions)
        if (platform::EqualsNoCase(ext, row.extension)) return row.kind;
    return ImageKind::None;
}

ImageKind ImageKindFromSignature(const uint8_t* data, size_t size) {
    for (const SignatureRow& row : kSignatures)
        if (size >= row.length && std::memcmp(data, row.bytes, row.length) == 0) return row.kind;
    return ImageKind::None;
}

std::unique_ptr<ImageReader> CreateImageReader(ImageKind kind) {
    switch (kind) {
        case ImageKind::Bmp: return std::make_unique<BmpReader>();
        case ImageKind::Jpeg: return std::make_unique<JpegReader>();
        case ImageKind::Png: return std::make_unique<PngReader>();
        case ImageKind::Tiff: return std::make_unique<TiffReader>();
        case ImageKind::Gif: return std::make_unique<GifReader>();
        case ImageKind::None: break;
    }
    return nullptr;
}

std::unique_ptr<ImageReader> CreateImageReaderFor(const std::string& path) {
    ImageKind kind = ImageKindFromExtension(path);
    if (kind == ImageKind::None) {
        // Eight bytes cover the longest row of the signature table. When the file cannot be
        // opened, got stays 0, no row can match, and the result is None.
        uint8_t head[8] = {};
        size_t got = 0;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            got = std::fread(head, 1, sizeof head, f);
            std::fclose(f);
        }
        kind = ImageKindFromSignature(head, got);
    }
    return CreateImageReader(kind);
}

}  // namespace trek
