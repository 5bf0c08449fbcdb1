// The recording filter of every mode, kilometre marks, time marks, pause and
// continuing after a restart.
#include <gtest/gtest.h>

#include "tests/tours/TourTestSupport.h"
#include "platform/core/UserMessage.h"
#include "tours/TourRecording.h"
#include "tours/TourTime.h"

namespace trek::test {
namespace {

using namespace tourfile;

constexpr int32_t kLon = 20100374;
constexpr int32_t kLat = 83980531;

// Speeds in cm/s that give these tenths of km/h (x 36 / 100).
constexpr uint32_t k4Kmh = 112;     // 40
constexpr uint32_t k1_5Kmh = 42;    // 15
constexpr uint32_t k10Kmh = 278;    // 100
constexpr uint32_t k200Kmh = 5556;  // 2000

// TourStats kept in memory, as the settings keep them between runs.
struct MemoryStatsStore : TourStatsStore {
    TourStats stored;
    TourStats load() const override { return stored; }
    void save(const TourStats& stats) override { stored = stats; }
};

// Each test builds its recording through start(); the settings, the fix and the clock stay fixture
// members, so a test can change them between positions.
struct RecordingFixture : ::testing::Test {
    ScratchDir dir;
    FakeClock clock{TourTimeFromCalendar({2024, 6, 1, 8, 0, 0})};
    RecordingSettings settings;  // what the recording reads at every position
    MemoryStatsStore stats;
    GpsFix fix;
    std::shared_ptr<Tour> tour = std::make_shared<Tour>("rec", dir.file("rec.TUR"));
    std::unique_ptr<TourRecording> recording;

    void SetUp() override {
        TourRecorder::resetLastTimeMark();
        settings.smoothed = false;
        settings.paused = false;
        fix.position.fixMode = 3;
        fix.position.satellitesUsed = 7;
    }

    // The lambda returns a copy of `settings` each time it is called, so a change such as setting
    // the pause takes effect at the next position.
    TourRecording::Environment environment() { return {[this] { return settings; }, &stats}; }
    // Mode and manual distance are set before the recording is built, since the recording reads
    // its settings through environment().
    void start(FilterMode mode, uint32_t manual = 100) {
        settings.mode = mode;
        settings.manualDistance = manual;
        recording = std::make_unique<TourRecording>(tour, &fix, environment());
        ASSERT_TRUE(recording->startNew(2));
    }
    // Sets every fix field, advances the clock by one and hands the position to the recording. The
    // result tells whether a point was written, so the tests compare it with the expected filter
    // decision.
    bool offer(int32_t lon, int32_t lat, uint32_t speed, uint16_t course = 0, int32_t alt = 0) {
        fix.position.lon = lon;
        fix.position.lat = lat;
        fix.position.speed = speed;
        fix.position.course = course;
        fix.position.altitude = alt;
        clock.now += 1;
        return recording->onPosition();
    }
    // The tour file is walked anew on each call; if `out` is given, it receives a copy of the
    // walker, including its events.
    std::vector<TourPoint> walkPoints(RecordingWalker* out = nullptr) {
        RecordingWalker w;
        EXPECT_TRUE(w.walk(tour.get()));
        if (out) *out = w;
        return w.points();
    }
};

TEST_F(RecordingFixture, StandingStillRecordsNothing) {
    start(FilterMode::Motorised);
    // Jitter of up to 80 and 30 units at speed 0 never passes the filter.
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(offer(kLon + (i % 3) * 40, kLat - (i % 2) * 30, 0));
    EXPECT_FALSE(offer(0, 0, k10Kmh));  // no position
    EXPECT_TRUE(walkPoints().empty());
}

TEST_F(RecordingFixture, MotorisedThresholdGrowsWithSpeedUpTo120) {
    struct Row {
        uint32_t speed;
        int32_t below, above;  // northward steps in geo units
    };
    // d^2 > 2 x vcap^2: 141.4 units at 10 km/h; 1697.1 units from 120 km/h on.
    const Row rows[] = {{k10Kmh, 141, 142}, {k200Kmh, 1697, 1698}};
    start(FilterMode::Motorised);
    int32_t lat = kLat;
    // The first position is always recorded. `lat` then advances only by recorded steps, so each
    // row is measured from the last recorded point.
    ASSERT_TRUE(offer(kLon, lat, k10Kmh));
    for (const Row& r : rows) {
        EXPECT_FALSE(offer(kLon, lat + r.below, r.speed)) << r.speed;
        EXPECT_TRUE(offer(kLon, lat + r.above, r.speed)) << r.speed;
        lat += r.above;
    }
    const auto points = walkPoints();
    ASSERT_EQ(points.size(), 3u);
    // Speeds are stored in tenths of km/h: 278 cm/s is stored as 100 and 5556 cm/s as 2000.
    EXPECT_EQ(points[1].speed, 100);
    EXPECT_EQ(points[2].speed, 2000);
    EXPECT_EQ(points[2].fix, 3);
    EXPECT_EQ(points[2].sats, 7);
}

TEST_F(RecordingFixture, MotorisedRecordsAClimbWithoutMovement) {
    start(FilterMode::Motorised);
    // Altitudes are in cm: a change of 499 cm records nothing, while 500 cm records a point
    // without any horizontal movement.
    ASSERT_TRUE(offer(kLon, kLat, k4Kmh, 0, 10000));
    EXPECT_FALSE(offer(kLon, kLat, k4Kmh, 0, 10499));
    EXPECT_TRUE(offer(kLon, kLat, k4Kmh, 0, 10500));
}

TEST_F(RecordingFixture, OnFootRecordsBendsAtWalkingSpeedOnly) {
    start(FilterMode::OnFoot);
    // Course is in thousandths of a radian: 1571 is 90 degrees, 3142 is 180 and 6266 is 359. The
    // 20-unit step is 20 * 0.06378137 = 1.28 m.
    EXPECT_EQ(recording->minimumDistance(), 25);
    ASSERT_TRUE(offer(kLon, kLat, k4Kmh, 0));
    EXPECT_FALSE(offer(kLon, kLat + 20, k4Kmh, 0));     // about 1.3 m, straight on
    EXPECT_TRUE(offer(kLon + 20, kLat + 20, k4Kmh, 1571));  // turned to 90 degrees
    // At 1.5 km/h the course is not sampled and the bend is not recorded.
    EXPECT_FALSE(offer(kLon + 40, kLat + 20, k1_5Kmh, 3142));
    // 25 m is recorded whatever the course: 25 / 0.06378137 = 392 units north.
    EXPECT_FALSE(offer(kLon + 20, kLat + 20 + 390, k4Kmh, 1571));
    EXPECT_TRUE(offer(kLon + 20, kLat + 20 + 393, k4Kmh, 1571));
}

TEST_F(RecordingFixture, CrossingNorthIsNoBend) {
    start(FilterMode::OnFoot);
    // A turn from 359 to 1 degree is a 2-degree change; the 20- and 40-unit steps are far below 25
    // m, so only the first point is kept.
    ASSERT_TRUE(offer(kLon, kLat, k4Kmh, 6266));        // 359 degrees
    EXPECT_FALSE(offer(kLon, kLat + 20, k4Kmh, 18));    // 1 degree
    EXPECT_FALSE(offer(kLon, kLat + 40, k4Kmh, 6266));
    EXPECT_EQ(walkPoints().size(), 1u);
}

// Courses are averaged around the first value, so 5 after 355 counts as -5 rather than 365.
TEST(CourseAverager, UnwrapsAroundNorth) {
    CourseAverager a;
    a.add(350);
    a.add(355);
    a.markRecorded();
    a.add(5);
    // The sum -10 divided by 3 truncates to -3, which stands for 357 degrees.
    EXPECT_EQ(a.average(), (-10 - 5 + 5) / 3);
    // The mean of 350 and 355 truncates to 352, expressed as -8.
    EXPECT_EQ(a.recordedAverage(), 352 - 360);
    for (int i = 0; i < 20; ++i) a.add(10);
    // The averager keeps at most 10 values, so after 20 more values of 10 only those remain.
    EXPECT_EQ(a.count(), 10);
    EXPECT_EQ(a.average(), 10);
}

TEST(RecordingMinimumDistance, PerModeAndSource) {
    struct Row {
        FilterMode mode;
        bool dialog;
        int32_t expected;
    };
    const Row rows[] = {{FilterMode::BikeShip, false, 50}, {FilterMode::OnFoot, true, 25},
                        {FilterMode::Flying, false, 300},  {FilterMode::Flying, true, 2500},
                        {FilterMode::ManualDistance, true, 300}, {FilterMode::Motorised, false, 0}};
    // The 300 is the manual distance: it is returned only in ManualDistance mode, Motorised
    // returns 0, and Flying's minimum depends on the dialog flag.
    for (const Row& r : rows) EXPECT_EQ(RecordingMinimumDistance(r.mode, 300, r.dialog), r.expected);
}

TEST_F(RecordingFixture, ManualDistanceMode) {
    start(FilterMode::ManualDistance, 10);
    ASSERT_TRUE(offer(kLon, kLat, k10Kmh));
    // 150 units north is 9.57 m, below the 10 m manual distance; 157 units is 10.01 m.
    EXPECT_FALSE(offer(kLon, kLat + 150, k10Kmh));  // 9.6 m
    EXPECT_TRUE(offer(kLon, kLat + 157, k10Kmh));   // 10.01 m
}

TEST_F(RecordingFixture, KilometreMarksStartAtZeroAndFollowEvery1000m) {
    start(FilterMode::ManualDistance, 100);
    std::string told;
    // The hook catches the message that turning kilometre marks on shows, and it is removed at
    // once so later code does not write into `told`.
    platform::SetUserMessageHook([&](const std::string& t, const std::string&) { told = t; });
    recording->setKilometreMarks(true);
    platform::SetUserMessageHook(nullptr);
    EXPECT_EQ(told, "Es wird alle 1000m ein Zeitstempel aufgezeichnet.");
    // 200 m steps north: 3136 units.
    for (int i = 0; i <= 12; ++i) ASSERT_TRUE(offer(kLon, kLat + i * 3136, k10Kmh));
    RecordingWalker w;
    const auto points = walkPoints(&w);
    std::vector<uint32_t> markedAt;
    for (size_t i = 0; i < points.size(); ++i) {
        if (points[i].hasAttached()) markedAt.push_back(uint32_t(i));
    }
    // Marks at 0 m and after 1000 m and 2000 m of recorded distance (just
    // above 1000 m: the steps are 200.02 m).
    const std::vector<uint32_t> expected = {1, 8, 14};
    EXPECT_EQ(markedAt, expected);
    int stamps = 0;
    for (const Event& e : w.events) stamps += e.kind == "attached" && e.attached.isTimeStamp();
    // One timestamp is recorded for each of the three marks.
    EXPECT_EQ(stamps, 3);
    EXPECT_NEAR(recording->distance(), 2400, 1);
}

TEST_F(RecordingFixture, TimeMarksFixInfoAndRunEnd) {
    start(FilterMode::Motorised);
    const uint32_t begin = clock.now;
    ASSERT_TRUE(offer(kLon, kLat, k10Kmh));
    // Together with the one unit each offer adds, the clock moves past the time-mark intervals, so
    // marks follow the first and third points.
    clock.now += 300;
    ASSERT_TRUE(offer(kLon, kLat + 1000, k10Kmh));
    clock.now += 400;
    ASSERT_TRUE(offer(kLon, kLat + 2000, k10Kmh));
    ASSERT_TRUE(recording->close());
    RecordingWalker w;
    walkPoints(&w);
    std::vector<std::string> kinds;
    for (const Event& e : w.events) {
        if (e.kind == "point" || e.kind == "mark" || e.kind == "fix" || e.kind == "end") kinds.push_back(e.kind);
    }
    const std::vector<std::string> expected = {"point", "mark", "fix", "point", "point", "mark", "point", "end"};
    EXPECT_EQ(kinds, expected);
    const Event& end = w.events.back();
    ASSERT_EQ(end.kind, "end");
    // The run end holds the distance in metres (2000 units, about 127.6 m), the duration since the
    // start, and the end time.
    EXPECT_NEAR(double(end.values[0]), 2000 * 0.06378137, 1.0);
    EXPECT_EQ(end.values[2], clock.now);
    EXPECT_EQ(end.values[1], clock.now - begin);
    // Closing the recording marks the stored stats as no longer active.
    EXPECT_FALSE(stats.load().active);
}

TEST_F(RecordingFixture, PauseStopsTheFilterAndTheLastPoint) {
    start(FilterMode::Motorised);
    ASSERT_TRUE(offer(kLon, kLat, k10Kmh));
    settings.paused = true;  // the pause command
    // While paused, even a 5000-unit step records nothing, and close() then adds no closing point,
    // so only the first point remains.
    EXPECT_FALSE(offer(kLon, kLat + 5000, k10Kmh));
    ASSERT_TRUE(recording->close());
    EXPECT_EQ(walkPoints().size(), 1u);
}

TEST_F(RecordingFixture, ContinuesAfterARestart) {
    start(FilterMode::Motorised);
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(offer(kLon, kLat + i * 1000, k10Kmh));
    const double before = recording->distance();
    // The data is flushed before the recording is destroyed without close(), so the file holds
    // every point, as after a crash.
    recording->recorder().flush();
    recording.reset();  // the program ends without closing the run

    const TourStats saved = stats.load();
    EXPECT_TRUE(saved.active);
    EXPECT_EQ(saved.path, tour->path());
    EXPECT_GE(saved.points, 26u);  // saved every 25 points

    auto again = std::make_shared<Tour>("rec", saved.path);
    TourRecording resumed(again, &fix, environment());
    ASSERT_TRUE(resumed.resume());
    // The distance continues from the last save (every 25 points).
    EXPECT_EQ(resumed.distance(), double(saved.distance));
    // The saved distance trails the live distance, because it is written only at the periodic
    // saves.
    EXPECT_LE(saved.distance, before);
    EXPECT_GT(saved.distance, 0u);
    fix.position.lat = kLat + 40000;
    clock.now += 5;
    ASSERT_TRUE(resumed.onPosition());
    ASSERT_TRUE(resumed.close());
    EXPECT_FALSE(stats.load().active);

    tour = again;
    RecordingWalker w;
    const auto points = walkPoints(&w);
    // The 30 earlier points, the new point and the closing point make 32.
    EXPECT_EQ(points.size(), 30u + 2u);  // the new point and the closing point
    int runStarts = 0;
    for (const Event& e : w.events) runStarts += e.kind == "start";
    EXPECT_EQ(runStarts, 2);
    TourRecording third(std::make_shared<Tour>("rec", saved.path), &fix, environment());
    // close() cleared the active flag, so a further resume() is refused.
    EXPECT_FALSE(third.resume());
}

}  // namespace
}  // namespace trek::test
