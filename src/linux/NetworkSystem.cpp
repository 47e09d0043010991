/*
 * Linux side of the network monitor. ListInterfaces converts the getifaddrs list into
 * InterfaceEntry values. Each link entry's 32-bit counters from rtnl_link_stats are replaced by
 * the 64-bit ones ReadWideCounters parses from "/proc/net/dev" when that file names the interface.
 * The wireless calls each fill an iwreq from RequestFor and issue one wireless-extension ioctl on
 * the socket the caller passes in.
 */
#include "linux/NetworkSystem.h"

#include <ifaddrs.h>
#include <linux/if_link.h>
#include <linux/wireless.h>
#include <netpacket/packet.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <sstream>
#include <utility>

#include "linux/InputFile.h"
#include "sdk/core/SystemPath.h"

namespace vornLinux {

namespace {

using WideCounters = std::map<std::string, std::pair<uint64_t, uint64_t>>;  // name -> (rx, tx)

// The 64-bit received and transmitted byte counts per interface from
// "/proc/net/dev": "name: rx-bytes and seven more numbers, tx-bytes ...".
// An interface name holds no colon and no blank.
WideCounters ReadWideCounters() {
    WideCounters counters;
    InputFile file(vornAPI::SystemPath("/proc/net/dev"));
    std::string line;
    // An unreadable file yields an empty map, so every interface keeps its 32-bit counters.
    while (std::getline(file, line)) {
        const std::string::size_type colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string::size_type start = line.find_first_not_of(" \t");
        // A colon at or before the first non-blank means no name, so the line is skipped.
        if (start >= colon) continue;
        std::istringstream numbers(line.substr(colon + 1));
        // After the colon come eight receive fields, then transmit bytes, so field 0 is received
        // and field 8 sent. A line with fewer than nine numbers, such as a header, is skipped.
        uint64_t field[9] = {};
        bool complete = true;
        for (uint64_t& value : field) complete = complete && static_cast<bool>(numbers >> value);
        if (!complete) continue;
        counters[line.substr(start, colon - start)] = {field[0], field[8]};
    }
    return counters;
}

// The request block of the wireless extensions, with the interface name set.
iwreq RequestFor(const std::string& ifname) {
    iwreq request{};
    // The zeroed block and the copy of at most IFNAMSIZ - 1 bytes keep the name terminated.
    std::strncpy(request.ifr_name, ifname.c_str(), IFNAMSIZ - 1);
    return request;
}

}  // namespace

bool NetworkSystem::ListInterfaces(std::vector<InterfaceEntry>& entries) {
    // Cleared first, so a failed getifaddrs leaves no entries. Entries without an address, or of
    // another family, stay Other but are still listed.
    entries.clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    const WideCounters wide = ReadWideCounters();
    for (const ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
        InterfaceEntry entry;
        entry.name = it->ifa_name ? it->ifa_name : "";
        if (it->ifa_addr != nullptr && it->ifa_addr->sa_family == AF_INET) {
            entry.family = InterfaceEntry::Family::IPv4;
            std::memcpy(&entry.ipv4, it->ifa_addr, sizeof(entry.ipv4));
        } else if (it->ifa_addr != nullptr && it->ifa_addr->sa_family == AF_PACKET) {
            entry.family = InterfaceEntry::Family::Link;
            if (it->ifa_data != nullptr) {
                const auto* stats = static_cast<const rtnl_link_stats*>(it->ifa_data);
                entry.hasStats = true;
                entry.rxBytes = stats->rx_bytes;
                entry.txBytes = stats->tx_bytes;
                if (const auto found = wide.find(entry.name); found != wide.end()) {
                    entry.rxBytes = found->second.first;
                    entry.txBytes = found->second.second;
                    entry.wideCounters = true;
                }
            }
        }
        entries.push_back(std::move(entry));
    }
    ::freeifaddrs(list);
    return true;
}

int NetworkSystem::OpenSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

void NetworkSystem::CloseSocket(int sock) { ::close(sock); }

bool NetworkSystem::WirelessProtocol(int sock, const std::string& ifname, std::string& protocol) {
    iwreq request = RequestFor(ifname);
    if (::ioctl(sock, SIOCGIWNAME, &request) < 0) return false;
    // strnlen bounds the copy, since the kernel's name may fill all IFNAMSIZ bytes without a
    // terminator.
    protocol.assign(request.u.name, strnlen(request.u.name, IFNAMSIZ));
    return true;
}

bool NetworkSystem::WirelessEssid(int sock, const std::string& ifname, std::string& essid) {
    char buffer[IW_ESSID_MAX_SIZE + 3] = {};  // 35 bytes, room for the kernel's 34
    iwreq request = RequestFor(ifname);
    request.u.essid.pointer = buffer;
    request.u.essid.length = IW_ESSID_MAX_SIZE + 2;
    request.u.essid.flags = 0;
    if (::ioctl(sock, SIOCGIWESSID, &request) < 0) return false;
    // The returned length is clamped so the terminator always lands inside the buffer. Example: 34
    // puts it at index 34, and anything over 34 is cut to 34.
    const size_t length = request.u.essid.length < sizeof(buffer) ? request.u.essid.length : sizeof(buffer) - 1;
    buffer[length] = '\0';
    essid = buffer;
    return true;
}

bool NetworkSystem::WirelessLevel(int sock, const std::string& ifname, int& levelDbm) {
    iw_statistics stats{};
    iwreq request = RequestFor(ifname);
    request.u.data.pointer = &stats;
    request.u.data.length = sizeof(stats);
    request.u.data.flags = 0;
    if (::ioctl(sock, SIOCGIWSTATS, &request) < 0) return false;
    // The level is a dBm value carried in an unsigned byte.
    levelDbm = static_cast<int8_t>(stats.qual.level);
    return true;
}

}  // namespace vornLinux
