#include "linux/NetworkMonitor.h"

#include <netdb.h>
#include <net/if.h>
#include <sys/socket.h>

#include "server/log/Log.h"
#include "server/log/OneLine.h"

namespace vornLinux {

namespace {

std::string InterfaceName(const std::string& name) { return name.substr(0, IFNAMSIZ - 1); }

// Bytes per second from two readings of a 32-bit counter. The difference is
// taken modulo 2^32: on a fast link the counter wraps every few seconds.
int64_t CounterRate(int64_t now, int64_t before, int64_t seconds) {
    const uint32_t diff = static_cast<uint32_t>(static_cast<uint64_t>(now) - static_cast<uint64_t>(before));
    return static_cast<int64_t>(diff) / seconds;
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

int NetworkMonitor::SignalQuality(int level) {
    if (level < -99) return 0;
    if (level < -50) return 2 * (level + 100);
    return 100;
}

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
        sendRate = prevSend = recvRate = prevRecv = 0;
    }
}

void NetworkMonitor::Capture() {
    LOGD << "Capture network monitor";
    List list;
    if (!system->ListInterfaces(list)) {
        LOGD << "Get ifaddrs failed";
        return;
    }
    if (hasAddress) UpdateBandwidth(list, false);
}

void NetworkMonitor::SearchWifiDevice(const List& list) {
    const int s = GetSocket();
    if (s < 0) return;
    for (const auto& entry : list) {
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
        if (hasWifi && InterfaceName(entry.name) != deviceName) continue;
        char host[NI_MAXHOST] = {};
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
            deviceName = InterfaceName(entry.name);
        }
        result = true;  // a later usable address overrides this one
    }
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
    const int64_t rx = device->rxBytes;
    const int64_t tx = device->txBytes;
    LOGD << "Receive bytes: " << rx << ", Send bytes: " << tx;
    if (prepare) {
        prevRecv = rx;
        prevSend = tx;
        return;
    }
    if (prevRecv > 0) {
        recvRate = CounterRate(rx, prevRecv, captureTick);
        LOGD << "Receive diff bytes: " << recvRate;
    }
    if (prevSend > 0) {
        sendRate = CounterRate(tx, prevSend, captureTick);
        LOGD << "Send diff bytes: " << sendRate;
    }
}

}  // namespace vornLinux
