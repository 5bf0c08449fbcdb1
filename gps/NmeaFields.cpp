#include "gps/NmeaFields.h"

#include <cstdlib>
#include <cstring>

namespace trek {
namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// The digit's value, or above 9 for any other character.
unsigned DigitValue(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; }

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

int64_t NmeaFields::ReadInt(const char* p, const char* end) {
    bool negative = false;
    // Receivers send bare digits; blanks and signs are the rare way round.
    if (p < end && DigitValue(*p) > 9) {
        while (p < end && IsBlank(*p)) ++p;
        if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    }
    int64_t v = 0;
    // 17 digits cannot overflow; further digits are read but no longer counted.
    for (unsigned d; p < end && (d = DigitValue(*p)) <= 9; ++p)
        if (v < 100000000000000000LL) v = v * 10 + d;
    return negative ? -v : v;
}

double NmeaFields::ReadDouble(const char* p, const char* end) {
    const char* start = p;
    bool negative = false;
    if (p < end && DigitValue(*p) > 9) {
        while (p < end && IsBlank(*p)) ++p;
        if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    }
    uint64_t mantissa = 0;
    int digits = 0, scale = 0;
    const char* first = p;
    unsigned d;
    for (; p < end && (d = DigitValue(*p)) <= 9; ++p) {
        if (digits < 18) {
            mantissa = mantissa * 10 + d;
            digits += mantissa != 0;
        } else {
            ++scale;
        }
    }
    bool any = p != first;
    if (p < end && *p == '.') {
        const char* fraction = ++p;
        for (; p < end && (d = DigitValue(*p)) <= 9; ++p) {
            if (digits < 18) {
                mantissa = mantissa * 10 + d;
                digits += mantissa != 0;
                --scale;
            }
        }
        any = any || p != fraction;
    }
    // Not a decimal number ("inf", "nan" and hex floats included): 0.
    if (!any) return 0.0;
    bool exponent = p < end && (*p == 'e' || *p == 'E');
    // Exact fast path: a mantissa below 2^53 and a power of ten that double
    // holds exactly give the correctly rounded value, as strtod does. The rest
    // goes to strtod, which stops at the field's ',' or '*' and at the NUL.
    if (!exponent && mantissa < (1ULL << 53) && scale >= -22 && scale <= 22) {
        double v = static_cast<double>(mantissa);
        v = scale < 0 ? v / kPow10[-scale] : v * kPow10[scale];
        return negative ? -v : v;
    }
    return std::strtod(start, nullptr);
}

int64_t NmeaFields::intAt(size_t from, size_t count) const {
    size_t n = size();
    if (from >= n) return 0;
    size_t to = from + count < n ? from + count : n;
    return ReadInt(begin_ + from, begin_ + to);
}

double NmeaFields::doubleFrom(size_t from) const {
    size_t n = size();
    if (from >= n) return 0.0;
    return ReadDouble(begin_ + from, end_);
}

uint8_t NmeaChecksum(const char* body, size_t length) {
    // Eight characters at a time, folded to one byte at the end.
    uint64_t wide = 0;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t w;
        std::memcpy(&w, body + i, sizeof w);
        wide ^= w;
    }
    wide ^= wide >> 32;
    wide ^= wide >> 16;
    wide ^= wide >> 8;
    uint8_t sum = static_cast<uint8_t>(wide);
    for (; i < length; ++i) sum ^= static_cast<uint8_t>(body[i]);
    return sum;
}

bool NmeaChecksumOk(const char* line) {
    if (*line != '$') return false;
    // The sum runs up to the first '*'; a CR or the end before it means none.
    // The C library's scans are many times faster than a loop that tests
    // each character for all three.
    const char* body = line + 1;
    const size_t length = std::strlen(body);
    const char* star = static_cast<const char*>(std::memchr(body, '*', length));
    if (!star) return false;
    const size_t summed = static_cast<size_t>(star - body);
    if (std::memchr(body, '\r', summed)) return false;
    const uint8_t sum = NmeaChecksum(body, summed);
    const char* p = star + 1;
    // Read as strtoul(.., 16) would: every hex digit that follows.
    uint32_t given = 0;
    bool any = false;
    for (;; ++p, any = true) {
        char c = *p;
        unsigned d;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else break;
        if (given < 0x10000000u) given = given * 16 + d;
        else given = 0xFFFFFFFFu;
    }
    return any && given == sum;
}

}  // namespace trek
