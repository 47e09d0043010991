#pragma once
#include <istream>
#include <optional>
#include <string>

#include "server/mqServer.h"

namespace vornServer {

// What one pass over a configuration file found. `port` is the first
// "zmq-port" line's value when it is a number of 1 or more; only the first
// "zmq-port" line counts. The other keys keep their previous value when
// absent or invalid.
struct ConfigFileValues {
    std::optional<int32_t> port;
    std::optional<std::string> address;
    std::optional<int64_t> maxRequest;
    std::optional<std::string> controlGroup;
    std::optional<std::string> ipcPath;
    std::optional<int32_t> eventPort;
    std::optional<int32_t> eventIntervalMs;
    std::optional<std::string> ecTrace;  // "ec-trace": file for the controller trace, empty for none
    std::string problems;  // one line per ignored value (escaped), for the log
};

ConfigFileValues readConfigFile(std::istream& in);

// The shortest event-interval; a smaller value is raised to it.
inline constexpr int32_t kShortestEventIntervalMs = 500;

}  // namespace vornServer
