/*
 * Builds the departures and trip addresses for the transit services, parses and formats the date
 * and time fields, and starts the browser. Base addresses come from HKLM registry values, and an
 * empty base means the service is not set up. Endpoints become either an escaped place name or a
 * Gauss-Krueger coordinate text. The browser command is read from the HKCR "http" open command,
 * split into arguments, and started with the address as its final argument.
 */
#include "web/TransitQuery.h"

#include <cmath>
#include <cstdio>

#include "platform/core/Process.h"
#include "platform/core/Registry.h"
#include "settings/SettingsKeys.h"
#include "web/GaussKrueger.h"
#include "web/PlaceSearch.h"

namespace trek {

namespace {

// An empty base stays empty, so an unset service still reads as not configured.
std::string WithSlash(std::string base) {
    if (!base.empty() && base.back() != '/') base += '/';
    return base;
}

bool IsSeparator(char c) {
    for (char s : std::string_view(" .,:;-_/\\%"))
        if (c == s) return true;
    return false;
}

// Up to three numbers separated by runs of separator characters; anything
// else ends the scan.
int ScanNumbers(std::string_view text, int (&out)[3]) {
    // The scan stops at the first character that is neither a digit nor a separator after a
    // number. "12.03.2025" gives 12, 3 and 2025, while "1234567" gives only 123456, because digits
    // stop once the value reaches 100000. A sign counts only in front of the first number, since
    // '-' between numbers is taken as a separator.
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    int count = 0;
    while (count < 3 && pos < text.size()) {
        bool negative = false;
        if (text[pos] == '-' || text[pos] == '+') negative = text[pos++] == '-';
        if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos]))) break;
        long value = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && value < 100000)
            value = value * 10 + (text[pos++] - '0');
        out[count++] = static_cast<int>(negative ? -value : value);
        if (pos >= text.size() || !IsSeparator(text[pos])) break;
        while (pos < text.size() && IsSeparator(text[pos])) ++pos;
    }
    return count;
}

// A position wins over a name; the type string tells the service which form follows.
std::string Endpoint(const TransitEndpoint& e, const char* placeType, const char* coordType) {
    if (e.position) return TransitCoordinate(*e.position) + coordType;
    return QueryEscape(e.name) + placeType;
}

// Splits a command line at blanks, keeping quoted parts together.
std::vector<std::string> SplitCommand(std::string_view line) {
    // Quotes group text and are dropped, so a quoted empty string `""` still counts as one empty
    // argument.
    std::vector<std::string> args;
    std::string current;
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) args.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) args.push_back(current);
    return args;
}

}  // namespace

// Missing values become empty strings.
TransitServices ReadTransitServices(const platform::Registry& registry) {
    const auto root = platform::HKey::LocalMachine;
    TransitServices s;
    s.departuresBase = WithSlash(registry.getString(root, kSettingsKey, kMvgHostValue).value_or(""));
    s.tripBase = WithSlash(registry.getString(root, kSettingsKey, kMvvHostValue).value_or(""));
    return s;
}

// The stop is escaped and the kinds mask goes in as a decimal number.
std::string DeparturesUrl(std::string_view base, std::string_view stop, int kinds) {
    char tail[96];
    std::snprintf(tail, sizeof tail, "&fussweg=0&zeilen=7&verkehr=%d&auswahl=true", kinds);
    return std::string(base) + "ims/dfi.svc?haltestelle=" + QueryEscape(stop) + tail;
}

// The second field is 6160000 minus the northing, not the northing itself.
std::string TransitCoordinate(GeoPoint position) {
    const GaussKruegerPoint gk = ToGaussKrueger(GeoToDegrees(position.lat), GeoToDegrees(position.lon));
    char text[64];
    std::snprintf(text, sizeof text, "%ld:%ld:MVTT", static_cast<long>(gk.easting),
                  6160000L - static_cast<long>(gk.northing));
    return text;
}

std::string TripUrl(std::string_view base, const TransitEndpoint& origin, const TransitEndpoint& destination,
                    const TransitDate& when, bool arrival) {
    std::string url(base);
    url += "mobile/XSLT_TRIP_REQUEST2?language=de&name_origin=";
    url += Endpoint(origin, "&type_origin=place_origin", "&type_origin=coord");
    url += "&name_destination=";
    url += Endpoint(destination, "&type_destination=place_origin", "&type_destination=coord");
    char tail[200];
    // The fields are zero-padded, so 3 March at 9:05 gives month 03, hour 09 and minute 05.
    std::snprintf(tail, sizeof tail,
                  "&itdDateYear=%4.4d&itdDateMonth=%2.2d&itdDateDay=%2.2d&itdTimeHour=%2.2d&itdTimeMinute=%2.2d"
                  "&itdTripDateTimeDepArr=%s&sessionID=0",
                  when.year, when.month, when.day, when.hour, when.minute, arrival ? "arr" : "dep");
    return url + tail;
}

bool ParseTransitDate(std::string_view text, TransitDate& date) {
    int n[3] = {0, 0, 0};
    const int count = ScanNumbers(text, n);
    // A single number is rejected; with two, the year stays as in `date`.
    if (count < 2) return false;
    int year = count == 3 ? n[2] : date.year;
    // A three-number year from 0 to 99 means 2000 to 2099, so "13.12.26" gives 2026.
    if (count == 3 && year >= 0 && year < 100) year += 2000;  // "13.12.26"
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February takes 29 days in every year. `date` is written only after all checks pass.
    if (n[1] < 1 || n[1] > 12 || n[0] < 1 || n[0] > days[n[1] - 1] || year < 1980 || year > 9999) return false;
    date.day = n[0];
    date.month = n[1];
    date.year = year;
    return true;
}

bool ParseTransitTime(std::string_view text, TransitDate& date) {
    int n[3] = {0, 0, 0};
    // A third number, such as seconds in "14:30:15", is ignored.
    if (ScanNumbers(text, n) < 2) return false;
    if (n[0] < 0 || n[0] > 23 || n[1] < 0 || n[1] > 59) return false;
    date.hour = n[0];
    date.minute = n[1];
    return true;
}

std::string FormatTransitDate(const TransitDate& d) {
    char text[32];
    std::snprintf(text, sizeof text, "%2.2d.%2.2d.%4.4d", d.day, d.month, d.year);
    return text;
}

std::string FormatTransitTime(const TransitDate& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%2.2d:%2.2d", d.hour, d.minute);
    return text;
}

// Splits at the first blank and parses into a copy, so `date` changes only when both parts are
// valid. A leading blank leaves the date part empty and fails.
bool ParseTransitDateTime(std::string_view text, TransitDate& date) {
    size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return false;
    TransitDate d = date;
    if (!ParseTransitDate(text.substr(0, blank), d) || !ParseTransitTime(text.substr(blank + 1), d)) return false;
    date = d;
    return true;
}

std::vector<std::string> BrowserCommand(const platform::Registry& registry) {
    // Reads the key's default value.
    auto line = registry.getString(platform::HKey::ClassesRoot, "http\\Shell\\Open\\Command", "");
    std::vector<std::string> argv = line ? SplitCommand(*line) : std::vector<std::string>{};
    // The placeholder for the address goes; the address is added as an argument of its own.
    std::erase_if(argv, [](const std::string& a) { return a == "%1"; });
    // With no registered command, or one made of nothing but "%1", xdg-open is used.
    if (argv.empty()) argv = {"xdg-open"};
    return argv;
}

bool OpenInBrowser(const platform::Registry& registry, const std::string& url, std::string* error) {
    std::vector<std::string> argv = BrowserCommand(registry);
    argv.push_back(url);
    // The process counts as started when StartProcess returns a positive value.
    return platform::StartProcess(argv, true, error) > 0;
}

}  // namespace trek
