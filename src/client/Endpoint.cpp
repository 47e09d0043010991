#include "client/Endpoint.h"

#include <fstream>

#include "host/ConfigFile.h"

namespace vornClient {

namespace {

std::string endpointOf(std::string address, int32_t port) {
    if (address == "*") address = "127.0.0.1";
    return "tcp://" + address + ":" + std::to_string(port);
}

}  // namespace

std::string defaultEndpoint() {
    const vornServer::ServerSettings defaults;
    return endpointOf(defaults.address, defaults.port);
}

std::string endpointFromConfig(std::istream& config) {
    const vornServer::ServerSettings defaults;
    vornServer::ConfigFileValues values = vornServer::readConfigFile(config);
    return endpointOf(values.address.value_or(defaults.address), values.port.value_or(defaults.port));
}

std::optional<std::string> endpointFromConfigFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    return endpointFromConfig(file);
}

}  // namespace vornClient
