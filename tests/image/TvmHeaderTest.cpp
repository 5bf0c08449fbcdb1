// The ".tvm" header reader against damaged headers: each damage is refused
// with the message that names it, and never reads past what the file holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "maps/image/TvmFormat.h"

namespace trek {
namespace {

using Words = std::vector<int32_t>;

// Takes the left list by value and appends the right one, so headers can be built from parts, as
// in kStart + kSizes + kIndex, without changing the constants.
Words operator+(Words a, const Words& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A 20 x 10 image in 16 x 16 tiles: two columns, one row; the second tile
// is 4 pixels wide. Sizes are those of bottom-up 24-bit rows.
const Words kStart = {-2, 1, -3, 2};
// Tag -5 is followed by the image width and height (20, 10), and tag -6 by the tile width and
// height (16, 16). A 20 x 10 image in 16-pixel tiles needs two columns (20 / 16 rounded up) and
// one row.
const Words kSizes = {-5, 20, 10, -6, 16, 16};
// After tag -14 and the count 2, each tile takes three words. The first holds the column in its
// low 16 bits and the width in its high 16 bits, the second holds the row and the height, and the
// third holds the byte size. Shifts bind tighter than "|", so 0 | 16 << 16 is column 0 and width
// 16. The sizes are 16 * 3 * 10 = 480 for tile 0 and 4 * 3 * 10 = 120 for the narrow tile 1.
const Words kIndex = {-14, 2, 0 | 16 << 16, 0 | 10 << 16, 480, 1 | 4 << 16, 0 | 10 << 16, 120};
// Holds 4 + 6 + 8 = 18 words, which is 72 bytes.
const Words kGood = kStart + kSizes + kIndex;

// Writes each word as four little-endian bytes, reads them back through an in-memory FILE and
// returns what ReadTvm returns. If fmemopen fails, the result is false and error is left
// untouched.
bool Read(const Words& words, TvmContents& contents, std::string& error) {
    std::string bytes;
    // The low byte goes first: -2 becomes the bytes FE FF FF FF.
    for (int32_t w : words)
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((static_cast<uint32_t>(w) >> (8 * k)) & 0xFF));
    // fmemopen refuses a zero size; a one-byte file is as good as none for a word reader.
    if (bytes.empty()) bytes.push_back('\0');
    // The stream reads straight from the string's buffer, so bytes must not change until fclose,
    // which comes before the return.
    FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!f) return false;
    bool ok = ReadTvm(f, contents, &error);
    std::fclose(f);
    return ok;
}

// The four appended words are 16 bytes past the 72-byte header. The expected offsets put 16 bytes
// before each tile's pixels: tile 0 starts at 72 + 16 = 88, and tile 1 at 88 + 480 + 16 = 584.
// largestTile is the larger of 480 and 120.
TEST(TvmHeader, AGoodHeaderReads) {
    TvmContents c;
    std::string error;
    ASSERT_TRUE(Read(kGood + Words{-12, 0, 0, 480}, c, error)) << error;
    EXPECT_EQ(c.columns, 2);
    EXPECT_EQ(c.rows, 1);
    ASSERT_EQ(c.tiles.size(), 2u);
    EXPECT_EQ(c.tiles[0].offset, kGood.size() * 4 + 16);
    EXPECT_EQ(c.tiles[1].offset, kGood.size() * 4 + 16 + 480 + 16);
    EXPECT_EQ(c.tiles[1].width, 4);
    EXPECT_EQ(c.largestTile, 480u);
}

// Each header is cut or changed in one place. -4 carries one skipped word, mode 1 after -3 stops
// reading before the sizes, and 70000 pixels in 1-pixel tiles is 70000 columns. 1 << 29 bytes is
// 512 MiB. Column 2 does not exist when only columns 0 and 1 do, a count of 3 exceeds the 2 x 1
// grid, and 479 bytes is one short of 16 * 3 * 10.
TEST(TvmHeader, DamagedHeadersAreRefusedWithTheirMessage) {
    struct Case {
        const char* damage;
        Words words;
        const char* message;
    } cases[] = {
        {"empty file", {}, "not a TVM container"},
        {"first word is not -2", Words{-3, 2} + kSizes + kIndex, "not a TVM container"},
        {"visible flag cut off", {-2}, "truncated visible flag"},
        {"mode cut off", {-2, 1, -3}, "truncated mode"},
        {"skipped word cut off", {-2, 1, -4}, "truncated skipped word"},
        {"image size cut off", kStart + Words{-5, 20}, "truncated image size"},
        {"tile size cut off", kStart + Words{-5, 20, 10, -6, 16}, "truncated tile size"},
        {"offset pair cut off", kStart + Words{-10, 3}, "truncated offset pair"},
        {"name longer than any name", kStart + Words{-7, 2 << 20, 0}, "name record too long"},
        {"name cut off", kStart + Words{-7, 8, 0x00650041}, "truncated name"},
        {"skipped block cut off", kStart + Words{-9, 9, 0, 0}, "truncated skipped block"},
        {"text block cut off", kStart + Words{-16, 5, 0}, "truncated text"},
        {"palette cut off", kStart + Words{-11, 1, 0, 0xFFFFFF}, "truncated palette"},
        {"palette of 3 bits", kStart + Words{-11, 3, 0} + Words(8, 0), "palette depth not 1, 2, 4 or 8: 3"},
        {"map flags cut off", kStart + Words{-13}, "truncated map flags"},
        {"background flag cut off", kStart + Words{-15}, "truncated background flag"},
        {"reference point cut off", kStart + Words{-258, 1, 2, 3}, "truncated reference point"},
        {"projection kind cut off", kStart + Words{-259}, "truncated projection"},
        {"projection parameters cut off", kStart + Words{-259, 3, 1, 2, 3}, "truncated projection"},
        {"projection kind 9", kStart + Words{-259, 9}, "unknown projection kind 9"},
        {"packed pair cut off", kStart + Words{-261}, "truncated packed pair"},
        {"height difference cut off", kStart + Words{-262}, "truncated height difference"},
        {"unknown tag", kStart + Words{-99, 0}, "unknown record -99"},
        {"positive word where a tag belongs", kStart + Words{7}, "unknown record 7"},
        {"no image size", kStart + Words{-6, 16, 16} + kIndex, "no image size"},
        {"no tile size", kStart + Words{-5, 20, 10} + kIndex, "no tile size"},
        {"image width 0", kStart + Words{-5, 0, 10, -6, 16, 16} + kIndex, "bad image size 0 x 10"},
        {"negative image height", kStart + Words{-5, 20, -10, -6, 16, 16} + kIndex, "bad image size 20 x -10"},
        {"tile width 0", kStart + Words{-5, 20, 10, -6, 0, 16} + kIndex, "bad tile size 0 x 16"},
        {"tile wider than 65535", kStart + Words{-5, 20, 10, -6, 70000, 16} + kIndex, "bad tile size 70000 x 16"},
        {"grid of more than 65535 columns", kStart + Words{-5, 70000, 10, -6, 1, 16} + kIndex, "too many tiles"},
        {"no tile index", kStart + kSizes, "no tile index"},
        {"mode 1 ends the records before the sizes", Words{-2, 1, -3, 1} + kSizes + kIndex, "no image size"},
        {"tile index count cut off", kStart + kSizes + Words{-14}, "truncated tile index"},
        {"tile index entry cut off", kStart + kSizes + Words{-14, 2, 16 << 16, 10 << 16, 480, 1}, "truncated tile index"},
        {"more tiles than the grid", kStart + kSizes + Words{-14, 3} + Words(9, 0), "more tiles than the grid holds"},
        {"tile larger than 256 MiB", kStart + kSizes + Words{-14, 1, 16 << 16, 10 << 16, 1 << 29}, "tile too large"},
        {"tile in column 2 of 2", kStart + kSizes + Words{-14, 1, 2 | 4 << 16, 10 << 16, 120}, "tile outside the grid"},
        {"tile of the wrong width", kStart + kSizes + Words{-14, 1, 16 << 16 | 0, 9 << 16, 480},
         "tile size does not fit the grid"},
        {"tile smaller than its pixels", kStart + kSizes + Words{-14, 1, 16 << 16, 10 << 16, 479},
         "tile smaller than its pixels"},
    };
    // Each case must both fail and give exactly its message, and the damage text labels any
    // failing expectation.
    for (const Case& c : cases) {
        TvmContents contents;
        std::string error;
        EXPECT_FALSE(Read(c.words, contents, error)) << c.damage;
        EXPECT_EQ(error, c.message) << c.damage;
    }
}

}  // namespace
}  // namespace trek
