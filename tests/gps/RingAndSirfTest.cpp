// Cutting lines and SiRF frames out of the 4096-byte ring, and the SiRF messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gps/GpsDecoder.h"
#include "gps/GpsMessages.h"
#include "gps/GpsRing.h"
#include "gps/Sirf.h"
#include "tests/gps/GpsTestSupport.h"

namespace trek {
namespace {

// Calls extractLine until it reports no complete line, so the result holds every line ready now,
// while an unfinished tail stays in the ring for the next put.
std::vector<std::string> Lines(GpsRing& ring) {
    std::vector<std::string> out;
    char line[kGpsLineBufferSize];
    while (ring.extractLine(line)) out.emplace_back(line);
    return out;
}

TEST(GpsRing, LinesComeOutWholeAfterTheirLineFeed) {
    GpsRing ring;
    // The 17 bytes are four letters of junk, two control bytes and an 11-character sentence that
    // has no line end yet, so no line can be cut.
    ring.put("junk\x01\xff$GPGGA,1*00", 17);
    EXPECT_TRUE(Lines(ring).empty());
    // These 18 bytes end the first sentence with CR LF, add a second ended by LF alone, and begin
    // a third, "$GPG", which waits in the ring.
    ring.put("\r\n$GPRMC,2*00\n$GPG", 18);
    // Garbage before '$' goes with the first sentence; an LF-only line keeps its last character.
    EXPECT_EQ(Lines(ring), (std::vector<std::string>{"$GPGGA,1*00", "$GPRMC,2*00"}));
    // The last 7 bytes complete "$GPGSA*11". A fill of zero after it is taken shows that the
    // trailing LF was consumed as well.
    ring.put("SA*11\r\n", 7);
    EXPECT_EQ(Lines(ring), (std::vector<std::string>{"$GPGSA*11"}));
    EXPECT_EQ(ring.fill(), 0u);
}

// Each row feeds its pieces one put at a time. A line end that arrives in a later piece, such as a
// CR now and its LF next, must neither yield an empty line nor lose or repeat a sentence.
TEST(GpsRing, EveryLineEndOfRealWriters) {
    // Each stream arrives in the pieces given; the lines are what the parsers see.
    struct Row {
        const char* what;
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
    } rows[] = {
        {"CR LF", {"$A*01\r\n$B*02\r\n"}, {"$A*01", "$B*02"}},
        {"LF only", {"$A*01\n$B*02\n"}, {"$A*01", "$B*02"}},
        {"CR only", {"$A*01\r$B*02\r$C*03\r"}, {"$A*01", "$B*02", "$C*03"}},
        {"CR only, split", {"$A*0", "1\r$B", "*02\r"}, {"$A*01", "$B*02"}},
        {"CR LF split between CR and LF", {"$A*01\r", "\n$B*02\r", "\n"}, {"$A*01", "$B*02"}},
        {"CR CR LF", {"$A*01\r\r\n$B*02\r\r\n"}, {"$A*01", "$B*02"}},
        {"empty lines between", {"$A*01\r\n\r\n\n$B*02\n"}, {"$A*01", "$B*02"}},
        {"sentence cut short by the next", {"$GPGGA,12351", "$B*02\r\n"}, {"$B*02"}},
        {"no end yet", {"$A*01\r\n$B*0"}, {"$A*01"}},
    };
    // The "cut short" row shows that a '$' arriving before a line end drops the unfinished
    // sentence, and the "no end yet" row shows that a partial line is never returned.
    for (const Row& row : rows) {
        GpsRing ring;
        std::vector<std::string> lines;
        for (const std::string& piece : row.pieces) {
            ring.put(piece.data(), piece.size());
            // Draining after every piece, not once at the end, is what tests the split rows.
            for (const std::string& l : Lines(ring)) lines.push_back(l);
        }
        EXPECT_EQ(lines, row.lines) << row.what;
    }
}

TEST(GpsRing, SentenceAcrossTheEndOfTheRing) {
    GpsRing ring;
    // The padding stops 10 bytes before the end of the ring, so the 29-character sentence has to
    // continue at the ring's start.
    std::string pad(kGpsRingSize - 10, 'x');
    ring.put(pad.data(), pad.size());
    // The padding holds no '$', so extraction throws it away. Without that there would be no room
    // left for the sentence, because a full ring refuses further bytes.
    EXPECT_TRUE(Lines(ring).empty());  // nothing there can start a line
    std::string sentence = "$GPGGA,123519,4807.038,N*00\r\n";
    ring.put(sentence.data(), sentence.size());
    EXPECT_LT(ring.writePosition(), ring.readPosition()) << "the sentence wraps";
    EXPECT_EQ(Lines(ring), (std::vector<std::string>{"$GPGGA,123519,4807.038,N*00"}));
}

TEST(GpsRing, NeverOverwritesAndNeverStalls) {
    GpsRing ring;
    std::string noEnd = "$" + std::string(kGpsRingSize + 100, 'a');
    // put returns the number of bytes it accepted, here exactly the capacity. The 101 bytes that
    // do not fit are dropped rather than written over unread data.
    EXPECT_EQ(ring.put(noEnd.data(), noEnd.size()), kGpsRingSize) << "a full ring takes no more";
    EXPECT_TRUE(Lines(ring).empty());
    // A fill below capacity shows that the hopeless partial line was given up. A ring left full
    // could never accept the line end that would free it.
    EXPECT_LT(ring.fill(), kGpsRingSize) << "a line longer than the ring is given up";
    ring.clear();
    std::string line = "$GPGGA*00\r\n";
    ring.put(line.data(), line.size());
    EXPECT_EQ(Lines(ring).size(), 1u);
}

TEST(Sirf, FramesOfTheCommands) {
    const uint8_t zero = 0, one = 1;
    EXPECT_EQ(BuildSirfFrame(kSirfMidPollNavigation, &zero, 1),
              (std::vector<uint8_t>{0xA0, 0xA2, 0x00, 0x02, 0x98, 0x00, 0x00, 0x98, 0xB0, 0xB3}));
    EXPECT_EQ(BuildSirfFrame(kSirfMidSetStaticNavigation, &zero, 1),
              (std::vector<uint8_t>{0xA0, 0xA2, 0x00, 0x02, 0x8F, 0x00, 0x00, 0x8F, 0xB0, 0xB3}));
    EXPECT_EQ(BuildSirfFrame(kSirfMidSetStaticNavigation, &one, 1),
              (std::vector<uint8_t>{0xA0, 0xA2, 0x00, 0x02, 0x8F, 0x01, 0x00, 0x90, 0xB0, 0xB3}));
    // The sentence must begin with the fixed fields for 4800 baud, end in CR LF, and carry a valid
    // checksum over everything before that CR LF.
    std::string sw = SirfBinarySwitchSentence(4800);
    EXPECT_EQ(sw.substr(0, 22), "$PSRF100,0,4800,8,1,0*");
    EXPECT_TRUE(NmeaChecksumOk(sw.substr(0, sw.size() - 2).c_str())) << sw;
    EXPECT_EQ(sw.substr(sw.size() - 2), "\r\n");
    std::vector<uint8_t> nmea = SirfNmeaModeData(4800);
    ASSERT_EQ(nmea.size(), 23u);
    EXPECT_EQ(nmea[21], 0x12);
    EXPECT_EQ(nmea[22], 0xC0);
}

// A MID 41 payload in the published layout.
std::vector<uint8_t> Geodetic(double lat, double lon, int32_t altMslCm, uint16_t speedCms, uint16_t course100,
                              uint8_t sats) {
    // The payload is zero-filled, so every field not set below reads as zero; byte 0 carries the
    // message id.
    std::vector<uint8_t> p(91, 0);
    p[0] = kSirfMidGeodeticNavigation;
    // Writes the most significant byte first. Going through uint32_t keeps the two's-complement
    // bits of negative values such as the western longitude.
    auto be32 = [&](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) p[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (24 - 8 * i));
    };
    auto be16 = [&](size_t at, uint16_t v) {
        p[at] = static_cast<uint8_t>(v >> 8);
        p[at + 1] = static_cast<uint8_t>(v);
    };
    be16(3, 4);  // more than 3 satellites
    be16(11, 2019);
    p[13] = 4;
    p[14] = 23;
    p[15] = 17;
    p[16] = 5;
    // The decoder is expected to report second 42 from the 42500 written here.
    be16(17, 42500);
    // Degrees are stored times 1e7 and rounded, so 44.0612345 becomes 440612345.
    be32(23, static_cast<int32_t>(std::lround(lat * 1e7)));
    be32(27, static_cast<int32_t>(std::lround(lon * 1e7)));
    // This field is written 2000 above the one at offset 35, so the test can tell which altitude
    // the decoder reads: it expects altMslCm.
    be32(31, altMslCm + 2000);
    be32(35, altMslCm);
    be16(40, speedCms);
    be16(42, course100);
    p[88] = sats;
    return p;
}

// The first payload byte becomes the message id and the rest becomes the body, so Geodetic's 91
// bytes give a 90-byte body.
std::vector<uint8_t> Frame(const std::vector<uint8_t>& payload) {
    return BuildSirfFrame(payload[0], payload.data() + 1, payload.size() - 1);
}

TEST(Sirf, GeodeticNavigationFromTheRingAcrossItsEnd) {
    GpsRing ring;
    std::string pad(kGpsRingSize - 30, '\x55');
    ring.put(pad.data(), pad.size());
    // Writing and then consuming the padding leaves the ring empty, with both positions 30 bytes
    // before its end, so the noise and the frame wrap around.
    ring.consume(pad.size());
    auto frame = Frame(Geodetic(44.0612345, -121.3123456, 112345, 250, 9000, 7));
    // The values 0xA0 and 0xA2 appear here, but not side by side, and extraction must skip over
    // them.
    std::vector<uint8_t> noise = {0x00, 0xA0, 0x11, 0xA2};
    ring.put(noise.data(), noise.size());
    ring.put(frame.data(), 20);
    uint8_t out[kGpsRingSize];
    size_t length = 0;
    // With only 20 frame bytes present, extraction fails but must keep those bytes, because the
    // rest arrives below and completes the same frame.
    EXPECT_FALSE(ring.extractSirfFrame(out, &length)) << "incomplete";
    ring.put(frame.data() + 20, frame.size() - 20);
    ASSERT_TRUE(ring.extractSirfFrame(out, &length));
    ASSERT_EQ(length, frame.size());
    // The copy contains the frame alone, without the noise, gathered from both ends of the ring.
    EXPECT_EQ(std::memcmp(out, frame.data(), length), 0);

    test::RecordingEvents events;
    GpsRunState run;
    GpsDecoder d({}, &events, &run);
    // Decoding fills d.position and the smoothed values, and posts one UM_POSITION event to the
    // recording events object.
    ASSERT_TRUE(DecodeSirfFrame(d, out, length));
    EXPECT_EQ(d.position.lat, static_cast<int32_t>(std::lround(44.0612345 * geo::kUnitsPerDegree)));
    EXPECT_EQ(d.position.lon, static_cast<int32_t>(std::lround(-121.3123456 * geo::kUnitsPerDegree)));
    EXPECT_EQ(d.position.altitude, 112345);
    EXPECT_EQ(d.position.speed, 250u);
    EXPECT_EQ(d.position.course, 1570);
    EXPECT_EQ(d.position.satellitesUsed, 7);
    EXPECT_EQ(d.position.fixMode, kFixMode3D);
    EXPECT_EQ(d.position.year, 2019);
    EXPECT_EQ(d.position.second, 42);
    // On the first fix the smoothed position and speed equal the raw ones.
    EXPECT_EQ(d.smoothed.lat, d.position.lat);
    EXPECT_EQ(d.smoothedSpeed, 250);
    EXPECT_EQ(events.count(UM_POSITION), 1);
    EXPECT_TRUE(d.dataReceived);
}

TEST(Sirf, NavigationParametersSetStaticNavigation) {
    std::vector<uint8_t> p(65, 0);
    p[0] = kSirfMidNavigationParameters;
    // Byte 13 of this 65-byte payload carries the flag that the decoder copies into the global.
    p[13] = 1;
    GpsDecoder d;
    auto frame = Frame(p);
    // StaticNavigationState() returns an assignable global. It is reset here so the outcome does
    // not depend on earlier tests.
    StaticNavigationState() = false;
    ASSERT_TRUE(DecodeSirfFrame(d, frame.data(), frame.size()));
    EXPECT_TRUE(StaticNavigationState());
    p[13] = 0;
    frame = Frame(p);
    DecodeSirfFrame(d, frame.data(), frame.size());
    EXPECT_FALSE(StaticNavigationState());
}

TEST(Sirf, DamagedAndShortFramesAreRefused) {
    GpsDecoder d;
    auto frame = Frame(Geodetic(10, 10, 0, 0, 0, 0));
    // Flipping one bit inside the frame breaks its checksum.
    frame[30] ^= 0x01;
    EXPECT_FALSE(DecodeSirfFrame(d, frame.data(), frame.size())) << "checksum";
    // A 20-byte geodetic payload, far short of 91 bytes, is refused even though its checksum is
    // valid.
    std::vector<uint8_t> shortPayload(20, 0);
    shortPayload[0] = kSirfMidGeodeticNavigation;
    auto shortFrame = Frame(shortPayload);
    EXPECT_FALSE(DecodeSirfFrame(d, shortFrame.data(), shortFrame.size()));
    // Neither refused frame may change the decoded position.
    EXPECT_EQ(d.position, GpsPosition{});
}

TEST(Sirf, DeviceExceptions) {
    EXPECT_FALSE(SirfAllowedOnDevice("MITAC Mio P550"));
    EXPECT_FALSE(SirfAllowedOnDevice("m800v02"));
    EXPECT_FALSE(SirfAllowedOnDevice("Centrality Atlas"));
    EXPECT_TRUE(SirfAllowedOnDevice("HTC Touch"));
    EXPECT_TRUE(SirfAllowedOnDevice("Mit"));
}

}  // namespace
}  // namespace trek
