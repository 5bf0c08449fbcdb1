#pragma once
// The values that geo, gps and tours take, made from the settings record.
// Only the program (app/) and trektool read the settings; the layers below
// get what they need from here, as values or through small interfaces.
#include <functional>

#include "geo/DisplayFormat.h"
#include "gps/GpsReceiver.h"
#include "settings/Settings.h"
#include "tours/TourRecording.h"

namespace trek {

// Unit system and coordinate form of the flag words, east letter of the UI language.
DisplayFormat DisplayFormatOf(const Settings& settings);

// The position filter (cfg5) and the course filter (cfg6).
GpsFilterSettings GpsFiltersOf(const FlagWords& flags);
// A receiver's options from the settings: an external source (the
// "Bluetooth/external/virtual" choice) and the filters. The caller adds loop,
// clock and the rest.
GpsReceiverOptions GpsReceiverOptionsOf(const Settings& settings);

// Recording profile and manual distance (cfg7), averaging for recording
// (cfg5) and the pause bit (cfg4).
RecordingSettings RecordingSettingsOf(const FlagWords& flags);
// tour_pause: toggles the pause bit of cfg4; the recording sees it at its next position.
void ToggleRecordingPause(FlagWords& flags);

// The colour index an imported tour gets: the colour of new tours (cfg4).
int ImportColourOf(const FlagWords& flags);

// TourStats in the settings ("CurTour", "TourPoint", "Duration", "Distance").
// An inactive record is stored empty; a stored record with a file loads as active.
class SettingsTourStatsStore : public TourStatsStore {
public:
    explicit SettingsTourStatsStore(Settings& settings) : settings_(settings) {}
    TourStats load() const override;
    void save(const TourStats& stats) override;

private:
    Settings& settings_;
};

// A recording's environment on `settings`: its flags read at every position,
// TourStats kept in `store`.
TourRecording::Environment RecordingEnvironmentOf(Settings& settings, TourStatsStore& store);

}  // namespace trek
