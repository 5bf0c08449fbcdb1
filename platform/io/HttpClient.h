#pragma once
// A small HTTP client over libcurl: HTTPS, connection reuse, HTTP/2 where the
// server offers it, a size cap, time-outs, cancellation, and the answer's
// status and headers. Tiles, region saves and place search all use it.
//
// Every request names the program: "Trekvane/<version>" and, when one is set,
// the user's contact text in parentheses. Nothing asks caches to be bypassed.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/HttpHeaders.h"

namespace trek::platform {

enum class HttpError {
    None,
    BadUrl,
    Connect,    // no route, refused, name not resolved
    Timeout,
    Cancelled,
    Transfer,   // the connection broke or the answer was malformed
};

struct HttpRequest {
    std::string url;
    std::vector<HttpHeader> headers;  // extra request headers (If-None-Match, ...)
    size_t maxBytes = 0;              // body cap; 0 = the client's
    int timeoutMs = 0;                // whole request; 0 = the client's
};

struct HttpResponse {
    HttpError error = HttpError::None;
    std::string errorText;
    int status = 0;                    // 0 when no answer arrived
    std::vector<HttpHeader> headers;   // of the final answer (after redirects)
    std::string body;                  // at most the cap
    bool truncated = false;            // the body was cut at the cap
    int httpVersion = 0;               // 10, 11, 20

    bool ok() const { return error == HttpError::None && status >= 200 && status < 300; }
    std::optional<std::string> header(std::string_view name) const { return FindHttpHeader(headers, name); }
};

struct HttpClientOptions {
    std::string userAgent;             // empty = ProgramUserAgent()
    int maxConnectionsPerHost = 2;     // polite to public servers; HTTP/2 multiplexes over them
    size_t maxBytes = size_t(4) << 20;
    int connectTimeoutMs = 10000;
    int timeoutMs = 30000;
    int lowSpeedSeconds = 20;          // give up when less than 1 byte/s arrives for that long
};

class HttpClient {
public:
    explicit HttpClient(HttpClientOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // One request; blocks until the answer, an error or cancel becomes true.
    HttpResponse get(const HttpRequest& request, const std::atomic<bool>* cancel = nullptr);

    // Several requests at once, at most maxConnectionsPerHost connections to
    // a host (more requests in flight when they multiplex over HTTP/2).
    // `done` runs on the calling thread as each answer completes, with the
    // request's index; returning false stops the rest (they are not reported).
    // Requests not started when cancel becomes true are not reported either.
    void getMany(std::span<const HttpRequest> requests,
                 const std::function<bool(size_t index, HttpResponse&& response)>& done,
                 const std::atomic<bool>* cancel = nullptr);

    const HttpClientOptions& options() const { return options_; }
    // Connections opened so far (reuse shows as fewer connections than requests).
    long connectionsOpened() const { return connectionsOpened_; }

private:
    struct Transfer;
    void* prepare(Transfer& t, const HttpRequest& request);

    HttpClientOptions options_;
    std::mutex mutex_;   // one batch at a time on the shared connection cache
    void* multi_ = nullptr;
    std::atomic<long> connectionsOpened_{0};
};

// "Trekvane/<version>", followed by " (contact)" when contact is not empty.
std::string UserAgent(std::string_view contact);
// The user agent with the contact text of the registry value "Contact" under
// "SOFTWARE\Ostrafen\Trekvane" (HKLM), when it is set.
std::string ProgramUserAgent();
constexpr const char* kHttpContactValue = "Contact";

// A client shared by the program's background work (tile loaders, searches).
HttpClient& SharedHttpClient();

const char* HttpErrorText(HttpError error);

}  // namespace trek::platform
