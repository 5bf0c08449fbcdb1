// OziExplorer ".MAP" files with one damage each: the file is refused, or the
// damaged point skipped, with the message that names the damage and its line.
#include <gtest/gtest.h>

#include <string>

#include "maps/calibration/formats/OziMap.h"

namespace trek {
namespace {

// Every image lookup reports a 2000×1500 JPEG, so only damage in the text can fail a read.
CalibrationReadContext Context() {
    CalibrationReadContext c;
    c.today = "2025/01/31";
    c.imageInfo = [](const std::string&) -> std::optional<ImageInfo> { return ImageInfo{ImageFormat::Jpeg, 2000, 1500, 24}; };
    return c;
}

const std::string kHead =
    "OziExplorer Map Data File Version 2.2\r\n"
    "Karwendel\r\n"
    "karwendel.jpg\r\n"
    "1 ,Map Code,\r\n"
    "WGS 84,WGS 84,   0.0000,   0.0000,WGS 84\r\n";
const std::string kGood =
    "Point01,xy,  100,  200,in, deg,  47, 30.0000,N,  11, 0.0000,E, grid,   ,           ,           ,N\r\n"
    "Point02,xy, 1900, 1300,in, deg,  47, 15.0000,N,  11, 15.0000,E, grid,   ,           ,           ,N\r\n";

TEST(OziMapDamage, EachDamageHasItsMessage) {
    struct Case {
        const char* damage;
        std::string text;
        bool ok;           // a damaged point is skipped, a file without an image refused
        const char* message;
        int line;
        size_t points;     // reference points left
    } cases[] = {
        {"empty file", "", false, "empty file", 0, 0},
        {"header line only", "OziExplorer Map Data File Version 2.2\r\n", false, "the image file name is missing", 0, 0},
        {"title without image line", "OziExplorer Map Data File Version 2.2\r\nKarwendel\r\n", false,
         "the image file name is missing", 0, 0},
        {"blank image line", "OziExplorer Map Data File Version 2.2\r\nKarwendel\r\n   \r\n" + kGood, false,
         "the image file name is missing", 0, 0},
        {"point in no known layout", kHead + kGood + "Point03,xy,  12,  13, what is this\r\n", true,
         "Unknown point format", 8, 2},
        {"pixel y missing", kHead + kGood + "Point03,xy,  12,\r\n", true, "Unknown point format", 8, 2},
        {"latitude 95 degrees", kHead + kGood + "Point03,xy,  5,  5,in, deg,  95, 0.0,N,  11, 0.0,E\r\n", true,
         "latitude beyond 90 degrees", 8, 2},
        {"longitude 181 degrees", kHead + kGood + "Point03,xy,  5,  5,in, deg,  47, 0.0,N,  181, 0.0,W\r\n", true,
         "longitude beyond 180 degrees", 8, 2},
        {"grid point without a zone", kHead + kGood + "Point03,xy,  5,  5,in, deg,    ,   ,N,    ,   ,E, grid, , 650000, 5260000,N\r\n",
         true, "grid point without a UTM zone", 8, 2},
        {"grid point in zone 61", kHead + kGood + "Point03,xy,  5,  5,in, deg,    ,   ,N,    ,   ,E, grid, 61, 650000, 5260000,N\r\n",
         true, "UTM zone 61 outside 1..60", 8, 2},
        {"grid point beyond the pole", kHead + kGood + "Point03,xy,  5,  5,in, deg,    ,   ,N,    ,   ,E, grid, 32, 650000, 99999999,N\r\n",
         true, "grid point outside the globe", 8, 2},
    };
    // Each case reads into a fresh map, and the point count is checked only when the read
    // succeeded.
    for (const Case& c : cases) {
        MapDescription map;
        CalibrationReadResult r = OziMapFormat().read(c.text, "/maps/k.map", Context(), map);
        EXPECT_EQ(r.ok, c.ok) << c.damage;
        ASSERT_EQ(r.messages.size(), 1u) << c.damage;
        EXPECT_EQ(r.messages[0].text, c.message) << c.damage;
        EXPECT_EQ(r.messages[0].line, c.line) << c.damage;
        if (r.ok) {
            EXPECT_EQ(map.calibration().referencePoints().size(), c.points) << c.damage;
        }
    }
}

}  // namespace
}  // namespace trek
