#pragma once
// Parsing of what an HTTP server says about its answer: header lines, dates
// and how long the answer may be kept. Everything here takes arbitrary bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trek::platform {

struct HttpHeader {
    std::string name;
    std::string value;
};

// One "Name: value" line (with or without its CR LF); nullopt for a status
// line, an empty line or anything without a colon after a token.
std::optional<HttpHeader> ParseHttpHeaderLine(std::string_view line);

// The value of the last header of that name (compared without case).
std::optional<std::string> FindHttpHeader(const std::vector<HttpHeader>& headers, std::string_view name);

// An HTTP date (RFC 1123, RFC 850 or asctime form) as seconds since 1970 UTC.
std::optional<int64_t> ParseHttpDate(std::string_view text);
// The RFC 1123 form of a time, as If-Modified-Since wants it.
std::string FormatHttpDate(int64_t unixSeconds);

// How long an answer may be kept without asking again, in seconds, from
// Cache-Control ("max-age", "s-maxage"; "no-store" and "no-cache" give 0) or
// else from Expires minus Date (or minus `now` without a Date). nullopt when
// the server says nothing.
std::optional<int64_t> HttpFreshnessLifetime(const std::vector<HttpHeader>& headers, int64_t now);

}  // namespace trek::platform
