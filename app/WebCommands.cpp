/*
 * Carries out the three web-service commands. RunWebCommand filters by command id, checks
 * WebCommandEnabled against the registry, then runs either the place search or a transit query.
 * The place search reads its services from the registry on every run and reports the chosen place
 * through MarkPlaceOnMaps, which updates both panes. A transit query gets the current position
 * from the latest GPS fix through a callback.
 */
#include "app/WebCommands.h"

#include "app/Trace.h"
#include "gps/GpsFix.h"
#include "platform/core/Registry.h"
#include "platform/gui/WindowSystem.h"
#include "ui/ViewHost.h"
#include "ui/views/TrackingView.h"
#include "web/AddressGeocoding.h"
#include "web/PlaceSearch.h"
#include "web/PlaceSearchDialog.h"
#include "web/TransitDialogs.h"

namespace trek {

void InstallWebServices() { InstallAddressGeocoder(); }

void MarkPlaceOnMaps(ViewHost& host, std::optional<GeoPoint> place) {
    // A pane whose view is not a TrackingView is skipped, so with only one map view only that view
    // is marked.
    for (Pane pane : {Pane::A, Pane::B}) {
        auto* view = dynamic_cast<TrackingView*>(host.trackingView(pane));
        if (!view) continue;
        // Assigning nullopt removes an earlier mark; the view is centred only when there is a
        // place.
        view->overlays().markedArrow = place;
        if (place) {
            // Free mode, or the next fix would take the map back to the receiver's position.
            view->setFollowing(false);
            view->setCentre(*place);
        }
        view->markForRedraw();
        // A view without a window is only marked for redraw; one with a window also has its
        // repaint queued.
        if (view->window()) view->window()->invalidate();
    }
}

void RunPlaceSearch(WebCommandContext& c) {
    // The services as the registry names them now; answers stay cached for the run.
    PlaceSearch& search = PlaceSearch::shared();
    search.setConfig(ReadPlaceSearchConfig(c.registry));
    PlaceSearchEnvironment env{c.system, search, [&c](std::optional<Place> place) {
                                   if (place) ShellTrace("place %s", PlaceLabel(*place).c_str());
                                   // GeoPoint takes longitude first, so the place's lon and lat
                                   // are passed in that order.
                                   MarkPlaceOnMaps(c.host, place ? std::optional<GeoPoint>(GeoPoint{place->lon, place->lat})
                                                                 : std::nullopt);
                               },
                               [](const std::vector<std::string>& lines) {
                                   ShellTrace("places listed %zu: %s", lines.size(),
                                              lines.empty() ? "" : lines.front().c_str());
                               }};
    RunPlaceSearchDialog(env);
}

void RunTransitQuery(WebCommandContext& c, int command) {
    TransitEnvironment env{c.system, c.registry,
                           [] {
                               const GpsPosition& p = CurrentGpsFix().position;
                               // Only the 2D, 3D and no-quality fix modes count as a position; any
                               // other mode gives nullopt, and the query then has no starting
                               // point.
                               const bool fix = p.fixMode == kFixMode2D || p.fixMode == kFixMode3D ||
                                                p.fixMode == kFixModeNoQuality;
                               return fix ? std::optional<GeoPoint>(GeoPoint{p.lon, p.lat}) : std::nullopt;
                           },
                           {}};
    std::optional<std::string> url =
        command == ID_CMD_MVG_LIVE ? RunDeparturesQuery(env) : RunTripQuery(env);
    if (url) ShellTrace("browser %s", url->c_str());
}

bool WebCommandEnabled(const platform::Registry& registry, int command) {
    switch (command) {
        case ID_CMD_MVV_TRIP: return TripConfigured(registry);
        case ID_CMD_MVG_LIVE: return DeparturesConfigured(registry);
        // Ids with no configuration check count as enabled; this includes the place search and
        // unknown ids.
        default: return true;
    }
}

bool IsWebCommand(int command) {
    return command == ID_CMD_FIND_LOCATION || command == ID_CMD_MVV_TRIP || command == ID_CMD_MVG_LIVE;
}

bool RunWebCommand(WebCommandContext& c, int command) {
    if (!IsWebCommand(command)) return false;
    // An unconfigured command still returns true, so it counts as handled even though nothing
    // runs.
    if (!WebCommandEnabled(c.registry, command)) return true;  // the menu shows it disabled
    if (command == ID_CMD_FIND_LOCATION) RunPlaceSearch(c);
    else RunTransitQuery(c, command);
    return true;
}

}  // namespace trek
