#pragma once
// The tour being recorded across program runs: at start the tour named by
// "CurTour" is opened for recording again (a new run in the same file, with
// the saved counters); at exit its name and counters are stored and the file
// is closed, so that the next start continues it.
#include <memory>
#include <string>

#include "app/SettingsValues.h"
#include "tours/TourRecording.h"

namespace trek {

struct GpsFix;

class RecordingSession {
public:
    // On the process-wide settings, which keep the recording state across runs.
    explicit RecordingSession(const GpsFix* fix) : RecordingSession(fix, Settings::instance()) {}
    RecordingSession(const GpsFix* fix, Settings& settings) : fix_(fix), settings_(settings), store_(settings) {}
    ~RecordingSession();

    // False (and no current tour) when nothing was being recorded or the
    // file cannot be opened.
    bool reopen();
    bool active() const { return recording_ != nullptr; }
    std::string tourName() const;
    std::string tourPath() const;
    // A new fix: the recorder's filter decides (nothing while paused).
    bool onPosition();
    // A new tour file at `path` recorded from now on (colour 0..6 for the file).
    // False when a tour is being recorded already or the file cannot be started;
    // an existing file is never overwritten.
    bool startNew(const std::string& path, int colour, std::string* error);
    // Closes the run: a last point unless paused, the run-end record; the tour
    // is not continued at the next start.
    bool close();
    // Exit: "CurTour" and the counters stored, buffered points written, file closed.
    void closeForExit();
    TourRecording* recording() { return recording_.get(); }

private:
    TourRecording::Environment environment() { return RecordingEnvironmentOf(settings_, store_); }

    const GpsFix* fix_;
    Settings& settings_;
    SettingsTourStatsStore store_;
    std::shared_ptr<Tour> tour_;
    std::unique_ptr<TourRecording> recording_;
};

}  // namespace trek
