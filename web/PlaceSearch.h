#pragma once
// Place search by name: the region list, the services and their request
// addresses, and the lookup with the manners public services ask for: one
// request per search the user asks for, never more than one a second to a
// service, a User-Agent naming the program (the HTTP client's), and answers
// kept for the run so that the same search is never sent twice.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/PlaceAnswer.h"

namespace trek::platform {
class HttpClient;
class Registry;
}  // namespace trek::platform

namespace trek {

// ---- regions --------------------------------------------------------------------------------

struct PlaceRegion {
    std::string label;   // shown in the combo box
    std::string suffix;  // "&country=de", "&continentCode=EU", "" for worldwide
};

// The region list of the string table: "label,suffix;label,suffix;...".
constexpr const char* kPlaceRegionList =
    "Germany,&country=de;Austria,&country=at;Switzerland,&country=ch;Europe,&continentCode=EU;"
    "Northamerica,&continentCode=NA;Southamerica,&continentCode=SA;Africa,&continentCode=AF;"
    "Asia,&continentCode=AS;Oceania,&continentCode=OC;worldwide,";
std::vector<PlaceRegion> ParsePlaceRegions(std::string_view list);
// The built-in list; its last entry, "worldwide", is the initial choice.
const std::vector<PlaceRegion>& PlaceRegions();
// By label (compared without case); nullptr when unknown.
const PlaceRegion* FindPlaceRegion(std::string_view label);

// ---- services -------------------------------------------------------------------------------

enum class PlaceServiceForm {
    Nominatim,  // "search?q=...&format=xml&addressdetails=1&limit=50" + countrycodes / viewbox
    Geonames,   // "search?q=...&country=de&maxRows=50&username=..."
    Placemark,  // "maps/geo?q=...&country=de&output=xml" (the older service form)
};

struct PlaceService {
    PlaceServiceForm form = PlaceServiceForm::Nominatim;
    std::string base;  // "https://nominatim.openstreetmap.org/"; a path ends with '/'
    std::string user;  // geonames account name
};

struct PlaceSearchConfig {
    std::vector<PlaceService> services;  // asked in order until one finds something
    int timeoutMs = 15000;
    size_t maxBytes = size_t(1) << 20;
    int minIntervalMs = 1000;  // between two requests to one service
};

// Registry values under "SOFTWARE\Ostrafen\Trekvane" (HKLM):
constexpr const char* kSearchHostValue = "PlaceSearchHost";        // first service's base address
constexpr const char* kSearchFormValue = "PlaceSearchForm";        // "nominatim" (default) or "placemark"
constexpr const char* kGeonamesHostValue = "GeonamesHost";         // second service's base address
constexpr const char* kGeonamesUserValue = "GeonamesUser";         // without it the second is not asked
constexpr const char* kDefaultSearchHost = "https://nominatim.openstreetmap.org/";
constexpr const char* kDefaultGeonamesHost = "http://api.geonames.org/";

PlaceSearchConfig ReadPlaceSearchConfig(const platform::Registry& registry);

// Percent-encodes UTF-8 text for a query value (space as %20).
std::string QueryEscape(std::string_view text);
// The request address for a search text in a region.
std::string PlaceQueryUrl(const PlaceService& service, std::string_view text, const PlaceRegion& region);

// ---- lookup ---------------------------------------------------------------------------------

// Time for the rate limit; tests hand in a clock that advances when slept on.
class SearchClock {
public:
    virtual ~SearchClock() = default;
    virtual int64_t nowMs() = 0;
    // Sleeps (at most) ms; returns early when cancel becomes true.
    virtual void sleepMs(int64_t ms, const std::atomic<bool>* cancel) = 0;
};
SearchClock& SteadySearchClock();

struct PlaceLookup {
    bool found = false;          // a well-formed answer with at least one place
    std::vector<Place> places;
    int service = -1;            // index of the service that answered
    int requests = 0;            // sent over the network for this search
    bool cancelled = false;
    std::string error;           // why the last service failed (for traces and trektool)
};

class PlaceSearch {
public:
    explicit PlaceSearch(PlaceSearchConfig config, SearchClock* clock = nullptr,
                         platform::HttpClient* client = nullptr);
    ~PlaceSearch();
    PlaceSearch(const PlaceSearch&) = delete;
    PlaceSearch& operator=(const PlaceSearch&) = delete;

    // One service: success means the answer was read, well formed and held a place.
    PlaceLookup lookup(size_t service, std::string_view text, const PlaceRegion& region,
                       const std::atomic<bool>* cancel = nullptr);
    // The services in order until one finds something. Safe from any thread.
    PlaceLookup search(std::string_view text, const PlaceRegion& region, const std::atomic<bool>* cancel = nullptr);

    const PlaceSearchConfig& config() const { return config_; }
    void setConfig(PlaceSearchConfig config);

    // The program's search, on the registry's services; created on first use.
    static PlaceSearch& shared();

private:
    struct Cached {
        bool wellFormed = false;
        std::vector<Place> places;
    };
    platform::HttpClient& client();

    PlaceSearchConfig config_;
    SearchClock* clock_;
    platform::HttpClient* client_;
    std::unique_ptr<platform::HttpClient> ownClient_;
    std::mutex mutex_;                               // cache, times, config
    std::map<std::string, Cached> cache_;            // by request address
    std::map<std::string, int64_t> lastRequestMs_;   // by service base
    std::mutex requestMutex_;                        // one request at a time
};

}  // namespace trek
