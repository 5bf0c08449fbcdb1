// The field cursor, number reading and checksum take their shortcuts for
// speed; here they must answer exactly as the plain character-by-character
// readings below do, for the fields receivers send and for any rubbish.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "gps/GpsTime.h"
#include "gps/NmeaFields.h"

namespace trek {
namespace {

// ---- plain readings, one character at a time ----

bool PlainBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool PlainDigit(char c) { return c >= '0' && c <= '9'; }

// Skips leading blanks, takes one optional sign, then reads digits up to the first non-digit; a
// field without digits, such as "", "-" or "abc", reads as 0.
int64_t PlainInt(const char* p, const char* end) {
    while (p < end && PlainBlank(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    int64_t v = 0;
    for (; p < end && PlainDigit(*p); ++p)
        if (v < 100000000000000000LL) v = v * 10 + (*p - '0');
    return negative ? -v : v;
}

// A decimal number as strtod reads it from the field alone; 0 for anything
// that has no digit before any letter (inf, nan, hex floats).
double PlainDouble(const char* p, const char* end) {
    std::string field(p, end);
    size_t i = 0;
    while (i < field.size() && PlainBlank(field[i])) ++i;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
    // A number must start with a digit, or with a dot followed by a digit: ".5" reaches strtod,
    // while "+." and "." read as 0.
    bool digit = i < field.size() && PlainDigit(field[i]);
    bool dotDigit = i + 1 < field.size() && field[i] == '.' && PlainDigit(field[i + 1]);
    if (!digit && !dotDigit) return 0.0;
    // Hex floats: "0x..." reads as the 0 before the x.
    if (field.compare(i, 2, "0x") == 0 || field.compare(i, 2, "0X") == 0) return field[0] == '-' ? -0.0 : 0.0;
    // strtod gets the whole field, blanks and sign included, and stops at the first character it
    // cannot use: "1.2.3" gives 1.2, "7e" gives 7 and "1e400" gives infinity.
    return std::strtod(field.c_str(), nullptr);
}

// A line must start with '$' and reach a '*' before any CR or the string end; otherwise it fails
// before any number is read.
bool PlainChecksumOk(const char* line) {
    if (*line != '$') return false;
    const char* p = line + 1;
    // XOR of every byte after '$': for "$A*41" the sum is 'A', 0x41, so it passes, while a CR
    // inside the body, as in "...05\r,09...*39", ends the sum before the '*' and fails.
    uint8_t sum = 0;
    while (*p != '\0' && *p != '*' && *p != '\r') sum ^= static_cast<uint8_t>(*p++);
    if (*p != '*') return false;
    char* end = nullptr;
    unsigned long given = std::strtoul(p + 1, &end, 16);
    if (end == p + 1 || p[1] == '-' || p[1] == '+' || p[1] == ' ' || p[1] == '\t' || p[1] == '\n' || p[1] == '\v' ||
        p[1] == '\f' || p[1] == '\r' || (p[1] == '0' && (p[2] == 'x' || p[2] == 'X')))
        return p[1] == '0' && given == sum;  // strtoul's own prefixes are no hex digits here
    // strtoul stops at the first non-hex character, so trailing text is ignored: "$AB*03x" passes,
    // as 'A' XOR 'B' is 0x03.
    return given == sum;
}

template <typename T>
T PlainClamp(double v) {
    // NaN gives 0; any other value is truncated toward zero and then pinned to the type's range,
    // so 32767.5 gives 32767 for int16_t and -0.5 gives 0 for every type.
    if (std::isnan(v)) return 0;
    v = std::trunc(v);
    if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

// Both the length, from 0 to most, and each character are drawn as rng() modulo the range.
std::string RandomText(std::mt19937& rng, const std::string& alphabet, size_t most) {
    std::string s(rng() % (most + 1), ' ');
    for (char& c : s) c = alphabet[rng() % alphabet.size()];
    return s;
}

// ---- the tests ----

TEST(NmeaFields, NumbersReadAsThePlainReading) {
    // Receiver fields plus edge cases: digit runs past the cap, leading blanks, lone signs, words
    // strtod would accept (inf, nan, hex), a second dot, a dangling exponent and a value past
    // double's range.
    const char* fields[] = {"4807.038", "01131.000", "", "-1.5", "+2", " 12", "\t-0.25", "1e3", "2.5E-2", "0.000",
                            "000123", "12345678901234567890", "123456789012345678901234", ".5", "5.", "-", "+.", "abc",
                            "inf", "nan", "0x1A", "1.2.3", "   ", "99999999999999999999.5", "0.1234567890123456789",
                            "7e", "3-4", "12 34", "545.4", "084.4", "1e400", "-0"};
    for (const char* text : fields) {
        const char* end = text + std::strlen(text);
        EXPECT_EQ(NmeaFields::readInt(text, end), PlainInt(text, end)) << "'" << text << "'";
        EXPECT_EQ(NmeaFields::readDouble(text, end), PlainDouble(text, end)) << "'" << text << "'";
    }
    std::mt19937 rng(11);
    for (int i = 0; i < 200000; ++i) {
        // Odd rounds use digits only and reach the digit cap; even rounds mix signs, dots, blanks
        // and exponents, in fields of up to 24 characters.
        std::string field = RandomText(rng, i % 2 ? "0123456789" : "0123456789.-+ eE", 24);
        const char* p = field.c_str();
        const char* end = p + field.size();
        ASSERT_EQ(NmeaFields::readInt(p, end), PlainInt(p, end)) << "'" << field << "'";
        double got = NmeaFields::readDouble(p, end), want = PlainDouble(p, end);
        // == treats 0.0 and -0.0 as equal, so the sign of a zero result is not compared.
        ASSERT_TRUE(got == want || (std::isnan(got) && std::isnan(want))) << "'" << field << "' " << got << " " << want;
    }
}

TEST(NmeaFields, FieldsEndAtCommaStarOrTheEnd) {
    std::mt19937 rng(5);
    for (int i = 0; i < 20000; ++i) {
        std::string line = RandomText(rng, "$GPA,*0123\r\n .", 40);
        std::vector<std::string> want;
        size_t begin = 0;
        for (;;) {
            // The reference split: each comma ends a field, a '*' ends the last one, and a line
            // with neither is a single field, '$' included; CR, LF and blanks stay inside fields.
            size_t end = line.find_first_of(",*", begin);
            want.push_back(line.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
            if (end == std::string::npos || line[end] != ',') break;
            begin = end + 1;
        }
        std::vector<std::string> got;
        NmeaFields f(line.c_str());
        // do/while because the cursor starts on the first field: an empty line still yields one
        // empty field, as the reference does.
        do got.emplace_back(f.data(), f.size());
        while (f.next());
        ASSERT_EQ(got, want) << "'" << line << "'";
    }
}

TEST(NmeaFields, ChecksumAsThePlainReading) {
    const char* lines[] = {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47",
                           "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48",
                           "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39",
                           "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r",
                           "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*3",
                           "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*039",
                           "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1",
                           "$GPGSA,A,3,04,05\r,09,12,,,24,,,,,2.5,1.3,2.1*39",
                           "GPGSA,A,3*39", "$*00", "$*", "$", "", "$A*41", "$A*4g1", "$AB*03x"};
    for (const char* line : lines) EXPECT_EQ(NmeaChecksumOk(line), PlainChecksumOk(line)) << "'" << line << "'";
    std::mt19937 rng(3);
    for (int i = 0; i < 100000; ++i) {
        std::string body = RandomText(rng, "GPGSVA,0123456789.\r*", 90);
        char star[4];
        // The sum covers the body only up to its first '*' or CR, as the readers stop there,
        // printed as two upper-case hex digits.
        std::snprintf(star, sizeof star, "%02X", NmeaChecksum(body.c_str(), body.find_first_of("*\r") == std::string::npos
                                                                                  ? body.size()
                                                                                  : body.find_first_of("*\r")));
        // About one line in four lacks the '*', one in eight carries a bare "1" in place of the
        // checksum, and half end in CR.
        std::string line = "$" + body + (rng() % 4 ? "*" : "") + (rng() % 8 ? star : "1") + (rng() % 2 ? "\r" : "");
        ASSERT_EQ(NmeaChecksumOk(line.c_str()), PlainChecksumOk(line.c_str())) << "'" << line << "'";
    }
}

TEST(NmeaFields, ClampedConversionsAsThePlainOnes) {
    const double inf = std::numeric_limits<double>::infinity();
    // Values just inside, at and beyond each target type's limits, halves to show truncation
    // toward zero, then infinities and NaN.
    const double values[] = {0.0, -0.0, 0.5, -0.5, 1.9, -1.9, 32767.0, 32767.5, 32768.0, -32768.5, -32769.0, 65535.9,
                             65536.0, 2147483647.5, -2147483648.9, -2147483649.0, 4294967295.5, 4294967296.0, 1e300,
                             -1e300, inf, -inf, std::nan("")};
    for (double v : values) {
        EXPECT_EQ(TruncToInt16(v), PlainClamp<int16_t>(v)) << v;
        EXPECT_EQ(TruncToUint16(v), PlainClamp<uint16_t>(v)) << v;
        EXPECT_EQ(TruncToInt32(v), PlainClamp<int32_t>(v)) << v;
        EXPECT_EQ(TruncToUint32(v), PlainClamp<uint32_t>(v)) << v;
    }
}

}  // namespace
}  // namespace trek

namespace trek {
namespace {

// The days are counted with a formula; counting the years one by one must agree.
TEST(GpsTime, EveryYearAgreesWithCountingYearByYear) {
    uint32_t days = 0;
    // Runs through 2000, a leap year by the 400 rule, and 2100, which is not; at the start of 2115
    // days is 49308, and the seconds still stay below 2^32.
    for (unsigned year = 1980; year <= 2115; ++year) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        EXPECT_EQ(GpsSecondsSince1980(year, 1, 1, 0, 0, 0), days * 86400u) << year;
        // 1 March falls 31 + 28 days into a common year and one day later in a leap year; 12:30:15
        // is 45015 seconds.
        EXPECT_EQ(GpsSecondsSince1980(year, 3, 1, 12, 30, 15), (days + 59 + leap) * 86400u + 45015u) << year;
        days += leap ? 366 : 365;
    }
}

}  // namespace
}  // namespace trek
