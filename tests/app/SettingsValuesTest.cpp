// The values the program hands to gps, tours and the formatting, read from
// the stored flag words: each row names the bits as they are stored (word,
// lowest bit, width), writes them cleared and then set on the default words,
// and compares the value built with the one expected.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/SettingsValues.h"
#include "platform/core/Registry.h"
#include "settings/Settings.h"

namespace trek {
namespace {

// Everything built from one state of the settings.
struct Built {
    GpsFilterSettings filters;
    GpsReceiverOptions receiver;
    RecordingSettings recording;
    DisplayFormat display;
    int importColour = -1;
};

Built BuildAll(const Settings& settings) {
    return {GpsFiltersOf(settings.flags), GpsReceiverOptionsOf(settings), RecordingSettingsOf(settings.flags),
            DisplayFormatOf(settings), ImportColourOf(settings.flags)};
}

void Store(uint32_t& word, unsigned lo, unsigned width, uint32_t value) {
    const uint32_t mask = (width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u) << lo;
    word = (word & ~mask) | ((value << lo) & mask);
}

TEST(SettingsValues, EachStoredFlagReachesItsValue) {
    const struct {
        const char* what;
        uint32_t FlagWords::*word;
        unsigned lo, width;
        uint32_t set;                    // stored in the field; the clear state stores 0
        int64_t whenClear, whenSet;      // what the value reads then
        int64_t (*value)(const Built&);
    } rows[] = {
        // cfg5: the position filter, and averaging for recording
        {"position filter on", &FlagWords::cfg5, 7, 1, 1, 0, 1, [](const Built& b) -> int64_t { return b.filters.positionOn; }},
        {"position filter window", &FlagWords::cfg5, 0, 7, 9, 0, 9, [](const Built& b) -> int64_t { return b.filters.positionWindow; }},
        {"position speed limit", &FlagWords::cfg5, 8, 7, 7, 0, 7, [](const Built& b) -> int64_t { return b.filters.positionSpeedLimit; }},
        {"averaged recording (filter on)", &FlagWords::cfg5, 15, 1, 1, 0, 1, [](const Built& b) -> int64_t { return b.recording.smoothed; }},
        // cfg6: the course filter
        {"course filter on", &FlagWords::cfg6, 7, 1, 1, 0, 1, [](const Built& b) -> int64_t { return b.filters.courseOn; }},
        {"course filter window", &FlagWords::cfg6, 0, 7, 3, 0, 3, [](const Built& b) -> int64_t { return b.filters.courseWindow; }},
        {"course threshold", &FlagWords::cfg6, 8, 7, 5, 0, 5, [](const Built& b) -> int64_t { return b.filters.courseMinSpeed; }},
        {"course limit", &FlagWords::cfg6, 25, 7, 33, 0, 33, [](const Built& b) -> int64_t { return b.filters.courseClearSpeed; }},
        // cfg4: external receiver, pause, colour of new (and imported) tours, coordinate form
        {"external receiver", &FlagWords::cfg4, 22, 1, 1, 0, 1, [](const Built& b) -> int64_t { return b.receiver.external; }},
        {"recording paused", &FlagWords::cfg4, 7, 1, 1, 0, 1, [](const Built& b) -> int64_t { return b.recording.paused; }},
        {"import colour", &FlagWords::cfg4, 16, 4, 3, 0, 3, [](const Built& b) -> int64_t { return b.importColour; }},
        {"coordinates dms (1)", &FlagWords::cfg4, 20, 2, 1, int64_t(CoordinateFormat::DegMin), int64_t(CoordinateFormat::DegMinSec),
         [](const Built& b) -> int64_t { return int64_t(b.display.coordinates); }},
        {"coordinates degrees", &FlagWords::cfg4, 20, 2, 2, int64_t(CoordinateFormat::DegMin), int64_t(CoordinateFormat::Degrees),
         [](const Built& b) -> int64_t { return int64_t(b.display.coordinates); }},
        {"coordinates dms (3)", &FlagWords::cfg4, 20, 2, 3, int64_t(CoordinateFormat::DegMin), int64_t(CoordinateFormat::DegMinSec),
         [](const Built& b) -> int64_t { return int64_t(b.display.coordinates); }},
        // cfg1: units
        {"imperial units", &FlagWords::cfg1, 14, 2, 1, int64_t(UnitSystem::Metric), int64_t(UnitSystem::Imperial),
         [](const Built& b) -> int64_t { return int64_t(b.display.units); }},
        {"nautical units (2)", &FlagWords::cfg1, 14, 2, 2, int64_t(UnitSystem::Metric), int64_t(UnitSystem::Nautical),
         [](const Built& b) -> int64_t { return int64_t(b.display.units); }},
        {"nautical units (3)", &FlagWords::cfg1, 14, 2, 3, int64_t(UnitSystem::Metric), int64_t(UnitSystem::Nautical),
         [](const Built& b) -> int64_t { return int64_t(b.display.units); }},
        // cfg7: recording profile and manual distance
        {"recording profile", &FlagWords::cfg7, 6, 3, 2, int64_t(FilterMode::Motorised), int64_t(FilterMode::OnFoot),
         [](const Built& b) -> int64_t { return int64_t(b.recording.mode); }},
        {"manual distance", &FlagWords::cfg7, 9, 23, 250, 0, 250, [](const Built& b) -> int64_t { return b.recording.manualDistance; }},
    };
    platform::Registry registry;
    Settings settings(registry, "");
    settings.load();
    const FlagWords defaults = settings.flags;
    for (const auto& row : rows) {
        settings.flags = defaults;
        // Averaging for recording counts only with the position filter on.
        if (row.word == &FlagWords::cfg5 && row.lo == 15) Store(settings.flags.cfg5, 7, 1, 1);
        Store(settings.flags.*row.word, row.lo, row.width, 0);
        EXPECT_EQ(row.value(BuildAll(settings)), row.whenClear) << row.what << ": cleared";
        Store(settings.flags.*row.word, row.lo, row.width, row.set);
        EXPECT_EQ(row.value(BuildAll(settings)), row.whenSet) << row.what << ": set to " << row.set;
    }

    // Averaging meant for recording, with the filter itself off: raw positions are recorded.
    settings.flags = defaults;
    Store(settings.flags.cfg5, 15, 1, 1);
    Store(settings.flags.cfg5, 7, 1, 0);
    EXPECT_FALSE(RecordingSettingsOf(settings.flags).smoothed);
}

TEST(SettingsValues, PauseTogglesTheStoredBit) {
    FlagWords flags;
    Store(flags.cfg4, 7, 1, 0);
    ToggleRecordingPause(flags);
    EXPECT_EQ(flags.cfg4 >> 7 & 1, 1u);
    EXPECT_TRUE(RecordingSettingsOf(flags).paused);
    ToggleRecordingPause(flags);
    EXPECT_EQ(flags.cfg4 >> 7 & 1, 0u);
}

}  // namespace
}  // namespace trek
