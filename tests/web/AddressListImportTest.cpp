// Address lists: rows with coordinates placed without the network, addresses
// looked up through the place search on a loopback server, addresses that
// are not found counted and left without a POI, the _geocoded copy, and that
// copy imported again with no server running.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "WebAnswers.h"
#include "geo/GeoUnits.h"
#include "tests/exchange/RecordingSink.h"
#include "tests/tiles/LoopbackTileServer.h"
#include "tours/exchange/AddressListImporter.h"
#include "tours/exchange/TourImport.h"
#include "web/AddressGeocoding.h"
#include "web/PlaceAnswer.h"
#include "web/PlaceSearch.h"

namespace trek {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackRequest;
using testing::LoopbackResponse;
using testing::LoopbackTileServer;

// Reads the whole file as bytes into a string.
std::string Read(const std::string& path) {
    std::stringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
}

// The control file maps list fields by name: the gcaddress entries name the address fields, gcname
// the POI name, category the symbol and the inner geocode the field that holds "lat, lon"; the
// query sent below joins street, PLZ and Ort with ", ".
const char* kControl = R"(<?xml version="1.0" encoding="UTF-8"?>
<geocode>
  <gcaddress>Strasse</gcaddress>
  <gcaddress>PLZ;Ort</gcaddress>
  <gcname>Name</gcname>
  <category>Kategorie</category>
  <geocode>Koordinaten</geocode>
</geocode>
)";

// As FileMaker exports a table (FMPXMLRESULT); the first row has its position already.
const char* kList = R"(<?xml version="1.0" encoding="UTF-8" ?>
<FMPXMLRESULT xmlns="http://www.filemaker.com/fmpxmlresult"><ERRORCODE>0</ERRORCODE><PRODUCT BUILD="03-21-2007" NAME="FileMaker" VERSION="ProAdvanced/9.0v3"/><DATABASE DATEFORMAT="D.m.yyyy" LAYOUT="" NAME="Adressen.fp7" RECORDS="3" TIMEFORMAT="k:mm:ss "/><METADATA><FIELD EMPTYOK="YES" MAXREPEAT="1" NAME="Name" TYPE="TEXT"/><FIELD EMPTYOK="YES" MAXREPEAT="1" NAME="Strasse" TYPE="TEXT"/><FIELD EMPTYOK="YES" MAXREPEAT="1" NAME="PLZ" TYPE="TEXT"/><FIELD EMPTYOK="YES" MAXREPEAT="1" NAME="Ort" TYPE="TEXT"/><FIELD EMPTYOK="YES" MAXREPEAT="1" NAME="Kategorie" TYPE="TEXT"/><FIELD EMPTYOK="YES" MAXREPEAT="1" NAME="Telefon" TYPE="TEXT"/><FIELD EMPTYOK="YES" MAXREPEAT="1" NAME="Koordinaten" TYPE="TEXT"/></METADATA><RESULTSET FOUND="3">
<ROW MODID="2" RECORDID="1"><COL><DATA>Rathaus</DATA></COL><COL><DATA>Marienplatz 8</DATA></COL><COL><DATA>80331</DATA></COL><COL><DATA>München</DATA></COL><COL><DATA>Amt</DATA></COL><COL><DATA>089 233-00</DATA></COL><COL><DATA>48.137400, 11.575500</DATA></COL></ROW>
<ROW MODID="1" RECORDID="2"><COL><DATA>Bräu &amp; Co</DATA></COL><COL><DATA>Platzl 9</DATA></COL><COL><DATA>80331</DATA></COL><COL><DATA>München</DATA></COL><COL><DATA>Gasthaus</DATA></COL><COL><DATA></DATA></COL><COL><DATA></DATA></COL></ROW>
<ROW MODID="1" RECORDID="3"><COL><DATA>Nirgends</DATA></COL><COL><DATA>Keinweg 1</DATA></COL><COL><DATA>99999</DATA></COL><COL><DATA>Nirgendwo</DATA></COL><COL><DATA>Amt</DATA></COL><COL><DATA/></COL><COL><DATA>0, 0</DATA></COL></ROW>
</RESULTSET></FMPXMLRESULT>
)";

// The answer for the Platzl address: a single place, whose position 48.1376, 11.5797 is expected
// on the second POI.
const std::string kPlatzl = R"(<?xml version="1.0" encoding="UTF-8" ?><searchresults>
<place lat="48.1376" lon="11.5797" display_name="Hofbräuhaus, Platzl 9, München, Deutschland"><country>Deutschland</country></place>
</searchresults>)";

// Keeps the text reported at start and every message with its caption, read only after the import
// thread has been joined.
struct Observer : ImportObserver {
    std::vector<std::pair<std::string, std::string>> messages;
    std::string started;
    void importStarted(const std::string& text) override { started = text; }
    void importMessage(const std::string& text, const std::string& caption) override {
        messages.emplace_back(text, caption);
    }
};

// Each test works in a fresh temporary folder that TearDown removes with everything written into
// it, including the copies the importer makes.
class AddressListImport : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/trek-addresses-XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
        return dir_ + "/" + name;
    }
    ImportOutcome import(const std::string& path, AddressGeocoder* geocoder, test::RecordingSink& sink,
                         AddressListImporter** out = nullptr) {
        // The importer is held in a static so the pointer handed out through out stays valid after
        // import returns, until the next call replaces and destroys it.
        static std::unique_ptr<AddressListImporter> keep;
        keep = std::make_unique<AddressListImporter>(path, geocoder);
        if (out) *out = keep.get();
        // The list is read from the path given to the constructor, so run gets an empty input.
        MemoryInput unused("");
        return keep->run(unused, sink, nullptr);
    }
    std::string dir_;
};

TEST_F(AddressListImport, RowsPlacedFromTheirColumnOrTheServiceAndTheCopyKeepsThePositions) {
    write("geocode.xml", kControl);
    const std::string list = write("Adressen.xml", kList);
    // Only a query containing "Platzl" gets a place; every other query gets an empty result, so
    // the third row stays unplaced.
    LoopbackTileServer server([](const LoopbackRequest& r) {
        LoopbackResponse answer;
        answer.contentType = "text/xml";
        answer.body = r.path.find("Platzl") != std::string::npos ? kPlatzl : testing::kNominatimEmpty;
        return answer;
    });
    PlaceSearchConfig config;
    config.services = {{PlaceServiceForm::Nominatim, server.base() + "/", ""}};
    // An interval of 0 lets both queries go out without waiting between them.
    config.minIntervalMs = 0;
    PlaceSearch search(config);
    PlaceSearchGeocoder geocoder(&search);

    test::RecordingSink sink;
    AddressListImporter* importer = nullptr;
    ImportOutcome outcome = import(list, &geocoder, sink, &importer);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    // Three rows give two POIs: row 1 from its own field, row 2 from the service; row 3 holds "0,
    // 0", which counts as no position, and the service knows nothing of it, so it is counted as
    // not found and gets no POI.
    EXPECT_EQ(outcome.waypoints, 2);
    EXPECT_EQ(importer->placedFromColumn(), 1);
    EXPECT_EQ(importer->geocoded(), 1);
    EXPECT_EQ(importer->notFound(), 1);  // "0, 0" is no position, and the service does not know the address
    EXPECT_NE(outcome.notice.find("1 address not found"), std::string::npos) << outcome.notice;
    EXPECT_EQ(outcome.noticeCaption, "XML Import");
    // Only the rows without coordinates went to the service, each with its address.
    ASSERT_EQ(server.requests(), 2);
    // The query is percent-encoded UTF-8 ("ü" as %C3%BC, ", " as %2C%20); the 58 characters
    // compared run exactly through "format=x".
    EXPECT_EQ(server.log()[0].path.substr(0, 58), "/search?q=Platzl%209%2C%2080331%2C%20M%C3%BCnchen&format=x");

    auto pois = sink.pois();
    ASSERT_EQ(pois.size(), 2u);
    EXPECT_EQ(pois[0].poi.name, "Rathaus");
    EXPECT_EQ(pois[0].poi.symbol, "Amt");
    EXPECT_TRUE(pois[0].poi.waypoint);
    // Positions are in geo units; the field's six-decimal value must round exactly, while the
    // service position is allowed one unit either way.
    EXPECT_EQ(pois[0].point.lat, DegreesToGeoRounded(48.1374));
    EXPECT_EQ(pois[0].point.lon, DegreesToGeoRounded(11.5755));
    // Telefon, the one field the control file does not name, ends up in the description as
    // "Telefon: value".
    EXPECT_NE(pois[0].poi.description.find("Telefon: 089 233-00"), std::string::npos) << pois[0].poi.description;
    // The &amp; of the list is decoded in the POI name but stays escaped in the written copy.
    EXPECT_EQ(pois[1].poi.name, "Bräu & Co");
    EXPECT_EQ(pois[1].poi.symbol, "Gasthaus");
    EXPECT_NEAR(pois[1].point.lat, 48.1376 * geo::kUnitsPerDegree, 1);
    EXPECT_NEAR(pois[1].point.lon, 11.5797 * geo::kUnitsPerDegree, 1);

    // The copy: the list as it was, a field and a column more; the temporary copy is gone.
    const std::string copy = Read(dir_ + "/Adressen_geocoded.xml");
    EXPECT_FALSE(fs::exists(dir_ + "/Adressen_tmp.xml"));
    EXPECT_NE(copy.find("<FIELD EMPTYOK=\"YES\" MAXREPEAT=\"1\" NAME=\"Koordinaten\" TYPE=\"TEXT\"/></METADATA>"),
              std::string::npos);
    // Each row gains one column with the position used: row 1 repeats its own "48.137400,
    // 11.575500", and row 3 with "0, 0" gets an empty one.
    EXPECT_NE(copy.find("<COL><DATA>48.137400, 11.575500</DATA></COL><COL><DATA>48.137400, 11.575500</DATA></COL></ROW>"),
              std::string::npos);
    EXPECT_NE(copy.find("<COL><DATA>0, 0</DATA></COL><COL><DATA></DATA></COL></ROW>"), std::string::npos);
    EXPECT_NE(copy.find("<COL><DATA>Bräu &amp; Co</DATA></COL>"), std::string::npos);
    // The copy keeps the list's closing tags and its final newline.
    EXPECT_TRUE(copy.ends_with("</RESULTSET></FMPXMLRESULT>\n"));
    // ParsePlaceAnswer serves here only to check that the copy parses as XML.
    EXPECT_TRUE(ParsePlaceAnswer(copy).wellFormed) << "the copy is well-formed XML";

    // Imported again from the copy, with the server gone: the same places,
    // and only the address that was not found is asked for again.
    server.stop();
    test::RecordingSink again;
    outcome = import(dir_ + "/Adressen_geocoded.xml", &geocoder, again, &importer);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    // Row 2's position, now written in the copy, counts as placed from a field, so this count goes
    // from 1 to 2.
    EXPECT_EQ(importer->placedFromColumn(), 2);
    // The one lookup for row 3 is counted although the stopped server cannot answer it.
    EXPECT_EQ(importer->requests(), 1);
    auto second = again.pois();
    ASSERT_EQ(second.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(second[i].poi.name, pois[i].poi.name);
        // Written with six decimals: within a tenth of a metre.
        EXPECT_NEAR(second[i].point.lat, pois[i].point.lat, 2);
        EXPECT_NEAR(second[i].point.lon, pois[i].point.lon, 2);
    }
}

TEST_F(AddressListImport, MissingOrBrokenFilesSayWhatIsWrong) {
    const std::string list = write("Liste.xml", kList);
    test::RecordingSink sink;
    // With no geocode.xml beside the list, the import fails before any geocoder is needed, and the
    // folder it looked in is the error text.
    ImportOutcome o = import(list, nullptr, sink);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.errorCaption, "No geocode.xml!");
    EXPECT_EQ(o.error, dir_);

    // A control file cut before its closing tag is reported with the "Error gcXML file!" prefix
    // followed by the line.
    write("geocode.xml", "<geocode><gcname>Name</gcname>");
    o = import(list, nullptr, sink);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.errorCaption, "XML Import");
    EXPECT_EQ(o.error.rfind("Error gcXML file!\r\nLine=", 0), 0u) << o.error;

    write("geocode.xml", kControl);
    std::string broken = kList;
    // The list is cut 20 characters into the third row's start tag, so parsing fails after the
    // first two rows.
    broken.resize(broken.find("<ROW MODID=\"1\" RECORDID=\"3\">") + 20);
    const std::string cut = write("Kaputt.xml", broken);
    o = import(cut, nullptr, sink);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error.rfind("Error XML file!\r\nLine=", 0), 0u) << o.error;
    // The rows before the error are kept; no half copy and no temporary file stay behind.
    EXPECT_EQ(sink.pois().size(), 1u);
    EXPECT_FALSE(fs::exists(dir_ + "/Kaputt_geocoded.xml"));
    EXPECT_FALSE(fs::exists(dir_ + "/Kaputt_tmp.xml"));
}

TEST_F(AddressListImport, RunsInTheImportFrameAsATour) {
    write("geocode.xml", kControl);
    const std::string list = write("Adressen.xml", kList);
    SetAddressGeocoder(nullptr);  // no network: only the row with coordinates is placed
    Observer observer;
    TourImport import;
    ASSERT_EQ(import.start({list, "", 2, ""}, observer), TourImport::Start::Started);
    // The import runs on its own thread; waiting with a limit before join makes a stuck import
    // fail the test instead of blocking it.
    ASSERT_TRUE(WaitImportFinished(10000));
    import.join();
    EXPECT_EQ(observer.started, "Importing and geocoding XML file...");
    EXPECT_TRUE(import.result().stored);
    // The tour is stored beside the list under the list's name with the extension .TUR.
    EXPECT_EQ(import.result().tourPath, dir_ + "/Adressen.TUR");
    // Without a geocoder only row 1 is placed, so rows 2 and 3 make up the "2 addresses not found"
    // notice.
    EXPECT_EQ(import.result().waypoints, 1);
    bool notice = false, done = false;
    for (auto& [text, caption] : observer.messages) {
        notice |= caption == "XML Import" && text.find("2 addresses not found") != std::string::npos;
        done |= text == "0 track points and 1 waypoints/POI's imported!";
    }
    EXPECT_TRUE(notice);
    EXPECT_TRUE(done);
    // The _geocoded copy is written even when no address could be looked up.
    EXPECT_TRUE(fs::exists(dir_ + "/Adressen_geocoded.xml"));
}

}  // namespace
}  // namespace trek
