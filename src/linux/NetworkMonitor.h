#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "linux/LinuxMonitor.h"
#include "linux/NetworkSystem.h"

namespace vornLinux {

// IPv4 address, wireless network name and signal quality, and traffic in
// bytes per second of one interface: the wireless interface when it has an
// address, else the wired interface whose address was taken.
class NetworkMonitor : public LinuxMonitor {
public:
    explicit NetworkMonitor(std::unique_ptr<NetworkSystem> system = std::make_unique<NetworkSystem>());
    ~NetworkMonitor() override;

    void Prepare() override;
    void Capture() override;
    std::string GetValue(vornServer::mqCmdType code) override;

    // Signal quality in percent for a level in dBm.
    static int SignalQuality(int levelDbm);

private:
    using List = std::vector<InterfaceEntry>;

    int GetSocket();
    void SearchWifiDevice(const List& list);
    bool CheckIPAddress(const List& list);
    void UpdateWifiSSID(const List& list);
    void UpdateWifiSignal(const List& list);
    void UpdateBandwidth(const List& list, bool prepare);

    std::unique_ptr<NetworkSystem> system;
    bool hasWifi = false;
    bool hasAddress = false;
    std::string deviceName;  // at most 15 characters, an interface name
    int sock = -1;
    std::string ssid;
    std::string ip;
    int signal = 0;
    int64_t sendRate = 0;
    uint64_t prevSend = 0;
    int64_t recvRate = 0;
    uint64_t prevRecv = 0;
    bool prevWide = false;  // the baseline was read from 64-bit counters
};

}  // namespace vornLinux
