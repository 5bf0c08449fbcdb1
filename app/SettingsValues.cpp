/*
 * Turns the settings record into the plain values that the display, GPS receiver and tour
 * recording code take, so those layers never read settings themselves. Most functions copy
 * flag-word fields one to one. The tour-stats store maps between TourStats and the stored
 * recorded-tour record. The recording environment hands over a closure that reads the flags anew
 * each time it is called.
 */
#include "app/SettingsValues.h"

namespace trek {

DisplayFormat DisplayFormatOf(const Settings& settings) {
    DisplayFormat d;
    d.units = settings.flags.unitSystem();
    d.coordinates = settings.flags.coordinateFormat();
    d.eastLetter = settings.eastLetter();
    return d;
}

GpsFilterSettings GpsFiltersOf(const FlagWords& flags) {
    GpsFilterSettings s;
    s.positionOn = flags.fltOn() != 0;
    s.positionWindow = flags.fltWindow();
    s.positionSpeedLimit = flags.fltSpeedThreshold();
    s.courseOn = flags.courseFltOn() != 0;
    s.courseWindow = flags.courseWindow();
    s.courseMinSpeed = flags.courseThreshold();
    s.courseClearSpeed = flags.courseLimit();
    return s;
}

GpsReceiverOptions GpsReceiverOptionsOf(const Settings& settings) {
    GpsReceiverOptions o;
    o.external = settings.flags.gpsBt() != 0;
    o.filters = GpsFiltersOf(settings.flags);
    return o;
}

RecordingSettings RecordingSettingsOf(const FlagWords& flags) {
    RecordingSettings r;
    r.mode = FilterMode(flags.recordingProfile());
    r.manualDistance = flags.fltDistSel();
    // Averaging for recording needs the position filter to be on as well; the recording bit alone
    // gives false.
    r.smoothed = flags.fltOn() && flags.fltRec();
    r.paused = flags.recordingPaused() != 0;
    return r;
}

// Any non-zero pause value counts as set, so toggling from 1 or more writes 0, and from 0 writes
// 1.
void ToggleRecordingPause(FlagWords& flags) { flags.set_recordingPaused(flags.recordingPaused() ? 0 : 1); }

int ImportColourOf(const FlagWords& flags) { return static_cast<int>(flags.tourDefColourNew()); }

TourStats SettingsTourStatsStore::load() const {
    const RecordedTour r = settings_.loadRecordedTour();
    TourStats s;
    s.path = r.file;
    s.points = r.points;
    s.startTime = r.startTime;
    s.distance = r.distance;
    // The stored record has no active bit of its own: a non-empty file name is what marks it as
    // active.
    s.active = r.file.empty() ? 0 : 1;
    return s;
}

void SettingsTourStatsStore::save(const TourStats& stats) {
    RecordedTour r;
    // An inactive TourStats saves a default RecordedTour, so the next load finds an empty file
    // name and reports inactive.
    if (stats.active) {
        r.file = stats.path;
        r.points = stats.points;
        r.startTime = stats.startTime;
        r.distance = stats.distance;
    }
    settings_.saveRecordedTour(r);
}

TourRecording::Environment RecordingEnvironmentOf(Settings& settings, TourStatsStore& store) {
    TourRecording::Environment env;
    // The closure holds settings by reference, so the flags are read at call time and settings
    // must outlive the environment.
    env.settings = [&settings] { return RecordingSettingsOf(settings.flags); };
    env.stats = &store;
    return env;
}

}  // namespace trek
