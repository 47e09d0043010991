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

namespace {

constexpr int kExitReplied = 0;
constexpr int kExitEmpty = 1;
constexpr int kExitNoReply = 2;
constexpr int kExitUsage = 64;

const char* const kProgram = "ulmarctl";

int usageError(const std::string& message) {
    std::cerr << kProgram << ": " << message << " (see " << kProgram << " --help)" << std::endl;
    return kExitUsage;
}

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
    return options.strict && report->anyMissing() ? kExitEmpty : kExitReplied;
}

int runRequest(vornClient::RequestSocket& socket, const vornClient::ClientOptions& options) {
    auto reply = socket.ask(vornClient::joinRequest(options.words));
    if (!reply) return noReply(socket);
    if (reply->empty()) return options.strict ? kExitEmpty : kExitReplied;
    std::cout << *reply << '\n';
    std::cout.flush();
    return kExitReplied;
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
    const bool status = options.words.size() == 1 && options.words[0] == "status";
    const bool metrics = options.words.size() == 1 && options.words[0] == "metrics";
    if (options.json && !status) return usageError("--json applies to status only");
    if (options.textfileDir && !metrics) return usageError("--textfile applies to metrics only");

    std::string endpoint = vornClient::defaultEndpoint();
    if (options.endpoint) {
        endpoint = *options.endpoint;
    } else if (options.configPath) {
        auto fromConfig = vornClient::endpointFromConfigFile(*options.configPath);
        if (!fromConfig) return usageError("cannot read the configuration file " + *options.configPath);
        endpoint = *fromConfig;
    }

    try {
        vornClient::RequestSocket socket(endpoint, options.timeoutMs);
        if (metrics) return vornClient::runMetrics(socket, options, noReply);
        return status ? runStatus(socket, options) : runRequest(socket, options);
    } catch (const zmq::error_t& error) {
        std::cerr << kProgram << ": cannot use endpoint " << endpoint << ": " << error.what() << std::endl;
        return kExitUsage;
    }
}
