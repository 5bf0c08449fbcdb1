#pragma once
// The satellites view ("Satelliten"): a sky plot of the satellites in view
// (north up, east right; circles for 0, 30 and 60 degrees of elevation), the
// used ones filled green, the DOP values and the fix mode at the top left,
// and a row of signal-strength bars below the plot. Satellites of the
// different systems differ in the shape and colour of their outline.
#include <string>
#include <vector>

#include "platform/core/Bitmap.h"
#include "ui/views/BufferedView.h"
#include "ui/views/SkyModel.h"
#include "ui/views/ViewEnvironment.h"

namespace trek {

// The plot's square of side s (the smaller of width and height), centred
// vertically and aligned right; integer arithmetic throughout.
struct SkyPlotGeometry {
    int s = 0;
    int cx = 0, cy = 0;
    int r0 = 0, r30 = 0, r60 = 0;  // radii of 0, 30 and 60 degrees elevation
};
SkyPlotGeometry SkyPlotLayout(int width, int height);
// cos(degrees) x 10000 from the integer table (degrees taken modulo 360).
int SkyCos(int degrees);
// Where a satellite (azimuth, elevation in 1e-4 rad) is drawn.
platform::Point SkyPoint(const SkyPlotGeometry& g, int azimuth, int elevation);
// The fix mode text: "No Fix" or "%dD".
std::string FixModeText(int fixMode);

class SatellitesView : public BufferedView {
public:
    using Environment = ViewEnvironment;
    static constexpr const char* kName = "Satelliten";

    SatellitesView(ViewKind kind, platform::Window* window, Environment environment);

    std::string name() const override { return kName; }
    void onPosition(const GpsFix& fix) override;
    void onSatellites(const GpsFix& fix) override;
    void onRawData() override;

    // Raw sentences as the receiver delivered them (tests feed them here).
    void addNmea(const std::vector<std::string>& lines);
    // Draws the whole view into a canvas of the given size (origin 0, 0).
    void draw(platform::Canvas& canvas, int width, int height) override;

    // What is drawn: the sky model when raw text is known, else the fix.
    std::vector<SkySatellite> satellites() const;
    // The bars' band at the bottom of a view of that height.
    int barBandHeight(int height) const;
    const SkyModel& model() const { return model_; }

private:
    void drawPlot(platform::Canvas& c, const SkyPlotGeometry& g);
    void drawSatellite(platform::Canvas& c, const SkyPlotGeometry& g, const SkySatellite& sat);
    void drawBars(platform::Canvas& c, const platform::Rect& band, const std::vector<SkySatellite>& sats);

    Environment env_;
    SkyModel model_;
    GpsFix fix_;
};

}  // namespace trek
