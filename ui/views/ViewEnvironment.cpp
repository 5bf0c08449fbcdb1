/*
 * Builds the process-wide ViewEnvironment by binding each function field to the singletons
 * (ViewHost, GpsConnection, MapCatalogue, PoiSymbolLibrary) and to the hooks the shell stores in
 * the static ViewHooks() table. The lambdas read the hooks when they run, not when the environment
 * is built, so hooks filled in later still take effect. The selected tour and the guidance
 * destination come from helpers that look at the current tracking view or catalogue first and fall
 * back to recorded or stored values.
 */
#include "ui/views/ViewEnvironment.h"

#include "geo/GeoDistance.h"
#include "gps/GpsConnection.h"
#include "maps/catalogue/CatalogueEntries.h"
#include "maps/catalogue/MapCatalogue.h"
#include "ui/ViewHost.h"
#include "ui/views/PoiSymbols.h"
#include "ui/views/TrackingView.h"

namespace trek {

ViewHookTable& ViewHooks() {
    // A function-local static gives one table per process, created on first use, so the shell can
    // fill it before any view reads it.
    static ViewHookTable hooks;
    return hooks;
}

std::string ViewString(uint32_t id, const char* english) {
    // With no hook, or a hook that returns an empty text, the English text is used.
    std::string s = ViewHooks().text ? ViewHooks().text(id) : std::string();
    return s.empty() ? english : s;
}

namespace {

// Null when there is no current tracking view or it is not a TrackingView.
const TrackingView* CurrentMap() { return dynamic_cast<TrackingView*>(ViewHost::instance().currentTrackingView()); }

Tour* SelectedTour() {
    MapCatalogue& catalogue = MapCatalogue::instance();
    const std::string name = ViewHooks().selectedTourName ? ViewHooks().selectedTourName() : std::string();
    // Order of preference: the named catalogue tour with a loaded tour, then the recorded tour,
    // then the first catalogue tour that has one, else null. A name that matches no tour entry
    // falls through.
    if (auto* entry = dynamic_cast<TourMapEntry*>(catalogue.find(kMapTypeTour, name)); entry && entry->tour)
        return entry->tour.get();
    // Without a selection the tour being recorded, else the first tour known.
    if (ViewHooks().recordedTour)
        if (Tour* t = ViewHooks().recordedTour()) return t;
    for (MapDescription* d = catalogue.list(kMapTypeTour).head; d; d = d->next)
        if (auto* entry = dynamic_cast<TourMapEntry*>(d); entry && entry->tour) return entry->tour.get();
    return nullptr;
}

std::optional<NavigationTarget> Destination() {
    NavigationTarget target;
    target.altitudeCm = geo::kNoDestinationAltitude;
    // A destination from the current view's overlays carries its name; a stored one has none. Both
    // keep the no-destination altitude.
    if (const TrackingView* map = CurrentMap(); map && map->overlays().destination) {
        target.position = *map->overlays().destination;
        target.name = map->overlays().destinationName;
        return target;
    }
    const auto stored = ViewHooks().storedDestination ? ViewHooks().storedDestination() : std::nullopt;
    if (!stored) return std::nullopt;
    target.position = *stored;
    return target;
}

}  // namespace

ViewEnvironment ProcessViewEnvironment() {
    ViewEnvironment env;
    env.flags = &ViewHost::instance().flags();
    env.symbols = &PoiSymbolLibrary::instance();
    env.displayScale = [] { return ViewHost::instance().scale(); };
    env.fix = [] { return CurrentGpsFix(); };
    env.receiverPresent = [] { return GpsConnection::instance().receiver() != nullptr; };
    env.nmeaLines = [] { return GpsConnection::instance().text().lines(); };
    env.selectedTour = SelectedTour;
    env.destination = Destination;
    env.showOnMap = [](GeoPoint p) {
        // A registered hook takes over completely; otherwise the point is marked on the current
        // tracking view, and with no view nothing happens.
        if (ViewHooks().showOnMap) return ViewHooks().showOnMap(p);
        if (auto* map = dynamic_cast<TrackingView*>(ViewHost::instance().currentTrackingView())) map->setMarkedPoint(p);
    };
    env.recordedLength = [] { return ViewHooks().recordedLength ? ViewHooks().recordedLength() : std::nullopt; };
    env.measuredLength = [] { return ViewHooks().measuredLength ? ViewHooks().measuredLength() : std::nullopt; };
    env.mapCursor = []() -> std::optional<GeoPoint> {
        const TrackingView* map = CurrentMap();
        // following() is true in both follow and locked modes, so a cursor is reported only in
        // free mode.
        if (!map || map->following()) return std::nullopt;
        return map->centre();
    };
    // No altitude is ever known for the cursor, and gridOffset is left empty.
    env.cursorAltitude = [] { return kInfoNoCursorAltitude; };
    env.localTime = [] { return platform::LocalNow(); };
    env.eastLetter = [] { return ViewHooks().eastLetter ? ViewHooks().eastLetter() : 'E'; };
    return env;
}

}  // namespace trek
