/*
 * Maps each view kind to its display name and to the function that builds it, in one table.
 * CreateView and ViewKindName both look up the same row, so a kind's class and its name cannot
 * drift apart. Tracking panes get a TrackingView. The other kinds are built on the process-wide
 * view environment.
 */
#include "ui/ViewFactory.h"

#include "ui/views/GuidanceViews.h"
#include "ui/views/InfoStrip.h"
#include "ui/views/NamedView.h"
#include "ui/views/NmeaView.h"
#include "ui/views/ProfileView.h"
#include "ui/views/SatellitesView.h"
#include "ui/views/TrackingView.h"
#include "ui/views/ViewEnvironment.h"

namespace trek {

namespace {

struct ViewRow {
    ViewKind kind;
    const char* name;
    std::unique_ptr<View> (*make)(ViewKind kind, platform::Window* window, const char* name);
};

[[maybe_unused]] std::unique_ptr<View> MakeNamed(ViewKind kind, platform::Window* window, const char* name) {
    return std::make_unique<NamedView>(kind, window, name);
}

// The moving map on the process-wide settings, catalogue and POI symbols.
std::unique_ptr<View> MakeTracking(ViewKind kind, platform::Window* window, const char*) {
    // The display name is ignored, since the tracking view does not take one.
    return std::make_unique<TrackingView>(kind, window);
}

// The other views on the process-wide environment (settings, fix, receiver text, catalogue).
template <class V>
std::unique_ptr<View> MakeWithEnvironment(ViewKind kind, platform::Window* window, const char*) {
    // Each view built here receives the same process-wide environment.
    return std::make_unique<V>(kind, window, ProcessViewEnvironment());
}

// Both tracking kinds share the name "Tracking View", so the name alone cannot tell pane A's map
// from pane B's.
constexpr ViewRow kViews[] = {
    {ViewKind::SmallInfo, "Info", MakeWithEnvironment<InfoStrip>},
    {ViewKind::Nmea, "NMEA", MakeWithEnvironment<NmeaView>},
    {ViewKind::Profile, "Profil", MakeWithEnvironment<ProfileView>},
    {ViewKind::TrackingA, "Tracking View", MakeTracking},
    {ViewKind::TrackingB, "Tracking View", MakeTracking},
    {ViewKind::GeoCaching, "GeoCaching", MakeWithEnvironment<GeoCachingView>},
    {ViewKind::Satellites, "Satelliten", MakeWithEnvironment<SatellitesView>},
    {ViewKind::Roadbook, "Roadbook-Navi", MakeWithEnvironment<RoadbookView>},
};

const ViewRow* Row(ViewKind kind) {
    // A linear search, so rows may come in any order; with duplicate rows the first one wins.
    for (const ViewRow& row : kViews)
        if (row.kind == kind) return &row;
    return nullptr;
}

}  // namespace

std::unique_ptr<View> CreateView(ViewKind kind, platform::Window* window) {
    const ViewRow* row = Row(kind);
    // A kind without a row yields no view rather than a placeholder.
    return row ? row->make(kind, window, row->name) : nullptr;
}

const char* ViewKindName(ViewKind kind) {
    const ViewRow* row = Row(kind);
    // A kind without a row gets an empty name, never a null pointer.
    return row ? row->name : "";
}

}  // namespace trek
