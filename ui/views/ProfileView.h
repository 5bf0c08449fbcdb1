#pragma once
// The profile view ("Tour Profile View"): the altitude of the selected tour
// over distance or over time in the "ProfileCurves" child, zoomable from 100 %
// to 1600 % and scrollable along the tour, with axis labels, POIs, timestamp
// marks, a statistics line in three modes and the tour's name underlined in
// its colour. The point under the profile cursor is handed to the map when
// the view is left.
//
// The profile data is built once per tour (ProfileData); a redraw only walks
// the visible points and draws one column of the curve per pixel, so a tour
// of a million points redraws as fast as a short one.
#include <optional>
#include <string>

#include "platform/core/Bitmap.h"
#include "ui/views/BufferedView.h"
#include "ui/views/ProfileData.h"
#include "ui/views/ViewEnvironment.h"

namespace trek {

// Zoom steps: doubled for a wheel turned toward the user (delta < 0), halved
// otherwise, within 100..1600.
int ProfileZoomAfterWheel(int zoom, int delta);
// The scroll position that keeps the visible centre: (pos + 50) x new / old - 50,
// within 0..new - 100.
int ProfileScrollAfterZoom(int position, int oldZoom, int newZoom);

// The axes of one drawing, in the units shown (km/mi/nm or seconds; m or ft).
struct ProfileAxes {
    bool overTime = false;
    double range = 0;      // whole tour: length or duration
    double start = 0;      // left edge of the plot
    double step = 0;       // one of the four steps across the plot
    double altMin = 0, altMax = 0, altStep = 0;
    platform::Rect plot;   // in the curves' coordinates
    bool labels = false;   // the view is high enough for labels
};

class ProfileView : public BufferedView {
public:
    using Environment = ViewEnvironment;
    static constexpr const char* kName = "Tour Profile View";
    static constexpr const char* kCurvesClass = "ProfileCurves";
    static constexpr int kCurvesId = 302;
    static constexpr int kCheckBoxId = 301;
    static constexpr int kMinZoom = 100;
    static constexpr int kMaxZoom = 1600;
    static constexpr int kCurvesInset = 30;      // the child's distance from the view's edges
    static constexpr int kLabelsMinHeight = 120; // lower views: the curve only

    ProfileView(ViewKind kind, platform::Window* window, Environment environment);
    ~ProfileView() override;

    std::string name() const override { return kName; }
    void activate(int how) override;
    void hide() override;
    void layout() override;
    void paint(platform::Canvas& canvas) override;
    bool onMessage(const platform::Message& m, int64_t& result) override;

    // ---- operations ----
    void wheel(int delta);
    int zoom() const { return zoom_; }
    int scrollPosition() const { return scroll_; }
    void setScrollPosition(int position);
    void setZoom(int zoom, int position);
    void cycleStatisticsMode();
    int statisticsMode() const { return statsMode_; }
    // The point under the profile cursor (-1: none).
    long cursorIndex() const { return cursor_; }
    void setCursorIndex(long index);
    // The cursor at an x of the curves' area.
    void setCursorAt(int x);
    // The check box: time axis on or off.
    void toggleTimeAxis();

    // The selected tour's profile, rebuilt when the tour changed (force: always).
    const ProfileData& data(bool force = false);
    // Drawing: the whole view at a size, or the curves' area alone.
    void draw(platform::Canvas& canvas, int width, int height) override;
    void drawCurves(platform::Canvas& canvas, int width, int height);
    ProfileAxes axes(platform::Canvas& canvas, int width, int height) const;
    // The curves' rectangle in a view of that size.
    platform::Rect curvesRect(int width, int height) const;
    platform::Rect checkBoxRect() const;
    // The finger zoom buttons ("+" in, "-" out) in the plot's top right corner.
    platform::Rect zoomButtonRect(const ProfileAxes& axes, bool zoomIn) const;
    // The axes of the curves' area of the view as it is (for input).
    ProfileAxes currentAxes();
    bool hasCheckBox(int height) const { return height >= kLabelsMinHeight; }
    // The view's height the labels are decided by.
    int viewHeight() const { return viewHeight_; }
    void setViewHeight(int height) { viewHeight_ = height; }

private:
    void createChildren();
    void destroyChildren();
    void handToMap();
    double xOf(size_t i, bool overTime) const;
    int pixelOf(double value, const ProfileAxes& a) const;
    int yOf(int32_t cm, const ProfileAxes& a) const;
    double altitudeInUnit(int32_t cm) const;
    void drawCurve(platform::Canvas& c, const ProfileAxes& a);
    void drawLabels(platform::Canvas& c, const ProfileAxes& a);
    void drawMarks(platform::Canvas& c, const ProfileAxes& a);
    void drawStatistics(platform::Canvas& c, const ProfileAxes& a);
    void drawName(platform::Canvas& c, const ProfileAxes& a, int height);
    void drawZoomButtons(platform::Canvas& c, const ProfileAxes& a);
    bool curvesMessage(const platform::Message& m, platform::Point at);

    Environment env_;
    ProfileData data_;
    bool built_ = false;
    int zoom_ = kMinZoom;  // the profile starts with the whole tour
    int scroll_ = 0;
    int statsMode_ = 0;
    long cursor_ = -1;
    int viewHeight_ = 0;
    uint64_t curvesId_ = 0;
    uint64_t checkId_ = 0;
    std::optional<platform::Point> dragFrom_;
    int dragScroll_ = 0;
    bool dragged_ = false;
};

}  // namespace trek
