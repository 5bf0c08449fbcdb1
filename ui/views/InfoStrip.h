#pragma once
// The info strip ("Info"): the current GPS values in text beside or below the
// map. A large field at the left shows the speed (or the course), the top row
// a north symbol, the position (or the altitude on narrow screens during
// guidance), the cursor altitude and the clock, the bottom row the altitude,
// the satellites and, as space allows, the measured route length, the
// recorded length and the distance and height difference to the destination.
// The texts come from InfoFields.h.
#include <string>
#include <vector>

#include "geo/GeoDistance.h"
#include "platform/core/Bitmap.h"
#include "ui/views/BufferedView.h"
#include "ui/views/ViewEnvironment.h"

namespace trek {

class InfoStrip : public BufferedView {
public:
    using Environment = ViewEnvironment;
    static constexpr const char* kName = "Info";

    InfoStrip(ViewKind kind, platform::Window* window, Environment environment);

    std::string name() const override { return kName; }
    void onPosition(const GpsFix& fix) override;
    void onSatellites(const GpsFix& fix) override;

    // One placed field (for tests: what is drawn where).
    struct Field {
        std::string text;
        platform::Rect box;
        uint32_t background = 0xFFFFFF;
        uint32_t colour = 0x000000;
    };
    // Lays the fields out for a strip of that size.
    std::vector<Field> fields(platform::Canvas& canvas, int width, int height);
    void draw(platform::Canvas& canvas, int width, int height) override;
    void setFix(const GpsFix& fix);

private:
    Environment env_;
    GpsFix fix_;
    DestinationState destination_;
    bool haveDestination_ = false;
};

}  // namespace trek
