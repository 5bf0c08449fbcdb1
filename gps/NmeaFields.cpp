#include "gps/NmeaFields.h"

#include <cstdlib>
#include <cstring>

namespace trek {
double NmeaFields::readDoubleSlowly(const char* start) {
    // strtod stops at the field's ',' or '*' and at the NUL.
    return std::strtod(start, nullptr);
}

int64_t NmeaFields::intAt(size_t from, size_t count) const {
    size_t n = size();
    if (from >= n) return 0;
    size_t to = from + count < n ? from + count : n;
    return readInt(begin_ + from, begin_ + to);
}

double NmeaFields::doubleFrom(size_t from) const {
    size_t n = size();
    if (from >= n) return 0.0;
    return readDouble(begin_ + from, end_);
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
    const char* star = std::strchr(body, '*');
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
