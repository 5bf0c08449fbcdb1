#pragma once
// The two views that guide to a destination:
// - GeoCachingView ("GeoCaching View"): a large compass page for the last
//   metres, with the destination's name, distance, height difference and an
//   arrow pointing to it;
// - RoadbookView ("Navigation View"): the points of the selected tour as a
//   roadbook list with the user's columns (cfg10..cfg15), following the point
//   nearest to the current position.
#include <optional>
#include <string>
#include <vector>

#include "geo/GeoDistance.h"
#include "platform/core/Bitmap.h"
#include "ui/views/BufferedView.h"
#include "ui/views/ProfileData.h"
#include "ui/views/ViewEnvironment.h"

namespace trek {

// ---- GeoCaching ----

struct GeoCachingLayout {
    platform::Rect compass;  // the compass square
    platform::Rect circle;   // half the square, centred in it
    platform::Rect text;     // name, distance and height difference
    int unit = 0;            // the text field's size unit (fonts)
};
GeoCachingLayout GeoCachingLayoutFor(int width, int height);
// The divisor of the name font (10, 15, ... 40) with which the name fits; 40 when none does.
int GeoCachingNameDivisor(const std::string& name, const platform::Rect& box, int unit,
                          const std::function<int(const std::string&, int fontHeight, int width)>& measureHeight);

class GeoCachingView : public BufferedView {
public:
    using Environment = ViewEnvironment;
    static constexpr const char* kName = "GeoCaching View";

    GeoCachingView(ViewKind kind, platform::Window* window, Environment environment);

    std::string name() const override { return kName; }
    void activate(int how) override;
    void onPosition(const GpsFix& fix) override;

    void draw(platform::Canvas& canvas, int width, int height) override;
    const DestinationState& state() const { return state_; }
    const std::optional<NavigationTarget>& target() const { return target_; }
    // The arrow's mode: 0 the course is trusted, 1 not (drawn hollow).
    int arrowMode() const { return arrowMode_; }
    // The last font divisor the name was drawn with.
    int nameDivisor() const { return nameDivisor_; }

private:
    void update(const GpsFix& fix);
    void drawArrow(platform::Canvas& c, const platform::Rect& circle);
    void drawReceiver(platform::Canvas& c, const GeoCachingLayout& l);

    Environment env_;
    GpsFix fix_;
    std::optional<NavigationTarget> target_;
    std::string nameCopy_;
    DestinationState state_;
    int arrowMode_ = 1;
    bool haveFix_ = false;
    int nameDivisor_ = 0;
};

// ---- Roadbook ----

// One roadbook row: a point of the tour.
struct RoadbookRow {
    size_t point = 0;
    float startKm = -1.0f;    // distance from the start, -1 unknown
    float segmentKm = 0.0f;   // to the next row
    std::string shortText;    // 8-bit symbol name
    std::string name;
    int32_t altitudeCm = -1000;  // -1000: none
};
// The header of a column kind (1..5), or nothing for kinds that add no column.
std::optional<std::string> RoadbookHeader(uint32_t kind, UnitSystem units, const std::string& tourName);
// The cell text of a column kind.
std::string RoadbookCell(uint32_t kind, const RoadbookRow& row, UnitSystem units);
// The points listed: the profile's waypoints and POI points, or every point
// when it has fewer than two.
std::vector<size_t> RoadbookRowPoints(const ProfileData& data);
// One row, made when it is shown (a list of a million points keeps indices only).
RoadbookRow RoadbookRowAt(const ProfileData& data, const std::vector<size_t>& points, size_t row);

class RoadbookView : public BufferedView {
public:
    using Environment = ViewEnvironment;
    static constexpr const char* kName = "Navigation View";
    static constexpr int kListId = 24;
    static constexpr int kMaxColumns = 6;

    RoadbookView(ViewKind kind, platform::Window* window, Environment environment);

    std::string name() const override { return kName; }
    void activate(int how) override;
    void onPosition(const GpsFix& fix) override;
    bool onMessage(const platform::Message& m, int64_t& result) override;

    struct Column {
        uint32_t kind = 0;
        int width = 0;
        std::string header;
    };
    const std::vector<Column>& columns() const { return columns_; }
    size_t rowCount() const { return rows_.size(); }
    RoadbookRow row(size_t r) const { return RoadbookRowAt(data_, rows_, r); }
    long currentRow() const { return current_; }
    long topRow() const { return top_; }
    int rowHeight() const;
    // Rebuilds the columns and rows from the settings and the selected tour.
    void rebuild();
    void draw(platform::Canvas& canvas, int width, int height) override;
    void scrollRows(long delta);
    // Sideways, when the columns are wider than the view (pixels from the left).
    void scrollColumns(int dx);
    int leftColumnOffset() const { return left_; }

private:
    void follow(GeoPoint position);
    int visibleRows(int height) const;

    Environment env_;
    ProfileData data_;
    std::vector<Column> columns_;
    std::vector<size_t> rows_;  // the points of the rows
    long current_ = -1;
    long top_ = 0;
    int height_ = 0;
    std::optional<platform::Point> dragFrom_;
    long dragTop_ = 0;
    int dragLeft_ = 0;
    int left_ = 0;
    int width_ = 0;
};

}  // namespace trek
