/*
 * Feeds config text through readConfigFile and checks which keys it accepts: server port, address,
 * request limit, controller trace file, event port and event interval. Rejected values are left
 * unset and described in problems. ServerSettings supplies the defaults that apply when a key is
 * absent.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "host/ConfigFile.h"

using namespace vornServer;

namespace {

struct ConfigCase {
    const char* name;
    std::string text;
    std::optional<int32_t> port;
};

TEST(ConfigFile, PortRules) {
    // The port value reads like an integer extraction. Leading blanks are skipped and digits are
    // taken until the first non-digit, so 5653=9 gives 5653 and 5655abc gives 5655. Zero,
    // negatives, non-numbers and values past 32 bits give no port, while 70000 passes with no
    // upper check. The key must match exactly. Only the first zmq-port line counts, even when its
    // value is refused, as zmq-port=0 followed by 5659 shows.
    const ConfigCase cases[] = {
        {"plain", "zmq-port=5651\n", 5651},
        {"no final newline", "# c\nzmq-port=5652", 5652},
        {"zero", "zmq-port=0\n", std::nullopt},
        {"negative", "zmq-port=-4\n", std::nullopt},
        {"above 65535 kept", "zmq-port=70000\n", 70000},
        {"equals after digits", "zmq-port=5653=9\n", 5653},
        {"carriage return", "zmq-port=5654\r\n", 5654},
        {"letters after digits", "zmq-port=5655abc\n", 5655},
        {"leading blank", "zmq-port= 5656\n", 5656},
        {"not a number", "zmq-port=abc\n", std::nullopt},
        {"beyond 32 bits", "zmq-port=99999999999\n", std::nullopt},
        {"comment and section ignored", "#zmq-port=1\n[zmq-port=2]\nzmq-port=5657\n", 5657},
        {"other key first", "PercentageLow=20\nzmq-port=5658\n", 5658},
        {"only the first line counts", "zmq-port=0\nzmq-port=5659\n", std::nullopt},
        {"blank before equals", "zmq-port =5660\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        EXPECT_EQ(readConfigFile(in).port, c.port) << c.name;
    }
}

TEST(ConfigFile, AddressAndRequestLimit) {
    std::istringstream in("zmq-address=*\nzmq-max-request=1024\nzmq-port=5650\n");
    auto values = readConfigFile(in);
    EXPECT_EQ(values.address, "*");
    EXPECT_EQ(values.maxRequest, 1024);

    // localhost is refused as an address, while * and a dotted IPv4 address are kept. A request
    // limit of -1 is refused.
    std::istringstream bad("zmq-address=localhost\nzmq-max-request=-1\n");
    auto rejected = readConfigFile(bad);
    EXPECT_FALSE(rejected.address);
    EXPECT_FALSE(rejected.maxRequest);
    EXPECT_NE(rejected.problems.find("zmq-address"), std::string::npos);

    std::istringstream ip("zmq-address=192.168.1.20\n");
    EXPECT_EQ(readConfigFile(ip).address, "192.168.1.20");
}

TEST(ConfigFile, ControllerTraceFile) {
    // Only the first ec-trace line is used, as with zmq-port.
    std::istringstream in("ec-trace=/var/log/vorn-ulmar-ec.trace\nec-trace=/tmp/second\n");
    EXPECT_EQ(readConfigFile(in).ecTrace, "/var/log/vorn-ulmar-ec.trace");
    // A key without a value is no key line at all: no trace.
    std::istringstream off("ec-trace=\n");
    EXPECT_FALSE(readConfigFile(off).ecTrace);
    std::istringstream absent("zmq-port=5650\n");
    EXPECT_FALSE(readConfigFile(absent).ecTrace);
}

}  // namespace

namespace {

TEST(ConfigFile, EventPortAndInterval) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<int32_t> port;
        std::optional<int32_t> interval;
        bool problem;
    };
    // Unlike zmq-port, the event port must lie in 0..65535, and 0 is kept as the setting that
    // turns events off. An interval under 500 is raised to 500 and still reported as a problem,
    // while 0 is refused outright.
    const Case cases[] = {
        {"absent: defaults stay", "zmq-port=5650\n", std::nullopt, std::nullopt, false},
        {"set", "zmq-event-port=6001\nevent-interval=750\n", 6001, 750, false},
        {"zero turns events off", "zmq-event-port=0\n", 0, std::nullopt, false},
        {"negative port refused", "zmq-event-port=-1\n", std::nullopt, std::nullopt, true},
        {"port above 65535 refused", "zmq-event-port=70000\n", std::nullopt, std::nullopt, true},
        {"port not a number", "zmq-event-port=abc\n", std::nullopt, std::nullopt, true},
        {"first line counts", "zmq-event-port=6002\nzmq-event-port=6003\n", 6002, std::nullopt, false},
        {"interval below 500 raised", "event-interval=100\n", std::nullopt, 500, true},
        {"interval 500 kept", "event-interval=500\n", std::nullopt, 500, false},
        {"interval zero refused", "event-interval=0\n", std::nullopt, std::nullopt, true},
        {"interval not a number", "event-interval=soon\n", std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        const ConfigFileValues values = readConfigFile(in);
        EXPECT_EQ(values.eventPort, c.port) << c.name;
        EXPECT_EQ(values.eventIntervalMs, c.interval) << c.name;
        EXPECT_EQ(!values.problems.empty(), c.problem) << c.name;
    }
    const ServerSettings defaults;
    EXPECT_EQ(defaults.eventPort, 5651);
    EXPECT_EQ(defaults.eventIntervalMs, 2000);
}

}  // namespace
