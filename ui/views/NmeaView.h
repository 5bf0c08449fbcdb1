#pragma once
// The NMEA view ("NMEA"): the latest sentence of each kind in a row of its
// own, the row red while its checksum is wrong, scrolled sideways for long
// sentences; "Stop" freezes the display, "Continue" lets it run again.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Bitmap.h"
#include "ui/views/BufferedView.h"
#include "ui/views/ViewEnvironment.h"

namespace trek {

// The rows, in order of first appearance; never shrunk. A sentence's key is
// its first 6 characters, for GSV sentences of any talker the first 10 (so
// each part of a cycle keeps its own row).
class NmeaRows {
public:
    struct Row {
        std::string key;
        std::string text;
        bool badChecksum = false;
    };
    static std::string_view keyOf(std::string_view line);
    // Puts the line into its row (a new key gets the next row); returns the row.
    int add(std::string_view line);
    const std::vector<Row>& rows() const { return rows_; }

private:
    std::vector<Row> rows_;
};

class NmeaView : public BufferedView {
public:
    using Environment = ViewEnvironment;
    static constexpr const char* kName = "NMEA";
    static constexpr int kButtonId = 300;

    NmeaView(ViewKind kind, platform::Window* window, Environment environment);

    std::string name() const override { return kName; }
    void activate(int how) override;
    void hide() override;
    void onRawData() override;
    bool onMessage(const platform::Message& m, int64_t& result) override;

    // The receiver's latest batch (tests feed it here); ignored while paused.
    void addLines(const std::vector<std::string>& lines);
    void draw(platform::Canvas& canvas, int width, int height) override;

    // Horizontal scroll position 0..100 (range 0..199, page 100).
    int scrollPosition() const { return scroll_; }
    void setScrollPosition(int position);
    bool paused() const { return paused_; }
    void togglePause();
    const NmeaRows& rows() const { return rows_; }
    // The Stop/Continue button in a view of that size.
    platform::Rect buttonRect(int width, int height) const;
    int rowHeight() const;

private:
    Environment env_;
    NmeaRows rows_;
    int scroll_ = 0;
    bool paused_ = false;
    std::optional<platform::Point> dragFrom_;
    int dragScroll_ = 0;
};

}  // namespace trek
