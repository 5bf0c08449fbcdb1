// The shell's side of the place search: the chosen place is marked on both
// map views, each moves there and stops following the receiver; Cancel
// clears the mark on both.
#include <gtest/gtest.h>

#include <memory>

#include "app/WebCommands.h"
#include "platform/core/Registry.h"
#include "settings/FlagWords.h"
#include "ui/ViewHost.h"
#include "ui/views/TrackingView.h"

namespace trek {
namespace {

TEST(WebCommands, PlaceMarkedOnBothMapViewsAndClearedByCancel) {
    FlagWords flags;
    ViewHost host(flags);
    TrackingView::Environment env;
    env.flags = &flags;
    TrackingView a(ViewKind::TrackingA, nullptr, env), b(ViewKind::TrackingB, nullptr, env);
    ASSERT_TRUE(host.registerView(&b));
    ASSERT_TRUE(host.registerView(&a));
    for (TrackingView* v : {&a, &b}) {
        v->setSize(240, 300);
        v->setMode(ViewMode::Follow);
    }
    const GeoPoint berlin{DegreesToGeo(13.3888599), DegreesToGeo(52.5170365)};
    MarkPlaceOnMaps(host, berlin);
    for (TrackingView* v : {&a, &b}) {
        ASSERT_TRUE(v->overlays().markedArrow);
        EXPECT_EQ(*v->overlays().markedArrow, berlin);
        EXPECT_EQ(v->centre(), berlin);
        EXPECT_EQ(v->mode(), ViewMode::Free);
        // The arrow is drawn where the place is: in the middle of the picture.
        const platform::Bitmap& picture = v->render(true);
        int red = 0;
        for (int y = 110; y < 190; ++y)
            for (int x = 80; x < 160; ++x) {
                const uint32_t p = picture.pixel(x, y);
                red += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80;
            }
        EXPECT_GT(red, 100);
    }
    MarkPlaceOnMaps(host, std::nullopt);
    for (TrackingView* v : {&a, &b}) {
        EXPECT_FALSE(v->overlays().markedArrow);
        EXPECT_EQ(v->centre(), berlin) << "cancel leaves the map where it is";
    }
}

TEST(WebCommands, TransitEntriesEnabledOnlyWithTheirService) {
    platform::Registry registry;
    EXPECT_TRUE(WebCommandEnabled(registry, ID_CMD_FIND_LOCATION));
    EXPECT_FALSE(WebCommandEnabled(registry, ID_CMD_MVV_TRIP));
    EXPECT_FALSE(WebCommandEnabled(registry, ID_CMD_MVG_LIVE));
    registry.setString(platform::HKey::LocalMachine, "SOFTWARE\\Ostrafen\\Trekvane", "MVGLiveHost", "http://mvg.example/");
    EXPECT_TRUE(WebCommandEnabled(registry, ID_CMD_MVG_LIVE));
    EXPECT_FALSE(WebCommandEnabled(registry, ID_CMD_MVV_TRIP));
    EXPECT_TRUE(IsWebCommand(1151) && IsWebCommand(40232) && IsWebCommand(40269));
    EXPECT_FALSE(IsWebCommand(40204));
}

}  // namespace
}  // namespace trek
