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

}  // namespace vornClient
