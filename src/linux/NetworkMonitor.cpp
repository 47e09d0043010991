/*
 * Measures one network interface through NetworkSystem. Prepare lists the interfaces, probes for a
 * wireless one, takes an IPv4 address, refreshes name and signal or clears them for wired, and
 * stores a counter baseline. Capture reads the counters again and turns the difference into bytes
 * per second. GetSocket opens the request socket lazily, and CheckIPAddress closes it, so each
 * Prepare reopens it. The result of the last Prepare (`hasAddress`, `deviceName`) steers the
 * following Capture.
 */
#include "linux/NetworkMonitor.h"

#include <netdb.h>
#include <net/if.h>
#include <sys/socket.h>

#include "server/log/Log.h"
#include "server/log/OneLine.h"

namespace vornLinux {

namespace {

// Cut to IFNAMSIZ - 1 characters, the length the wireless requests carry, so names compare equal
// to `deviceName`.
std::string InterfaceName(const std::string& name) { return name.substr(0, IFNAMSIZ - 1); }

// A 32-bit counter wraps only from close to its limit: within the most a
// link can plausibly move in one window. Any other decrease is a restart
// from zero (an interface re-created), which leaves no window to measure.
constexpr uint64_t kWrapMargin = uint64_t{1} << 30;  // 1 GiB
constexpr uint64_t kLimit32 = uint64_t{1} << 32;

// Bytes per second from two readings of an interface counter; both 64 bits
// wide, or else compared as the 32-bit counters they are.
int64_t CounterRate(uint64_t now, uint64_t before, bool wide, int64_t seconds) {
    // Masking keeps a 32-bit comparison meaningful when only one reading came from the wide
    // counters. A decrease that is not a plausible wrap leaves `diff` at 0, so the rate is 0.
    uint64_t diff = 0;
    if (!wide) {
        now &= kLimit32 - 1;
        before &= kLimit32 - 1;
    }
    if (now >= before) {
        diff = now - before;
    } else if (!wide && before >= kLimit32 - kWrapMargin) {
        // Example: before 4294967000 (296 below 2^32) and now 704 give 296 + 704 = 1000 bytes.
        // Over 6 seconds that is 166, since the division truncates. `seconds` must not be 0.
        diff = kLimit32 - before + now;
    }
    return static_cast<int64_t>(diff / static_cast<uint64_t>(seconds));
}

}  // namespace

NetworkMonitor::NetworkMonitor(std::unique_ptr<NetworkSystem> sys) : system(std::move(sys)) {}

NetworkMonitor::~NetworkMonitor() {
    if (sock >= 0) system->CloseSocket(sock);
    LOGD << "Delete object";
}

std::string NetworkMonitor::GetValue(vornServer::mqCmdType code) {
    switch (code) {
        case vornServer::cmdWLANSSID: return ssid;
        case vornServer::cmdWLANSignal: return std::to_string(signal);
        case vornServer::cmdIP: return ip;
        case vornServer::cmdNetworkSend: return std::to_string(sendRate);
        case vornServer::cmdNetworkReceive: return std::to_string(recvRate);
        default: return {};
    }
}

// Linear from -100 dBm (0%) to -50 dBm (100%). Example: -75 gives 2 * 25 = 50, -99 gives 2, -100
// and below give 0, and -50 and above give 100.
int NetworkMonitor::SignalQuality(int level) {
    if (level < -99) return 0;
    if (level < -50) return 2 * (level + 100);
    return 100;
}

// A failed open is not cached; the next call tries again.
int NetworkMonitor::GetSocket() {
    if (sock >= 0) return sock;
    sock = system->OpenSocket();
    if (sock < 0) {
        sock = -1;
        LOGD << "Create socket failed";
    }
    return sock;
}

void NetworkMonitor::Prepare() {
    LOGD << "Prepare network monitor";
    List list;
    if (!system->ListInterfaces(list)) {
        LOGD << "Get ifaddrs failed";
        return;
    }
    // Runs before CheckIPAddress because that one filters on `hasWifi` and `deviceName`. When the
    // list cannot be read, every value of the last cycle stays.
    SearchWifiDevice(list);
    hasAddress = CheckIPAddress(list);
    if (!hasAddress && hasWifi) {
        // The wireless interface has no usable address: try the wired ones.
        hasWifi = false;
        hasAddress = CheckIPAddress(list);
    }
    if (hasAddress) {
        UpdateBandwidth(list, true);
    } else {
        // Zero baselines make UpdateBandwidth skip the rate until a later Prepare records real
        // counters.
        sendRate = recvRate = 0;
        prevSend = prevRecv = 0;
    }
}

void NetworkMonitor::Capture() {
    LOGD << "Capture network monitor";
    List list;
    if (!system->ListInterfaces(list)) {
        LOGD << "Get ifaddrs failed";
        return;
    }
    // Only when this cycle's Prepare found an address, so Capture reads the same `deviceName` the
    // baseline came from.
    if (hasAddress) UpdateBandwidth(list, false);
}

void NetworkMonitor::SearchWifiDevice(const List& list) {
    const int s = GetSocket();
    if (s < 0) return;
    for (const auto& entry : list) {
        // Only link entries are probed; the first one that answers SIOCGIWNAME becomes the
        // wireless device.
        if (entry.family != InterfaceEntry::Family::Link) continue;
        std::string protocol;
        if (system->WirelessProtocol(s, InterfaceName(entry.name), protocol)) {
            deviceName = InterfaceName(entry.name);
            hasWifi = true;
            LOGD << "Find wifi device name: " << vornLog::oneLine(deviceName) << ", protocol: " << vornLog::oneLine(protocol);
            return;
        }
    }
}

bool NetworkMonitor::CheckIPAddress(const List& list) {
    bool result = false;
    for (const auto& entry : list) {
        if (entry.family != InterfaceEntry::Family::IPv4) continue;
        // While wireless, only the wireless interface's addresses count. Once `hasWifi` is
        // cleared, any interface's do.
        if (hasWifi && InterfaceName(entry.name) != deviceName) continue;
        char host[NI_MAXHOST] = {};
        // NI_NUMERICHOST gives the dotted form without a name lookup.
        const int rc = ::getnameinfo(reinterpret_cast<const sockaddr*>(&entry.ipv4), sizeof(entry.ipv4), host,
                                     sizeof(host), nullptr, 0, NI_NUMERICHOST);
        if (rc != 0) {
            LOGD << gai_strerror(rc);
            continue;
        }
        LOGD << "Get ip addr: " << host;
        if (std::string(host) == "127.0.0.1") continue;
        ip = host;
        LOGD << "Get netwrok IP: " << ip << ", find wifi: " << (hasWifi ? 1 : 0);
        if (hasWifi) {
            UpdateWifiSSID(list);
            UpdateWifiSignal(list);
        } else {
            signal = -1;
            ssid.clear();
            // For wired, the interface that owns the address becomes the one whose traffic is
            // measured.
            deviceName = InterfaceName(entry.name);
        }
        result = true;  // a later usable address overrides this one
    }
    // The socket opened by the probe or the wireless requests is closed here on every pass.
    if (sock >= 0) {
        system->CloseSocket(sock);
        sock = -1;
    }
    return result;
}

void NetworkMonitor::UpdateWifiSSID(const List&) {
    const int s = GetSocket();
    if (s < 0) return;
    std::string name;
    if (!system->WirelessEssid(s, deviceName, name)) return;
    ssid = name;
    LOGD << "Find wifi ssid name: " << vornLog::oneLine(ssid);
}

void NetworkMonitor::UpdateWifiSignal(const List&) {
    // Reset first, so a failed socket or request reports 0 rather than the previous quality.
    signal = 0;
    const int s = GetSocket();
    if (s < 0) return;
    int level = 0;
    if (!system->WirelessLevel(s, deviceName, level)) {
        LOGD << "Error get SIOCGIWSTATS result";
        return;
    }
    LOGD << "Signal db: " << level;
    signal = SignalQuality(level);
    LOGD << "Signal quality: " << signal << "%";
}

void NetworkMonitor::UpdateBandwidth(const List& list, bool prepare) {
    const InterfaceEntry* device = nullptr;
    for (const auto& entry : list) {
        // Only the link entry with counters for `deviceName` is used. When none is found, the
        // rates keep their last values.
        if (entry.family == InterfaceEntry::Family::Link && entry.hasStats &&
            InterfaceName(entry.name) == deviceName) {
            device = &entry;
            break;
        }
    }
    if (device == nullptr) {
        LOGD << "Update bandwidth find device failed";
        return;
    }
    const uint64_t rx = device->rxBytes;
    const uint64_t tx = device->txBytes;
    LOGD << "Receive bytes: " << rx << ", Send bytes: " << tx;
    if (prepare) {
        prevRecv = rx;
        prevSend = tx;
        prevWide = device->wideCounters;
        return;
    }
    // Wide only when both readings were 64-bit; otherwise CounterRate compares them as 32-bit
    // values.
    const bool wide = prevWide && device->wideCounters;
    if (prevRecv > 0) {
        // Divided by captureTick, the tick count between Prepare and Capture, which is seconds at
        // the default interval of 1.
        recvRate = CounterRate(rx, prevRecv, wide, captureTick);
        LOGD << "Receive diff bytes: " << recvRate;
    }
    if (prevSend > 0) {
        sendRate = CounterRate(tx, prevSend, wide, captureTick);
        LOGD << "Send diff bytes: " << sendRate;
    }
}

}  // namespace vornLinux
