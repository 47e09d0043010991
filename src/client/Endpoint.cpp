/*
 * Works out where the client reaches the daemon's request and event sockets. It reads them from a
 * configuration file, using the daemon's own reader, or derives them from a request endpoint. Each
 * missing setting falls back separately to its ServerSettings default.
 */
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
    // A file that cannot be opened gives nothing, whereas a readable file without settings gives
    // the defaults.
    if (!file) return std::nullopt;
    return endpointFromConfig(file);
}

std::string eventEndpointFromConfig(std::istream& config) {
    const vornServer::ServerSettings defaults;
    vornServer::ConfigFileValues values = vornServer::readConfigFile(config);
    const int32_t port = values.eventPort.value_or(defaults.eventPort);
    // A configured event port of 0 means events are off, and the answer is the empty text.
    if (port == 0) return "";
    return endpointOf(values.address.value_or(defaults.address), port);
}

std::optional<std::string> eventEndpointFromConfigFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    return eventEndpointFromConfig(file);
}

std::string eventEndpointBeside(const std::string& requestEndpoint) {
    const vornServer::ServerSettings defaults;
    // The event socket is TCP only: beside a local Unix socket it is on this host.
    if (requestEndpoint.rfind("ipc://", 0) == 0) return endpointOf("127.0.0.1", defaults.eventPort);
    const size_t colon = requestEndpoint.rfind(':');
    const size_t scheme = requestEndpoint.find("://");
    if (colon == std::string::npos || scheme == std::string::npos || colon <= scheme) {
        return requestEndpoint + ":" + std::to_string(defaults.eventPort);
    }
    return requestEndpoint.substr(0, colon + 1) + std::to_string(defaults.eventPort);
}

}  // namespace vornClient
