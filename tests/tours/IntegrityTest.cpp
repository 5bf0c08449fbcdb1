// A tour file keeps what was measured and says when it is damaged: points
// carry the time of their fix, a missing altitude is no altitude, and a file
// cut short is reported as such while the recorder still continues its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "gps/GpsTime.h"
#include "tests/tours/TourTestSupport.h"
#include "tours/PointStatistics.h"
#include "tours/TourRecorder.h"
#include "tours/TourTime.h"

namespace trek::test {
namespace {

// Fixed start coordinates in the tour's geo units; the tests step away from them in multiples of
// 100 units.
constexpr int32_t kLon = 20100374;
constexpr int32_t kLat = 83980531;

// TZ for the test's lifetime (the zone rules decide what local time is).
class Zone {
public:
    // The constructor saves TZ if it is set, sets the new zone and calls tzset so the C library's
    // local-time functions use it. The destructor restores the old value, or unsets TZ if there
    // was none, so later tests see the original zone.
    explicit Zone(const char* tz) {
        // The comma operator stores the old value and records that one existed.
        if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~Zone() {
        if (had_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    bool had_ = false;
};

// A recorded tour of `points` track points.
void Record(const std::string& path, int points) {
    // Time marks are turned off for these recordings.
    Tour tour("t", path);
    TourRecorder::Options options;
    options.timeMarks = false;
    TourRecorder recorder(tour, options);
    ASSERT_TRUE(recorder.start());
    // A failing ASSERT here returns only from Record, not from the calling test, which then goes
    // on with a shorter file.
    for (int i = 0; i < points; ++i) ASSERT_TRUE(recorder.appendPoint(kLon + i * 100, kLat, 1000, 50, false, 0, true));
}

// Each case writes the first `keep` bytes of a good 5-point file. It then checks the state, the
// number of whole points, that size equals the bytes kept, and that the report contains the
// expected text. A 60-byte file is shorter than the tour header, so no point is counted.
TEST(TourIntegrity, DamagedFilesAreReportedWithTheirWholePoints) {
    ScratchDir dir;
    const std::string good = dir.file("good.TUR");
    Record(good, 5);
    const std::vector<uint8_t> bytes = ReadAll(good);
    struct Case {
        const char* name;
        size_t keep;  // bytes kept of the good file
        TourCheck::State state;
        uint32_t wholePoints;
        const char* text;  // part of the report
    } cases[] = {
        {"intact", bytes.size(), TourCheck::State::Intact, 5, ""},
        {"cut in the last point", bytes.size() - 10, TourCheck::State::Damaged, 4, "after 4 whole points"},
        {"cut in a word", bytes.size() - 38, TourCheck::State::Damaged, 3, "after 3 whole points"},
        {"60 bytes", 60, TourCheck::State::Damaged, 0, "too short for a tour header (0 whole points)"},
        {"run start only", 8, TourCheck::State::Damaged, 0, "too short for a tour header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("case.TUR");
        // The byte count is cast to long so it can be added to the vector iterator.
        ASSERT_TRUE(WriteAll(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(c.keep))));
        Tour tour("case", path);
        const TourCheck check = CheckTourFile(tour);
        EXPECT_EQ(check.state, c.state);
        EXPECT_EQ(check.wholePoints, c.wholePoints);
        EXPECT_EQ(check.size, c.keep);
        const std::string text = TourCheckText(check, path);
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        if (c.state == TourCheck::State::Damaged) {
            // rfind with position 0 returns 0 only when the text starts with "<path> is damaged:
            // ".
            EXPECT_EQ(text.rfind(path + " is damaged: ", 0), 0u) << text;
        }
        // Converting would make a good tour of fewer points.
        if (c.state == TourCheck::State::Damaged) {
            // convert returns an empty optional for a damaged file instead of writing a tour that
            // lacks the cut points.
            EXPECT_FALSE(TourRecorder::convert(path).has_value());
        }
    }
    // Eight bytes that are not the start of a tour give NotATour, while the first 8 bytes of a
    // real tour give Damaged in the "run start only" case.
    ASSERT_TRUE(WriteAll(dir.file("other.TUR"), {1, 2, 3, 4, 5, 6, 7, 8}));
    Tour other("other", dir.file("other.TUR"));
    EXPECT_EQ(CheckTourFile(other).state, TourCheck::State::NotATour);
}

TEST(TourIntegrity, TheRecorderStillContinuesAFileACrashCut) {
    ScratchDir dir;
    const std::string path = dir.file("crash.TUR");
    Record(path, 5);
    std::vector<uint8_t> bytes = ReadAll(path);
    // Cutting the last 10 bytes leaves 4 whole points, as in the "cut in the last point" case.
    bytes.resize(bytes.size() - 10);
    ASSERT_TRUE(WriteAll(path, bytes));
    {
        Tour tour("crash", path);
        ASSERT_EQ(CheckTourFile(tour).state, TourCheck::State::Damaged);
        // Continuing the recording drops the cut record and goes on.
        TourRecorder::Options options;
        options.timeMarks = false;
        TourRecorder recorder(tour, options);
        ASSERT_TRUE(recorder.start());
        // The 4 whole points plus this new one give the 5 points and the Intact state checked
        // below.
        ASSERT_TRUE(recorder.appendPoint(kLon + 900, kLat, 1000, 50, false, 0, true));
    }
    Tour tour("crash", path);
    const TourCheck check = CheckTourFile(tour);
    EXPECT_EQ(check.state, TourCheck::State::Intact);
    EXPECT_EQ(check.wholePoints, 5u);
}

TEST(TourIntegrity, LivePointsCarryTheLocalTimeOfTheirFix) {
    // A log replayed faster than real time: the program clock is elsewhere.
    Zone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // The program clock stands at 1000, far from the fix times, so a time that matches a
    // fix-derived value must come from the fix and not from the clock.
    FakeClock clock(1000);
    ScratchDir dir;
    Tour tour("live", dir.file("live.TUR"));
    GpsFix fix;
    fix.position.fixMode = 3;
    fix.position.satellitesUsed = 6;
    TourRecorder::Options options;
    options.fix = &fix;
    // The last time mark is kept across recorder instances through a static call, so it is reset
    // before recording.
    TourRecorder::resetLastTimeMark();
    {
        TourRecorder recorder(tour, options);
        // The fix time is set before start(), so the run's opening time mark carries 09:30 UTC.
        fix.gpsTime = GpsSecondsSince1980(2024, 5, 18, 9, 30, 0);
        ASSERT_TRUE(recorder.start());
        ASSERT_TRUE(recorder.appendPoint(kLon, kLat, 1000, 50, false, 0, true));
        // The two points after this both carry 09:38 UTC, and so do the timestamp and the run end.
        fix.gpsTime = GpsSecondsSince1980(2024, 5, 18, 9, 38, 0);
        ASSERT_TRUE(recorder.appendPoint(kLon + 100, kLat, 1000, 50, false, 0, true));
        ASSERT_TRUE(recorder.appendPoint(kLon + 100, kLat, 1000, 50, true, 0, true));
        ASSERT_TRUE(recorder.appendAttached(" TimeStamp"));
        recorder.closeRun(true);
    }
    RecordingWalker walker;
    ASSERT_TRUE(walker.walk(&tour));
    // Summer time in Berlin: UTC + 2 hours.
    const uint32_t start = TourTimeFromCalendar({2024, 5, 18, 11, 30, 0});
    const uint32_t later = TourTimeFromCalendar({2024, 5, 18, 11, 38, 0});
    ASSERT_EQ(walker.points().size(), 3u);
    EXPECT_EQ(walker.points()[0].time, start);
    EXPECT_EQ(walker.points()[1].time, later);
    std::vector<uint32_t> marks, stamps, ends;
    // The loop takes the first value of each time mark, the third value of each run end, and the
    // time of each attached timestamp record.
    for (const Event& e : walker.events) {
        if (e.kind == "mark") marks.push_back(e.values[0]);
        if (e.kind == "end") ends.push_back(e.values[2]);
        if (e.kind == "attached" && e.attached.isTimeStamp()) stamps.push_back(TimeStampRecord::from(e.attached)->time);
    }
    // The time mark and the timestamp mark carry the walk's times, not the clock's.
    ASSERT_FALSE(marks.empty());
    EXPECT_EQ(marks[0], start);
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_EQ(stamps[0], later);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], later);
    EXPECT_EQ(CalendarFromTourTime(walker.points()[0].time).year, 2024);
    EXPECT_EQ(tour.dateText(), "2024/05/18");
    // Winter: UTC + 1.
    EXPECT_EQ(TourTimeFromGpsTime(GpsSecondsSince1980(2024, 1, 10, 9, 0, 0)),
              TourTimeFromCalendar({2024, 1, 10, 10, 0, 0}));
    // GPS time 0 maps to tour time 0 rather than to a converted date.
    EXPECT_EQ(TourTimeFromGpsTime(0), 0u);
}

// Points without altitude still count as points but are skipped for climb, descent, minimum and
// maximum. A climb across a gap is measured from the last known altitude, 50000 to 53000 cm,
// giving 3000. A 10 cm rise gives no ascent.
TEST(TourIntegrity, APointWithoutAltitudeTakesNoPartInClimbAndDescent) {
    struct Case {
        const char* name;
        std::vector<int32_t> altitudes;  // cm
        int32_t ascent, descent, minimum, maximum;
    } cases[] = {
        {"flat with a gap", {50000, 50000, tourfile::kNoAltitude, 50000}, 0, 0, 50000, 50000},
        {"starts without", {tourfile::kNoAltitude, 50000, 50010}, 0, 0, 50000, 50010},
        {"climb across a gap", {50000, tourfile::kNoAltitude, 53000}, 3000, 0, 50000, 53000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        Tour tour("alt", dir.file("alt.TUR"));
        {
            TourRecorder::Options options;
            options.timeMarks = false;
            TourRecorder recorder(tour, options);
            ASSERT_TRUE(recorder.start());
            int i = 0;
            for (int32_t alt : c.altitudes) {
                TourPoint p;
                p.lon = kLon + 100 * i++;
                p.lat = kLat;
                p.alt = alt;
                // appendRecord takes a whole TourPoint, so kNoAltitude can be written as the
                // altitude.
                ASSERT_TRUE(recorder.appendRecord(p, false, 0, true));
            }
        }
        TourWalker walker;
        ASSERT_TRUE(walker.walk(&tour));
        const WalkStatistics& s = walker.statistics();
        EXPECT_EQ(s.points, c.altitudes.size());
        EXPECT_EQ(s.ascent, c.ascent);
        EXPECT_EQ(s.descent, c.descent);
        EXPECT_EQ(s.minAltitude, c.minimum);
        EXPECT_EQ(s.maxAltitude, c.maximum);
    }
}

// The three points are 60 time units apart, at 5000, 5060 and 5120. After a POI is attached to the
// first point, statistics for the third must still start at 5000 and last 120.
TEST(TourIntegrity, ATrackPointThatGetsAPoiKeepsStartingTheTour) {
    ScratchDir dir;
    Tour tour("poi", dir.file("poi.TUR"));
    std::vector<uint32_t> offsets;
    {
        TourRecorder recorder(tour, TourRecorder::Options{});
        ASSERT_TRUE(recorder.start());
        for (uint32_t i = 0; i < 3; ++i) {
            ASSERT_TRUE(recorder.appendRecord(MakePoint(kLon, kLat + int32_t(i) * 15679, 50000, 36, 5000 + 60 * i), false,
                                              0, true));
            // The file offset of each point is kept so that points can be addressed later for the
            // POI and the statistics.
            offsets.push_back(recorder.lastPointOffset());
        }
    }
    ASSERT_TRUE(TourRecorder::attachPoiToPoint(tour, offsets[0], "Hut"));
    const auto s = ComputePointStatistics(tour, offsets[2]);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->startTime, 5000u);
    EXPECT_EQ(s->duration, 120u);
}

}  // namespace
}  // namespace trek::test
