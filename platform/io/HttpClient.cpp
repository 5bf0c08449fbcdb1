/*
 * Implements an HTTP client over libcurl. One multi handle made in the constructor keeps a
 * connection cache that all requests share. getMany, under mutex_, makes a Transfer for each
 * request, and prepare() points that transfer's easy-handle callbacks at it. Transfers are fed to
 * the multi handle in a bounded window and driven with perform and poll. As each one completes,
 * its status, version and error are filled in and `done` is called. get() runs getMany for one
 * request. A Transfer collects the body up to its cap and the headers of the last block, and it
 * polls the cancel flag.
 */
#include "platform/io/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <deque>
#include <map>

#include "platform/core/Registry.h"

#ifndef TREK_VERSION
// Without a build-defined version, the user agent's version part is "0".
#define TREK_VERSION "0"
#endif

namespace trek::platform {

namespace {

void GlobalInit() {
    static std::once_flag once;
    // curl_global_init must run before any handle is made. call_once runs it a single time even
    // when clients are built on several threads at once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpError ErrorOf(CURLcode code) {
    switch (code) {
    case CURLE_OK: return HttpError::None;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return HttpError::BadUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return HttpError::Connect;
    case CURLE_OPERATION_TIMEDOUT: return HttpError::Timeout;
    case CURLE_ABORTED_BY_CALLBACK: return HttpError::Cancelled;
    // Any curl code not listed counts as a transfer failure.
    default: return HttpError::Transfer;
    }
}

}  // namespace

// One request under way: the curl handle's callbacks write here.
struct HttpClient::Transfer {
    size_t index = 0;
    size_t cap = 0;
    const std::atomic<bool>* cancel = nullptr;
    HttpResponse response;
    curl_slist* headerList = nullptr;
    CURL* easy = nullptr;

    ~Transfer() {
        if (headerList) curl_slist_free_all(headerList);
        if (easy) curl_easy_cleanup(easy);
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        // The room is clamped to 0 once the body has reached the cap. Example: with cap 100, 90
        // bytes stored and 30 arriving, room is 10. Those 10 bytes are kept and 10 is returned,
        // which makes curl end with CURLE_WRITE_ERROR.
        const size_t room = t->cap - std::min(t->cap, t->response.body.size());
        if (n > room) {
            // The cap is a bound, not an error: keep what fits and stop reading.
            t->response.body.append(data, room);
            t->response.truncated = true;
            return room == n ? n : room;  // less than n ends the transfer
        }
        t->response.body.append(data, n);
        return n;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const std::string_view line(data, size * count);
        // A new status line (redirect, 100 Continue) starts a new header block.
        if (line.starts_with("HTTP/")) t->response.headers.clear();
        else if (auto h = ParseHttpHeaderLine(line)) t->response.headers.push_back(std::move(*h));
        return size * count;
    }

    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* t = static_cast<Transfer*>(self);
        // A non-zero return makes curl abort with CURLE_ABORTED_BY_CALLBACK, which ErrorOf maps to
        // Cancelled.
        return t->cancel && t->cancel->load() ? 1 : 0;
    }
};

HttpClient::HttpClient(HttpClientOptions options) : options_(std::move(options)) {
    GlobalInit();
    if (options_.userAgent.empty()) options_.userAgent = ProgramUserAgent();
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_PIPELINING, long(CURLPIPE_MULTIPLEX));
    // The per-host limit is clamped to at least 1. CURLPIPE_MULTIPLEX lets HTTP/2 requests share
    // those connections as streams.
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, long(std::max(1, options_.maxConnectionsPerHost)));
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, long(16));
    multi_ = multi;
}

HttpClient::~HttpClient() { curl_multi_cleanup(static_cast<CURLM*>(multi_)); }

void* HttpClient::prepare(Transfer& t, const HttpRequest& request) {
    CURL* e = curl_easy_init();
    t.easy = e;
    // A 0 in the request means the client's default, here and for the timeout.
    t.cap = request.maxBytes ? request.maxBytes : options_.maxBytes;
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    // Only http and https are allowed, for redirects too, and at most 5 redirects are followed.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, options_.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(e, CURLOPT_PIPEWAIT, 1L);  // prefer waiting for a multiplexed stream to a new connection
    // curl decodes the body before onBody sees it, so the cap counts decoded bytes.
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // whatever curl can decode
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(options_.connectTimeoutMs));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(request.timeoutMs ? request.timeoutMs : options_.timeoutMs));
    // Less than 1 byte/s for lowSpeedSeconds ends the transfer with CURLE_OPERATION_TIMEDOUT,
    // which is reported as Timeout.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(options_.lowSpeedSeconds));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    // No "Pragma: no-cache" ever, not even through a proxy: tile servers rely on caches.
    t.headerList = curl_slist_append(t.headerList, "Pragma:");
    for (const HttpHeader& h : request.headers) {
        const std::string line = h.name + ": " + h.value;
        if (line.find_first_of("\r\n") != std::string::npos) continue;  // no header injection
        t.headerList = curl_slist_append(t.headerList, line.c_str());
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
    return e;
}

HttpResponse HttpClient::get(const HttpRequest& request, const std::atomic<bool>* cancel) {
    HttpResponse result;
    // If done never runs, for example because cancel was already set, the caller gets Cancelled
    // with status 0.
    result.error = HttpError::Cancelled;
    getMany(std::span<const HttpRequest>(&request, 1), [&](size_t, HttpResponse&& r) {
        result = std::move(r);
        return true;
    }, cancel);
    return result;
}

void HttpClient::getMany(std::span<const HttpRequest> requests,
                         const std::function<bool(size_t, HttpResponse&&)>& done,
                         const std::atomic<bool>* cancel) {
    // A second thread's batch waits here until the whole first batch has finished.
    std::lock_guard lock(mutex_);
    CURLM* multi = static_cast<CURLM*>(multi_);
    // Requests are handed to curl a few at a time: curl queues those over the
    // connection limit itself, but a long queue would delay cancellation.
    const size_t window = size_t(std::max(1, options_.maxConnectionsPerHost)) * 8;
    std::map<CURL*, std::unique_ptr<Transfer>> running;
    size_t next = 0;
    bool stop = false;
    auto cancelled = [&] { return cancel && cancel->load(); };
    auto startMore = [&] {
        while (!stop && next < requests.size() && running.size() < window && !cancelled()) {
            auto t = std::make_unique<Transfer>();
            t->index = next;
            t->cancel = cancel;
            // The Transfer is heap-allocated, so the address given to curl's callbacks stays valid
            // after the unique_ptr moves into the map.
            CURL* e = static_cast<CURL*>(prepare(*t, requests[next]));
            ++next;
            curl_multi_add_handle(multi, e);
            running.emplace(e, std::move(t));
        }
    };
    startMore();
    while (!running.empty()) {
        int still = 0;
        // perform advances all transfers without blocking. Completed ones are collected from
        // curl_multi_info_read.
        curl_multi_perform(multi, &still);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* e = msg->easy_handle;
            auto it = running.find(e);
            if (it == running.end()) continue;
            std::unique_ptr<Transfer> t = std::move(it->second);
            running.erase(it);
            CURLcode code = msg->data.result;
            // The handle leaves the multi before the Transfer, and with it the easy handle, is
            // destroyed at the end of this iteration.
            curl_multi_remove_handle(multi, e);
            long status = 0, version = 0, connects = 0;
            curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
            curl_easy_getinfo(e, CURLINFO_HTTP_VERSION, &version);
            curl_easy_getinfo(e, CURLINFO_NUM_CONNECTS, &connects);
            // A transfer that reused a cached connection adds 0 here.
            connectionsOpened_ += connects;
            HttpResponse& r = t->response;
            r.status = int(status);
            // Any other non-zero version is reported as 11, and 0 means no answer.
            r.httpVersion = version == CURL_HTTP_VERSION_2_0 ? 20 : version == CURL_HTTP_VERSION_1_0 ? 10 : version ? 11 : 0;
            // A body cut at the cap ends curl's write with an error; the answer itself is fine.
            if (code == CURLE_WRITE_ERROR && r.truncated) code = CURLE_OK;
            r.error = ErrorOf(code);
            if (code != CURLE_OK) r.errorText = curl_easy_strerror(code);
            // Answers ended by the cancel callback are not reported. Once done returns false,
            // later completions are dropped too.
            if (!stop && r.error != HttpError::Cancelled && !done(t->index, std::move(r))) stop = true;
        }
        if (stop || cancelled()) {
            // The handles leave the multi first. clear() then destroys the Transfers, and requests
            // that were never started are not reported.
            for (auto& [e, t] : running) curl_multi_remove_handle(multi, e);
            running.clear();
            break;
        }
        startMore();
        if (running.empty()) break;
        // This waits up to 50 ms for socket activity before looping.
        curl_multi_poll(multi, nullptr, 0, 50, nullptr);  // short waits keep cancellation prompt
    }
}

std::string UserAgent(std::string_view contact) {
    std::string agent = std::string("Trekvane/") + TREK_VERSION;
    std::string clean;
    for (char c : contact)
        if (static_cast<unsigned char>(c) >= 32 && c != 127) clean += c;
    if (!clean.empty()) agent += " (" + clean + ")";
    return agent;
}

std::string ProgramUserAgent() {
    auto contact = Registry::instance().getString(HKey::LocalMachine, "SOFTWARE\\Ostrafen\\Trekvane", kHttpContactValue);
    // With no registry value, the agent has no contact part.
    return UserAgent(contact ? *contact : std::string());
}

HttpClient& SharedHttpClient() {
    // The function-local static is built on first use, once even under concurrent first calls.
    static HttpClient client;
    return client;
}

const char* HttpErrorText(HttpError error) {
    switch (error) {
    case HttpError::None: return "no error";
    case HttpError::BadUrl: return "bad address";
    case HttpError::Connect: return "no connection";
    case HttpError::Timeout: return "timed out";
    case HttpError::Cancelled: return "cancelled";
    case HttpError::Transfer: return "transfer failed";
    }
    // This is reached only for a value outside the enum.
    return "error";
}

}  // namespace trek::platform
