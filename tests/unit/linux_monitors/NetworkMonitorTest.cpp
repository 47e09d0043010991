#include "linux/NetworkMonitor.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using vornLinux::InterfaceEntry;
using vornLinux::NetworkMonitor;
using vornLinux::NetworkSystem;
using namespace vornServer;

// A machine's interfaces as the kernel would list them, with wireless
// answers for the interfaces named in `wireless`.
struct Machine {
    std::vector<InterfaceEntry> entries;
    bool listFails = false;
    bool socketFails = false;
    std::map<std::string, std::string> wireless;  // name -> protocol
    std::map<std::string, std::string> essid;     // absent: request fails
    std::map<std::string, int> level;             // absent: request fails
    int openSockets = 0;

    void Link(const std::string& name, uint32_t rx = 0, uint32_t tx = 0) {
        InterfaceEntry e;
        e.name = name;
        e.family = InterfaceEntry::Family::Link;
        e.hasStats = true;
        e.rxBytes = rx;
        e.txBytes = tx;
        entries.push_back(e);
    }
    void Address(const std::string& name, const char* ip) {
        InterfaceEntry e;
        e.name = name;
        e.family = InterfaceEntry::Family::IPv4;
        e.ipv4.sin_family = AF_INET;
        inet_pton(AF_INET, ip, &e.ipv4.sin_addr);
        entries.push_back(e);
    }
    void Counters(const std::string& name, uint32_t rx, uint32_t tx) {
        for (auto& e : entries) {
            if (e.name == name && e.family == InterfaceEntry::Family::Link) {
                e.rxBytes = rx;
                e.txBytes = tx;
            }
        }
    }
    void DropAddress(const std::string& name) {
        std::erase_if(entries, [&](const InterfaceEntry& e) {
            return e.name == name && e.family == InterfaceEntry::Family::IPv4;
        });
    }
};

class FakeNetwork : public NetworkSystem {
public:
    explicit FakeNetwork(Machine& machine) : m(machine) {}
    bool ListInterfaces(std::vector<InterfaceEntry>& entries) override {
        if (m.listFails) return false;
        entries = m.entries;
        return true;
    }
    int OpenSocket() override {
        if (m.socketFails) return -1;
        ++m.openSockets;
        return 42;
    }
    void CloseSocket(int) override { --m.openSockets; }
    bool WirelessProtocol(int, const std::string& name, std::string& protocol) override {
        const auto it = m.wireless.find(name);
        if (it == m.wireless.end()) return false;
        protocol = it->second;
        return true;
    }
    bool WirelessEssid(int, const std::string& name, std::string& essid) override {
        const auto it = m.essid.find(name);
        if (it == m.essid.end()) return false;
        essid = it->second;
        return true;
    }
    bool WirelessLevel(int, const std::string& name, int& level) override {
        const auto it = m.level.find(name);
        if (it == m.level.end()) return false;
        level = it->second;
        return true;
    }

private:
    Machine& m;
};

// Loopback, a wired and a wireless interface, both with addresses.
Machine Office() {
    Machine m;
    m.Link("lo", 5000, 5000);
    m.Link("eth0", 10000, 20000);
    m.Link("wlan0", 30000, 40000);
    m.Address("lo", "127.0.0.1");
    m.Address("eth0", "10.0.0.5");
    m.Address("wlan0", "192.168.1.20");
    m.wireless["wlan0"] = "IEEE 802.11";
    m.essid["wlan0"] = "Plant-Floor";
    m.level["wlan0"] = -60;
    return m;
}

struct Answers {
    std::string ip, ssid, signal, send, receive;
};

Answers Ask(NetworkMonitor& monitor) {
    return {monitor.GetValue(cmdIP), monitor.GetValue(cmdWLANSSID), monitor.GetValue(cmdWLANSignal),
            monitor.GetValue(cmdNetworkSend), monitor.GetValue(cmdNetworkReceive)};
}

TEST(NetworkMonitor, InitialValues) {
    Machine m = Office();
    NetworkMonitor monitor(std::make_unique<FakeNetwork>(m));
    const Answers a = Ask(monitor);
    EXPECT_EQ(a.ip, "");
    EXPECT_EQ(a.ssid, "");
    EXPECT_EQ(a.signal, "0");
    EXPECT_EQ(a.send, "0");
    EXPECT_EQ(a.receive, "0");
    EXPECT_EQ(monitor.GetValue(cmdCpuUsage), "");
}

TEST(NetworkMonitor, WirelessWithAddressIsPreferred) {
    Machine m = Office();
    NetworkMonitor monitor(std::make_unique<FakeNetwork>(m));
    monitor.Prepare();
    // 6 * N bytes in the window answer N per second, on the wireless counters.
    m.Counters("wlan0", 30000 + 6 * 700, 40000 + 6 * 300);
    m.Counters("eth0", 99999, 99999);
    monitor.Capture();
    const Answers a = Ask(monitor);
    EXPECT_EQ(a.ip, "192.168.1.20");
    EXPECT_EQ(a.ssid, "Plant-Floor");
    EXPECT_EQ(a.signal, "80");
    EXPECT_EQ(a.receive, "700");
    EXPECT_EQ(a.send, "300");
    EXPECT_EQ(m.openSockets, 0) << "the socket is closed after every Prepare";
}

TEST(NetworkMonitor, WirelessWithoutAddressFallsBackToWiredFromTheNextCycle) {
    Machine m = Office();
    NetworkMonitor monitor(std::make_unique<FakeNetwork>(m));
    monitor.Prepare();
    ASSERT_EQ(monitor.GetValue(cmdIP), "192.168.1.20");

    m.DropAddress("wlan0");
    monitor.Prepare();
    m.Counters("eth0", 10000 + 6 * 50, 20000 + 6 * 80);
    monitor.Capture();
    const Answers a = Ask(monitor);
    EXPECT_EQ(a.ip, "10.0.0.5");
    EXPECT_EQ(a.signal, "-1");
    EXPECT_EQ(a.ssid, "");
    EXPECT_EQ(a.receive, "50");
    EXPECT_EQ(a.send, "80");
}

TEST(NetworkMonitor, LaterOfTwoWiredInterfacesWins) {
    Machine m;
    m.Link("lo", 1, 1);
    m.Link("eth0", 1000, 1000);
    m.Link("eth1", 2000, 2000);
    m.Address("lo", "127.0.0.1");
    m.Address("eth0", "10.0.0.5");
    m.Address("eth1", "10.0.1.7");
    NetworkMonitor monitor(std::make_unique<FakeNetwork>(m));
    monitor.Prepare();
    m.Counters("eth0", 1000 + 6 * 1, 1000 + 6 * 1);
    m.Counters("eth1", 2000 + 6 * 9, 2000 + 6 * 4);
    monitor.Capture();
    const Answers a = Ask(monitor);
    EXPECT_EQ(a.ip, "10.0.1.7");
    EXPECT_EQ(a.signal, "-1");
    EXPECT_EQ(a.receive, "9");
    EXPECT_EQ(a.send, "4");
}

TEST(NetworkMonitor, LoopbackOnlyAnswersNoAddressAndNoTraffic) {
    Machine m;
    m.Link("lo", 5000, 5000);
    m.Address("lo", "127.0.0.1");
    NetworkMonitor monitor(std::make_unique<FakeNetwork>(m));
    monitor.Prepare();
    m.Counters("lo", 9000, 9000);
    monitor.Capture();
    const Answers a = Ask(monitor);
    EXPECT_EQ(a.ip, "");
    EXPECT_EQ(a.send, "0");
    EXPECT_EQ(a.receive, "0");
}

TEST(NetworkMonitor, LosingTheAddressKeepsTheTextAndZeroesTraffic) {
    Machine m;
    m.Link("eth0", 1000, 1000);
    m.Address("eth0", "10.0.0.5");
    NetworkMonitor monitor(std::make_unique<FakeNetwork>(m));
    monitor.Prepare();
    m.Counters("eth0", 1600, 1600);
    monitor.Capture();
    ASSERT_EQ(monitor.GetValue(cmdNetworkReceive), "100");

    m.DropAddress("eth0");
    monitor.Prepare();
    m.Counters("eth0", 9000, 9000);
    monitor.Capture();
    const Answers a = Ask(monitor);
    EXPECT_EQ(a.ip, "10.0.0.5");
    EXPECT_EQ(a.receive, "0");
    EXPECT_EQ(a.send, "0");
}

struct SignalCase {
    int level;
    const char* quality;
};

class SignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalTest, LevelInDbmToQualityInPercent) {
    Machine m = Office();
    m.level["wlan0"] = GetParam().level;
    NetworkMonitor monitor(std::make_unique<FakeNetwork>(m));
    monitor.Prepare();
    EXPECT_EQ(monitor.GetValue(cmdWLANSignal), GetParam().quality);
}

INSTANTIATE_TEST_SUITE_P(Levels, SignalTest,
                         ::testing::Values(SignalCase{-30, "100"}, SignalCase{-50, "100"}, SignalCase{-51, "98"},
                                           SignalCase{-75, "50"}, SignalCase{-99, "2"}, SignalCase{-100, "0"},
                                           SignalCase{-128, "0"}),
                         [](const auto& info) { return "minus" + std::to_string(-info.param.level); });

struct CounterCase {
    const char* name;
    uint32_t before;
    uint32_t after;
    const char* rate;
};

// The interface counters are 32 bits wide and wrap on a fast link.
const CounterCase kCounters[] = {
    {"plain", 1000, 1000 + 6 * 1234, "1234"},
    {"truncating_division", 1000, 1005, "0"},
    {"wrapped_once", 0xFFFFF000u, 0x00000A00u, "1109"},
    {"wrapped_to_just_below", 0x80000000u, 0x7FFFFFFAu, "715827881"},
};

class CounterTest : public ::testing::TestWithParam<CounterCase> {};

TEST_P(CounterTest, DifferenceModulo32Bits) {
    Machine m;
    m.Link("eth0", GetParam().before, GetParam().before);
    m.Address("eth0", "10.0.0.5");
    NetworkMonitor monitor(std::make_unique<FakeNetwork>(m));
    monitor.Prepare();
    m.Counters("eth0", GetParam().after, GetParam().after);
    monitor.Capture();
    EXPECT_EQ(monitor.GetValue(cmdNetworkReceive), GetParam().rate);
    EXPECT_EQ(monitor.GetValue(cmdNetworkSend), GetParam().rate);
}

INSTANTIATE_TEST_SUITE_P(Counters, CounterTest, ::testing::ValuesIn(kCounters),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkMonitor, ZeroBaselineLeavesTheRatesUnchanged) {
    Machine m;
    m.Link("eth0", 1000, 1000);
    m.Address("eth0", "10.0.0.5");
    NetworkMonitor monitor(std::make_unique<FakeNetwork>(m));
    monitor.Prepare();
    m.Counters("eth0", 1600, 1000 + 6 * 7);
    monitor.Capture();
    ASSERT_EQ(monitor.GetValue(cmdNetworkReceive), "100");

    m.Counters("eth0", 0, 2000);  // receive counter reset to 0
    monitor.Prepare();
    m.Counters("eth0", 6000, 2000 + 6 * 3);
    monitor.Capture();
    EXPECT_EQ(monitor.GetValue(cmdNetworkReceive), "100");
    EXPECT_EQ(monitor.GetValue(cmdNetworkSend), "3");
}

TEST(NetworkMonitor, UnavailableListKeepsEverything) {
    Machine m = Office();
    NetworkMonitor monitor(std::make_unique<FakeNetwork>(m));
    monitor.Prepare();
    m.Counters("wlan0", 30000 + 6 * 10, 40000 + 6 * 20);
    monitor.Capture();
    m.listFails = true;
    monitor.Prepare();
    monitor.Capture();
    const Answers a = Ask(monitor);
    EXPECT_EQ(a.ip, "192.168.1.20");
    EXPECT_EQ(a.ssid, "Plant-Floor");
    EXPECT_EQ(a.signal, "80");
    EXPECT_EQ(a.receive, "10");
    EXPECT_EQ(a.send, "20");
}

TEST(NetworkMonitor, FailingWirelessRequestsKeepSsidAndZeroSignal) {
    Machine m = Office();
    NetworkMonitor monitor(std::make_unique<FakeNetwork>(m));
    monitor.Prepare();
    m.essid.clear();
    m.level.clear();
    monitor.Prepare();
    EXPECT_EQ(monitor.GetValue(cmdIP), "192.168.1.20");
    EXPECT_EQ(monitor.GetValue(cmdWLANSSID), "Plant-Floor");
    EXPECT_EQ(monitor.GetValue(cmdWLANSignal), "0");
}

TEST(NetworkMonitor, WithoutSocketAddressesAreStillFound) {
    Machine m;
    m.Link("eth0", 1000, 1000);
    m.Address("eth0", "10.0.0.5");
    m.socketFails = true;
    NetworkMonitor monitor(std::make_unique<FakeNetwork>(m));
    monitor.Prepare();
    EXPECT_EQ(monitor.GetValue(cmdIP), "10.0.0.5");
    EXPECT_EQ(monitor.GetValue(cmdWLANSignal), "-1");
}

}  // namespace

namespace {

// The real interface list of this machine always has the loopback interface.
TEST(NetworkSystem, ListsLoopbackWithAddressAndCounters) {
    vornLinux::NetworkSystem system;
    std::vector<InterfaceEntry> entries;
    ASSERT_TRUE(system.ListInterfaces(entries));
    bool address = false, counters = false;
    for (const auto& e : entries) {
        if (e.name != "lo") continue;
        if (e.family == InterfaceEntry::Family::IPv4) {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &e.ipv4.sin_addr, text, sizeof(text));
            address = address || std::string(text) == "127.0.0.1";
        }
        counters = counters || (e.family == InterfaceEntry::Family::Link && e.hasStats);
    }
    EXPECT_TRUE(address);
    EXPECT_TRUE(counters);
    // Loopback is not wireless.
    const int sock = system.OpenSocket();
    ASSERT_GE(sock, 0);
    std::string protocol;
    EXPECT_FALSE(system.WirelessProtocol(sock, "lo", protocol));
    system.CloseSocket(sock);
}

}  // namespace
