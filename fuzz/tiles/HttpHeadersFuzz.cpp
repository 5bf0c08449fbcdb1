// Header lines and dates come from any server: the parsers must survive any
// bytes, and a date they accept must format and parse back to itself.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/io/HttpHeaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<trek::platform::HttpHeader> headers;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t nl = text.find('\n', at);
        if (auto h = trek::platform::ParseHttpHeaderLine(text.substr(at, nl == std::string_view::npos ? nl : nl - at)))
            headers.push_back(*h);
        if (nl == std::string_view::npos) break;
        at = nl + 1;
    }
    trek::platform::HttpFreshnessLifetime(headers, 1700000000);
    if (auto when = trek::platform::ParseHttpDate(text)) {
        if (trek::platform::ParseHttpDate(trek::platform::FormatHttpDate(*when)) != *when) std::abort();
    }
    return 0;
}
