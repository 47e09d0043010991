/*
 * Gathers one snapshot through the socket and renders it, with up 0 when the daemon did not
 * answer. The text then goes to the textfile directory or to standard output.
 */
#include "client/MetricsCommand.h"

#include <iostream>

#include "client/MetricsReport.h"
#include "client/Textfile.h"

namespace vornClient {

int runMetrics(RequestSocket& socket, const ClientOptions& options,
               const std::function<int(const RequestSocket&)>& noReply) {
    auto snapshot = collectMetrics([&socket](const std::string& request) { return socket.ask(request); });
    const std::string text = metricsExposition(snapshot);
    if (options.textfileDir) {
        const std::string error = writeTextfile(*options.textfileDir, text);
        if (!error.empty()) {
            std::cerr << "ulmarctl: " << error << std::endl;
            return kExitCannotWrite;
        }
    } else {
        std::cout << text;
        std::cout.flush();
    }
    // A failed write returns first, even when the daemon also gave no reply.
    return snapshot ? 0 : noReply(socket);
}

}  // namespace vornClient
