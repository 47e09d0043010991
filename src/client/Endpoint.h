#pragma once
#include <istream>
#include <optional>
#include <string>

namespace vornClient {

// Where the daemon listens when its configuration says nothing.
std::string defaultEndpoint();

// Where a daemon reading this configuration listens, read the way the daemon
// reads it; a daemon bound to every interface ("*") is reached on loopback.
std::string endpointFromConfig(std::istream& config);

// The same for a file; nothing when the file cannot be read.
std::optional<std::string> endpointFromConfigFile(const std::string& path);

// Where a daemon reading this configuration publishes its events; the
// empty text when events are off there (zmq-event-port=0).
std::string eventEndpointFromConfig(std::istream& config);
std::optional<std::string> eventEndpointFromConfigFile(const std::string& path);

// The default event port on the host of a request endpoint
// ("tcp://127.0.0.1:5650" gives "tcp://127.0.0.1:5651").
std::string eventEndpointBeside(const std::string& requestEndpoint);

}  // namespace vornClient
