#pragma once
#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vornLinux {

// One entry of the kernel's interface address list.
struct InterfaceEntry {
    enum class Family { Link, IPv4, Other };

    std::string name;
    Family family = Family::Other;
    sockaddr_in ipv4{};     // IPv4 entries
    bool hasStats = false;  // link entries carrying the interface counters
    uint64_t rxBytes = 0;
    uint64_t txBytes = 0;
    // The counters are the kernel's 64-bit ones; otherwise they are 32 bits
    // wide and wrap.
    bool wideCounters = false;
};

// The operating-system side of the network monitor: the interface list and
// the wireless-extension requests, kept apart so that the monitor can be
// handed interfaces, addresses, counters and signal levels.
class NetworkSystem {
public:
    virtual ~NetworkSystem() = default;

    // The interface address list in the kernel's order; false on failure.
    // Link entries carry the 64-bit byte counters of "/proc/net/dev" where
    // that file lists the interface, else the list's own 32-bit ones.
    virtual bool ListInterfaces(std::vector<InterfaceEntry>& entries);

    // An IPv4 socket for the interface requests; -1 on failure.
    virtual int OpenSocket();
    virtual void CloseSocket(int sock);

    // SIOCGIWNAME: succeeds only on a wireless interface.
    virtual bool WirelessProtocol(int sock, const std::string& ifname, std::string& protocol);
    // SIOCGIWESSID: the network name the interface is joined to.
    virtual bool WirelessEssid(int sock, const std::string& ifname, std::string& essid);
    // SIOCGIWSTATS: the link quality's signal level in dBm.
    virtual bool WirelessLevel(int sock, const std::string& ifname, int& levelDbm);
};

}  // namespace vornLinux
