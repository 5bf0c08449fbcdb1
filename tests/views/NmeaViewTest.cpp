// The NMEA view: rows by sentence key, red rows for bad checksums, scrolling
// and the Stop/Continue button.
#include <gtest/gtest.h>

#include "platform/core/Messages.h"
#include "tests/views/ViewsFixtures.h"
#include "ui/views/NmeaView.h"
#include "ui/views/SkyModel.h"

namespace trek {
namespace {

using test::Sentence;

// The key is the talker and sentence type, and for GSV also the total and part number, so each GSV
// part of each talker gets its own row; lines too short to have fields are their own key, the
// empty one included.
TEST(NmeaRowsTest, KeysAndChecksums) {
    const struct {
        const char* line;
        const char* key;
    } keys[] = {
        {"$GPGGA,100000.00,4807.7570,N", "$GPGGA"},
        {"$GPGSV,3,2,11,05,45", "$GPGSV,3,2"},
        {"$GLGSV,2,1,08,70", "$GLGSV,2,1"},  // GSV parts of every talker
        {"$GAGSV,1,1", "$GAGSV,1,1"},
        {"$GP", "$GP"},
        {"", ""},
    };
    for (const auto& k : keys) EXPECT_EQ(NmeaRows::keyOf(k.line), k.key) << k.line;

    EXPECT_TRUE(NmeaChecksumOk("$GPGSA,A,3,02,05,07,09,13,16,20,29,,,,,1.6,0.9,1.3*3B"));
    // Checksum hex digits match in either case and a trailing CR LF is allowed.
    EXPECT_TRUE(NmeaChecksumOk("$GPGSA,A,3,02,05,07,09,13,16,20,29,,,,,1.6,0.9,1.3*3b\r\n"));
    EXPECT_FALSE(NmeaChecksumOk("$GPGSA,A,3,02,05,07,09,13,16,20,29,,,,,1.6,0.9,1.3*3C"));
    // A star with no digits fails, and so does a line without the leading dollar sign.
    EXPECT_FALSE(NmeaChecksumOk("$GPGSA,A,3*"));
    EXPECT_FALSE(NmeaChecksumOk("GPGSA*3B"));
}

TEST(NmeaRowsTest, GsvPartsGetRowsAndGgaSharesOne) {
    NmeaRows rows;
    // add returns the row index: a new key appends a row, a known key replaces that row's text, as
    // the second GGA does.
    EXPECT_EQ(rows.add(Sentence("GPGGA,100000.00,4807.7570,N,01133.7901,E,1,08,0.9,514.6,M,47.0,M,,")), 0);
    EXPECT_EQ(rows.add(Sentence("GPGSV,3,1,11,05,45,090,40")), 1);
    EXPECT_EQ(rows.add(Sentence("GPGSV,3,2,11,12,10,270,22")), 2);
    EXPECT_EQ(rows.add(Sentence("GPGSV,3,3,11,25,80,180,35")), 3);
    EXPECT_EQ(rows.add(Sentence("GPGGA,100001.00,4807.7578,N,01133.7927,E,1,08,0.9,514.8,M,47.0,M,,")), 0);
    EXPECT_EQ(rows.add(Sentence("GPGSV,3,2,11,12,11,271,23")), 2);
    // A GSV part from the GL talker is a new key and gets row 4.
    EXPECT_EQ(rows.add(Sentence("GLGSV,1,1,01,70,45,180,38")), 4);
    ASSERT_EQ(rows.rows().size(), 5u);
    EXPECT_NE(rows.rows()[0].text.find("100001.00"), std::string::npos);
}

class NmeaViewTest : public ::testing::Test {
protected:
    FlagWords flags;
    std::unique_ptr<NmeaView> view;
    void SetUp() override { view = std::make_unique<NmeaView>(ViewKind::Nmea, nullptr, test::TestEnvironment(flags)); }
    // The colour of a row's cell at its left, below the text's height.
    uint32_t rowColour(const platform::Bitmap& bmp, int row) { return test::PixelAt(bmp, 1, row * view->rowHeight() + 1); }
};

TEST_F(NmeaViewTest, BadChecksumRowTurnsRedThenWhiteAgain) {
    const std::string gga = Sentence("GPGGA,100000.00,4807.7570,N,01133.7901,E,1,08,0.9,514.6,M,47.0,M,,");
    std::string bad = gga;
    // Changing the last character spoils the checksum while the key stays $GPGGA, so the bad line
    // lands on row 0.
    bad.back() = bad.back() == '0' ? '1' : '0';
    view->addLines({gga, Sentence("GPRMC,100000.00,A,4807.7570,N,01133.7901,E,9.7,64.7,150624,,,A")});
    const platform::Bitmap& first = view->render(240, 200);
    EXPECT_EQ(rowColour(first, 0), 0xFFFFFFu);
    EXPECT_EQ(rowColour(first, 1), 0xFFFFFFu);

    view->addLines({bad});
    const platform::Bitmap& red = view->render(240, 200);
    test::KeepShot(red, "nmea-bad-checksum");
    // Only the row with the bad checksum turns red.
    EXPECT_EQ(rowColour(red, 0), 0x0000FFu);
    EXPECT_EQ(rowColour(red, 1), 0xFFFFFFu);
    EXPECT_EQ(view->rows().rows().size(), 2u);

    view->addLines({gga});
    // A good line on the same key turns the row white again.
    EXPECT_EQ(rowColour(view->render(240, 200), 0), 0xFFFFFFu);
}

TEST_F(NmeaViewTest, AnEmptyLineEndsTheBatch) {
    // Everything after the empty line is dropped, so only the GGA row exists.
    view->addLines({Sentence("GPGGA,1"), "", Sentence("GPRMC,1")});
    EXPECT_EQ(view->rows().rows().size(), 1u);
}

TEST_F(NmeaViewTest, ScrollsSidewaysAndPauses) {
    const std::string rmc = Sentence("GPRMC,100000.00,A,4807.7570,N,01133.7901,E,9.7,64.7,150624,,,A");
    view->addLines({rmc});
    const platform::Bitmap& unscrolled = view->render(240, 200);
    const int textAtLeft = test::CountPixels(unscrolled, 0x000000, {0, 0, 20, view->rowHeight()});
    EXPECT_GT(textAtLeft, 0);
    view->setScrollPosition(150);
    // 150 is clamped to 100.
    EXPECT_EQ(view->scrollPosition(), 100);
    // Scrolled by a whole width: the row's start is out of view, its second half shows.
    const platform::Bitmap& scrolled = view->render(240, 200);
    test::KeepShot(scrolled, "nmea-scrolled");
    // The row background stays white when scrolled.
    EXPECT_EQ(rowColour(scrolled, 0), 0xFFFFFFu);

    // Stop: nothing changes until Continue.
    view->setRect({0, 0, 240, 200});
    const platform::Rect button = view->buttonRect(240, 200);
    EXPECT_EQ(button.width(), 80);
    EXPECT_EQ(button.height(), 20);
    platform::Message tap;
    tap.message = platform::WM_LBUTTONDOWN;
    // lParam carries y in the high and x in the low 16 bits, as for Win32 mouse messages; the tap
    // lands 5 pixels inside the button.
    tap.lParam = (button.top + 5) << 16 | (button.left + 5);
    int64_t result = 0;
    EXPECT_TRUE(view->onMessage(tap, result));
    EXPECT_TRUE(view->paused());
    // While paused new lines are dropped and the count stays 1.
    view->addLines({Sentence("GPGGA,2")});
    EXPECT_EQ(view->rows().rows().size(), 1u);
    view->togglePause();
    // After resuming, the GGA line adds a row next to the RMC one.
    view->addLines({Sentence("GPGGA,2")});
    EXPECT_EQ(view->rows().rows().size(), 2u);
}

}  // namespace
}  // namespace trek
