/*
 * Tests how the client finds the daemon's endpoints: the built-in default, the request endpoint
 * read from configuration text or a file, and the event endpoint, read from configuration or
 * derived from a request endpoint.
 */
#include "client/Endpoint.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vornClient {
namespace {

TEST(Endpoint, DefaultIsTheDaemonsLoopbackPort) { EXPECT_EQ(defaultEndpoint(), "tcp://127.0.0.1:5650"); }

TEST(Endpoint, ReadFromConfigurationTheWayTheDaemonReadsIt) {
    // Only an exact "zmq-port=" line with a positive number is used, and the first such line wins.
    // Comments are skipped and section headers ignored. An address of "*", or text that is not an
    // address, becomes 127.0.0.1.
    const std::pair<const char*, const char*> cases[] = {
        {"zmq-port=6001\n", "tcp://127.0.0.1:6001"},
        {"zmq-port=6002\nzmq-address=10.1.2.3\n", "tcp://10.1.2.3:6002"},
        {"zmq-address=*\nzmq-port=6003", "tcp://127.0.0.1:6003"},
        {"# zmq-port=1\n[section]\nzmq-port=6004\nzmq-port=6005\n", "tcp://127.0.0.1:6004"},
        {"zmq-port=0\n", "tcp://127.0.0.1:5650"},
        {"zmq-port=abc\n", "tcp://127.0.0.1:5650"},
        {"zmq-port = 6006\n", "tcp://127.0.0.1:5650"},
        {"zmq-address=not-an-address\nzmq-port=6007\n", "tcp://127.0.0.1:6007"},
        {"", "tcp://127.0.0.1:5650"},
    };
    for (const auto& [config, endpoint] : cases) {
        std::istringstream in(config);
        EXPECT_EQ(endpointFromConfig(in), endpoint) << config;
    }
}

TEST(Endpoint, UnreadableFileGivesNothing) {
    EXPECT_FALSE(endpointFromConfigFile("/nonexistent/vorn-ulmar.conf").has_value());
    // A missing file gives no value, while the packaged configuration must give the default
    // endpoint.
    EXPECT_EQ(endpointFromConfigFile(VORN_SOURCE_DIR "/packaging/vorn-ulmar.conf"), "tcp://127.0.0.1:5650");
}

TEST(Endpoint, EventEndpoint) {
    // The event port defaults to 5651 whatever zmq-port says, takes zmq-address the same way as
    // the request endpoint, and zmq-event-port=0 gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"", "tcp://127.0.0.1:5651"},
        {"zmq-port=6001\nzmq-event-port=6002\n", "tcp://127.0.0.1:6002"},
        {"zmq-address=*\nzmq-event-port=6003\n", "tcp://127.0.0.1:6003"},
        {"zmq-address=10.1.2.3\n", "tcp://10.1.2.3:5651"},
        {"zmq-event-port=0\n", ""},
    };
    for (const auto& [config, endpoint] : cases) {
        std::istringstream in(config);
        EXPECT_EQ(eventEndpointFromConfig(in), endpoint) << config;
    }
    // eventEndpointBeside keeps a TCP host, brackets included, replaces its port with 5651, and
    // falls back to loopback for an ipc endpoint.
    EXPECT_EQ(eventEndpointBeside("tcp://127.0.0.1:5650"), "tcp://127.0.0.1:5651");
    EXPECT_EQ(eventEndpointBeside("tcp://10.0.0.7:7000"), "tcp://10.0.0.7:5651");
    EXPECT_EQ(eventEndpointBeside("tcp://[::1]:7000"), "tcp://[::1]:5651");
    EXPECT_EQ(eventEndpointBeside("ipc:///run/vorn-ulmar/ulmar.sock"), "tcp://127.0.0.1:5651");
}

}  // namespace
}  // namespace vornClient
