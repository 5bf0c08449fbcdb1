/*
 * Converts angles between text and the integer units of geo/GeoUnits.h. ParseWith reads leniently:
 * it tries five scanf-like forms in order, each on a fresh Scanner, and returns -1 when none
 * matches. StrictReader must consume the whole text and, on refusal, reports a reason and a
 * position. FormatAngle truncates into a caller's buffer through TextOut, while FormatDecimals
 * rounds once and builds a std::string. The UTF-8 and 8-bit variants differ only in how the degree
 * sign is spelled and in which mark characters are accepted.
 */
#include "geo/GeoText.h"

#include <charconv>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "geo/GeoUnits.h"

namespace trek {

namespace {

// ---- reading ----------------------------------------------------------------

// A set of mark characters: ASCII members plus, depending on the text
// encoding, the degree sign (U+00B0 in UTF-8, byte 0xB0 in 8-bit text).
struct MarkSet {
    std::string_view ascii;
    // When set, the degree sign also counts as a member: two bytes C2 B0 under UTF-8 rules, the
    // single byte B0 otherwise.
    bool degreeSign;
};

struct TextRules {
    bool utf8;
    MarkSet degree;
    MarkSet minute;
    MarkSet second;
    MarkSet hemisphere;
};

// Every ASCII set except the hemisphere set starts with a space, so a blank alone can stand for a
// mark. For example, "48 30 N" reads as 48 degrees, 30 minutes, north.
constexpr TextRules kWideRules{true, {" dDgG", true}, {" mM'", false}, {" \"", false}, {"EOWNSeowns", false}};
// In 8-bit text only the apostrophe marks minutes; 'm' and 'M' are not accepted here.
constexpr TextRules k8BitRules{false, {" dDgG", true}, {" '", false}, {" \"", false}, {"EOWNSeowns", false}};

// A cursor over the text; every reader advances it only on success.
class Scanner {
public:
    // The rules are held by reference, so they must outlive the Scanner; both rule constants are
    // static.
    Scanner(std::string_view text, const TextRules& rules) : text_(text), rules_(rules) {}

    // Like "%lf": skips white space, then reads a decimal number. Infinite and
    // not-a-number spellings are not numbers here.
    bool number(double& out) {
        // The work is done on a local position, and pos_ moves only once a whole number has been
        // accepted.
        size_t p = pos_;
        while (p < text_.size() && isSpace(text_[p])) ++p;
        const size_t start = p;
        if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
        const size_t mantissa = p;
        size_t digits = skipDigits(p);
        if (p < text_.size() && text_[p] == '.') {
            ++p;
            digits += skipDigits(p);
        }
        // There must be a digit on at least one side of the point: "5." and ".5" are numbers,
        // while "." and "-" are not.
        if (digits == 0) return false;
        // An exponent only when digits follow: "12.5E" is 12.5 and East.
        if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
            // The exponent is probed on a copy of the position, which is committed only if digits
            // follow the optional sign.
            size_t q = p + 1;
            if (q < text_.size() && (text_[q] == '+' || text_[q] == '-')) ++q;
            if (skipDigits(q) > 0) p = q;
        }
        // from_chars takes no '+'; it rounds correctly and ignores the locale.
        const char* first = text_.data() + (text_[start] == '+' ? mantissa : start);
        double value = 0;
        // from_chars has to end exactly where the scan ended. A value too large for a double, such
        // as "1e400", sets an error code and is refused.
        auto res = std::from_chars(first, text_.data() + p, value);
        if (res.ec != std::errc() || res.ptr != text_.data() + p || !std::isfinite(value)) return false;
        out = value;
        pos_ = p;
        return true;
    }

    // Like "%[set]": one or more members of the set. Returns the first
    // character of the run (0 when nothing matched).
    char run(const MarkSet& set) {
        char first = 0;
        for (;;) {
            const size_t len = memberLength(set);
            if (len == 0) break;
            // A UTF-8 degree sign is reported as the single byte B0, so that callers see the same
            // first character under both encodings.
            if (first == 0) first = text_[pos_] == '\xC2' && len == 2 ? '\xB0' : text_[pos_];
            pos_ += len;
        }
        return first;
    }

    const TextRules& rules() const { return rules_; }

private:
    // Matches what isspace accepts in the C locale: a space and the bytes from tab through
    // carriage return.
    static bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    size_t skipDigits(size_t& p) const {
        const size_t from = p;
        while (p < text_.size() && text_[p] >= '0' && text_[p] <= '9') ++p;
        return p - from;
    }

    // Byte length of the set member at the cursor, 0 when there is none.
    size_t memberLength(const MarkSet& set) const {
        if (pos_ >= text_.size()) return 0;
        const char c = text_[pos_];
        if (set.ascii.find(c) != std::string_view::npos) return 1;
        if (!set.degreeSign) return 0;
        if (rules_.utf8) {
            // A lone C2 byte, or a C2 at the end of the text, is no member.
            return c == '\xC2' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\xB0' ? 2 : 0;
        }
        return c == '\xB0' ? 1 : 0;
    }

    std::string_view text_;
    const TextRules& rules_;
    size_t pos_ = 0;
};

struct Angle {
    double degrees = 0, minutes = 0, seconds = 0;
    char hemisphere = 0;  // 0: none given
};

// The five forms, tried in order; each starts from the beginning of the text.
bool DegreesMinutes(Scanner s, Angle& a) {
    const TextRules& r = s.rules();
    // The Scanner is passed by value, so each form reads from offset 0. A failed form leaves
    // nothing behind except fields of its own Angle.
    return s.number(a.degrees) && s.run(r.degree) && s.number(a.minutes) && s.run(r.minute) &&
           (a.hemisphere = s.run(r.hemisphere)) != 0;
}

bool DegreesMinutesSeconds(Scanner s, Angle& a) {
    const TextRules& r = s.rules();
    // For "48 30 15 N", DegreesMinutes fails on "15" where it needs a hemisphere letter, and this
    // form then reads 48, 30, 15 and N.
    return s.number(a.degrees) && s.run(r.degree) && s.number(a.minutes) && s.run(r.minute) &&
           s.number(a.seconds) && s.run(r.second) && (a.hemisphere = s.run(r.hemisphere)) != 0;
}

bool DegreesWithMark(Scanner s, Angle& a) {
    const TextRules& r = s.rules();
    return s.number(a.degrees) && s.run(r.degree) && (a.hemisphere = s.run(r.hemisphere)) != 0;
}

bool DegreesWithLetter(Scanner s, Angle& a) {
    return s.number(a.degrees) && (a.hemisphere = s.run(s.rules().hemisphere)) != 0;
}

// Accepts any text that starts with a number and ignores the rest, so "48abc" gives 48 degrees.
bool BareDegrees(Scanner s, Angle& a) { return s.number(a.degrees); }

using FormReader = bool (*)(Scanner, Angle&);
// Longer forms come first; otherwise BareDegrees would take "48 30 N" as 48 degrees alone.
constexpr FormReader kForms[] = {DegreesMinutes, DegreesMinutesSeconds, DegreesWithMark, DegreesWithLetter,
                                 BareDegrees};

int32_t ParseWith(std::string_view text, const TextRules& rules) {
    for (FormReader form : kForms) {
        // Each form starts from zero minutes and seconds, so that what a
        // partial match of an earlier form read is not added in.
        Angle a;
        if (!form(Scanner(text, rules), a)) continue;
        const double sum = a.minutes * geo::kUnitsPerMinute + a.degrees * geo::kUnitsPerDegree +
                           a.seconds * geo::kUnitsPerSecond;
        // Outside the 32-bit range the text is not an angle at all.
        if (!(sum > -2147483648.0 && sum < 2147483648.0)) return -1;
        // The cast truncates toward zero before the hemisphere is applied.
        int32_t value = static_cast<int32_t>(sum);
        const char h = a.hemisphere;
        // Only a west or south letter negates, in either case; 'O' and 'E' keep the value
        // positive.
        if (h == 'W' || h == 'S' || h == 'w' || h == 's') value = -value;
        return value;
    }
    return -1;
}

// ---- reading whole texts ----------------------------------------------------------

class StrictReader {
public:
    StrictReader(std::string_view text, bool utf8) : t_(text), utf8_(utf8) {}

    GeoAngleRead read() {
        GeoAngleRead r;
        skipBlanks();
        // A hemisphere letter may stand either before or after the number; when one comes first,
        // no second one is read.
        char before = hemisphere();
        skipBlanks();
        int sign = 1;
        if (at('+') || at('-')) {
            sign = t_[p_] == '-' ? -1 : 1;
            ++p_;
            skipBlanks();
        }
        double parts[3] = {0, 0, 0};
        size_t partAt[3] = {0, 0, 0};
        int count = 0;
        for (; count < 3; ++count) {
            partAt[count] = p_;
            bool fraction = false;
            if (!number(parts[count], fraction)) {
                // Only a missing first part is an error. A later part without a number simply ends
                // the angle, so degrees alone or degrees and minutes are accepted.
                if (count == 0) return refuse(r, "no number");
                break;
            }
            skipBlanks();
            // Marks are optional, so "48 30 15" is read as degrees, minutes and seconds by
            // position.
            mark(count);
            skipBlanks();
            if (fraction) {
                ++count;
                // Decimals end the angle: "48.5 30" has no meaning.
                if (p_ < t_.size() && isDigit(t_[p_])) return refuse(r, "only the last part may have decimals");
                break;
            }
        }
        skipBlanks();
        char after = 0;
        if (before == 0) {
            after = hemisphere();
            skipBlanks();
        }
        // Any leftover character is refused without a reason, which refuseAt turns into "cannot
        // read" plus an excerpt.
        if (p_ != t_.size()) return refuse(r, nullptr);
        const char h = before ? before : after;
        // Checks run in this order: minutes, then seconds, then degrees. Exactly 180 degrees is
        // allowed; 180.5 is not.
        if (count >= 2 && parts[1] >= 60) return refuseAt(r, partAt[1], "minutes must be below 60");
        if (count >= 3 && parts[2] >= 60) return refuseAt(r, partAt[2], "seconds must be below 60");
        if (parts[0] > 180) return refuseAt(r, partAt[0], "more than 180 degrees");
        const bool negating = h == 'W' || h == 'S' || h == 'w' || h == 's';
        // The error position is 0 because the sign and the letter may lie at either end of the
        // text.
        if (sign < 0 && h != 0) return refuseAt(r, 0, "a sign and a hemisphere letter together");
        const double sum = parts[0] * geo::kUnitsPerDegree + parts[1] * geo::kUnitsPerMinute +
                           parts[2] * geo::kUnitsPerSecond;
        // For "48 30 N", count is 2 and the sum is 48 times kUnitsPerDegree plus 30 times
        // kUnitsPerMinute, truncated toward zero.
        int32_t value = static_cast<int32_t>(sum);
        if (sign < 0 || negating) value = -value;
        r.ok = true;
        r.value = value;
        return r;
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isBlank(char c) { return c == ' ' || c == '\t'; }
    bool at(char c) const { return p_ < t_.size() && t_[p_] == c; }
    bool atText(std::string_view s) const { return t_.substr(p_, s.size()) == s; }
    void skipBlanks() {
        while (p_ < t_.size() && isBlank(t_[p_])) ++p_;
    }

    // A hemisphere letter standing alone (not the start of a word).
    char hemisphere() {
        if (p_ >= t_.size()) return 0;
        const char c = t_[p_];
        if (std::string_view("NSEOWnseow").find(c) == std::string_view::npos) return 0;
        // A letter followed by another letter is left unread. For example, in "East 10" the 'E' is
        // not a hemisphere, and the text is then refused.
        if (p_ + 1 < t_.size() && std::isalpha(static_cast<unsigned char>(t_[p_ + 1]))) return 0;
        ++p_;
        return c;
    }

    // Digits with at most one decimal point or comma; no exponent.
    bool number(double& out, bool& fraction) {
        size_t q = p_;
        std::string digits;
        while (q < t_.size() && isDigit(t_[q])) digits += t_[q++];
        // A comma is rewritten as a point for from_chars. A separator counts only when a digit
        // follows it, so in "48." the point stays unread and the text is refused.
        if (q + 1 < t_.size() && (t_[q] == '.' || t_[q] == ',') && isDigit(t_[q + 1])) {
            digits += '.';
            ++q;
            while (q < t_.size() && isDigit(t_[q])) digits += t_[q++];
            fraction = true;
        }
        if (digits.empty()) return false;
        auto res = std::from_chars(digits.data(), digits.data() + digits.size(), out);
        if (res.ec != std::errc() || !std::isfinite(out)) return false;
        p_ = q;
        return true;
    }

    // The optional mark after part `index` (0 degrees, 1 minutes, 2 seconds).
    void mark(int index) {
        // The rows have six slots each; the unused ones are empty strings, which the loop below
        // skips.
        static constexpr std::string_view kWide[3][6] = {{"\xC2\xB0", "\xC2\xBA", "d", "D", "g", "G"},
                                                         {"'", "\xE2\x80\xB2", "m", "M"},
                                                         {"\"", "''", "\xE2\x80\xB3"}};
        static constexpr std::string_view k8Bit[3][6] = {{"\xB0", "d", "D", "g", "G"}, {"'"}, {"\"", "''"}};
        const auto& marks = utf8_ ? kWide[index] : k8Bit[index];
        // Longest first, so that '' is one mark and not two.
        std::string_view best;
        for (std::string_view m : marks)
            if (!m.empty() && atText(m) && m.size() > best.size()) best = m;
        // When no mark matches, best stays empty and the position does not move.
        p_ += best.size();
    }

    GeoAngleRead& refuse(GeoAngleRead& r, const char* why) { return refuseAt(r, p_, why); }
    GeoAngleRead& refuseAt(GeoAngleRead& r, size_t at, const char* why) {
        r.ok = false;
        r.errorAt = at;
        // At most 16 bytes of the text are quoted, with "..." added when more follows. The
        // character number given is 1-based.
        std::string part(t_.substr(at, 16));
        if (at + 16 < t_.size()) part += "...";
        r.problem = why ? std::string(why) : std::string("cannot read");
        if (at < t_.size()) r.problem += " at \"" + part + "\" (character " + std::to_string(at + 1) + ")";
        else if (!why) r.problem += ": the text ends too early";
        return r;
    }

    std::string_view t_;
    bool utf8_;
    size_t p_ = 0;
};

// ---- writing ----------------------------------------------------------------

constexpr char kDegreeSign[] = "\xC2\xB0";

// Appends helpers over a bounded buffer of kGeoTextCapacity bytes.
class TextOut {
public:
    explicit TextOut(char* out) : out_(out) {}
    void text(std::string_view s) {
        for (char c : s) put(c);
    }
    void put(char c) {
        // Characters beyond kGeoTextCapacity - 1 are dropped silently, which leaves room for the
        // terminator that finish writes.
        if (len_ + 1 < kGeoTextCapacity) out_[len_++] = c;
    }
    // Like "%d" and, with digits > 1, "%N.Nd": zero-padded to `digits`.
    void integer(int64_t v, int digits = 1) {
        char tmp[24];
        auto res = std::to_chars(tmp, tmp + sizeof tmp, v < 0 ? -v : v);
        if (v < 0) put('-');
        for (int pad = digits - static_cast<int>(res.ptr - tmp); pad > 0; --pad) put('0');
        text(std::string_view(tmp, res.ptr - tmp));
    }
    void fixed(double v, int decimals) {
        char tmp[64];
        auto res = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, decimals);
        // If to_chars fails, the number is left out and nothing is written.
        if (res.ec == std::errc()) text(std::string_view(tmp, res.ptr - tmp));
    }
    size_t finish() {
        out_[len_] = '\0';
        return len_;
    }

private:
    char* out_;
    size_t len_ = 0;
};

size_t FormatAngle(char* out, int64_t value, char letter, int precision, CoordinateFormat format) {
    // The half is added to the magnitude before every cast, so each derived field is rounded from
    // the same value. A negative value never prints a minus sign; the letter carries its side.
    const double a = static_cast<double>(value < 0 ? -value : value) + 0.5;
    const int64_t deg = static_cast<int64_t>(a * 5.729577951308232e-7);
    const int64_t mtot = static_cast<int64_t>(a * 3.437746770784939e-5);
    const int64_t min = mtot - 60 * deg;

    TextOut o(out);
    switch (format) {
    case CoordinateFormat::DegMin: {
        // frac is the part beyond the whole minutes in mtot, scaled by 10000, that is, four
        // decimals of a minute.
        const int64_t frac = static_cast<int64_t>(a * 0.34377467707849396 - 10000.0 * static_cast<double>(mtot));
        o.integer(deg);
        o.text(kDegreeSign);
        o.integer(min, 2);
        o.put('.');
        // The extra digits are cut off, not rounded. With frac 4321, precision 2 prints "43" and
        // precision 3 prints "432".
        if (precision == 2) o.integer(frac / 100, 2);
        else if (precision == 3) o.integer(frac / 10, 3);
        else o.integer(frac, 4);
        o.put('\'');
        break;
    }
    case CoordinateFormat::DegMinSec: {
        // sec is what remains beyond the whole minutes in mtot, counted in seconds.
        const int64_t sec = static_cast<int64_t>(a * 0.002062648062470964 - 60.0 * static_cast<double>(mtot));
        o.integer(deg);
        o.text(kDegreeSign);
        o.integer(min, 2);
        o.put('\'');
        o.integer(sec, 2);
        o.put('"');
        break;
    }
    case CoordinateFormat::Degrees:
        // Precision below 4 gives six decimals; anything else gives seven.
        o.fixed(a * 5.729577951308232e-7, precision < 4 ? 6 : 7);
        o.text(kDegreeSign);
        break;
    }
    o.put(letter);
    return o.finish();
}

}  // namespace

// Both lenient readers return -1 when no form matches and differ only in their mark rules.
int32_t ParseGeoAngle(std::string_view utf8) { return ParseWith(utf8, kWideRules); }
int32_t ParseGeoAngle8(std::string_view bytes) { return ParseWith(bytes, k8BitRules); }

GeoAngleRead ReadGeoAngle(std::string_view utf8) { return StrictReader(utf8, true).read(); }
GeoAngleRead ReadGeoAngle8(std::string_view bytes) { return StrictReader(bytes, false).read(); }

namespace {

std::string FormatDecimals(int64_t value, char letter, int decimals, CoordinateFormat format) {
    // Decimals are clamped to the range 0..9, so unit stays within 10^9.
    decimals = decimals < 0 ? 0 : decimals > 9 ? 9 : decimals;
    int64_t unit = 1;
    for (int i = 0; i < decimals; ++i) unit *= 10;
    const double degrees = static_cast<double>(value < 0 ? -value : value) * 5.729577951308232e-7;
    // Rounded once, in units of the last digit, so that carries run upward.
    const int64_t perDegree = format == CoordinateFormat::Degrees ? 1 : format == CoordinateFormat::DegMin ? 60 : 3600;
    // The value is rounded once, in last-digit ticks, and then split. In DegMin with 0 decimals,
    // 47.9999 degrees gives round(2879.994) = 2880 ticks, which splits into 48 and 0 and prints
    // "48°00'" rather than "47°60'".
    const int64_t ticks = std::llround(degrees * static_cast<double>(perDegree * unit));
    char buf[64];
    const int64_t deg = ticks / (perDegree * unit);
    const int64_t rest = ticks % (perDegree * unit);
    // Minutes or seconds given in units of the last digit: "07" or "07.500".
    auto sixtieths = [&](int64_t v) -> std::string {
        char f[64];
        if (decimals == 0) std::snprintf(f, sizeof f, "%02lld", static_cast<long long>(v));
        else std::snprintf(f, sizeof f, "%02lld.%0*lld", static_cast<long long>(v / unit), decimals,
                           static_cast<long long>(v % unit));
        return f;
    };
    switch (format) {
        case CoordinateFormat::Degrees:
            if (decimals == 0) std::snprintf(buf, sizeof buf, "%lld\xC2\xB0%c", static_cast<long long>(deg), letter);
            else std::snprintf(buf, sizeof buf, "%lld.%0*lld\xC2\xB0%c", static_cast<long long>(deg), decimals,
                               static_cast<long long>(rest), letter);
            break;
        case CoordinateFormat::DegMin:
            std::snprintf(buf, sizeof buf, "%lld\xC2\xB0%s'%c", static_cast<long long>(deg), sixtieths(rest).c_str(),
                          letter);
            break;
        case CoordinateFormat::DegMinSec: {
            // rest counts seconds in units of the last digit, so whole minutes are rest / (60 *
            // unit) and the seconds are the remainder.
            const int64_t minutes = rest / (60 * unit);
            std::snprintf(buf, sizeof buf, "%lld\xC2\xB0%02lld'%s\"%c", static_cast<long long>(deg),
                          static_cast<long long>(minutes), sixtieths(rest % (60 * unit)).c_str(), letter);
            break;
        }
    }
    // The text is whatever snprintf fit into the 64 bytes of buf.
    return buf;
}

}  // namespace

std::string FormatLatitudeDecimals(int32_t value, int decimals, CoordinateFormat format) {
    // Zero counts as north.
    return FormatDecimals(value, value < 0 ? 'S' : 'N', decimals, format);
}

std::string FormatLongitudeDecimals(int32_t value, int decimals, CoordinateFormat format, char eastLetter) {
    int64_t v = value;
    // A value just past the half turn is moved by a full turn, so it lands on the negative side
    // and prints as west.
    if (v > geo::kHalfTurn) v -= geo::kFullTurn;
    else if (v < -geo::kHalfTurn) v += geo::kFullTurn;
    return FormatDecimals(v, v < 0 ? 'W' : eastLetter, decimals, format);
}

size_t FormatLatitude(char* out, int32_t value, int precision, CoordinateFormat format) {
    return FormatAngle(out, value, value < 0 ? 'S' : 'N', precision, format);
}

size_t FormatLongitude(char* out, int32_t value, int precision, CoordinateFormat format, char eastLetter) {
    // Bring the value into -180..180 once (a stored longitude may lie just past the date line).
    int64_t v = value;
    if (v > geo::kHalfTurn) v -= geo::kFullTurn;
    else if (v < -geo::kHalfTurn) v += geo::kFullTurn;
    return FormatAngle(out, v, v < 0 ? 'W' : eastLetter, precision, format);
}

std::string FormatLatitude(int32_t value, int precision, CoordinateFormat format) {
    // The buffer holds kGeoTextCapacity bytes, the bound that TextOut keeps to.
    char buf[kGeoTextCapacity];
    return std::string(buf, FormatLatitude(buf, value, precision, format));
}

std::string FormatLongitude(int32_t value, int precision, CoordinateFormat format, char eastLetter) {
    char buf[kGeoTextCapacity];
    return std::string(buf, FormatLongitude(buf, value, precision, format, eastLetter));
}

std::string FormatLatitude(int32_t value, int precision, const DisplayFormat& display) {
    // The DisplayFormat overloads use only the coordinate form; latitude ignores eastLetter, and
    // both ignore units.
    return FormatLatitude(value, precision, display.coordinates);
}

std::string FormatLongitude(int32_t value, int precision, const DisplayFormat& display) {
    return FormatLongitude(value, precision, display.coordinates, display.eastLetter);
}

}  // namespace trek
