// ulmarctl: asks the vorn-ulmar daemon one request, or a status overview.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>
#include <zmq.hpp>

#include "client/ClientOptions.h"
#include "client/Endpoint.h"
#include "client/HelpText.h"
#include "client/MetricsCommand.h"
#include "client/RequestSocket.h"
#include "client/StatusReport.h"
#include "client/WatchCommand.h"

namespace {

// Exit statuses: 0 when the daemon replied, 1 for an empty reply or a missing value under
// --strict, 2 when the daemon did not answer, and 64 for usage errors and endpoint failures.
constexpr int kExitReplied = 0;
constexpr int kExitEmpty = 1;
constexpr int kExitNoReply = 2;
constexpr int kExitUsage = 64;

const char* const kProgram = "ulmarctl";

int usageError(const std::string& message) {
    std::cerr << kProgram << ": " << message << " (see " << kProgram << " --help)" << std::endl;
    return kExitUsage;
}

// Names the endpoint and the timeout, so the message says what was waited for; watch and metrics
// receive this function as their noReply callback.
int noReply(const vornClient::RequestSocket& socket) {
    std::cerr << kProgram << ": no reply from " << socket.endpoint() << " within " << socket.timeout()
              << " ms (is vorn-ulmar running?)" << std::endl;
    return kExitNoReply;
}

int runStatus(vornClient::RequestSocket& socket, const vornClient::ClientOptions& options) {
    auto report = vornClient::collectStatus(
        [&socket](const std::string& request) { return socket.ask(request); });
    if (!report) return noReply(socket);
    std::cout << (options.json ? vornClient::statusJson(*report) : vornClient::statusText(*report));
    std::cout.flush();
    // The report is printed even when values are missing; only --strict turns a missing value into
    // status 1.
    return options.strict && report->anyMissing() ? kExitEmpty : kExitReplied;
}

int runRequest(vornClient::RequestSocket& socket, const vornClient::ClientOptions& options) {
    auto reply = socket.ask(vornClient::joinRequest(options.words));
    if (!reply) return noReply(socket);
    // An empty reply prints nothing and gives status 0, or status 1 with --strict.
    if (reply->empty()) return options.strict ? kExitEmpty : kExitReplied;
    std::cout << *reply << '\n';
    std::cout.flush();
    return kExitReplied;
}

// The event endpoint: --events, else the configuration file's, else the
// default event port beside the request endpoint. Empty: events are off.
std::optional<std::string> eventEndpoint(const vornClient::ClientOptions& options, const std::string& endpoint) {
    // An explicit --events wins. The configuration file is used only when no --endpoint was given,
    // and a nullopt from it is reported by main as an unreadable file.
    if (options.events) return *options.events;
    if (options.configPath && !options.endpoint) return vornClient::eventEndpointFromConfigFile(*options.configPath);
    return vornClient::eventEndpointBeside(endpoint);
}

int runWatch(vornClient::RequestSocket& socket, const vornClient::ClientOptions& options,
             const std::string& events) {
    vornClient::WatchOptions watch;
    watch.eventEndpoint = events;
    // The words after "watch" become topic prefixes, and none at all selects every topic; words is
    // non-empty here because main checks it first.
    watch.prefixes.assign(options.words.begin() + 1, options.words.end());
    watch.json = options.json;
    return vornClient::watchEvents(
        watch, [&socket](const std::string& request) { return socket.ask(request); },
        [&socket] { return noReply(socket); }, std::cout);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    vornClient::ParsedOptions parsed = vornClient::parseClientOptions(args);
    if (!parsed.error.empty()) return usageError(parsed.error);
    const vornClient::ClientOptions& options = parsed.options;
    if (options.help) {
        std::cout << vornClient::helpText(kProgram);
        return kExitReplied;
    }
    if (options.words.empty()) return usageError("no request given");
    // status and metrics must stand alone, while watch may be followed by prefixes.
    const bool status = options.words.size() == 1 && options.words[0] == "status";
    const bool watch = options.words[0] == "watch";
    const bool metrics = options.words.size() == 1 && options.words[0] == "metrics";
    // Option combinations are checked before any socket is opened.
    if (options.json && !status && !watch) return usageError("--json applies to status and watch only");
    if (options.textfileDir && !metrics) return usageError("--textfile applies to metrics only");

    // The request endpoint comes from --endpoint first, then from the configuration file, then
    // from the default.
    std::string endpoint = vornClient::defaultEndpoint();
    if (options.endpoint) {
        endpoint = *options.endpoint;
    } else if (options.configPath) {
        auto fromConfig = vornClient::endpointFromConfigFile(*options.configPath);
        if (!fromConfig) return usageError("cannot read the configuration file " + *options.configPath);
        endpoint = *fromConfig;
    }

    std::string events;
    if (watch) {
        auto found = eventEndpoint(options, endpoint);
        if (!found) return usageError("cannot read the configuration file " + *options.configPath);
        if (found->empty()) return usageError("events are off in " + *options.configPath + " (zmq-event-port=0)");
        events = *found;
    }

    // zmq errors from creating or using the sockets end with status 64, and the message names both
    // endpoints when watching.
    try {
        vornClient::RequestSocket socket(endpoint, options.timeoutMs);
        if (watch) return runWatch(socket, options, events);
        if (metrics) return vornClient::runMetrics(socket, options, noReply);
        return status ? runStatus(socket, options) : runRequest(socket, options);
    } catch (const zmq::error_t& error) {
        std::cerr << kProgram << ": cannot use endpoint " << (events.empty() ? endpoint : endpoint + " / " + events)
                  << ": " << error.what() << std::endl;
        return kExitUsage;
    }
}
