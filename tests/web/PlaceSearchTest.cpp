// Place search: the answers of the three service forms, and lookups against a
// loopback server: positions, the fallback to the second service, the request
// addresses, the rate limit (on a clock that only advances when slept on), the
// cache, time-outs, the size cap and cancellation.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "WebAnswers.h"
#include "geo/GeoUnits.h"
#include "tests/tiles/LoopbackTileServer.h"
#include "web/PlaceSearch.h"

namespace trek {
namespace {

using testing::LoopbackRequest;
using testing::LoopbackResponse;
using testing::LoopbackTileServer;

// Builds an XML answer with any HTTP status; a non-200 status still carries the body, so a valid
// answer can be sent behind an error status.
LoopbackResponse Xml(const std::string& body, int status = 200) {
    LoopbackResponse r;
    r.status = status;
    r.contentType = "text/xml; charset=UTF-8";
    r.body = body;
    return r;
}

// Time that passes only when slept on, so that waiting costs the test nothing.
class FakeClock : public SearchClock {
public:
    // Atomic because the server's handler thread reads `now` while the search thread sleeps and
    // advances it.
    std::atomic<int64_t> now{1000000};
    // Total time slept, the measure of how long the rate limit held requests back.
    std::atomic<int64_t> slept{0};
    int64_t nowMs() override { return now; }
    void sleepMs(int64_t ms, const std::atomic<bool>*) override {
        now += ms;
        slept += ms;
    }
};

// A place as the test expects it: position in degrees, altitude in centimetres.
struct ExpectedPlace {
    const char* name;
    const char* country;
    double lat, lon;  // degrees
    int32_t altitude; // cm
};

// Compares count and order; each coordinate may differ by one geo unit from the exact degree value
// times kUnitsPerDegree.
void ExpectPlaces(const std::vector<Place>& got, std::initializer_list<ExpectedPlace> want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    size_t i = 0;
    for (const ExpectedPlace& w : want) {
        const Place& p = got[i++];
        EXPECT_EQ(p.name, w.name) << what;
        EXPECT_EQ(p.country, w.country) << what;
        // Truncated toward zero: within one unit of the exact value.
        EXPECT_NEAR(p.lat, w.lat * geo::kUnitsPerDegree, 1.0) << what << " " << w.name;
        EXPECT_NEAR(p.lon, w.lon * geo::kUnitsPerDegree, 1.0) << what << " " << w.name;
        EXPECT_EQ(p.altitude, w.altitude) << what << " " << w.name;
    }
}

TEST(PlaceAnswer, EachServiceFormGivesNamesCountriesAndPositions) {
    PlaceAnswer a = ParsePlaceAnswer(testing::kNominatimBerlin);
    EXPECT_TRUE(a.wellFormed);
    // The country is not repeated at the end of the name.
    ExpectPlaces(a.places,
                 {{"Berlin", "Deutschland", 52.5170365, 13.3888599, 0},
                  {"Berlin, Coös County, New Hampshire, 03570", "United States", 44.46867, -71.18508, 0}},
                 "nominatim");
    a = ParsePlaceAnswer(testing::kGeonamesBerlin);
    EXPECT_TRUE(a.wellFormed);
    // Text that expat hands over in pieces (the entity) stays whole.
    ExpectPlaces(a.places,
                 {{"Berlin", "Germany", 52.52437, 13.41053, 0}, {"Mitte & Tiergarten", "Germany", 52.5233, 13.40324, 0}},
                 "geonames");
    a = ParsePlaceAnswer(testing::kPlacemarkAnswer);
    EXPECT_TRUE(a.wellFormed);
    ExpectPlaces(a.places, {{"München, Marienplatz 1", "Deutschland", 48.137146, 11.575547, 51900}}, "placemark");
}

TEST(PlaceAnswer, AllFiftyPlacesOfAGeonamesAnswerAreListed) {
    // The totalResultsCount of 812 exceeds the 50 entries given; only the entries present become
    // places.
    std::string xml = "<geonames><totalResultsCount>812</totalResultsCount>";
    for (int i = 0; i < 50; ++i)
        xml += "<geoname><name>Neustadt " + std::to_string(i) + "</name><lat>" + std::to_string(47 + i * 0.1) +
               "</lat><lng>" + std::to_string(8 + i * 0.1) + "</lng><countryName>Germany</countryName></geoname>";
    xml += "</geonames>";
    PlaceAnswer a = ParsePlaceAnswer(xml);
    // All 50 are kept, so the parser drops none of an answer of fifty.
    ASSERT_EQ(a.places.size(), 50u);
    EXPECT_EQ(PlaceLabel(a.places[49]), "Neustadt 49, Germany");
    // The last entry's latitude is 47 + 49 * 0.1 = 51.9 degrees.
    EXPECT_NEAR(a.places[49].lat, (47 + 4.9) * geo::kUnitsPerDegree, 1);
}

TEST(PlaceAnswer, AnswersWithoutPlacesOrWithoutPositions) {
    // Each case gives the input, whether expat accepted it, how many places survive, and whether
    // its root was known as a service answer.
    struct Case {
        const char* what;
        std::string xml;
        bool wellFormed;
        size_t places;
        bool recognised;
    } cases[] = {
        {"empty nominatim", testing::kNominatimEmpty, true, 0, true},
        {"geonames account error", testing::kGeonamesError, true, 0, true},
        {"html page", testing::kHtmlPage, false, 0, false},
        {"well-formed page", "<html><body><p>Log in first.</p></body></html>", true, 0, false},
        {"cut in the middle", testing::kGeonamesBerlin.substr(0, 400), false, 1, true},
        {"no position", "<geonames><geoname><name>Nowhere</name><countryName>X</countryName></geoname></geonames>", true, 0, true},
        {"latitude out of range", "<geonames><geoname><name>A</name><lat>91</lat><lng>10</lng></geoname></geonames>", true, 0, true},
        {"numbers that are not", "<searchresults><place lat=\"north\" lon=\"1\" display_name=\"A\"/></searchresults>", true, 0, true},
        {"name before any place", "<kml><name>Query</name><Placemark><coordinates>1,2</coordinates></Placemark></kml>", true, 1, true},
        {"not xml", "Berlin;52.5;13.4", false, 0, false},
        {"empty", "", false, 0, false},
    };
    // The text cut at 400 bytes is not well-formed, yet keeps the one place finished before the
    // cut.
    for (const Case& c : cases) {
        PlaceAnswer a = ParsePlaceAnswer(c.xml);
        EXPECT_EQ(a.wellFormed, c.wellFormed) << c.what;
        EXPECT_EQ(a.places.size(), c.places) << c.what;
        EXPECT_EQ(a.recognised, c.recognised) << c.what;
        // Only rejected input is checked for the expat position ("Line=") in its error text.
        if (!c.wellFormed) {
            EXPECT_NE(a.error.find("Line="), std::string::npos) << c.what;
        }
    }
    // A placemark's own name comes from its locality; the query's name is not a place.
    PlaceAnswer a = ParsePlaceAnswer(cases[8].xml);
    ASSERT_EQ(a.places.size(), 1u);
    EXPECT_EQ(a.places[0].name, "");
}

TEST(PlaceRegionList, LabelsSuffixesAndTheServicesQueries) {
    // Ten regions, the last being worldwide with an empty suffix, which adds nothing to a query.
    const auto& regions = PlaceRegions();
    ASSERT_EQ(regions.size(), 10u);
    EXPECT_EQ(regions.back().label, "worldwide");
    EXPECT_EQ(regions.back().suffix, "");
    // A lower-case name also finds the region.
    const PlaceRegion* germany = FindPlaceRegion("germany");
    ASSERT_NE(germany, nullptr);
    // The suffix is stored in the geonames form; the nominatim case below turns it into
    // countrycodes=de, and Europe into a bounded viewbox.
    EXPECT_EQ(germany->suffix, "&country=de");
    const PlaceRegion* europe = FindPlaceRegion("Europe");
    ASSERT_NE(europe, nullptr);

    // Base addresses end in a slash and the query path is appended directly after it.
    const PlaceService nominatim{PlaceServiceForm::Nominatim, "http://h/", ""};
    const PlaceService geonames{PlaceServiceForm::Geonames, "http://g/", "tester"};
    const PlaceService placemark{PlaceServiceForm::Placemark, "http://p/", ""};
    // The cases hold references; the services and regions above outlive the array.
    struct Case {
        const PlaceService& service;
        const char* text;
        const PlaceRegion& region;
        const char* url;
    } cases[] = {
        {geonames, "Berlin", *germany, "http://g/search?q=Berlin&country=de&maxRows=50&username=tester"},
        {nominatim, "Berlin", *germany, "http://h/search?q=Berlin&countrycodes=de&format=xml&addressdetails=1&limit=50"},
        {nominatim, "Bad Tölz", *europe,
         "http://h/search?q=Bad%20T%C3%B6lz&viewbox=-25,72,45,34&bounded=1&format=xml&addressdetails=1&limit=50"},
        {nominatim, "A&B=C", regions.back(), "http://h/search?q=A%26B%3DC&format=xml&addressdetails=1&limit=50"},
        {placemark, "Marienplatz 1", *germany, "http://p/maps/geo?q=Marienplatz%201&country=de&output=xml"},
    };
    // The encoding shown: a blank becomes %20, ö its two UTF-8 bytes %C3%B6, and & and = become
    // %26 and %3D so they cannot split the query value; geonames adds maxRows=50 and the user
    // name.
    for (const Case& c : cases) EXPECT_EQ(PlaceQueryUrl(c.service, c.text, c.region), c.url) << c.text;
}

// Two loopback servers: `a` serves the first service (nominatim), `b` the second (geonames with
// user "tester"); config() lists them in that order with a time-out in milliseconds.
struct Servers {
    Servers(LoopbackTileServer::Handler first, LoopbackTileServer::Handler second)
        : a(std::move(first)), b(std::move(second)) {}
    PlaceSearchConfig config(int timeoutMs = 5000) const {
        PlaceSearchConfig c;
        c.services = {{PlaceServiceForm::Nominatim, a.base() + "/", ""},
                      {PlaceServiceForm::Geonames, b.base() + "/", "tester"}};
        c.timeoutMs = timeoutMs;
        return c;
    }
    LoopbackTileServer a, b;
};

TEST(PlaceSearchLookup, FirstServiceAnswersWithItsPlacesAndTheProgramsName) {
    Servers s([](const LoopbackRequest&) { return Xml(testing::kNominatimBerlin); },
              [](const LoopbackRequest&) { return Xml(testing::kGeonamesBerlin); });
    FakeClock clock;
    PlaceSearch search(s.config(), &clock);
    PlaceLookup found = search.search("Berlin Mitte", PlaceRegions().back());
    ASSERT_TRUE(found.found) << found.error;
    // `service` is the index in config.services of the service that answered, here the first.
    EXPECT_EQ(found.service, 0);
    EXPECT_EQ(found.requests, 1);
    EXPECT_EQ(found.places.size(), 2u);
    EXPECT_EQ(PlaceLabel(found.places[0]), "Berlin, Deutschland");
    ASSERT_EQ(s.a.requests(), 1);
    EXPECT_EQ(s.b.requests(), 0);
    const LoopbackRequest r = s.a.log()[0];
    // The space travels encoded: a raw one would end the request line.
    EXPECT_EQ(r.path, "/search?q=Berlin%20Mitte&format=xml&addressdetails=1&limit=50");
    // rfind at position 0 checks that the User-Agent starts with the program's name and a slash.
    EXPECT_EQ(r.header("User-Agent").rfind("Trekvane/", 0), 0u) << r.header("User-Agent");
}

TEST(PlaceSearchLookup, AFailingFirstServiceFallsBackToGeonames) {
    struct Case {
        // Each case is one way for the first service to fail; every one must end with the second
        // service's two places.
        const char* what;
        LoopbackResponse first;
    } cases[] = {
        {"error status", Xml(testing::kNominatimBerlin, 503)},
        {"html page", [] { LoopbackResponse r = Xml(testing::kHtmlPage); r.contentType = "text/html"; return r; }()},
        {"nothing found", Xml(testing::kNominatimEmpty)},
        {"slow answer", [] { LoopbackResponse r = Xml(testing::kNominatimBerlin); r.delayMs = 3000; return r; }()},
        {"over the cap", Xml("<searchresults>" + std::string(size_t(1) << 20, ' ') + "</searchresults>")},
        {"connection closed", [] { LoopbackResponse r; r.closeWithoutAnswer = true; return r; }()},
    };
    for (const Case& c : cases) {
        // The handler captures `c` by reference; it is used only during this iteration's search.
        Servers s([&](const LoopbackRequest&) { return c.first; },
                  [](const LoopbackRequest&) { return Xml(testing::kGeonamesBerlin); });
        FakeClock clock;
        // The 400 ms time-out turns the 3000 ms delay into a failure; the "over the cap" body
        // carries 1 << 20 spaces.
        PlaceSearch search(s.config(400), &clock);
        PlaceLookup found = search.search("Berlin", *FindPlaceRegion("Germany"));
        ASSERT_TRUE(found.found) << c.what << ": " << found.error;
        EXPECT_EQ(found.service, 1) << c.what;
        // Two requests: the failed one and the one that answered.
        EXPECT_EQ(found.requests, 2) << c.what;
        EXPECT_EQ(found.places.size(), 2u) << c.what;
        EXPECT_EQ(PlaceLabel(found.places[1]), "Mitte & Tiergarten, Germany") << c.what;
        ASSERT_EQ(s.b.requests(), 1) << c.what;
        // The region's suffix goes into the query as it stands.
        EXPECT_EQ(s.b.log()[0].path, "/search?q=Berlin&country=de&maxRows=50&username=tester") << c.what;
        // Another service is not held back by the first one's last request.
        EXPECT_EQ(clock.slept, 0) << c.what;
    }
}

TEST(PlaceSearchLookup, NothingFoundWhenNeitherServiceHasThePlace) {
    Servers s([](const LoopbackRequest&) { return Xml(testing::kNominatimEmpty); },
              [](const LoopbackRequest&) { return Xml(testing::kGeonamesError); });
    FakeClock clock;
    PlaceSearch search(s.config(), &clock);
    PlaceLookup found = search.search("Xyzzy", PlaceRegions().back());
    EXPECT_FALSE(found.found);
    EXPECT_TRUE(found.places.empty());
    // Both services were asked before the lookup reports nothing found.
    EXPECT_EQ(found.requests, 2);
    // Without an account name geonames is not asked at all.
    PlaceSearchConfig config = s.config();
    config.services[1].user.clear();
    EXPECT_EQ(PlaceQueryUrl(config.services[1], "x", PlaceRegions().back()).find("username"), std::string::npos);
}

TEST(PlaceSearchLookup, OneRequestASecondAndTheSameSearchNeverTwice) {
    FakeClock clock;
    std::mutex mutex;
    std::vector<int64_t> arrivals;  // the fake time at which each request reached the server
    Servers s(
        [&](const LoopbackRequest&) {
            // The handler runs on the server's thread, so `arrivals` is guarded by the mutex.
            std::lock_guard lock(mutex);
            arrivals.push_back(clock.now);
            return Xml(testing::kNominatimBerlin);
        },
        [](const LoopbackRequest&) { return Xml(testing::kGeonamesBerlin); });
    PlaceSearch search(s.config(), &clock);
    // Two different searches in a row: the second sleeps exactly 1000 ms on the fake clock, so the
    // arrivals are at least 1000 apart.
    ASSERT_TRUE(search.search("Berlin", PlaceRegions().back()).found);
    ASSERT_TRUE(search.search("Potsdam", PlaceRegions().back()).found);
    ASSERT_EQ(arrivals.size(), 2u);
    EXPECT_GE(arrivals[1] - arrivals[0], 1000);
    EXPECT_EQ(clock.slept, 1000);
    // A search already answered comes from memory: no request, no wait.
    PlaceLookup again = search.search("Berlin", PlaceRegions().back());
    EXPECT_TRUE(again.found);
    // Zero requests marks an answer taken from the cache.
    EXPECT_EQ(again.requests, 0);
    EXPECT_EQ(again.places.size(), 2u);
    EXPECT_EQ(s.a.requests(), 2);
    EXPECT_EQ(clock.slept, 1000);
    // A page that is no answer of the service is not kept: asked again, it is sent again.
    s.a.setHandler([&](const LoopbackRequest&) {
        std::lock_guard lock(mutex);
        arrivals.push_back(clock.now);
        return Xml("<html><body><p>Please log in to the network.</p></body></html>");
    });
    // Each 5000 ms step puts the last request more than a second back, so these lookups sleep
    // nothing and `slept` stays at 1000.
    clock.now += 5000;
    // lookup names the service by index, here the first.
    EXPECT_FALSE(search.lookup(0, "Portal", PlaceRegions().back()).found);
    clock.now += 5000;
    EXPECT_FALSE(search.lookup(0, "Portal", PlaceRegions().back()).found);
    // Two more requests: the unrecognised page was not cached, so the same search went out again.
    EXPECT_EQ(s.a.requests(), 4);
    s.a.setHandler([&](const LoopbackRequest&) {
        std::lock_guard lock(mutex);
        arrivals.push_back(clock.now);
        return Xml(testing::kNominatimBerlin);
    });
    // After a second has passed by itself there is nothing to wait for.
    clock.now += 5000;
    ASSERT_TRUE(search.search("Hamburg", PlaceRegions().back()).found);
    EXPECT_EQ(clock.slept, 1000);
    // Another region is another search.
    ASSERT_TRUE(search.search("Berlin", *FindPlaceRegion("Germany")).found);
    // Berlin in Germany is not the cached worldwide Berlin, so a sixth request goes out; it
    // follows Hamburg at once on the fake clock and sleeps another 1000 ms.
    EXPECT_EQ(s.a.requests(), 6);
    EXPECT_EQ(clock.slept, 2000);
}

TEST(PlaceSearchLookup, PlacemarkServiceAndCancellation) {
    LoopbackTileServer server([](const LoopbackRequest& r) {
        // Any path containing "slow" is held for 10 s; the others are answered at once.
        LoopbackResponse answer = Xml(testing::kPlacemarkAnswer);
        if (r.path.find("slow") != std::string::npos) answer.delayMs = 10000;
        return answer;
    });
    PlaceSearchConfig config;
    config.services = {{PlaceServiceForm::Placemark, server.base() + "/", ""}};
    FakeClock clock;
    PlaceSearch search(config, &clock);
    PlaceLookup found = search.search("Marienplatz 1", PlaceRegions().back());
    ASSERT_TRUE(found.found) << found.error;
    // The placemark form uses the maps/geo path, and worldwide adds no country.
    EXPECT_EQ(server.log()[0].path, "/maps/geo?q=Marienplatz%201&output=xml");
    EXPECT_EQ(found.places[0].name, "München, Marienplatz 1");

    // The dialog's Cancel ends a slow lookup without waiting for the server.
    std::atomic<bool> cancel{false};
    // Sets the flag after 200 ms of real time, while the server still holds the slow answer.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    // The cancel flag goes in as the third argument; a cancelled lookup reports `cancelled`, apart
    // from `found`.
    PlaceLookup slow = search.search("slow", PlaceRegions().back(), &cancel);
    canceller.join();
    EXPECT_TRUE(slow.cancelled) << slow.error;
    EXPECT_FALSE(slow.found);
}

}  // namespace
}  // namespace trek
