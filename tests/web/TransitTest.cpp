// Transit queries: Gauss-Krueger positions measured against PROJ, the query
// addresses character for character, the date and time fields, and the
// browser taken from the registry and started without a shell.
#include <gtest/gtest.h>
#include <proj.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "geo/GeoUnits.h"
#include "platform/core/Registry.h"
#include "web/GaussKrueger.h"
#include "web/TransitDialogs.h"
#include "web/TransitQuery.h"

namespace trek {
namespace {

// PROJ with the same three-parameter datum and a zone's transverse Mercator.
struct ProjGaussKrueger {
    // Builds a WGS84 to Gauss-Krueger transform for one zone: central meridian 3 * zone degrees,
    // false easting zone * 1000000 + 500000 m, Bessel ellipsoid with a three-parameter shift; for
    // zone 4, lon_0=12 and x_0=4500000.
    explicit ProjGaussKrueger(int zone) {
        ctx = proj_context_create();
        const std::string target = "+proj=tmerc +lat_0=0 +lon_0=" + std::to_string(3 * zone) +
                                   " +k=1 +x_0=" + std::to_string(zone * 1000000 + 500000) +
                                   " +y_0=0 +ellps=bessel +towgs84=587,16,393,0,0,0,0 +units=m +no_defs +type=crs";
        PJ* raw = proj_create_crs_to_crs(ctx, "+proj=longlat +datum=WGS84 +no_defs +type=crs", target.c_str(), nullptr);
        // Normalising makes PROJ take and give longitude first, matching proj_coord(lon, lat) in
        // forward; the raw transform is freed once the normalised one exists.
        pj = raw ? proj_normalize_for_visualization(ctx, raw) : nullptr;
        if (raw) proj_destroy(raw);
    }
    ~ProjGaussKrueger() {
        // pj stays null if PROJ could not build the transform; the context is destroyed in either
        // case.
        if (pj) proj_destroy(pj);
        proj_context_destroy(ctx);
    }
    // Gives easting in xy.x and northing in xy.y, both in metres.
    PJ_COORD forward(double lat, double lon) const { return proj_trans(pj, PJ_FWD, proj_coord(lon, lat, 0, 0)); }
    PJ_CONTEXT* ctx;
    PJ* pj = nullptr;
};

TEST(GaussKrueger, AgreesWithProjWithinAMetre) {
    const struct {
        const char* where;
        double lat, lon;
    } points[] = {
        {"Marienplatz", 48.137146, 11.575547},    {"Munich airport", 48.353783, 11.786086},
        {"Zugspitze", 47.421111, 10.985278},      {"Freising", 48.402489, 11.748825},
        {"Rosenheim", 47.856111, 12.128611},      {"Augsburg", 48.366512, 10.894446},
        {"Zone 3 edge", 47.9, 10.49},             {"Zone 4 edge", 48.6, 13.49},
        {"Flensburg", 54.782, 9.436},             {"Berchtesgaden", 47.631, 13.002},
    };
    // PROJ is built for the zone our conversion chose, so both compute in the same zone even at
    // the zone edges.
    for (const auto& p : points) {
        const GaussKruegerPoint ours = ToGaussKrueger(p.lat, p.lon);
        ProjGaussKrueger proj(ours.zone);
        ASSERT_NE(proj.pj, nullptr) << proj_errno_string(proj_context_errno(proj.ctx));
        const PJ_COORD theirs = proj.forward(p.lat, p.lon);
        EXPECT_NEAR(ours.easting, theirs.xy.x, 1.0) << p.where;
        EXPECT_NEAR(ours.northing, theirs.xy.y, 1.0) << p.where;
    }
    // The zone is the nearest multiple of three degrees.
    EXPECT_EQ(ToGaussKrueger(48.0, 11.4).zone, 4);
    EXPECT_EQ(ToGaussKrueger(48.0, 10.6).zone, 4);
    EXPECT_EQ(ToGaussKrueger(48.0, 10.4).zone, 3);
}

// Longitude comes first in GeoPoint; degrees are rounded to geo units.
GeoPoint At(double lat, double lon) { return {DegreesToGeoRounded(lon), DegreesToGeoRounded(lat)}; }

TEST(TransitAddresses, DeparturesAndTripsCharacterForCharacter) {
    EXPECT_EQ(DeparturesUrl("http://mvg.example/", "Odeonsplatz", 15),
              "http://mvg.example/ims/dfi.svc?haltestelle=Odeonsplatz&fussweg=0&zeilen=7&verkehr=15&auswahl=true");
    // A stop name with a blank and an umlaut stays one query value.
    EXPECT_EQ(DeparturesUrl("http://m/", "Münchner Freiheit", 3),
              "http://m/ims/dfi.svc?haltestelle=M%C3%BCnchner%20Freiheit&fussweg=0&zeilen=7&verkehr=3&auswahl=true");

    TransitDate when;
    when.day = 3;
    when.month = 7;
    when.year = 2026;
    when.hour = 8;
    when.minute = 5;
    // The point goes into geo units and back, so the expected text uses the same rounded position
    // as TransitCoordinate does.
    const GeoPoint marienplatz = At(48.137146, 11.575547);
    const GaussKruegerPoint gk = ToGaussKrueger(GeoToDegrees(marienplatz.lat), GeoToDegrees(marienplatz.lon));
    // The expected text is the easting and 6160000 minus the northing, each cut to whole metres,
    // then ":MVTT".
    const std::string coordinate = std::to_string(long(gk.easting)) + ":" +
                                   std::to_string(6160000L - long(gk.northing)) + ":MVTT";
    EXPECT_EQ(TransitCoordinate(marienplatz), coordinate);
    EXPECT_EQ(coordinate.substr(0, 3), "446");  // zone 4, a little west of the central meridian

    // Month, day, hour and minute are padded to two digits and `false` gives dep; the
    // destination's blank and ü are percent-encoded.
    EXPECT_EQ(TripUrl("http://mvv.example/", {"Marienplatz", std::nullopt}, {"Flughafen München", std::nullopt}, when, false),
              "http://mvv.example/mobile/XSLT_TRIP_REQUEST2?language=de&name_origin=Marienplatz&type_origin=place_origin"
              "&name_destination=Flughafen%20M%C3%BCnchen&type_destination=place_origin&itdDateYear=2026&itdDateMonth=07"
              "&itdDateDay=03&itdTimeHour=08&itdTimeMinute=05&itdTripDateTimeDepArr=dep&sessionID=0");
    // A start with a position and an empty name is sent as the coordinate with type_origin=coord;
    // `true` gives arr.
    EXPECT_EQ(TripUrl("http://v/", {"", marienplatz}, {"Ostbahnhof", std::nullopt}, when, true),
              "http://v/mobile/XSLT_TRIP_REQUEST2?language=de&name_origin=" + coordinate +
                  "&type_origin=coord&name_destination=Ostbahnhof&type_destination=place_origin&itdDateYear=2026"
                  "&itdDateMonth=07&itdDateDay=03&itdTimeHour=08&itdTimeMinute=05&itdTripDateTimeDepArr=arr&sessionID=0");
}

TEST(TransitFields, DatesAndTimesAsTypedAndAsShown) {
    struct Case {
        const char* text;
        bool date;   // a date field, else a time field
        bool ok;
        const char* shown;  // the field afterwards
    } cases[] = {
        {"24.12.2026", true, true, "24.12.2026"},
        {"24/12/2026", true, true, "24.12.2026"},
        {"1-2-2027", true, true, "01.02.2027"},
        {"24 12", true, true, "24.12.2026"},      // the year stays
        {"5.6.27", true, true, "05.06.2027"},     // two digits mean this century
        {"31.2.2026", true, false, "13.12.2026"},
        {"24", true, false, "13.12.2026"},
        {"heute", true, false, "13.12.2026"},
        {"14:05", false, true, "14:05"},
        {"7.3", false, true, "07:03"},
        {"23;59;30", false, true, "23:59"},
        {"24:00", false, false, "09:30"},
        {"12", false, false, "09:30"},
        {"", false, false, "09:30"},
    };
    // Each case starts from 13.12.2026 09:30, so a rejected text leaves that showing, and a
    // partial date such as "24 12" keeps the year 2026.
    for (const Case& c : cases) {
        TransitDate d;
        d.day = 13;
        d.month = 12;
        d.year = 2026;
        d.hour = 9;
        d.minute = 30;
        bool ok = c.date ? ParseTransitDate(c.text, d) : ParseTransitTime(c.text, d);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(c.date ? FormatTransitDate(d) : FormatTransitTime(d), c.shown) << c.text;
    }
}

TEST(TransitFields, StartAndDestinationText) {
    // Two position sources, one with a fix and one without; "gps" takes the source's position.
    auto gps = [] { return std::optional<GeoPoint>(GeoPoint{20000000, 84000000}); };
    auto none = [] { return std::optional<GeoPoint>(); };
    auto e = ReadTransitEndpoint("gps", gps);
    ASSERT_TRUE(e && e->position);
    EXPECT_EQ(*e->position, (GeoPoint{20000000, 84000000}));
    // "GPS" in capitals is read the same way; without a fix there is no endpoint.
    EXPECT_FALSE(ReadTransitEndpoint("GPS", none)) << "no fix, no position";
    // The field text for a position reads back to within 2 units of it.
    e = ReadTransitEndpoint(PositionFieldText(At(48.1, 11.5)), none);
    ASSERT_TRUE(e && e->position);
    EXPECT_NEAR(e->position->lat, At(48.1, 11.5).lat, 2);
    EXPECT_NEAR(e->position->lon, At(48.1, 11.5).lon, 2);
    // Names are trimmed; blank text gives no endpoint even when a fix exists.
    e = ReadTransitEndpoint("  Sendlinger Tor ", none);
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->position);
    EXPECT_EQ(e->name, "Sendlinger Tor");
    EXPECT_FALSE(ReadTransitEndpoint("   ", gps));
}

TEST(TransitBrowser, FromTheRegistryWithoutAShell) {
    platform::Registry registry;
    const auto root = platform::HKey::ClassesRoot;
    // With nothing registered the command is xdg-open alone.
    EXPECT_EQ(BrowserCommand(registry), std::vector<std::string>{"xdg-open"});
    registry.setString(root, "http\\Shell\\Open\\Command", "", "\"/opt/my browser/run\" --new-tab \"%1\"");
    // The quoted path keeps its blank inside one argument, and the "%1" placeholder is not in the
    // returned list.
    EXPECT_EQ(BrowserCommand(registry), (std::vector<std::string>{"/opt/my browser/run", "--new-tab"}));

    // A stand-in browser writes its arguments; the address arrives as one
    // argument, with its & and ; untouched by any shell.
    char tmpl[] = "/tmp/trek-browser-XXXXXX";
    // mkdtemp replaces the XXXXXX in place and returns the directory's path.
    const std::string dir = mkdtemp(tmpl);
    const std::string script = dir + "/browser.sh", out = dir + "/args.txt";
    // The script writes each argument on its own line to a .part file and then renames it, so the
    // poll below never reads half-written output.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << out << ".part\nmv "
                          << out << ".part " << out << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    registry.setString(root, "http\\Shell\\Open\\Command", "", script + " \"%1\"");
    // The address carries & and a ";touch" tail; a shell would run that touch and create the file
    // checked below.
    const std::string url = "http://m/ims/dfi.svc?haltestelle=A%20B&verkehr=3;touch " + dir + "/pwned";
    std::string error;
    ASSERT_TRUE(OpenInBrowser(registry, url, &error)) << error;
    // Polls up to 250 x 20 ms = 5 s for the browser, which is started without waiting for it, to
    // write its output.
    for (int i = 0; i < 250 && !std::filesystem::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::stringstream got;
    got << std::ifstream(out).rdbuf();
    // Exactly one line: the whole address arrived as a single argument.
    EXPECT_EQ(got.str(), url + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));
    std::filesystem::remove_all(dir);
}

TEST(TransitServices, MenuEntriesNeedAServiceAddress) {
    platform::Registry registry;
    // With an empty registry both menu entries are off.
    EXPECT_FALSE(DeparturesConfigured(registry));
    EXPECT_FALSE(TripConfigured(registry));
    // Setting only the trip host enables trips alone, and the base read back gains a trailing
    // slash.
    registry.setString(platform::HKey::LocalMachine, "SOFTWARE\\Ostrafen\\Trekvane", kMvvHostValue, "http://mvv.example");
    EXPECT_TRUE(TripConfigured(registry));
    EXPECT_FALSE(DeparturesConfigured(registry));
    EXPECT_EQ(ReadTransitServices(registry).tripBase, "http://mvv.example/");
}

}  // namespace
}  // namespace trek
