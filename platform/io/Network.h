#pragma once
// Stands where the handheld's connection manager stood: before web access
// the program makes sure that a route to the server exists. There is nothing
// to dial here, so this is a check with the same short cut when already
// connected and the same failure message.
#include <string>
#include <string_view>

namespace trek::platform {

// The message shown when no connection can be had.
constexpr const char* kConnectionFailedMessage = "ConnMngr";

class Network {
public:
    // True when a route to the URL's host exists: loopback hosts always, other
    // hosts when the system has a default route (IPv4 or IPv6) or a route on
    // a non-loopback interface that is up.
    static bool ensureConnection(std::string_view url);
    // Forgets the short cut (after a network change, and in tests).
    static void reset();
    // Tests replace the route tables ("" = the system's /proc/net files).
    static void setRouteFilesForTesting(std::string ipv4, std::string ipv6);
};

// Whether a host name or address is this machine ("localhost", 127.0.0.0/8, ::1).
bool IsLoopbackHost(std::string_view host);

}  // namespace trek::platform
