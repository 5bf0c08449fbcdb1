// The date, time and place fields of the trip query take whatever is typed:
// what they accept is a real date and time, and shows as it was read.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web/TransitDialogs.h"
#include "web/TransitQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    trek::TransitDate d;
    d.day = 13;
    d.month = 12;
    d.year = 2026;
    if (trek::ParseTransitDate(text, d)) {
        if (d.day < 1 || d.day > 31 || d.month < 1 || d.month > 12 || d.year < 1980 || d.year > 9999) std::abort();
        trek::TransitDate again = d;
        if (!trek::ParseTransitDate(trek::FormatTransitDate(d), again) || again.day != d.day || again.month != d.month ||
            again.year != d.year)
            std::abort();
    }
    if (trek::ParseTransitTime(text, d)) {
        if (d.hour < 0 || d.hour > 23 || d.minute < 0 || d.minute > 59) std::abort();
    }
    auto endpoint = trek::ReadTransitEndpoint(text, [] { return std::optional<trek::GeoPoint>(); });
    if (endpoint) {
        trek::TransitEndpoint other{"Ostbahnhof", std::nullopt};
        const std::string url = trek::TripUrl("http://v/", *endpoint, other, d, false);
        // Whatever was typed stays inside its query value.
        if (url.find_first_of(" \r\n#") != std::string::npos) std::abort();
    }
    return 0;
}
