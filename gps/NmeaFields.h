#pragma once
// A cursor over the comma-separated fields of one NUL-terminated NMEA line.
// It walks the text once and never reads past the terminating NUL; '*' ends
// the last field. Numbers are read from the start of a field the way the C
// conversions read them (leading blanks, sign, digits, fraction, exponent).
#include <cstddef>
#include <cstdint>
#include <limits>

namespace trek {

namespace nmea_detail {
// The characters that end a field: ',', '*' and the NUL.
struct FieldEnds {
    bool at[256] = {};
    constexpr FieldEnds() { at[0] = at[static_cast<unsigned char>(',')] = at[static_cast<unsigned char>('*')] = true; }
};
inline constexpr FieldEnds kFieldEnd{};
}  // namespace nmea_detail

class NmeaFields {
public:
    // Starts on field 0, the sentence name ("$GPGGA").
    explicit NmeaFields(const char* line) : begin_(line), end_(scanField(line)) {}

    // Moves to the next field. False when the current field was the last one
    // (it ended at '*' or at the end of the line); the cursor then stays.
    bool next() {
        if (*end_ != ',') return false;
        begin_ = end_ + 1;
        end_ = scanField(begin_);
        return true;
    }

    bool empty() const { return begin_ == end_; }
    size_t size() const { return static_cast<size_t>(end_ - begin_); }
    const char* data() const { return begin_; }
    char first() const { return begin_ == end_ ? '\0' : *begin_; }
    // The character that ended the field: ',', '*' or '\0'.
    char terminator() const { return *end_; }

    // Whole field as a number; 0 when nothing numeric starts it.
    int64_t toInt() const { return readInt(begin_, end_); }
    double toDouble() const { return readDouble(begin_, end_); }
    // The number made of the characters [from, from + count) of the field
    // (clipped to the field), as atoi reads them.
    int64_t intAt(size_t from, size_t count) const;
    // The rest of the field from character `from` as a floating number.
    double doubleFrom(size_t from) const;

    static const char* scanField(const char* p) {
        // One table look-up a character instead of three comparisons, four
        // characters a round: the decoders spend much of their time here.
        // A character is looked at only after the one before it was no NUL.
        const bool* ends = nmea_detail::kFieldEnd.at;
        for (;; p += 4) {
            if (ends[static_cast<unsigned char>(p[0])]) return p;
            if (ends[static_cast<unsigned char>(p[1])]) return p + 1;
            if (ends[static_cast<unsigned char>(p[2])]) return p + 2;
            if (ends[static_cast<unsigned char>(p[3])]) return p + 3;
        }
    }
    // Inline: the decoders read a few dozen numbers a fix.
    static int64_t readInt(const char* p, const char* end);
    static double readDouble(const char* p, const char* end);

private:
    static bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    // The digit's value, or above 9 for any other character.
    static unsigned digitValue(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; }
    // What the fast path of readDouble leaves: long mantissas and exponents.
    static double readDoubleSlowly(const char* start);

    const char* begin_;
    const char* end_;
};

inline int64_t NmeaFields::readInt(const char* p, const char* end) {
    bool negative = false;
    // Receivers send bare digits; blanks and signs are the rare way round.
    if (p < end && digitValue(*p) > 9) {
        while (p < end && isBlank(*p)) ++p;
        if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    }
    int64_t v = 0;
    // 17 digits cannot overflow; further digits are read but no longer counted.
    for (unsigned d; p < end && (d = digitValue(*p)) <= 9; ++p)
        if (v < 100000000000000000LL) v = v * 10 + d;
    return negative ? -v : v;
}

inline double NmeaFields::readDouble(const char* p, const char* end) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* start = p;
    bool negative = false;
    if (p < end && digitValue(*p) > 9) {
        while (p < end && isBlank(*p)) ++p;
        if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    }
    uint64_t mantissa = 0;
    int scale = 0;
    const char* first = p;
    unsigned d;
    bool any;
    if (end - p < 18) {
        // Fewer than 18 characters hold fewer than 18 digits: nothing to cap,
        // which spares the count of significant digits (the usual case).
        for (; p < end && (d = digitValue(*p)) <= 9; ++p) mantissa = mantissa * 10 + d;
        any = p != first;
        if (p < end && *p == '.') {
            const char* fraction = ++p;
            for (; p < end && (d = digitValue(*p)) <= 9; ++p) mantissa = mantissa * 10 + d;
            scale = -static_cast<int>(p - fraction);
            any = any || p != fraction;
        }
    } else {
        // Only the first 18 significant digits count; the rest scale.
        int digits = 0;
        for (; p < end && (d = digitValue(*p)) <= 9; ++p) {
            if (digits < 18) {
                mantissa = mantissa * 10 + d;
                digits += mantissa != 0;
            } else {
                ++scale;
            }
        }
        any = p != first;
        if (p < end && *p == '.') {
            const char* fraction = ++p;
            for (; p < end && (d = digitValue(*p)) <= 9; ++p) {
                if (digits < 18) {
                    mantissa = mantissa * 10 + d;
                    digits += mantissa != 0;
                    --scale;
                }
            }
            any = any || p != fraction;
        }
    }
    // Not a decimal number ("inf", "nan" and hex floats included): 0.
    if (!any) return 0.0;
    bool exponent = p < end && (*p == 'e' || *p == 'E');
    // Exact fast path: a mantissa below 2^53 and a power of ten that double
    // holds exactly give the correctly rounded value, as strtod does.
    if (!exponent && mantissa < (1ULL << 53) && scale >= -22 && scale <= 22) {
        double v = static_cast<double>(mantissa);
        v = scale < 0 ? v / kPow10[-scale] : v * kPow10[scale];
        return negative ? -v : v;
    }
    return readDoubleSlowly(start);
}

// XOR of the characters after '$' up to the first '*' (or CR), compared with
// the hexadecimal number after the '*'. A line without '*' never matches.
bool NmeaChecksumOk(const char* line);
// Two upper-case hex digits of the checksum of `body` (the text between '$' and '*').
uint8_t NmeaChecksum(const char* body, size_t length);

// Clamped conversions: values from outside data must not overflow a cast.
// Inline, as every field of every sentence goes through one. The cast
// truncates toward zero like trunc(), and the bounds are whole numbers, so
// comparing before truncating gives the same answer.
template <typename T>
inline T TruncClamped(double v) {
    if (v != v) return 0;  // NaN
    if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}
inline int32_t TruncToInt32(double v) { return TruncClamped<int32_t>(v); }
inline int16_t TruncToInt16(double v) { return TruncClamped<int16_t>(v); }
inline uint16_t TruncToUint16(double v) { return TruncClamped<uint16_t>(v); }
inline uint32_t TruncToUint32(double v) { return TruncClamped<uint32_t>(v); }

}  // namespace trek
