/*
 * Keeps the one tour being recorded and carries it across program runs through the tour statistics
 * stored in the settings. reopen() reads those statistics at start and resumes the named file.
 * closeForExit() writes them with active set so the next start continues. startNew() and close()
 * begin and end a recording within a run. tour_ and recording_ are set and cleared together, so
 * active() also tells whether a tour is current.
 */
#include "app/RecordingSession.h"

#include "platform/core/Files.h"
#include "platform/core/Paths.h"

namespace trek {

RecordingSession::~RecordingSession() = default;

bool RecordingSession::reopen() {
    // Tour and recording are built in locals and moved into the members only after every step
    // succeeds, so any failure leaves no current tour.
    const TourStats saved = store_.load();
    if (!saved.active || saved.path.empty()) return false;
    // The stored name is the path the recorder wrote.
    if (!platform::FileExists(saved.path)) return false;
    auto tour = std::make_shared<Tour>(platform::PathStem(saved.path), saved.path);
    if (!tour->readHeader()) return false;
    auto recording = std::make_unique<TourRecording>(tour, fix_, environment());
    if (!recording->resume()) return false;
    tour_ = std::move(tour);
    recording_ = std::move(recording);
    return true;
}

bool RecordingSession::startNew(const std::string& path, int colour, std::string* error) {
    if (recording_) {
        if (error) *error = "A tour is being recorded already: " + tour_->path();
        return false;
    }
    if (platform::FileExists(path)) {
        if (error) *error = "The file exists already: " + path;
        return false;
    }
    auto tour = std::make_shared<Tour>(platform::PathStem(path), path);
    auto recording = std::make_unique<TourRecording>(tour, fix_, environment());
    // Nothing is stored on failure; the new local objects are dropped when the function returns.
    if (!recording->startNew(colour)) {
        if (error) *error = "Error while writing file " + path + "!";
        return false;
    }
    tour_ = std::move(tour);
    recording_ = std::move(recording);
    return true;
}

bool RecordingSession::close() {
    if (!recording_) return false;
    // Members are cleared even when closing fails, so a failed close still ends the session; the
    // result only reports it.
    bool ok = recording_->close();
    recording_.reset();
    tour_.reset();
    return ok;
}

std::string RecordingSession::tourName() const { return tour_ ? tour_->displayName() : std::string(); }

std::string RecordingSession::tourPath() const { return tour_ ? tour_->path() : std::string(); }

bool RecordingSession::onPosition() { return recording_ && recording_->onPosition(); }

void RecordingSession::closeForExit() {
    if (!recording_) return;
    TourRecorder& recorder = recording_->recorder();
    recorder.flush();
    TourStats stats = recorder.stats();
    // Setting active is what makes the next reopen() continue this file instead of starting empty.
    stats.active = 1;
    stats.path = tour_->path();
    stats.distance = static_cast<uint32_t>(recording_->distance());
    store_.save(stats);
    // The recorder writes what is still buffered and lets go of the file.
    recording_.reset();
    tour_.reset();
}

}  // namespace trek
