#include "host/ConfigFile.h"

#include <arpa/inet.h>

#include <fstream>
#include <iostream>

#include "protocol/KeyValueParser.h"
#include "protocol/Numbers.h"
#include "server/log/Log.h"
#include "trace/TraceSetup.h"

namespace vornServer {

namespace {

bool isBindAddress(const std::string& text) {
    if (text == "*") return true;
    in_addr parsed{};
    return ::inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

}  // namespace

ConfigFileValues readConfigFile(std::istream& in) {
    ConfigFileValues values;
    KeyValueParser parser;
    bool portSeen = false;
    bool addressSeen = false;
    bool maxSeen = false;
    bool traceSeen = false;
    std::string line;
    while (std::getline(in, line)) {
        KeyValueItem* item = parser.parseKeyValue(line);
        if (item == nullptr) continue;
        switch (item->id) {
            case keyZmqPort:
                if (portSeen) break;
                portSeen = true;
                if (auto port = leadingInt32(item->value); port && *port >= 1) values.port = *port;
                break;
            case keyZmqAddress:
                if (addressSeen) break;
                addressSeen = true;
                if (isBindAddress(item->value)) {
                    values.address = item->value;
                } else {
                    values.problems += "zmq-address is not an IPv4 address or \"*\": " + item->value + "\n";
                }
                break;
            case keyZmqMaxRequest:
                if (maxSeen) break;
                maxSeen = true;
                if (auto size = leadingInt64(item->value); size && *size >= 1) {
                    values.maxRequest = *size;
                } else {
                    values.problems += "zmq-max-request is not a positive number: " + item->value + "\n";
                }
                break;
            case keyEcTrace:
                if (traceSeen) break;
                traceSeen = true;
                values.ecTrace = item->value;
                break;
            default:
                break;
        }
    }
    return values;
}

bool mqServer::readConfig(const std::string& path) {
    LOGD << "Input config path: " << path;
    std::ifstream file(path);
    ConfigFileValues values = readConfigFile(file);
    if (!values.problems.empty()) LOGW << values.problems;
    if (values.address) settings.address = *values.address;
    if (values.maxRequest) settings.maxRequest = *values.maxRequest;
    // Taken when the SDK opens the controller's ports, that is at start.
    if (values.ecTrace) vornTrace::SetConfiguredTraceFile(*values.ecTrace);
    if (!values.port) return false;
    settings.port = *values.port;
    std::cout << "Read zmq port: " << settings.port << std::endl;
    return true;
}

}  // namespace vornServer
