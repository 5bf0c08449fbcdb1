/*
 * Decides whether web access may go ahead by looking for an up route in the kernel's IPv4 and IPv6
 * route tables, passing loopback hosts at once. A positive result is cached in an atomic flag
 * until reset() or setRouteFilesForTesting clears it. The table paths are shared, guarded by a
 * mutex, and copied out before the files are read.
 */
#include "platform/io/Network.h"

#include <atomic>
#include <mutex>
#include <sstream>

#include "platform/core/Files.h"
#include "platform/core/Text.h"

namespace trek::platform {

namespace {

std::atomic<bool> g_connected{false};
std::mutex g_filesMutex;
std::string g_ipv4File = "/proc/net/route";
std::string g_ipv6File = "/proc/net/ipv6_route";

std::string HostOf(std::string_view url) {
    const size_t sep = url.find("://");
    std::string_view rest = sep == std::string_view::npos ? url : url.substr(sep + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    if (!rest.empty() && rest.front() == '[') return std::string(rest.substr(1, rest.find(']') - 1));
    return std::string(rest.substr(0, rest.find(':')));
}

// /proc/net/route: "Iface Destination Gateway Flags ..." with hex fields; a
// destination of 00000000 is the default route. Flag 1 = up.
bool Ipv4Route(const std::string& table) {
    std::istringstream in(table);
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string iface, dest, gateway, flags;
        if (!(f >> iface >> dest >> gateway >> flags)) continue;
        if (iface == "lo") continue;
        // Any row on a non-loopback interface with the up bit in its hex flags counts, whatever
        // its destination.
        if ((std::strtoul(flags.c_str(), nullptr, 16) & 1) != 0) return true;
    }
    return false;
}

// /proc/net/ipv6_route: 10 columns, the last is the interface; flags in column 9 (RTF_UP = 1).
bool Ipv6Route(const std::string& table) {
    std::istringstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string col[10];
        int n = 0;
        while (n < 10 && f >> col[n]) ++n;
        // Rows with fewer than ten fields are skipped; this table has no header line.
        if (n < 10 || col[9] == "lo") continue;
        if ((std::strtoul(col[8].c_str(), nullptr, 16) & 1) != 0) return true;
    }
    return false;
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
    if (EqualsNoCase(host, "localhost") || host == "::1" || host == "[::1]") return true;
    return host.starts_with("127.");
}

bool Network::ensureConnection(std::string_view url) {
    if (IsLoopbackHost(HostOf(url))) return true;
    // Only success is cached, so after a failure every call reads the tables again.
    if (g_connected) return true;
    std::string v4, v6;
    {
        std::lock_guard lock(g_filesMutex);
        v4 = g_ipv4File;
        v6 = g_ipv6File;
    }
    // A missing or unreadable table counts as empty, without a route; IPv6 is read only when IPv4
    // has none.
    const bool routed = Ipv4Route(ReadWholeFile(v4, 1 << 20).value_or("")) ||
                        Ipv6Route(ReadWholeFile(v6, 1 << 20).value_or(""));
    if (routed) g_connected = true;
    return routed;
}

void Network::reset() { g_connected = false; }

void Network::setRouteFilesForTesting(std::string ipv4, std::string ipv6) {
    std::lock_guard lock(g_filesMutex);
    // The cached result is dropped so that the next check reads the new files.
    g_ipv4File = ipv4.empty() ? "/proc/net/route" : std::move(ipv4);
    g_ipv6File = ipv6.empty() ? "/proc/net/ipv6_route" : std::move(ipv6);
    g_connected = false;
}

}  // namespace trek::platform
