/*
 * Reads a configuration file line by line. The key-value parser maps each line to a key id, and
 * only the first line of each key counts. Every value is checked and stored in an optional, and
 * each rejected value adds an escaped line to a problems text. mqServer::readConfig then copies
 * the present values onto the server settings and logs each problem. It returns whether a usable
 * port was found.
 */
#include "host/ConfigFile.h"

#include <arpa/inet.h>

#include <algorithm>
#include <iostream>
#include <sstream>

#include "linux/InputFile.h"
#include "protocol/KeyValueParser.h"
#include "protocol/Numbers.h"
#include "server/log/Log.h"
#include "server/log/OneLine.h"
#include "trace/TraceSetup.h"

namespace vornServer {

namespace {

// Accepts only "*" or a dotted IPv4 address, because inet_pton is given AF_INET. Host names and
// IPv6 addresses are rejected.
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
    bool groupSeen = false;
    bool ipcSeen = false;
    bool eventPortSeen = false;
    bool intervalSeen = false;
    bool traceSeen = false;
    std::string line;
    while (std::getline(in, line)) {
        KeyValueItem* item = parser.parseKeyValue(line);
        // Lines the parser does not recognise are skipped.
        if (item == nullptr) continue;
        switch (item->id) {
            case keyZmqPort:
                // A key is closed by its first line even when that value was rejected, so a later
                // valid line of the same key does not count.
                if (portSeen) break;
                portSeen = true;
                // Unlike the other keys, a rejected zmq-port adds no problem line. The port simply
                // stays empty, and readConfig then returns false.
                if (auto port = leadingInt32(item->value); port && *port >= 1) values.port = *port;
                break;
            case keyZmqAddress:
                if (addressSeen) break;
                addressSeen = true;
                if (isBindAddress(item->value)) {
                    values.address = item->value;
                } else {
                    values.problems += "zmq-address is not an IPv4 address or \"*\": " + vornLog::oneLine(item->value) + "\n";
                }
                break;
            case keyZmqMaxRequest:
                if (maxSeen) break;
                maxSeen = true;
                if (auto size = leadingInt64(item->value); size && *size >= 1) {
                    values.maxRequest = *size;
                } else {
                    values.problems += "zmq-max-request is not a positive number: " + vornLog::oneLine(item->value) + "\n";
                }
                break;
            case keyControlGroup:
                if (groupSeen) break;
                groupSeen = true;
                values.controlGroup = item->value;
                break;
            case keyZmqIpc:
                if (ipcSeen) break;
                ipcSeen = true;
                if (item->value.front() == '/') {
                    values.ipcPath = item->value;
                } else {
                    values.problems += "zmq-ipc is not an absolute path: " + vornLog::oneLine(item->value) + "\n";
                }
                break;
            case keyZmqEventPort:
                if (eventPortSeen) break;
                eventPortSeen = true;
                // 0 is accepted here; EventService::start takes it as "events off".
                if (auto port = leadingInt32(item->value); port && *port >= 0 && *port <= 65535) {
                    values.eventPort = *port;
                } else {
                    values.problems += "zmq-event-port is not a port from 0 to 65535: " + vornLog::oneLine(item->value) + "\n";
                }
                break;
            case keyEventInterval:
                if (intervalSeen) break;
                intervalSeen = true;
                if (auto ms = leadingInt32(item->value); ms && *ms >= 1) {
                    // A value below the minimum is kept but raised, with a warning. For example,
                    // 200 logs a line and 500 is used.
                    if (*ms < kShortestEventIntervalMs) {
                        values.problems += "event-interval below " + std::to_string(kShortestEventIntervalMs) +
                                           " ms, using " + std::to_string(kShortestEventIntervalMs) + ": " +
                                           vornLog::oneLine(item->value) + "\n";
                    }
                    values.eventIntervalMs = std::max(*ms, kShortestEventIntervalMs);
                } else {
                    values.problems += "event-interval is not a positive number of milliseconds: " + vornLog::oneLine(item->value) + "\n";
                }
                break;
            case keyEcTrace:
                if (traceSeen) break;
                traceSeen = true;
                // An empty value is stored too, meaning no trace file.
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
    vornLinux::InputFile file(path);
    ConfigFileValues values = readConfigFile(file);
    // One record per problem; the values in them are already escaped.
    std::istringstream problems(values.problems);
    for (std::string problem; std::getline(problems, problem);) LOGW << problem;
    // Keys that are absent or rejected leave the current settings untouched, so on a reload they
    // keep the values loaded before.
    if (values.address) settings.address = *values.address;
    if (values.maxRequest) settings.maxRequest = *values.maxRequest;
    if (values.ipcPath) settings.ipcPath = *values.ipcPath;
    if (values.controlGroup) settings.controlGroup = *values.controlGroup;
    // Who may change the machine follows a reload at once.
    if (control) control->setControlGroup(settings.controlGroup);
    if (values.eventPort) settings.eventPort = *values.eventPort;
    if (values.eventIntervalMs) settings.eventIntervalMs = *values.eventIntervalMs;
    // Taken when the SDK opens the controller's ports, that is at start.
    if (values.ecTrace) vornTrace::SetConfiguredTraceFile(*values.ecTrace);
    // Everything else has already been applied by the time a missing port makes this return false.
    if (!values.port) return false;
    settings.port = *values.port;
    std::cout << "Read zmq port: " << settings.port << std::endl;
    return true;
}

}  // namespace vornServer
