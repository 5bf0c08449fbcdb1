/*
 * Turns HTTP response header text into values. It parses header lines into name and value pairs
 * and dates in three written forms into seconds since 1970. It formats seconds back into one date
 * form and derives a keep-time from Cache-Control, Expires and Date. The date helpers are cursors
 * over a string_view: each Read function consumes what it matched from the front of the view it is
 * given and reports success. HttpFreshnessLifetime builds on FindHttpHeader and ParseHttpDate.
 */
#include "platform/io/HttpHeaders.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "platform/core/Clock.h"
#include "platform/core/Text.h"

namespace trek::platform {

namespace {

// Only spaces and tabs are stripped in front, but CR and LF are also stripped at the end, so a
// line passed with its CR LF still yields a clean value.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

bool IsTokenChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Control bytes, space, DEL and every byte from 128 up are never part of a header name.
    if (u <= 32 || u >= 127) return false;
    return std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
}

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Returns 1 for "Jan" through 12 for "Dec", compared without case; anything else gives 0, which
// Compose rejects as a month.
int MonthIndex(std::string_view m) {
    for (int i = 0; i < 12; ++i)
        if (EqualsNoCase(m, kMonths[i])) return i + 1;
    return 0;
}

// Reads an unsigned decimal number of at most maxDigits digits.
bool ReadNumber(std::string_view& s, int maxDigits, int64_t& out) {
    int digits = 0;
    out = 0;
    // Stops at the first non-digit or after maxDigits digits and leaves the rest in s: "123" with
    // maxDigits 2 gives 12 and leaves "3".
    while (!s.empty() && std::isdigit(static_cast<unsigned char>(s.front())) && digits < maxDigits) {
        out = out * 10 + (s.front() - '0');
        s.remove_prefix(1);
        ++digits;
    }
    return digits > 0;
}

bool ReadWord(std::string_view& s, std::string_view& word) {
    size_t n = 0;
    while (n < s.size() && std::isalpha(static_cast<unsigned char>(s[n]))) ++n;
    if (n == 0) return false;
    word = s.substr(0, n);
    s.remove_prefix(n);
    return true;
}

// Commas, hyphens, spaces and tabs all count, which covers both "Sun, 06 Nov" and "06-Nov-94".
void SkipSeparators(std::string_view& s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == ',' || s.front() == '-' || s.front() == '\t'))
        s.remove_prefix(1);
}

bool ReadClock(std::string_view& s, int64_t& h, int64_t& m, int64_t& sec) {
    if (!ReadNumber(s, 2, h) || s.empty() || s.front() != ':') return false;
    s.remove_prefix(1);
    if (!ReadNumber(s, 2, m) || s.empty() || s.front() != ':') return false;
    s.remove_prefix(1);
    return ReadNumber(s, 2, sec);
}

std::optional<int64_t> Compose(int64_t year, int month, int64_t day, int64_t h, int64_t m, int64_t s) {
    // Days are checked only against 1..31, not the month's length; 60 seconds is let through for a
    // leap second.
    if (month < 1 || day < 1 || day > 31 || h > 23 || m > 59 || s > 60) return std::nullopt;
    // 94 becomes 1994 and 30 becomes 2030.
    if (year < 100) year += year < 70 ? 2000 : 1900;  // RFC 850 two-digit years
    // Years before 1970 are refused, so the result is never negative.
    if (year < 1970 || year > 9999) return std::nullopt;
    return DaysFromCivil(int(year), month, int(day)) * 86400 + h * 3600 + m * 60 + s;
}

}  // namespace

std::optional<HttpHeader> ParseHttpHeaderLine(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::string_view name = line.substr(0, colon);
    // Any space or separator in the name, as in "Host : x", makes the line invalid.
    if (!std::all_of(name.begin(), name.end(), IsTokenChar)) return std::nullopt;
    return HttpHeader{std::string(name), std::string(Trim(line.substr(colon + 1)))};
}

std::optional<std::string> FindHttpHeader(const std::vector<HttpHeader>& headers, std::string_view name) {
    // Walks backwards so that the last header of a repeated name wins.
    for (auto it = headers.rbegin(); it != headers.rend(); ++it)
        if (EqualsNoCase(it->name, name)) return it->value;
    return std::nullopt;
}

std::optional<int64_t> ParseHttpDate(std::string_view text) {
    std::string_view s = Trim(text);
    std::string_view word;
    // The weekday is required: "06 Nov 1994 08:49:37 GMT" without it fails here.
    if (!ReadWord(s, word)) return std::nullopt;  // the weekday, which says nothing we need
    SkipSeparators(s);
    int64_t day = 0, year = 0, h = 0, m = 0, sec = 0;
    // A digit after the weekday marks the day-first forms, a letter the asctime form. Trace: "Sun,
    // 06 Nov 1994 08:49:37 GMT" reads Sun, skips ", ", then day 6, month 11, year 1994 and the
    // clock; the trailing "GMT" is never read.
    if (!s.empty() && std::isdigit(static_cast<unsigned char>(s.front()))) {
        // "06 Nov 1994 08:49:37 GMT" or "06-Nov-94 08:49:37 GMT"
        if (!ReadNumber(s, 2, day)) return std::nullopt;
        SkipSeparators(s);
        if (!ReadWord(s, word)) return std::nullopt;
        const int month = MonthIndex(word);
        SkipSeparators(s);
        if (!ReadNumber(s, 4, year)) return std::nullopt;
        SkipSeparators(s);
        if (!ReadClock(s, h, m, sec)) return std::nullopt;
        return Compose(year, month, day, h, m, sec);
    }
    // asctime: "Nov  6 08:49:37 1994"
    if (!ReadWord(s, word)) return std::nullopt;
    const int month = MonthIndex(word);
    SkipSeparators(s);
    if (!ReadNumber(s, 2, day)) return std::nullopt;
    SkipSeparators(s);
    if (!ReadClock(s, h, m, sec)) return std::nullopt;
    SkipSeparators(s);
    if (!ReadNumber(s, 4, year)) return std::nullopt;
    return Compose(year, month, day, h, m, sec);
}

std::string FormatHttpDate(int64_t unixSeconds) {
    // Division truncates toward zero, so negative times move down one day: -1 becomes day -1 with
    // 86399 seconds, printed as 23:59:59 on 1969-12-31.
    int64_t days = unixSeconds / 86400, rest = unixSeconds % 86400;
    if (rest < 0) rest += 86400, --days;
    int y = 1970, mo = 1, d = 1;
    CivilFromDays(days, y, mo, d);
    // The +11 keeps the index non-negative before 1970: day 0 gives 4 (Thu), day -1 gives 3 (Wed).
    const int weekday = int(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kWeekdays[weekday], d, kMonths[mo - 1], y,
                  int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
    return text;
}

std::optional<int64_t> HttpFreshnessLifetime(const std::vector<HttpHeader>& headers, int64_t now) {
    if (auto cc = FindHttpHeader(headers, "Cache-Control")) {
        std::optional<int64_t> maxAge, sharedMaxAge;
        std::string_view rest = *cc;
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            const std::string_view item = Trim(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            const size_t eq = item.find('=');
            const std::string_view key = Trim(item.substr(0, eq));
            // no-store or no-cache returns 0 at once, even after a max-age earlier in the same
            // header.
            if (EqualsNoCase(key, "no-store") || EqualsNoCase(key, "no-cache")) return 0;
            if (eq == std::string_view::npos) continue;
            std::string_view value = Trim(item.substr(eq + 1));
            // max-age="300" gives 300; without a closing quote the rest after the opening quote is
            // kept.
            if (!value.empty() && value.front() == '"') value = value.substr(1, value.find('"', 1) - 1);
            int64_t n = 0;
            std::string_view digits = value;
            // Values that are not purely digits, or longer than 12 digits, are skipped without
            // rejecting the header.
            if (!ReadNumber(digits, 12, n) || !digits.empty()) continue;
            if (EqualsNoCase(key, "max-age")) maxAge = n;
            else if (EqualsNoCase(key, "s-maxage")) sharedMaxAge = n;
        }
        // max-age beats s-maxage whatever their order; a repeated directive keeps its last value.
        // With neither, Expires is tried.
        if (maxAge) return maxAge;
        if (sharedMaxAge) return sharedMaxAge;
    }
    if (auto expires = FindHttpHeader(headers, "Expires")) {
        const auto when = ParseHttpDate(*expires);
        if (!when) return 0;  // an invalid Expires means "already expired"
        // Measured from the server's Date when it parses, else from now: Date 08:49:37 and Expires
        // 09:49:37 give 3600; a past Expires clamps to 0.
        int64_t base = now;
        if (auto date = FindHttpHeader(headers, "Date"))
            if (auto d = ParseHttpDate(*date)) base = *d;
        return std::max<int64_t>(0, *when - base);
    }
    return std::nullopt;
}

}  // namespace trek::platform
