// The place-search dialog driven as a person would (script: typing, keys,
// taps) on a headless screen of 240 x 320, against a loopback server.
#include <gtest/gtest.h>

#include "WebAnswers.h"
#include "platform/gui/Script.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/tiles/LoopbackTileServer.h"
#include "web/PlaceSearch.h"
#include "web/PlaceSearchDialog.h"

namespace trek {
namespace {

using testing::LoopbackRequest;
using testing::LoopbackResponse;
using testing::LoopbackTileServer;

// Clock for PlaceSearch whose sleeps only add to `now` and return at once, so the wait between
// requests costs no real time; the cancel flag is ignored.
class InstantClock : public SearchClock {
public:
    int64_t nowMs() override { return now; }
    void sleepMs(int64_t ms, const std::atomic<bool>*) override { now += ms; }
    int64_t now = 0;
};

// What one dialog run reported: the argument of each mark callback, each list of lines shown, the
// dialog's return value, and the cursor at the end and at each listing.
struct DialogRun {
    std::vector<std::optional<Place>> marks;
    std::vector<std::vector<std::string>> listed;
    int result = 0;
    platform::Cursor cursorAfter = platform::Cursor::Wait;
    std::vector<platform::Cursor> cursorWhenListed;
};

// Plays the script on a fresh 240 x 320 headless screen and wires the mark and list callbacks into
// the DialogRun; they capture `run` and `h` by reference, so they are valid only until
// RunPlaceSearchDialog returns.
DialogRun RunDialog(PlaceSearch& search, const std::string& script) {
    platform::testing::Headless h({240, 320});
    std::string error;
    auto commands = platform::ScriptPlayer::parse(script, &error);
    EXPECT_TRUE(commands) << error;
    h.system.setScript(std::move(*commands));
    DialogRun run;
    PlaceSearchEnvironment env{h.system, search, [&](std::optional<Place> p) { run.marks.push_back(p); },
                               [&](const std::vector<std::string>& lines) {
                                   run.listed.push_back(lines);
                                   // Records the cursor at the moment each list arrives, so the
                                   // test can check that the wait cursor is gone before results
                                   // appear.
                                   run.cursorWhenListed.push_back(h.system.backend().cursor());
                               }};
    run.result = RunPlaceSearchDialog(env);
    run.cursorAfter = h.system.backend().cursor();
    return run;
}

TEST(PlaceSearchDialog, TypedSearchListsPlacesAndATapChoosesOne) {
    LoopbackTileServer server([](const LoopbackRequest& r) {
        LoopbackResponse answer;
        answer.contentType = "text/xml";
        answer.body = r.path.find("Berlin") != std::string::npos ? testing::kNominatimBerlin : testing::kNominatimEmpty;
        return answer;
    });
    PlaceSearchConfig config;
    config.services = {{PlaceServiceForm::Nominatim, server.base() + "/", ""}};
    InstantClock clock;
    PlaceSearch search(config, &clock);
    // Resets the process-wide memory of position, region and results, so an earlier test cannot
    // leak a region or list into this one.
    PlaceSearchRemembered() = PlaceSearchMemory{};

    // On 240 x 320 the dialog (236 x 316) is kept on the screen at 4, 4
    // instead of 10, 10; its result list starts 26 + 86 pixels below its top.
    const int rowX = 4 + 6 + 60, firstRowY = 4 + 26 + 86 + 16;
    // Worked numbers: rowX = 70 and firstRowY = 132, so the tap at 70, 164 lands one row lower, on
    // the second entry, which the "United States" mark below confirms; "wait 500" lets the lookup
    // answer before the tap.
    DialogRun run = RunDialog(search, "text \"Berlin\"\nkey RETURN\nwait 500\ntap " + std::to_string(rowX) + " " +
                                    std::to_string(firstRowY + 32) + "\n");
    EXPECT_EQ(run.result, platform::IDOK);
    ASSERT_EQ(run.listed.size(), 1u);
    // A single listing, made under the arrow cursor: the wait cursor has already ended when the
    // list is shown.
    EXPECT_EQ(run.cursorWhenListed, std::vector<platform::Cursor>{platform::Cursor::Arrow});
    EXPECT_EQ(run.listed[0], (std::vector<std::string>{"Berlin, Deutschland",
                                                       "Berlin, Coös County, New Hampshire, 03570, United States"}));
    ASSERT_EQ(run.marks.size(), 1u);
    ASSERT_TRUE(run.marks[0]);
    EXPECT_EQ(run.marks[0]->country, "United States");
    // The mark holds geo units, not degrees; one unit of tolerance allows for rounding.
    EXPECT_NEAR(run.marks[0]->lat, 44.46867 * geo::kUnitsPerDegree, 1);
    ASSERT_EQ(server.requests(), 1);
    // Worldwide adds no region part to the query, only the service's fixed parameters.
    EXPECT_EQ(server.log()[0].path, "/search?q=Berlin&format=xml&addressdetails=1&limit=50");
    // Remembered for the next time: the place on the screen, the region, the list.
    EXPECT_EQ(PlaceSearchRemembered().position.x, 4);
    EXPECT_EQ(PlaceSearchRemembered().position.y, 4);
    EXPECT_EQ(PlaceSearchRemembered().region, "worldwide");
    EXPECT_EQ(PlaceSearchRemembered().results.size(), 2u);

    // In Germany only, a place that is not there: one line, which chooses
    // nothing when tapped; Cancel clears the mark.
    PlaceSearchRemembered().region = "Germany";
    // The tap at firstRowY hits the single not-found line and records nothing; the one empty mark
    // comes from Escape.
    run = RunDialog(search, "text \"Xyzzy\"\nkey RETURN\nwait 500\ntap " + std::to_string(rowX) + " " +
                          std::to_string(firstRowY) + "\nkey ESCAPE\n");
    EXPECT_EQ(run.result, platform::IDCANCEL);
    ASSERT_EQ(run.listed.size(), 1u);
    EXPECT_EQ(run.listed[0], std::vector<std::string>{kNothingFound});
    ASSERT_EQ(run.marks.size(), 1u);
    EXPECT_FALSE(run.marks[0]);
    ASSERT_EQ(server.requests(), 2);
    // The remembered region "Germany" is what puts countrycodes=de into this request.
    EXPECT_EQ(server.log()[1].path, "/search?q=Xyzzy&countrycodes=de&format=xml&addressdetails=1&limit=50");
    EXPECT_EQ(PlaceSearchRemembered().region, "Germany");
    // A search that found nothing leaves an empty list in memory instead of the earlier two Berlin
    // entries.
    EXPECT_TRUE(PlaceSearchRemembered().results.empty());
}

TEST(PlaceSearchDialog, StaysUsableWhileTheServiceIsSlowAndCancelEndsTheWait) {
    LoopbackTileServer server([](const LoopbackRequest&) {
        LoopbackResponse answer;
        answer.contentType = "text/xml";
        answer.body = testing::kNominatimBerlin;
        // A 20 second delay, twice the 10 second limit checked below, so a pass shows Escape did
        // not wait for the answer.
        answer.delayMs = 20000;
        return answer;
    });
    PlaceSearchConfig config;
    config.services = {{PlaceServiceForm::Nominatim, server.base() + "/", ""}};
    InstantClock clock;
    PlaceSearch search(config, &clock);
    PlaceSearchRemembered() = PlaceSearchMemory{};
    // Typing goes on during the lookup; Cancel comes long before the answer would.
    const auto start = std::chrono::steady_clock::now();
    // The second "text" after "wait 200" checks that the dialog still takes keys during the
    // lookup; the single request counted below shows the extra typing sent nothing new.
    DialogRun run = RunDialog(search, "text \"Berlin\"\nkey RETURN\nwait 200\ntext \" Mitte\"\nwait 100\nkey ESCAPE\n");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.result, platform::IDCANCEL);
    // Nothing is listed: the cancelled lookup's answer is never shown.
    EXPECT_TRUE(run.listed.empty());
    EXPECT_EQ(run.cursorAfter, platform::Cursor::Arrow) << "the wait cursor ends with the lookup";
    ASSERT_EQ(run.marks.size(), 1u);
    EXPECT_FALSE(run.marks[0]);
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_EQ(server.requests(), 1);
}

}  // namespace
}  // namespace trek
