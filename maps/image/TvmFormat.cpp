/*
 * Reads the ".tvm" tiled container in two steps: ReadRecords reads the tagged little-endian 32-bit
 * records into TvmRecords, keeping the last record of each kind and checking none against another,
 * and BuildContents then checks sizes, grid and index against one another and builds TvmContents
 * with each tile's file offset. ReadTvm and ReadTvmFile run these steps, and
 * TvmContents::indexTiles fills the lookup that tileAt uses. ReadTvmTile seeks to one tile, checks
 * its own header and decodes its bottom-up, 4-byte-padded rows into a bitmap. TvmCalibration and
 * TvmProjectionFor convert between the projection record and a MapCalibration.
 */
#include "maps/image/TvmFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

#include "maps/calibration/OsmCalibration.h"
#include "maps/calibration/ProjectedCalibration.h"
#include "maps/calibration/MapDescription.h"
#include "maps/image/ByteIO.h"
#include "platform/core/Text.h"

namespace trek {

namespace {

// Bounds that keep a damaged file from asking for absurd amounts of memory.
constexpr int64_t kMaxGridTiles = int64_t(1) << 24;
// Block records over 1 MiB and tiles over 256 MiB are refused, as are grids of more than 2^24
// tiles.
constexpr uint32_t kMaxBlockBytes = 1u << 20;
constexpr uint32_t kMaxTileBytes = 1u << 28;

// Words from a file through a 4096-byte buffer that is refilled as it goes.
class WordStream {
public:
    explicit WordStream(FILE* file) : file_(file) {}

    // Reads byte by byte so that a word split across two buffer fills is still joined. It returns
    // false if the file ends partway through a word, and those bytes are lost.
    bool next(uint32_t& word) {
        uint8_t bytes[4];
        for (uint8_t& b : bytes) {
            if (pos_ == end_ && !refill()) return false;
            b = buffer_[pos_++];
        }
        word = ReadLe32(bytes);
        return true;
    }
    bool nextSigned(int32_t& value) {
        uint32_t w;
        if (!next(w)) return false;
        value = static_cast<int32_t>(w);
        return true;
    }
    // Used for the palette record's reserved word. It fails on the first word the file cannot
    // supply.
    bool skipWords(uint64_t count) {
        uint32_t w;
        for (uint64_t i = 0; i < count; ++i)
            if (!next(w)) return false;
        return true;
    }
    // Counts the bytes taken since the stream began reading. When ReadTvmFile has just opened the
    // file, that is the file position, and ReadRecords stores it as the tile data offset.
    uint64_t offset() const { return base_ + pos_; }

private:
    // base_ first moves past the buffer just used up, so offset() stays correct after each refill.
    // It returns false at end of file or on a read error.
    bool refill() {
        base_ += end_;
        pos_ = 0;
        end_ = std::fread(buffer_, 1, sizeof buffer_, file_);
        return end_ > 0;
    }
    FILE* file_;
    uint8_t buffer_[tvm::kReadBuffer];
    size_t pos_ = 0, end_ = 0;
    uint64_t base_ = 0;
};

// Returns false so that callers can write `return Fail(...)`. A null error pointer just drops the
// text.
bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// Takes the bytes as little-endian UTF-16 units and stops at the first NUL unit. A trailing odd
// byte is ignored. The result is cut to kMapNameMax with CutUtf8.
std::string WideToUtf8(const std::string& bytes) {
    std::u16string wide;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char16_t c = static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
        if (c == 0) break;
        wide.push_back(c);
    }
    return CutUtf8(platform::Utf16ToUtf8(wide), kMapNameMax);
}

// Row size in bytes, rounded up to a multiple of 4. Example: width 5 at 24 bits gives 120 bits,
// (120+31)/32 = 4 words, so 16 bytes.
size_t DibStride(int width, int bits) { return (static_cast<size_t>(width) * bits + 31) / 32 * 4; }

// How a record's words follow its tag.
enum class Layout : uint8_t {
    Words,       // a fixed number of words
    Block,       // a byte length, then the bytes padded to whole words
    Palette,     // depth b, a reserved word, 2^b entries
    Projection,  // a kind, then as many words as the kind has parameters
    Index,       // a tile count N, then three words a tile
    Marker,      // nothing: the tile data starts here
};

struct RecordRow {
    int32_t tag;
    Layout layout;
    int words;         // Layout::Words only
    const char* name;  // in messages
};

// Table that drives ReadRecords. Any tag not listed here stops reading with "unknown record".
constexpr RecordRow kRecords[] = {
    {tvm::kVisible, Layout::Words, 1, "visible flag"},
    {tvm::kMode, Layout::Words, 1, "mode"},
    {tvm::kSkipped, Layout::Words, 1, "skipped word"},
    {tvm::kImageSize, Layout::Words, 2, "image size"},
    {tvm::kTileSize, Layout::Words, 2, "tile size"},
    {tvm::kName, Layout::Block, 0, "name"},  // UTF-16
    {tvm::kSkippedBlock, Layout::Block, 0, "skipped block"},
    {tvm::kOffsetPair, Layout::Words, 2, "offset pair"},
    {tvm::kPalette, Layout::Palette, 0, "palette"},
    {tvm::kTileData, Layout::Marker, 0, "tile data"},
    {tvm::kMapFlags, Layout::Words, 1, "map flags"},
    {tvm::kTileIndex, Layout::Index, 0, "tile index"},
    {tvm::kBackground, Layout::Words, 1, "background flag"},
    {tvm::kText, Layout::Block, 0, "text"},
    {tvm::kReferencePoint, Layout::Words, 4, "reference point"},  // x, y, longitude, latitude
    {tvm::kProjection, Layout::Projection, 0, "projection"},
    {tvm::kNoParameters, Layout::Words, 0, "no parameters"},
    {tvm::kPackedPair, Layout::Words, 1, "packed pair"},
    {tvm::kHeightDiff, Layout::Words, 1, "height difference"},
};

// Linear search; the table is small and is scanned once per record.
const RecordRow* RowFor(int32_t tag) {
    for (const RecordRow& row : kRecords)
        if (row.tag == tag) return &row;
    return nullptr;
}

// The header's records as the file holds them, before any is checked against
// another: the words of the last record of each kind.
struct TvmRecords {
    std::optional<uint32_t> visible, mode, mapFlags, background, packedPair, heightDiff;
    std::optional<std::pair<int32_t, int32_t>> imageSize, tileSize, offsets;
    std::optional<std::string> name, text;  // the bytes of the blocks
    uint32_t paletteDepth = 0;              // 0: no palette record
    // BuildContents keeps only the low 24 bits of each entry and adds opaque alpha.
    std::vector<uint32_t> palette;          // as stored: blue, green, red, reserved
    // At most 1024 are kept; further reference records are still read but dropped.
    std::vector<std::array<int32_t, 4>> references;
    int32_t projectionKind = 0;
    std::vector<uint32_t> projectionWords;
    struct IndexEntry {
        uint32_t columnWord, rowWord, size;
    };
    bool indexSeen = false;
    std::vector<IndexEntry> index;
    uint64_t tileDataOffset = 0;
};

// Resizes first, so a later record of the same layout overwrites the words of the previous one.
bool ReadWords(WordStream& in, int count, std::vector<uint32_t>& words) {
    words.resize(static_cast<size_t>(count));
    for (uint32_t& w : words)
        if (!in.next(w)) return false;
    return true;
}

// The byte block of tags -7, -9 and -16.
bool ReadBlock(WordStream& in, const RecordRow& row, std::string& bytes, std::string* error) {
    // Length is in bytes. The bytes are padded to whole words, so a length of 5 reads 2 words (8
    // bytes), and the padding is cut off by the resize at the end.
    uint32_t length;
    if (!in.next(length)) return Fail(error, std::string("truncated ") + row.name);
    if (length > kMaxBlockBytes) return Fail(error, std::string(row.name) + " record too long");
    bytes.clear();
    for (uint32_t i = 0; i < (length + 3) / 4; ++i) {
        uint32_t w;
        if (!in.next(w)) return Fail(error, std::string("truncated ") + row.name);
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((w >> (8 * k)) & 0xFF));
    }
    bytes.resize(length);
    return true;
}

// Reads the records up to the one that ends the header; the words only, no
// record is checked against another here.
bool ReadRecords(FILE* file, TvmRecords& r, std::string* error) {
    // The stream must start at the file's first record; the first tag has to be the visible flag.
    WordStream in(file);
    int32_t tag;
    if (!in.nextSigned(tag) || tag != tvm::kVisible) return Fail(error, "not a TVM container");
    std::vector<uint32_t> w;
    for (bool first = true;; first = false) {
        // End of file between records counts as a complete header. End of file inside a record
        // fails as truncated.
        if (!first && !in.nextSigned(tag)) return true;  // end of file ends the records
        const RecordRow* row = RowFor(tag);
        if (!row) return Fail(error, "unknown record " + std::to_string(tag));
        const std::string truncated = std::string("truncated ") + row->name;
        switch (row->layout) {
            // Words records fall through to the second switch, which stores them. All other
            // layouts store their own data and continue, or return.
            case Layout::Words:
                if (!ReadWords(in, row->words, w)) return Fail(error, truncated);
                break;
            case Layout::Block: {
                std::string bytes;
                if (!ReadBlock(in, *row, bytes, error)) return false;
                if (tag == tvm::kName) r.name = std::move(bytes);
                if (tag == tvm::kText) r.text = std::move(bytes);
                continue;
            }
            case Layout::Palette: {
                uint32_t depth;
                if (!in.next(depth) || !in.skipWords(1)) return Fail(error, truncated);
                if (depth != 1 && depth != 2 && depth != 4 && depth != 8)
                    return Fail(error, "palette depth not 1, 2, 4 or 8: " + std::to_string(depth));
                r.paletteDepth = depth;
                // Depth 1, 2, 4 or 8 gives 2, 4, 16 or 256 entries.
                if (!ReadWords(in, 1 << depth, r.palette)) return Fail(error, truncated);
                continue;
            }
            case Layout::Projection: {
                int32_t kind;
                if (!in.nextSigned(kind)) return Fail(error, truncated);
                const int words = tvm::ProjectionWords(kind);
                if (words < 0) return Fail(error, "unknown projection kind " + std::to_string(kind));
                r.projectionKind = kind;
                if (!ReadWords(in, words, r.projectionWords)) return Fail(error, truncated);
                continue;
            }
            case Layout::Index: {
                uint32_t count;
                if (!in.next(count)) return Fail(error, truncated);
                // No grid holds more; refused before it costs memory.
                if (count > kMaxGridTiles) return Fail(error, "more tiles than the grid holds");
                r.index.clear();
                // Reserve is capped at 65536 so that a large claimed count costs memory only as
                // its entries are actually read.
                r.index.reserve(std::min<uint32_t>(count, 1u << 16));
                for (uint32_t i = 0; i < count; ++i) {
                    TvmRecords::IndexEntry e;
                    if (!in.next(e.columnWord) || !in.next(e.rowWord) || !in.next(e.size)) return Fail(error, truncated);
                    r.index.push_back(e);
                }
                r.indexSeen = true;
                // Pixel offsets of the tiles are counted from just after the index.
                r.tileDataOffset = in.offset();
                return true;  // the index ends the header
            }
            case Layout::Marker:
                r.tileDataOffset = in.offset();
                // With no mode record yet, the mode is taken as tiled and reading goes on past the
                // marker.
                if (r.mode.value_or(tvm::kModeTiled) != tvm::kModeTiled) return true;
                continue;
        }
        // Only valid for the two-word records; the casts keep negative values in offsets and
        // sizes.
        auto pair = [&] { return std::pair{static_cast<int32_t>(w[0]), static_cast<int32_t>(w[1])}; };
        switch (tag) {
            case tvm::kVisible: r.visible = w[0]; break;
            case tvm::kMode: r.mode = w[0]; break;
            case tvm::kImageSize: r.imageSize = pair(); break;
            case tvm::kTileSize: r.tileSize = pair(); break;
            case tvm::kOffsetPair: r.offsets = pair(); break;
            case tvm::kMapFlags: r.mapFlags = w[0]; break;
            case tvm::kBackground: r.background = w[0]; break;
            case tvm::kReferencePoint:
                if (r.references.size() < 1024)
                    r.references.push_back({static_cast<int32_t>(w[0]), static_cast<int32_t>(w[1]),
                                            static_cast<int32_t>(w[2]), static_cast<int32_t>(w[3])});
                break;
            case tvm::kPackedPair: r.packedPair = w[0]; break;
            case tvm::kHeightDiff: r.heightDiff = w[0]; break;
            default: break;  // skipped words
        }
        // A container mode other than tiled ends the records at its tag.
        if (tag == tvm::kMode && *r.mode != static_cast<uint32_t>(tvm::kModeTiled)) return true;
    }
}

std::string SizeText(std::pair<int32_t, int32_t> size) {
    return std::to_string(size.first) + " x " + std::to_string(size.second);
}

// Builds the contents from the records and checks that they fit together.
bool BuildContents(const TvmRecords& r, TvmContents& c, std::string* error) {
    if (!r.imageSize) return Fail(error, "no image size");
    if (!r.tileSize) return Fail(error, "no tile size");
    const auto [width, height] = *r.imageSize;
    const auto [tileWidth, tileHeight] = *r.tileSize;
    if (width <= 0 || height <= 0) return Fail(error, "bad image size " + SizeText(*r.imageSize));
    // Capped at 0xFFFF because TvmTile keeps width and height in 16 bits.
    if (tileWidth <= 0 || tileHeight <= 0 || tileWidth > 0xFFFF || tileHeight > 0xFFFF)
        return Fail(error, "bad tile size " + SizeText(*r.tileSize));
    // Rounds up, so that a partial last column or row still gets a tile. Example: width 300 with
    // tiles 256 wide gives 2 columns.
    const int64_t columns = (int64_t(width) + tileWidth - 1) / tileWidth;
    const int64_t rows = (int64_t(height) + tileHeight - 1) / tileHeight;
    if (columns > 0xFFFF || rows > 0xFFFF || columns * rows > kMaxGridTiles) return Fail(error, "too many tiles");
    if (!r.indexSeen) return Fail(error, "no tile index");
    // A duplicate column and row passes this check; indexTiles keeps the later entry.
    if (r.index.size() > static_cast<uint64_t>(columns * rows)) return Fail(error, "more tiles than the grid holds");

    // Only the low byte counts; with no record the map is visible.
    c.visible = (r.visible.value_or(1) & 0xFF) != 0;
    c.mode = static_cast<int32_t>(r.mode.value_or(tvm::kModeTiled));
    c.width = width;
    c.height = height;
    c.tileWidth = tileWidth;
    c.tileHeight = tileHeight;
    c.columns = static_cast<int32_t>(columns);
    c.rows = static_cast<int32_t>(rows);
    if (r.name) c.name = WideToUtf8(*r.name);
    if (r.offsets) std::tie(c.offsetX, c.offsetY) = *r.offsets;
    c.paletteBits = static_cast<int>(r.paletteDepth);
    // Stored bytes are blue, green, red, reserved, so the low 24 bits read as 0xRRGGBB and the
    // result is ARGB with alpha 0xFF.
    for (uint32_t entry : r.palette) c.palette.push_back(0xFF000000u | (entry & 0xFFFFFF));
    c.tileDataOffset = r.tileDataOffset;
    c.mapFlags = r.mapFlags.value_or(0);
    c.background = r.background.value_or(0) != 0;
    if (r.text) c.text = *r.text;
    for (const auto& v : r.references) c.references.push_back({v[0], v[1], v[2], v[3]});
    c.projectionKind = r.projectionKind;
    c.projectionWords = r.projectionWords;
    c.packedPair = r.packedPair.value_or(0);
    c.heightDiff = static_cast<int32_t>(r.heightDiff.value_or(0));

    // Each tile's pixels lie after the previous tile plus its 16-byte header.
    uint64_t offset = c.tileDataOffset;
    // With no palette record, tiles are 24-bit.
    const int bits = c.paletteBits ? c.paletteBits : 24;
    c.tiles.reserve(r.index.size());
    for (const TvmRecords::IndexEntry& e : r.index) {
        TvmTile t;
        // Each index word packs the position in its low 16 bits and the pixel extent in its high
        // 16 bits.
        t.column = static_cast<uint16_t>(e.columnWord & 0xFFFF);
        t.width = static_cast<uint16_t>(e.columnWord >> 16);
        t.row = static_cast<uint16_t>(e.rowWord & 0xFFFF);
        t.height = static_cast<uint16_t>(e.rowWord >> 16);
        t.size = e.size;
        if (t.size > kMaxTileBytes) return Fail(error, "tile too large");
        // Example: tile data at 1000 and a first tile of 5000 bytes put that tile's pixels at 1016
        // and the second tile's pixels at 6032.
        t.offset = offset + tvm::kTileHeaderBytes;
        offset = t.offset + t.size;
        if (t.column >= c.columns || t.row >= c.rows) return Fail(error, "tile outside the grid");
        PixelRect rect = TvmTileRect(c, t.column, t.row);
        if (t.width != rect.width() || t.height != rect.height()) return Fail(error, "tile size does not fit the grid");
        // ReadTvmTile depends on this, since it reads stride × height bytes from the offset.
        if (t.size < DibStride(t.width, bits) * t.height) return Fail(error, "tile smaller than its pixels");
        c.largestTile = std::max(c.largestTile, t.size);
        c.tiles.push_back(t);
    }
    // Must run after tiles is complete, because tileAt uses the row and column lookup it builds.
    c.indexTiles();
    return true;
}

}  // namespace

// Number of parameter words after the projection kind; -1 makes ReadRecords refuse the kind.
int tvm::ProjectionWords(int32_t kind) {
    switch (kind) {
        case kLinear: return 0;
        case kLambertAzimuthal: return 2;
        case kLambertConic: return 4;
        case kMercator: return 2;
        case kTransverseMercator: return 2;
        case kOsm: return 4;
        default: return -1;
    }
}

// grid_ holds an index into tiles, or -1 for a grid cell with no tile. The result is null before
// indexTiles has run and for any position outside the grid.
const TvmTile* TvmContents::tileAt(int column, int row) const {
    if (column < 0 || row < 0 || column >= columns || row >= rows || grid_.empty()) return nullptr;
    int32_t i = grid_[static_cast<size_t>(row) * columns + column];
    return i < 0 ? nullptr : &tiles[static_cast<size_t>(i)];
}

void TvmContents::indexTiles() {
    grid_.assign(static_cast<size_t>(columns) * rows, -1);
    for (size_t i = 0; i < tiles.size(); ++i) {
        const TvmTile& t = tiles[i];
        // For a duplicated position, the later tile in the list wins.
        if (t.column < columns && t.row < rows) grid_[static_cast<size_t>(t.row) * columns + t.column] = static_cast<int32_t>(i);
    }
}

bool ReadTvm(FILE* file, TvmContents& c, std::string* error) {
    // c is emptied first and assigned only after both steps succeed, so a failed read leaves it
    // empty rather than half filled.
    c = TvmContents{};
    TvmRecords records;
    if (!ReadRecords(file, records, error)) return false;
    TvmContents built;
    if (!BuildContents(records, built, error)) return false;
    c = std::move(built);
    return true;
}

bool ReadTvmFile(const std::string& path, TvmContents& contents, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Fail(error, "cannot open file");
    bool ok = ReadTvm(f, contents, error);
    std::fclose(f);
    return ok;
}

PixelRect TvmTileRect(const TvmContents& c, int column, int row) {
    // Rows of tiles run top to bottom; image y runs upward.
    int32_t left = column * c.tileWidth;
    // Example: width 300 with 256-wide tiles; column 1 spans x 256 to 299.
    int32_t right = std::min(c.width, left + c.tileWidth) - 1;
    int32_t topDown = row * c.tileHeight;
    int32_t bottomDown = std::min(c.height, topDown + c.tileHeight) - 1;
    // Flips y. Example: height 500 with 256-high tiles; row 1 spans top-down rows 256 to 499,
    // which is image y 0 to 243.
    return PixelRect{left, c.height - 1 - bottomDown, right, c.height - 1 - topDown};
}

bool ReadTvmTile(FILE* file, const TvmContents& c, const TvmTile& tile, platform::Bitmap& out) {
    if (tile.width == 0 || tile.height == 0) return false;
    const int bits = c.paletteBits ? c.paletteBits : 24;
    const size_t stride = DibStride(tile.width, bits);
    // Guards against contents that did not come from BuildContents.
    if (static_cast<uint64_t>(stride) * tile.height > tile.size) return false;
    uint8_t header[tvm::kTileHeaderBytes];
    // Seeks back to the 16-byte header before the pixels. fseeko takes a 64-bit off_t where the
    // platform provides one.
    if (fseeko(file, static_cast<off_t>(tile.offset - tvm::kTileHeaderBytes), SEEK_SET) != 0) return false;
    if (std::fread(header, 1, sizeof header, file) != sizeof header) return false;
    // The tile's own header must agree with the index.
    if (ReadLeS32(header) != tvm::kTileData || (ReadLe32(header + 4) & 0xFFFF) != tile.column ||
        (ReadLe32(header + 8) & 0xFFFF) != tile.row)
        return false;
    std::vector<uint8_t> row(stride);
    if (!out.reset(tile.width, tile.height)) return false;
    const uint32_t paletteSize = static_cast<uint32_t>(c.palette.size());
    // File rows run from the bottom of the tile up, so file row 0 goes to the bitmap's last row.
    for (int fileRow = 0; fileRow < tile.height; ++fileRow) {  // bottom-up
        if (std::fread(row.data(), 1, stride, file) != stride) return false;
        uint32_t* dst = out.row(tile.height - 1 - fileRow);
        for (int x = 0; x < tile.width; ++x) {
            if (bits == 24) {
                const uint8_t* p = &row[static_cast<size_t>(x) * 3];
                // Pixels are stored as blue, green, red and are packed into opaque ARGB.
                dst[x] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            } else {
                size_t bit = static_cast<size_t>(x) * bits;
                // Most significant bits come first within each byte. Example: at 4 bits, x 2 is
                // the high nibble of byte 1 and x 3 is the low nibble.
                uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index beyond the palette gives opaque black.
                dst[x] = index < paletteSize ? c.palette[index] : 0xFF000000u;
            }
        }
    }
    return true;
}

namespace {
// Low word first, then the raw IEEE bits are copied into the double; DoubleToWords writes the same
// order.
double WordsToDouble(uint32_t low, uint32_t high) {
    uint64_t bits = (static_cast<uint64_t>(high) << 32) | low;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
void DoubleToWords(double d, std::vector<uint32_t>& words) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    words.push_back(static_cast<uint32_t>(bits));
    words.push_back(static_cast<uint32_t>(bits >> 32));
}
}  // namespace

// Projection kind 0 means UTM. An unknown kind, or a failed CreateCalibration, returns null, and
// the reference points are set only on a calibration that was created.
std::unique_ptr<MapCalibration> TvmCalibration(const TvmContents& c) {
    std::unique_ptr<MapCalibration> cal;
    const std::vector<uint32_t>& w = c.projectionWords;
    // Parameters are signed words; missing ones read as 0.
    auto angle = [&](size_t i) { return i < w.size() ? static_cast<int32_t>(w[i]) : 0; };
    ProjectionParams params{angle(0), angle(1), angle(2), angle(3)};
    switch (c.projectionKind) {
        case 0: cal = CreateCalibration(CalibrationKind::Utm); break;
        case tvm::kLinear: cal = CreateCalibration(CalibrationKind::Linear); break;
        case tvm::kLambertAzimuthal: cal = CreateCalibration(CalibrationKind::LambertAzimuthalEqualArea, params); break;
        case tvm::kLambertConic: cal = CreateCalibration(CalibrationKind::LambertConformalConic, params); break;
        case tvm::kMercator: cal = CreateCalibration(CalibrationKind::Mercator, params); break;
        case tvm::kTransverseMercator: cal = CreateCalibration(CalibrationKind::TransverseMercator, params); break;
        case tvm::kOsm:
            // The four words hold two doubles, dx then dy, in the order that TvmProjectionFor
            // writes them.
            cal = CreateCalibration(CalibrationKind::Osm, {}, WordsToDouble(w[0], w[1]), WordsToDouble(w[2], w[3]));
            break;
        default: return nullptr;
    }
    if (cal) cal->setReferencePoints(c.references);
    return cal;
}

// Reverse of TvmCalibration: it writes the kind and the words that ProjectionWords expects for
// that kind. A calibration kind not listed here gets kind 0 and no words.
void TvmProjectionFor(const MapCalibration& cal, int32_t& kind, std::vector<uint32_t>& words) {
    words.clear();
    // Takes lon0, lat0, lat1, lat2 in that order, the first count of them. A calibration that is
    // not a ProjectedCalibration writes zeros.
    auto params = [&](int count) {
        const auto* p = dynamic_cast<const ProjectedCalibration*>(&cal);
        ProjectionParams pp = p ? p->params() : ProjectionParams{};
        int32_t v[4] = {pp.lon0, pp.lat0, pp.lat1, pp.lat2};
        for (int i = 0; i < count; ++i) words.push_back(static_cast<uint32_t>(v[i]));
    };
    switch (cal.kind()) {
        case CalibrationKind::Utm: kind = 0; return;
        case CalibrationKind::Linear: kind = tvm::kLinear; return;
        case CalibrationKind::Osm: {
            kind = tvm::kOsm;
            const auto& osm = static_cast<const OsmCalibration&>(cal);
            DoubleToWords(osm.dx(), words);
            DoubleToWords(osm.dy(), words);
            return;
        }
        case CalibrationKind::Mercator: kind = tvm::kMercator; params(2); return;
        case CalibrationKind::TransverseMercator: kind = tvm::kTransverseMercator; params(2); return;
        case CalibrationKind::LambertAzimuthalEqualArea: kind = tvm::kLambertAzimuthal; params(2); return;
        case CalibrationKind::LambertConformalConic: kind = tvm::kLambertConic; params(4); return;
    }
    kind = 0;
}

}  // namespace trek
