// The map description file: what the writer produces byte for byte, that
// reading gives back what was written for every kind, and the reader's rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "maps/calibration/DescriptionFile.h"
#include "maps/calibration/LinearCalibration.h"
#include "maps/calibration/OsmCalibration.h"
#include "maps/calibration/ProjectedCalibration.h"
#include "maps/calibration/UtmCalibration.h"

namespace trek {
namespace {

namespace fs = std::filesystem;

// TempDir creates a fresh directory from the mkdtemp template and deletes it with everything in it
// when the object goes out of scope. Each test therefore writes into its own empty folder.
class TempDir {
public:
    TempDir() {
        // mkdtemp rewrites the trailing X characters in place, so the template has to be a
        // writable array rather than a string literal.
        char tmpl[] = "/tmp/trek-calib-XXXXXX";
        path_ = ::mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path_); }
    // file("") gives the directory path with a trailing slash, which the naming test uses to
    // iterate the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Ref converts degrees with DegreesToGeoRounded. The Ref in the foreign-format tests uses plain
// DegreesToGeo instead.
ReferencePoint Ref(int32_t x, int32_t y, double lonDeg, double latDeg) {
    return {x, y, DegreesToGeoRounded(lonDeg), DegreesToGeoRounded(latDeg)};
}

// Fill sets every field the writer emits and gives the calibration two reference points, one east
// and north, one west and south. The points are set before setCalibration moves cal into the map,
// because cal is empty after the move.
void Fill(MapDescription& map, std::unique_ptr<MapCalibration> cal) {
    map.setName("Karwendel Süd");
    map.setDate("2024/05/17");
    map.setImagePath("/maps/karwendel.jpg");
    map.setDescriptionPath("/maps/karwendel.CAL");
    map.visible = true;
    map.background = true;
    map.heightDiff = 42;
    // Negative longitude and latitude make the writer use the W and S letters. It writes -0.25 as
    // "0.2500001°W", with the sign carried by the letter.
    cal->setReferencePoints({Ref(12, 34, 11.4123456, 47.3987654), Ref(3950, 2901, -0.25, -33.5)});
    cal->setReferenceType(kRefTypeWgs84Utm);
    map.setCalibration(std::move(cal));
}

// The expected text is the whole file. Each line ends in CR LF and each keyword has fixed padding,
// with a tab after HEIGHTDIFF, PROJECTION and ELLIPSOID. FILENAME keeps only the last part of the
// image path. The ü of the name is the single byte 0xFC.
TEST(DescriptionFile, WriterProducesTheDocumentedLines) {
    // Coordinates are written as (|units| + 0.5) in degrees with seven decimals.
    MapDescription map;
    // The two constructor values of OsmCalibration come back as the DX and DY lines. This kind
    // also adds the two license comment lines at the end.
    Fill(map, std::make_unique<OsmCalibration>(4.77, -4.77));
    // The second argument is the letter written for eastern longitudes. 'O' here gives "°O" on the
    // first point, while the western point still gets W.
    const std::string text = FormatDescription(map, 'O');
    const std::string expected =
        "TYPE:      RASTERMAP\r\n"
        "NAME:      Karwendel S\xFC" "d\r\n"
        "DATE:      2024/05/17\r\n"
        "VISIBLE:    YES\r\n"
        "BACKGROUND: YES\r\n"
        "REFERENCE_POINT: (12,34) ==> (11.4123461\xB0O,47.3987658\xB0N)\r\n"
        "REFERENCE_POINT: (3950,2901) ==> (0.2500001\xB0W,33.5000003\xB0S)\r\n"
        "DX:        4.770000\r\n"
        "DY:        -4.770000\r\n"
        "HEIGHTDIFF:\t    42\r\n"
        "PROJECTION:\t    OSM\r\n"
        "ELLIPSOID:\t    WGS84\r\n"
        "FILENAME:  karwendel.jpg\r\n"
        "# OpenStreetMap License    (http://wiki.openstreetmap.org/wiki/OpenStreetMap_License)\r\n"
        "# Creative Commons         (http://creativecommons.org/licenses/by-sa/2.0/)\r\n";
    EXPECT_EQ(text, expected);

    // With both flags cleared, VISIBLE is still written, as NO, while BACKGROUND is left out. A
    // UTM calibration gives no DX/DY lines and no license lines.
    map.visible = false;
    map.background = false;
    map.setCalibration(std::make_unique<UtmCalibration>());
    const std::string plain = FormatDescription(map, 'E');
    EXPECT_NE(plain.find("VISIBLE:    NO\r\n"), std::string::npos);
    EXPECT_EQ(plain.find("BACKGROUND"), std::string::npos);
    EXPECT_EQ(plain.find("DX:"), std::string::npos);
    EXPECT_EQ(plain.find("# OpenStreetMap"), std::string::npos);
    EXPECT_NE(plain.find("PROJECTION:\t    UTM\r\n"), std::string::npos);
}

// For each calibration kind, a full map is written to disk and read into a fresh MapDescription,
// then compared field by field. kindBack is the name the reader reports, for example "WGS84" for a
// LinearCalibration.
TEST(DescriptionFile, WriteThenReadGivesTheMapBackForEveryKind) {
    TempDir dir;
    // The field order is lon0, lat0, lat1, lat2, as the checks below read it: origin 10°E 47°N,
    // standard parallels 45° and 50°. After reading, only lat1, lat2 and lon0 are compared.
    const ProjectionParams lcc{DegreesToGeo(10), DegreesToGeo(47), DegreesToGeo(45), DegreesToGeo(50)};
    struct Case {
        std::unique_ptr<MapCalibration> cal;
        const char* kindBack;
    };
    std::vector<Case> cases;
    cases.push_back({std::make_unique<UtmCalibration>(), "UTM"});
    cases.push_back({std::make_unique<LinearCalibration>(), "WGS84"});
    cases.push_back({std::make_unique<OsmCalibration>(2.385, -2.385), "OSM"});
    cases.push_back({std::make_unique<MercatorCalibration>(), "Mercator"});
    cases.push_back({std::make_unique<TransverseMercatorCalibration>(lcc), "Transverse Mercator"});
    cases.push_back({std::make_unique<LambertConformalConicCalibration>(lcc), "Lambert Conformal Conic"});
    cases.push_back({std::make_unique<LambertAzimuthalCalibration>(lcc), "Lambert Azimuthual Equal Area"});
    // The cases hold unique_ptrs, so the loop takes them by reference and moves each one into
    // Fill. c.cal is empty afterwards.
    for (auto& c : cases) {
        SCOPED_TRACE(c.kindBack);
        MapDescription map;
        Fill(map, std::move(c.cal));
        // Fill's /maps paths are replaced with paths inside the temp folder before writing. The
        // image path read back is then the same absolute path.
        map.setDescriptionPath(dir.file("k.CAL"));
        map.setImagePath(dir.file("karwendel.jpg"));
        std::string error;
        ASSERT_TRUE(WriteDescriptionFile(map, 'E', &error)) << error;

        MapDescription back;
        ASSERT_TRUE(ReadDescriptionFile(dir.file("k.CAL"), back));
        EXPECT_EQ(back.name, "Karwendel Süd");
        EXPECT_EQ(back.date, "2024/05/17");
        EXPECT_TRUE(back.visible);
        EXPECT_TRUE(back.background);
        EXPECT_EQ(back.heightDiff, 0);  // never read back
        EXPECT_EQ(back.imagePath, dir.file("karwendel.jpg"));
        EXPECT_STREQ(back.calibration().kindName(), c.kindBack);
        const auto& in = map.calibration().referencePoints();
        const auto& out = back.calibration().referencePoints();
        ASSERT_EQ(out.size(), in.size());
        for (size_t i = 0; i < in.size(); ++i) {
            EXPECT_EQ(out[i].x, in[i].x);
            EXPECT_EQ(out[i].y, in[i].y);
            // The written seven decimals stay well inside a tolerance of 2 geo units.
            EXPECT_NEAR(out[i].lon, in[i].lon, 2);  // 1e-7 degree is 0.17 geo units
            EXPECT_NEAR(out[i].lat, in[i].lat, 2);
        }
        if (auto* osm = dynamic_cast<OsmCalibration*>(&back.calibration())) {
            EXPECT_DOUBLE_EQ(osm->dx(), 2.385);
            EXPECT_DOUBLE_EQ(osm->dy(), -2.385);
        }
        // The Mercator origin is not read from parameters in the file. It is taken from the first
        // reference point, so it must equal out[0] exactly. The other projected kinds must bring
        // lat1, lat2 and lon0 back from the file.
        if (auto* p = dynamic_cast<ProjectedCalibration*>(&back.calibration())) {
            if (p->kind() == CalibrationKind::Mercator) {
                EXPECT_EQ(p->params().lon0, out[0].lon);  // origin taken from P0
                EXPECT_EQ(p->params().lat0, out[0].lat);
            } else {
                EXPECT_NEAR(p->params().lat1, lcc.lat1, 2);
                EXPECT_NEAR(p->params().lat2, lcc.lat2, 2);
                EXPECT_NEAR(p->params().lon0, lcc.lon0, 2);
            }
        }
    }
}

// Each case parses its text with ParseDescription into a fresh map, and its lambda checks the
// result. The description path passed in is what relative FILENAME values resolve against.
TEST(DescriptionFile, ReaderRules) {
    struct Case {
        const char* label;
        std::string text;
        std::function<void(const MapDescription&)> check;
    };
    const std::string head = "TYPE: RASTERMAP\r\nNAME: n\r\n";
    // VISIBLE becomes true only for a value starting with upper-case YES. "yes" or an empty value
    // leave it false, and "YESSIR" sets it. An unknown TYPE leaves the raster type.
    std::vector<Case> cases = {
        {"lower-case visible", head + "VISIBLE: yes\r\n", [](auto& m) { EXPECT_FALSE(m.visible); }},
        {"empty visible", head + "VISIBLE:\r\n", [](auto& m) { EXPECT_FALSE(m.visible); }},
        {"YES with more", head + "VISIBLE: YESSIR\r\n", [](auto& m) { EXPECT_TRUE(m.visible); }},
        {"type table, last match", "TYPE: TOURMAP\nNAME: t\n", [](auto& m) { EXPECT_EQ(m.type, kMapTypeTour); }},
        {"unknown type keeps 0", "TYPE: SOMETHING\n", [](auto& m) { EXPECT_EQ(m.type, kMapTypeRaster); }},
        {"keywords are case-sensitive", "TYPE: WORLDMAP\nname: x\nNAME:   Real Name  \n",
         [](auto& m) {
             // Keywords match case-sensitively, so "name:" is ignored. The NAME value loses its
             // leading blanks but keeps its trailing ones: "   Real Name  " gives "Real Name  ".
             EXPECT_EQ(m.type, kMapTypeWorld);
             EXPECT_EQ(m.name, "Real Name  ");
         }},
        {"date stops at a blank", head + "DATE:   2020/01/02 later\r\n", [](auto& m) { EXPECT_EQ(m.date, "2020/01/02"); }},
        {"lone CR ends lines", "TYPE: RASTERMAP\rNAME: crname\rVISIBLE: YES\r",
         [](auto& m) {
             // A bare CR ends a line just as LF or CR LF do, so three CR-separated fields are all
             // read.
             EXPECT_EQ(m.name, "crname");
             EXPECT_TRUE(m.visible);
         }},
        {"coordinate forms", head + "REFERENCE_POINT: (1,2) ==> (8.5E,47 30 N)\r\n"
                                    "  REFERENCE_POINT:(3, 4)==>(8.5 W, 47.5)\r\n",
         [](auto& m) {
             // "8.5E" and "8.5 W" are decimal degrees with a hemisphere letter, and W gives a
             // negative value. "47 30 N" is degrees and minutes, and 30' adds 0.5°. A value
             // without a letter counts as positive. Blanks before the keyword and around the arrow
             // are accepted.
             const auto& r = m.calibration().referencePoints();
             ASSERT_EQ(r.size(), 2u);
             EXPECT_EQ(r[0], (ReferencePoint{1, 2, DegreesToGeo(8.5), DegreesToGeo(47.5)}));
             EXPECT_EQ(r[1], (ReferencePoint{3, 4, -DegreesToGeo(8.5), DegreesToGeo(47.5)}));
         }},
        {"reference type after projection survives", head + "PROJECTION: WGS84\nREFERENCE_TYPE: LINEAR_COSINUS\n",
         [](auto& m) { EXPECT_EQ(m.calibration().referenceType(), kRefTypeLinearCosinus); }},
        {"reference type before projection is lost", head + "REFERENCE_TYPE: LINEAR_COSINUS\nPROJECTION: WGS84\n",
         [](auto& m) {
             // REFERENCE_TYPE is stored in the current calibration object. A later PROJECTION that
             // swaps in a Linear object starts again from kRefTypeDummy.
             EXPECT_EQ(m.calibration().kind(), CalibrationKind::Linear);
             EXPECT_EQ(m.calibration().referenceType(), kRefTypeDummy);
         }},
        {"reference type kept when the projection keeps the object",
         head + "REFERENCE_TYPE: WGS84_UTM\nPROJECTION: UTM\n",
         [](auto& m) {
             // With PROJECTION UTM the object is kept, so the REFERENCE_TYPE read before it
             // survives.
             EXPECT_EQ(m.calibration().kind(), CalibrationKind::Utm);
             EXPECT_EQ(m.calibration().referenceType(), kRefTypeWgs84Utm);
         }},
        {"projection case-insensitive", head + "PROJECTION: osm\nDX: 3\n",
         [](auto& m) {
             // Projection names match in any case, and the DX that follows lands in the OSM
             // calibration's dx.
             auto* osm = dynamic_cast<const OsmCalibration*>(&m.calibration());
             ASSERT_NE(osm, nullptr);
             EXPECT_EQ(osm->dx(), 3.0);
         }},
        {"unknown projection is UTM", head + "PROJECTION: Gauss-Krueger\n",
         [](auto& m) { EXPECT_EQ(m.calibration().kind(), CalibrationKind::Utm); }},
        {"mercator before points has no origin",
         head + "PROJECTION: Mercator\nREFERENCE_POINT: (1,2) ==> (8.5E,47.5N)\n",
         [](auto& m) {
             // Here the point comes after PROJECTION, so no origin is taken from it: lon0 stays 0,
             // while the point itself is still stored.
             auto* p = dynamic_cast<const MercatorCalibration*>(&m.calibration());
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->params().lon0, 0);
             EXPECT_EQ(m.calibration().referencePoints().size(), 1u);
         }},
        {"filename with spaces and backslash", head + "FILENAME:  sub\\my map.jpg\tjunk\r\n",
         [](auto& m) { EXPECT_EQ(m.imagePath, "/data/maps/sub/my map.jpg"); }},
        {"8-bit name becomes UTF-8", "NAME: M\xFCnchen\r\n", [](auto& m) { EXPECT_EQ(m.name, "München"); }},
        {"garbage point skipped", head + "REFERENCE_POINT: nonsense\n",
         [](auto& m) { EXPECT_TRUE(m.calibration().referencePoints().empty()); }},
    };
    // Under "/data/maps/x.CAL", "sub\my map.jpg" resolves to "/data/maps/sub/my map.jpg". The
    // backslash becomes a slash, the space is kept and the tab ends the name.
    for (auto& c : cases) {
        SCOPED_TRACE(c.label);
        MapDescription map;
        ParseDescription(c.text, "/data/maps/x.CAL", map);
        c.check(map);
    }
}

// ParseDescription looks only at the first 4096 bytes. The padding comment fills exactly that
// much, so the later NAME and VISIBLE lines never reach it.
TEST(DescriptionFile, OnlyTheFirst4096BytesCount) {
    std::string text = "TYPE: RASTERMAP\r\nNAME: early\r\n";
    // The two header lines take 17 + 13 = 30 bytes, and "# " plus CR LF take 4 more. So 4062 x
    // characters bring the total to exactly 4096.
    text += "# " + std::string(4096 - text.size() - 4, 'x') + "\r\n";
    ASSERT_EQ(text.size(), 4096u);
    MapDescription map;
    ParseDescription(text + "NAME: late\r\nVISIBLE: YES\r\n", "/m/x.CAL", map);
    EXPECT_EQ(map.name, "early");
    EXPECT_FALSE(map.visible);
}

// Over-long NAME and DATE values are cut to kMapNameMax and kMapDateMax characters.
TEST(DescriptionFile, FieldsAreBoundedAndLineEndsCannotBeInjected) {
    MapDescription map;
    ParseDescription("NAME: " + std::string(1000, 'n') + "\nDATE: " + std::string(100, '9') + "\n", "/m/x.CAL", map);
    EXPECT_EQ(map.name.size(), kMapNameMax);
    EXPECT_EQ(map.date.size(), kMapDateMax);

    // If the writer passed this CR LF through, the reparsed text would hold a separate "VISIBLE:
    // YES" line and back.visible would become true.
    map.name = "evil\r\nVISIBLE: YES";
    map.visible = false;
    MapDescription back;
    ParseDescription(FormatDescription(map, 'E'), "/m/x.CAL", back);
    EXPECT_FALSE(back.visible);
}

TEST(DescriptionFile, WriterNamingAndRefusals) {
    TempDir dir;
    // The own file for a foreign .cal gets the stem plus "_Trekvane" and the upper-case .CAL
    // extension, so its name differs from the foreign file's.
    EXPECT_EQ(OwnDescriptionPathFor("/maps/alps.cal"), "/maps/alps_Trekvane.CAL");

    MapDescription map;
    map.setName("m");
    map.setImagePath(dir.file("m.jpg"));
    map.setDescriptionPath(dir.file("m.kal"));
    // A description path with another extension is redirected to the same stem with .CAL, and that
    // is where WriteDescriptionFile writes.
    EXPECT_EQ(DescriptionTargetPath(map), dir.file("m.CAL"));
    ASSERT_TRUE(WriteDescriptionFile(map, 'E'));
    EXPECT_TRUE(IsDescriptionFile(dir.file("m.CAL")));
    // Nothing else is left behind in the folder (no temp file).
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("")), fs::directory_iterator()), 1);

    std::string error;
    // A map whose image is a .tvm file, and a map flagged as a tile map, are both refused, and no
    // file appears at either target.
    MapDescription tvm;
    tvm.setImagePath(dir.file("t.tvm"));
    tvm.setDescriptionPath(dir.file("t.CAL"));
    EXPECT_FALSE(WriteDescriptionFile(tvm, 'E', &error));
    MapDescription tiles;
    tiles.flags = kMapFlagTileMap;
    tiles.setDescriptionPath(dir.file("o.CAL"));
    EXPECT_FALSE(WriteDescriptionFile(tiles, 'E', &error));
    EXPECT_FALSE(fs::exists(dir.file("t.CAL")));
    EXPECT_FALSE(fs::exists(dir.file("o.CAL")));

    // An unwritable target fails with the program's message and leaves no file.
    EXPECT_FALSE(WriteDescriptionFileTo(map, dir.file("no/such/dir/x.CAL"), 'E', &error));
    EXPECT_NE(error.find("Error while opening .CAL file!"), std::string::npos);
    // Reading a file that does not exist returns false.
    EXPECT_FALSE(ReadDescriptionFile(dir.file("missing.CAL"), map));
}

// A second write to the same path replaces the whole content, so the name read back is the later
// one.
TEST(DescriptionFile, WritingAgainReplacesTheFile) {
    TempDir dir;
    MapDescription map;
    map.setName("first");
    map.setDescriptionPath(dir.file("a.CAL"));
    ASSERT_TRUE(WriteDescriptionFile(map, 'E'));
    map.setName("second");
    ASSERT_TRUE(WriteDescriptionFile(map, 'E'));
    MapDescription back;
    ASSERT_TRUE(ReadDescriptionFile(dir.file("a.CAL"), back));
    EXPECT_EQ(back.name, "second");
}

}  // namespace
}  // namespace trek
