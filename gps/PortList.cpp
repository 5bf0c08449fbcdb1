/*
 * Turns serial-port names into port numbers and builds the list of ports offered for GPS input.
 * EnumeratePorts takes the platform's serial enumeration and drops any entry whose name or key is
 * too long. It numbers each remaining entry with PortNumber and appends the gpsd entry last; find
 * then locates an entry by name.
 */
#include "gps/PortList.h"

#include <cstdlib>

#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "platform/io/SerialPortEnumerator.h"

namespace trek {
namespace {

// Prefixes followed by the port number: the handheld names and the Linux devices.
constexpr const char* kNumberedPrefixes[] = {"COM", "GPS", "BTC", "ttyUSB", "ttyACM", "rfcomm", "ttyS"};

// The virtual port standing for gpsd on this machine.
const PortEntry kGpsdEntry = {0, "gpsd", "gpsd"};

}  // namespace

// Returns 1 to 255 when the file part of the name is a listed prefix plus up to three digits, and
// 0 otherwise. "COM3:" gives 3. "/dev/ttyUSB0" gives 0 because 0 is out of range. "COM03:" gives 0
// because "3" differs from "03".
int PortNumber(const std::string& name) {
    const std::string base = platform::PathFileName(name);
    for (const char* prefix : kNumberedPrefixes) {
        std::string p = prefix;
        // The prefix must be followed by at least one more character, so a bare "COM" is never
        // numbered.
        if (base.size() <= p.size() || base.compare(0, p.size(), p) != 0) continue;
        std::string digits = base.substr(p.size());
        bool colon = !digits.empty() && digits.back() == ':';
        if (colon) digits.pop_back();
        // Handheld names end in ':', device names do not.
        if (colon != (p == "COM" || p == "GPS" || p == "BTC")) continue;
        if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        int n = std::atoi(digits.c_str());
        if (n >= 1 && n <= 255 && std::to_string(n) == digits) return n;
    }
    return 0;
}

std::string PortList::keyLeaf(size_t i) const { return platform::PathFileName(key(i)); }

// The comparison ignores case; the first matching entry wins, and -1 means no entry has that name.
int PortList::find(const std::string& name) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (platform::EqualsNoCase(entries_[i].name, name)) return static_cast<int>(i);
    return -1;
}

PortList EnumeratePorts(bool verify, const std::string& devRoot, const std::string& sysRoot) {
    std::vector<PortEntry> entries;
    for (const auto& port : platform::EnumerateSerialPorts(verify, devRoot, sysRoot)) {
        if (port.name.size() > kPortNameMax || port.key.size() > kPortNameMax) continue;
        entries.push_back({PortNumber(port.name), port.name, port.key});
    }
    // Appended after the scan with number 0, so gpsd is offered even when no serial port is found.
    entries.push_back(kGpsdEntry);
    return PortList(std::move(entries));
}

}  // namespace trek
