/*
 * Builds place-search requests and runs them with a cache for the run and a rate limit. Each
 * region carries a suffix, which PlaceQueryUrl passes on as it stands or, for Nominatim, turns
 * into countrycodes or a bounding box. PlaceSearch::search tries the configured services in order
 * through lookup, which copies the configuration under mutex_, answers from the cache by request
 * address, or else waits out the interval for that service base under requestMutex_, sends the
 * request, parses it with ParsePlaceAnswer and caches only recognised answers.
 * ReadPlaceSearchConfig builds the services from the registry, and shared holds the program's
 * instance.
 */
#include "web/PlaceSearch.h"

#include <strings.h>

#include <algorithm>
#include <thread>

#include "platform/core/Registry.h"
#include "platform/io/HttpClient.h"
#include "platform/io/Network.h"
#include "settings/SettingsKeys.h"

namespace trek {

namespace {

// Nominatim has no continent filter; a bounding box stands in for it.
struct ContinentBox {
    const char* code;
    const char* viewbox;  // west, north, east, south in degrees
};
// Matched without case against a region's continentCode; bounded=1 makes Nominatim drop results
// outside the box.
const ContinentBox kContinentBoxes[] = {
    {"EU", "-25,72,45,34"},    // Europe, Iceland to the Urals' foot
    {"NA", "-170,84,-50,7"},   // Northamerica with Central America
    {"SA", "-92,13,-30,-57"},  // Southamerica
    {"AF", "-26,38,60,-35"},   // Africa with Madagascar
    {"AS", "25,82,180,-11"},   // Asia from the Levant
    {"OC", "110,1,180,-50"},   // Oceania west of the date line
};

// The value of "&name=value" in a region suffix.
std::string SuffixValue(std::string_view suffix, std::string_view name) {
    // Example: suffix "&country=de" and name "country" give "de"; with no later '&' find yields
    // npos and substr takes the rest.
    const std::string key = "&" + std::string(name) + "=";
    size_t at = suffix.find(key);
    if (at == std::string_view::npos) return {};
    at += key.size();
    return std::string(suffix.substr(at, suffix.find('&', at) - at));
}

// The region in Nominatim's terms.
std::string NominatimRegion(const PlaceRegion& region) {
    std::string country = SuffixValue(region.suffix, "country");
    if (!country.empty()) {
        // Lowercased byte by byte, so "&country=DE" becomes "&countrycodes=de".
        for (char& c : country) c = char(std::tolower(static_cast<unsigned char>(c)));
        return "&countrycodes=" + QueryEscape(country);
    }
    const std::string continent = SuffixValue(region.suffix, "continentCode");
    for (const ContinentBox& box : kContinentBoxes)
        if (strcasecmp(continent.c_str(), box.code) == 0) return std::string("&viewbox=") + box.viewbox + "&bounded=1";
    // A missing or unknown continent, as for worldwide, adds no restriction.
    return {};
}

std::string WithSlash(std::string base) {
    // An empty base stays empty.
    if (!base.empty() && base.back() != '/') base += '/';
    return base;
}

class SteadyClock : public SearchClock {
public:
    // Steady time does not jump with wall-clock changes, so the interval arithmetic in lookup
    // cannot go backwards.
    int64_t nowMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void sleepMs(int64_t ms, const std::atomic<bool>* cancel) override {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // Sleeps in slices of at most 20 ms so a cancel is seen within one slice; the last slice
        // may run past the deadline by up to that much.
        while (std::chrono::steady_clock::now() < until && !(cancel && cancel->load()))
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(20, ms)));
    }
};

}  // namespace

// ---- regions --------------------------------------------------------------------------------

std::vector<PlaceRegion> ParsePlaceRegions(std::string_view list) {
    std::vector<PlaceRegion> regions;
    while (!list.empty()) {
        size_t end = list.find(';');
        std::string_view entry = list.substr(0, end);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        // Example: "Germany,&country=de;;worldwide," gives two regions, the second with an empty
        // suffix; the empty entry is skipped, and an entry without a comma gets an empty suffix.
        if (entry.empty()) continue;
        size_t comma = entry.find(',');
        PlaceRegion r;
        r.label = std::string(entry.substr(0, comma));
        if (comma != std::string_view::npos) r.suffix = std::string(entry.substr(comma + 1));
        regions.push_back(std::move(r));
    }
    return regions;
}

const std::vector<PlaceRegion>& PlaceRegions() {
    // Built once on the first call, so pointers handed out by FindPlaceRegion stay valid for the
    // run.
    static const std::vector<PlaceRegion> regions = ParsePlaceRegions(kPlaceRegionList);
    return regions;
}

const PlaceRegion* FindPlaceRegion(std::string_view label) {
    for (const PlaceRegion& r : PlaceRegions())
        if (r.label.size() == label.size() && strncasecmp(r.label.c_str(), label.data(), label.size()) == 0) return &r;
    return nullptr;
}

// ---- services -------------------------------------------------------------------------------

PlaceSearchConfig ReadPlaceSearchConfig(const platform::Registry& registry) {
    // Every value is read from HKEY_LOCAL_MACHINE only.
    const auto root = platform::HKey::LocalMachine;
    PlaceSearchConfig config;
    PlaceService first;
    first.base = WithSlash(registry.getString(root, kSettingsKey, kSearchHostValue).value_or(kDefaultSearchHost));
    const std::string form = registry.getString(root, kSettingsKey, kSearchFormValue).value_or("nominatim");
    // Any form value other than placemark, compared without case, keeps Nominatim.
    if (strcasecmp(form.c_str(), "placemark") == 0) first.form = PlaceServiceForm::Placemark;
    // A host value of just "/" leaves the first service out.
    if (first.base != "/") config.services.push_back(first);
    PlaceService second;
    second.form = PlaceServiceForm::Geonames;
    second.base = WithSlash(registry.getString(root, kSettingsKey, kGeonamesHostValue).value_or(kDefaultGeonamesHost));
    second.user = registry.getString(root, kSettingsKey, kGeonamesUserValue).value_or("");
    // geonames answers nothing but an error without an account name.
    if (!second.user.empty() && second.base != "/") config.services.push_back(second);
    return config;
}

std::string QueryEscape(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // Keeps letters, digits and -_.~ and writes every other byte as %XX, so UTF-8 is encoded
        // byte by byte: "Bad Tölz" becomes "Bad%20T%C3%B6lz".
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string PlaceQueryUrl(const PlaceService& service, std::string_view text, const PlaceRegion& region) {
    const std::string q = QueryEscape(text);
    switch (service.form) {
        case PlaceServiceForm::Nominatim:
            // Nominatim gets the translated region, while its limit of 50 matches the maxRows used
            // for geonames.
            return service.base + "search?q=" + q + NominatimRegion(region) + "&format=xml&addressdetails=1&limit=50";
        case PlaceServiceForm::Geonames:
            // geonames and the placemark form take the region suffix as it stands, for example
            // "&country=de".
            return service.base + "search?q=" + q + region.suffix + "&maxRows=50" +
                   (service.user.empty() ? std::string() : "&username=" + QueryEscape(service.user));
        case PlaceServiceForm::Placemark: return service.base + "maps/geo?q=" + q + region.suffix + "&output=xml";
    }
    // Reached only for a form value outside the enumeration.
    return {};
}

// ---- lookup ---------------------------------------------------------------------------------

SearchClock& SteadySearchClock() {
    // One clock shared by every PlaceSearch made without its own.
    static SteadyClock clock;
    return clock;
}

PlaceSearch::PlaceSearch(PlaceSearchConfig config, SearchClock* clock, platform::HttpClient* client)
    : config_(std::move(config)), clock_(clock ? clock : &SteadySearchClock()), client_(client) {}

PlaceSearch::~PlaceSearch() = default;

void PlaceSearch::setConfig(PlaceSearchConfig config) {
    // A lookup already running keeps the copy it took, and a client already created keeps its
    // options.
    std::lock_guard lock(mutex_);
    config_ = std::move(config);
}

platform::HttpClient& PlaceSearch::client() {
    if (client_) return *client_;
    // Created from config_ at the first request made without a client of the caller's. lookup
    // calls this only while holding requestMutex_, so two lookups cannot create it at once.
    if (!ownClient_) {
        // A client of its own: a search must not wait behind a batch of tiles.
        platform::HttpClientOptions o;
        o.maxConnectionsPerHost = 1;
        o.maxBytes = config_.maxBytes;
        o.timeoutMs = config_.timeoutMs;
        // Connecting may take at most the request timeout, and never more than 10 s.
        o.connectTimeoutMs = std::min(config_.timeoutMs, 10000);
        ownClient_ = std::make_unique<platform::HttpClient>(o);
    }
    return *ownClient_;
}

PlaceLookup PlaceSearch::lookup(size_t index, std::string_view text, const PlaceRegion& region,
                                const std::atomic<bool>* cancel) {
    PlaceLookup result;
    // Set before any failure so the caller can see which service was asked.
    result.service = static_cast<int>(index);
    PlaceService service;
    PlaceSearchConfig config;
    {
        std::lock_guard lock(mutex_);
        if (index >= config_.services.size()) {
            result.error = "no such service";
            return result;
        }
        // Copied so that a setConfig during the request leaves this lookup's limits and service
        // unchanged.
        config = config_;
        service = config_.services[index];
    }
    const std::string url = PlaceQueryUrl(service, text, region);
    {
        std::lock_guard lock(mutex_);
        // A hit sends nothing and leaves requests at 0; recognised answers without a place are
        // cached too and report nothing found again.
        auto hit = cache_.find(url);
        if (hit != cache_.end()) {
            result.places = hit->second.places;
            result.found = hit->second.wellFormed && !result.places.empty();
            if (!result.found) result.error = "nothing found";
            return result;
        }
    }
    // Without a connection no request is made and nothing is cached.
    if (!platform::Network::ensureConnection(url)) {
        result.error = platform::kConnectionFailedMessage;
        return result;
    }

    // One request at a time, and a second between two requests to a service.
    std::lock_guard requestLock(requestMutex_);
    // Example: last request to this base at 10 000 ms, an interval of 1000 and now at 10 400 give
    // a wait of 600 ms; a base never asked before means no wait.
    int64_t wait = 0;
    {
        std::lock_guard lock(mutex_);
        auto last = lastRequestMs_.find(service.base);
        if (last != lastRequestMs_.end()) wait = last->second + config.minIntervalMs - clock_->nowMs();
    }
    if (wait > 0) clock_->sleepMs(wait, cancel);
    // Checked after the wait, whether it ran out or was cut short by the cancel.
    if (cancel && cancel->load()) {
        result.cancelled = true;
        result.error = "cancelled";
        return result;
    }
    {
        std::lock_guard lock(mutex_);
        // Stamped before the request goes out, so the interval counts from one send to the next,
        // failed sends included.
        lastRequestMs_[service.base] = clock_->nowMs();
    }
    platform::HttpRequest request;
    request.url = url;
    request.maxBytes = config.maxBytes;
    request.timeoutMs = config.timeoutMs;
    // Counted once the request is about to go out, whatever its outcome.
    ++result.requests;
    platform::HttpResponse response = client().get(request, cancel);
    // None of the failures below is cached, so the same search is sent again next time.
    if (response.error == platform::HttpError::Cancelled) {
        result.cancelled = true;
        result.error = "cancelled";
        return result;
    }
    if (response.error != platform::HttpError::None) {
        result.error = platform::HttpErrorText(response.error);
        if (!response.errorText.empty()) result.error += ": " + response.errorText;
        return result;
    }
    if (!response.ok()) {
        result.error = "HTTP status " + std::to_string(response.status);
        return result;
    }
    if (response.truncated) {
        // Half an answer would give half a list; better none.
        result.error = "answer larger than " + std::to_string(config.maxBytes) + " bytes";
        return result;
    }
    PlaceAnswer answer = ParsePlaceAnswer(response.body);
    if (!answer.wellFormed) {
        result.error = answer.error;
        return result;
    }
    result.places = std::move(answer.places);
    result.found = !result.places.empty();
    // An empty list under a recognised root means the service found nothing; otherwise the body
    // was some other XML.
    if (!result.found) result.error = answer.recognised ? "nothing found" : "not an answer of the service";
    // Only the service's own answers are kept: a page from a portal or a
    // proxy in between says nothing about the place.
    if (!answer.recognised) return result;
    std::lock_guard lock(mutex_);
    // wellFormed is always true here, since malformed answers returned above.
    cache_[url] = Cached{true, result.places};
    return result;
}

PlaceLookup PlaceSearch::search(std::string_view text, const PlaceRegion& region, const std::atomic<bool>* cancel) {
    // Read once; if setConfig shrinks the list meanwhile, the extra lookups report "no such
    // service".
    size_t count;
    {
        std::lock_guard lock(mutex_);
        count = config_.services.size();
    }
    PlaceLookup last;
    // Returned as it is when no service is configured.
    last.error = "no place-search service configured";
    int requests = 0;
    for (size_t i = 0; i < count; ++i) {
        last = lookup(i, text, region, cancel);
        requests += last.requests;
        // Stops at the first find or a cancel; otherwise the result is the last service's, with
        // its error, and requests summed over all services tried.
        if (last.found || last.cancelled) break;
    }
    last.requests = requests;
    return last;
}

PlaceSearch& PlaceSearch::shared() {
    // Built on the first call from the registry; later registry changes are not read again.
    static PlaceSearch search(ReadPlaceSearchConfig(platform::Registry::instance()));
    return search;
}

}  // namespace trek
