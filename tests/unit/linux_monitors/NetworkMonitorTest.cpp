/*
 * Tests NetworkMonitor against FakeNetwork, which answers from a Machine value that the test
 * changes between Prepare and Capture. Prepare picks an interface: a wireless one with an address
 * first, otherwise the last wired one listed, and never loopback. It then answers the IP, SSID and
 * signal quality. The window from Prepare to Capture gives receive and send bytes per second over
 * six seconds. The counter cases cover 32-bit wraps near the limit, restarts, 64-bit counters and
 * windows of mixed width. Failing interface lists, sockets and wireless requests have their own
 * cases. The last tests run the real NetworkSystem on this machine, with and without a
 * "/proc/net/dev" under a temporary root.
 */
#include "linux/NetworkMonitor.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TempRoot.h"

namespace {

using vornLinux::InterfaceEntry;
using vornLinux::NetworkMonitor;
using vornLinux::NetworkSystem;
using namespace vornServer;

// A machine's interfaces as the kernel would list them, with wireless
// answers for the interfaces named in `wireless`.
struct Machine {
    // Counters live on Link entries and addresses on IPv4 entries; the two kinds are paired only
    // by interface name.
    std::vector<InterfaceEntry> entries;
    bool listFails = false;
    bool socketFails = false;
    std::map<std::string, std::string> wireless;  // name -> protocol
    std::map<std::string, std::string> essid;     // absent: request fails
    std::map<std::string, int> level;             // absent: request fails
    // Opening a socket adds one and closing subtracts one, so 0 after Prepare shows that every
    // opened socket was closed.
    int openSockets = 0;

    // wide marks the counters as read from the kernel's 64-bit statistics instead of 32-bit ones.
    void Link(const std::string& name, uint64_t rx = 0, uint64_t tx = 0, bool wide = false) {
        InterfaceEntry e;
        e.name = name;
        e.family = InterfaceEntry::Family::Link;
        e.hasStats = true;
        e.rxBytes = rx;
        e.txBytes = tx;
        e.wideCounters = wide;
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
    // Only the Link entry of the name is changed; IPv4 entries carry no counters.
    void Counters(const std::string& name, uint64_t rx, uint64_t tx, bool wide = false) {
        for (auto& e : entries) {
            if (e.name == name && e.family == InterfaceEntry::Family::Link) {
                e.rxBytes = rx;
                e.txBytes = tx;
                e.wideCounters = wide;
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
    // A successful open returns the fixed descriptor 42, which the wireless calls ignore; -1
    // simulates failure.
    int OpenSocket() override {
        if (m.socketFails) return -1;
        ++m.openSockets;
        return 42;
    }
    void CloseSocket(int) override { --m.openSockets; }
    // An interface not listed in wireless counts as not wireless at all, as opposed to one whose
    // ESSID or level request fails.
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
    // eth0 also changes, so rates taken from the wrong interface would show up as numbers other
    // than 700 and 300.
    m.Counters("eth0", 99999, 99999);
    monitor.Capture();
    const Answers a = Ask(monitor);
    EXPECT_EQ(a.ip, "192.168.1.20");
    EXPECT_EQ(a.ssid, "Plant-Floor");
    // Quality comes from the level: -60 dBm gives 80.
    EXPECT_EQ(a.signal, "80");
    EXPECT_EQ(a.receive, "700");
    EXPECT_EQ(a.send, "300");
    EXPECT_EQ(m.openSockets, 0) << "the socket is closed after every Prepare";
}

TEST(NetworkMonitor, WirelessWithoutAddressFallsBackToWiredFromTheNextCycle) {
    Machine m = Office();
    NetworkMonitor monitor(std::make_unique<FakeNetwork>(m));
    monitor.Prepare();
    // The IP is answered right after Prepare, before any Capture.
    ASSERT_EQ(monitor.GetValue(cmdIP), "192.168.1.20");

    m.DropAddress("wlan0");
    monitor.Prepare();
    m.Counters("eth0", 10000 + 6 * 50, 20000 + 6 * 80);
    monitor.Capture();
    const Answers a = Ask(monitor);
    EXPECT_EQ(a.ip, "10.0.0.5");
    // A wired interface answers signal -1, while a wireless one whose requests fail answers 0.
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
    // eth1 is listed after eth0 and wins: its 54 and 24 bytes over six seconds give 9 and 4.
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
    // Loopback is never chosen, so its 4000-byte increase counts for nothing and no IP is
    // answered.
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
    // The last IP text stays, but with no interface chosen the 7400-byte increase is not measured
    // and both rates drop to 0.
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

// Quality is 2 × (level + 100), clamped to 0..100: -51 gives 98, -75 gives 50, and -50 or above
// gives 100.
INSTANTIATE_TEST_SUITE_P(Levels, SignalTest,
                         ::testing::Values(SignalCase{-30, "100"}, SignalCase{-50, "100"}, SignalCase{-51, "98"},
                                           SignalCase{-75, "50"}, SignalCase{-99, "2"}, SignalCase{-100, "0"},
                                           SignalCase{-128, "0"}),
                         [](const auto& info) { return "minus" + std::to_string(-info.param.level); });

struct CounterCase {
    const char* name;
    uint64_t before;
    bool wideBefore;  // read from the kernel's 64-bit counters
    uint64_t after;
    bool wideAfter;
    const char* rate;
};

constexpr uint64_t k4GiB = uint64_t{1} << 32;

// wrapped_once spans 0x1000 + 0xA00 = 6656 bytes, so 6656 / 6 = 1109. Starting from 0xC0000000 the
// wrap is still accepted: 0x40000000 + 0x600 bytes gives 178957226. One below that, at 0xBFFFFFFF,
// the drop is treated as a restart. In the mixed-width cases only the low 32 bits are compared:
// 0x100 to 0x700, or 0xFFFFFF00 wrapping to 0x500, both span 0x600 bytes, which gives 256.
const CounterCase kCounters[] = {
    {"plain", 1000, false, 1000 + 6 * 1234, false, "1234"},
    {"truncating_division", 1000, false, 1005, false, "0"},
    // A 32-bit counter wraps on a fast link, from close to its limit.
    {"wrapped_once", 0xFFFFF000u, false, 0x00000A00u, false, "1109"},
    {"wrapped_from_one_gib_below_the_limit", 0xC0000000u, false, 0x600, false, "178957226"},
    // Any other decrease is a counter that restarted from zero: no window.
    {"restart_just_outside_the_wrap_margin", 0xBFFFFFFFu, false, 0x600, false, "0"},
    {"restart_from_the_middle", 0x80000000u, false, 0x7FFFFFFAu, false, "0"},
    {"restart_of_a_recreated_interface", 5000000, false, 1200, false, "0"},
    // 64-bit counters: more than 4 GiB in a window is counted whole.
    {"wide_more_than_4gib", 1000, true, 1000 + 6 * 1000000000ull, true, "1000000000"},
    {"wide_across_the_32_bit_limit", 0xFFFFFFF0u, true, k4GiB + 0x10, true, "5"},
    {"wide_restart", 3 * k4GiB, true, k4GiB - 16, true, "0"},
    // A window whose two readings differ in width is measured on 32 bits.
    {"wide_then_narrow", k4GiB + 0x100, true, 0x700, false, "256"},
    {"narrow_then_wide", 0xFFFFFF00u, false, k4GiB + 0x500, true, "256"},
};

class CounterTest : public ::testing::TestWithParam<CounterCase> {};

TEST_P(CounterTest, RateOfTheWindow) {
    const CounterCase& c = GetParam();
    Machine m;
    // Receive and send use the same values, so one case checks both directions.
    m.Link("eth0", c.before, c.before, c.wideBefore);
    m.Address("eth0", "10.0.0.5");
    NetworkMonitor monitor(std::make_unique<FakeNetwork>(m));
    monitor.Prepare();
    m.Counters("eth0", c.after, c.after, c.wideAfter);
    monitor.Capture();
    EXPECT_EQ(monitor.GetValue(cmdNetworkReceive), c.rate);
    EXPECT_EQ(monitor.GetValue(cmdNetworkSend), c.rate);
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

    // The receive baseline is 0 for this window, and the test expects the receive rate to stay at
    // the earlier 100 instead of taking 6000 / 6. The send side is measured as usual: 18 / 6 = 3.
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
    // With the interface list unavailable, the following Prepare and Capture leave every answer as
    // it was.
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
    // The SSID keeps its last value, but the signal reads 0 because the wireless level request
    // failed.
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
    // Without a socket no wireless question can be asked, so the interface answers as wired, with
    // signal -1.
    EXPECT_EQ(monitor.GetValue(cmdWLANSignal), "-1");
}

}  // namespace

namespace {

// The real interface list of this machine always has the loopback interface.
TEST(NetworkSystem, ListsLoopbackWithAddressAndCounters) {
    // The real NetworkSystem runs here with no temporary root, so it reads this machine's own
    // interfaces.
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

namespace {

// The pointer refers to an element of entries and is valid only while that vector stays unchanged.
const vornLinux::InterfaceEntry* LoopbackLink(const std::vector<InterfaceEntry>& entries) {
    for (const auto& e : entries) {
        if (e.name == "lo" && e.family == InterfaceEntry::Family::Link && e.hasStats) return &e;
    }
    return nullptr;
}

// Where "/proc/net/dev" lists an interface, its 64-bit counters replace the
// 32-bit ones of the interface list.
TEST(NetworkSystem, TakesTheWideCountersOfProcNetDev) {
    vornTest::TempRoot root;
    // Both loopback byte counts here are larger than 2^32 - 1, so they can only come from this
    // file and not from the 32-bit list.
    root.Write("/proc/net/dev",
               "Inter-|   Receive                                                |  Transmit\n"
               " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo "
               "colls carrier compressed\n"
               "  eth9: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"
               "    lo: 21474836480 5 0 0 0 0 0 0 42949672963 7 0 0 0 0 0 0\n");
    vornLinux::NetworkSystem system;
    std::vector<InterfaceEntry> entries;
    ASSERT_TRUE(system.ListInterfaces(entries));
    const InterfaceEntry* lo = LoopbackLink(entries);
    ASSERT_NE(lo, nullptr);
    EXPECT_TRUE(lo->wideCounters);
    EXPECT_EQ(lo->rxBytes, 21474836480ull);
    EXPECT_EQ(lo->txBytes, 42949672963ull);
}

TEST(NetworkSystem, WithoutProcNetDevTheCountersAre32Bits) {
    vornTest::TempRoot root;  // no "/proc/net/dev" below it
    vornLinux::NetworkSystem system;
    std::vector<InterfaceEntry> entries;
    ASSERT_TRUE(system.ListInterfaces(entries));
    const InterfaceEntry* lo = LoopbackLink(entries);
    ASSERT_NE(lo, nullptr);
    EXPECT_FALSE(lo->wideCounters);
    // With no file to widen them, the counters fit in 32 bits.
    EXPECT_LE(lo->rxBytes, 0xFFFFFFFFull);
}

}  // namespace
