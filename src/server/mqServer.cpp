#include "server/mqServer.h"

#include <cerrno>
#include <stdexcept>
#include <iostream>
#include <optional>
#include <zmq.hpp>

#include "access/IpcEndpoint.h"
#include "access/PeerAttribution.h"
#include "events/EventService.h"
#include "linux/BlockedSignals.h"
#include "sdk/api/vornAPI.h"
#include "server/ExtraFrames.h"
#include "server/PortRange.h"
#include "server/log/Log.h"
#include "server/log/OneLine.h"

namespace vornServer {

namespace {

bool isInterrupted(const zmq::error_t& error) { return error.num() == EINTR; }

// Ends the serving loop through the caller's exception path when a stop
// signal ended the wait for a request.
struct StoppedWhileWaiting : std::runtime_error {
    StoppedWhileWaiting() : std::runtime_error("receive interrupted by a stop request") {}
};

}  // namespace

mqServer::mqServer() = default;

mqServer::~mqServer() = default;

bool mqServer::waitForRequest(zmq::socket_t& socket, zmq::message_t& request) {
    if (running.load() != 1) throw StoppedWhileWaiting();
    runPendingReload();
    try {
        // libzmq's own blocking wait: the fewest system calls per request. A
        // stop or reload signal interrupts it; one that lands just before it
        // blocks is seen when the receive timeout ends the wait.
        return socket.recv(request, zmq::recv_flags::none).has_value();
    } catch (const zmq::error_t& error) {
        if (!isInterrupted(error)) throw;
        return false;
    }
}

std::string mqServer::endpoint() const {
    return "tcp://" + settings.address + ":" + std::to_string(settings.port);
}

void mqServer::initLogger(const std::string& path, bool test) {
    vornLog::initLog(path, test ? vornLog::debug : vornLog::info);
}

int32_t mqServer::startServer() {
    // Stopped during start-up: nothing to open, nothing to serve.
    if (running.load() != 1) {
        stopServer();
        return sdkResult.load();
    }
    LOGI << "Start sdk server";
    int32_t result = vornAPI::vornDriverOpen();
    sdkResult.store(result);
    if (result != 0) {
        std::string text = "Open sdk driver error, result: " + std::to_string(result);
        std::cout << text << std::endl;
        LOGI << text;
        return result;
    }
    sdkOpen = true;
    std::cout << "Open sdk driver success, result: 0" << std::endl;
    LOGI << "Open sdk driver success, result: 0";

    try {
        runServer();
    } catch (const std::exception& e) {
        control.reset();
        std::cout << "Server exception occurred" << std::endl;
        LOGD << "Server exception occurred";
        LOGD << e.what();
    } catch (...) {
        control.reset();
        std::cout << "Server exception occurred" << std::endl;
        LOGD << "Server exception occurred";
    }

    if (running.load() != 1) {
        stopServer();
    } else if (sdkOpen) {
        // Serving ended without a stop request (the bind failed): give the
        // ports back all the same.
        vornAPI::vornDriverClose();
        sdkOpen = false;
    }
    return sdkResult.load();
}

void mqServer::stopServer() {
    running.store(0);
    sdkResult.store(-1);
    if (sdkOpen) {
        vornAPI::vornDriverClose();
        sdkOpen = false;
    }
    control.reset();
    LOGI << "Stop sdk server";
}

void mqServer::runPendingReload() {
    if (reloadPending.exchange(0) != 0 && reloadHandler != nullptr) reloadHandler();
}

void mqServer::runServer() {
    zmq::context_t context;
    context.set(zmq::ctxopt::io_threads, 1);
    context.set(zmq::ctxopt::max_sockets, 1023);
    // libzmq starts its threads with the first socket; they must never take
    // the stop and reload signals meant for the waiting receive.
    std::optional<zmq::socket_t> created;
    {
        vornLinux::BlockedSignals mask;
        created.emplace(context, zmq::socket_type::rep);
    }
    zmq::socket_t& socket = *created;
    // Oversized requests are refused by libzmq before they are buffered.
    socket.set(zmq::sockopt::maxmsgsize, settings.maxRequest);
    // The reply of the request in flight still goes out at a stop; one that
    // cannot be delivered holds the stop up for this long at most.
    socket.set(zmq::sockopt::linger, 200);
    socket.set(zmq::sockopt::rcvtimeo, stopCheckMs);

    std::string url = endpoint();
    std::cout << "zeromq url: " << url << std::endl;
    LOGI << "zeromq url: " << url;
    checkPortRange(settings.port);
    socket.bind(url);
    if (!settings.ipcPath.empty()) {
        std::cout << "zeromq url: ipc://" << settings.ipcPath << std::endl;
        LOGI << "zeromq url: ipc://" << vornLog::oneLine(settings.ipcPath);
        vornAccess::bindIpcEndpoint(socket, settings.ipcPath, settings.controlGroup);
    }
    bound = true;

    // After the request socket: only the request service is the promise.
    auto events = vornEvents::EventService::start(context, settings.address, settings.eventPort,
                                                  std::chrono::milliseconds(settings.eventIntervalMs));
    control = std::make_unique<mqControl>(settings.controlGroup, events.get());
    try {
        if (running.load() == 1) serveLoop(socket);
    } catch (...) {
        control.reset();  // its actions publish into events, which ends here
        throw;
    }
    control.reset();
}

void mqServer::serveLoop(zmq::socket_t& socket) {
    zmq::message_t request;
    zmq::message_t extra;
    std::string text;
    std::string reply;
    vornAccess::PeerAttribution attribution;
    for (;;) {
        if (!waitForRequest(socket, request)) continue;
        // A request of several frames: the first is the request, the rest
        // is read and dropped so that exactly one reply goes back.
        if (request.more()) dropExtraFrames(socket, extra);
        runPendingReload();

        text.assign(request.data<char>(), request.size());
        LOGD << "Received: " << vornLog::oneLine(text);
        try {
            vornAccess::MessageOrigin origin(*request.handle(), attribution);
            reply = control->processRequest(text, origin);
        } catch (const std::exception& e) {
            LOGE << "Request failed: " << vornLog::oneLine(e.what());
            reply.clear();
        } catch (...) {
            LOGE << "Request failed";
            reply.clear();
        }

        for (;;) {
            try {
                (void)socket.send(zmq::const_buffer(reply.data(), reply.size()), zmq::send_flags::none);
                break;
            } catch (const zmq::error_t& error) {
                if (!isInterrupted(error)) throw;
            }
        }
        if (running.load() != 1) break;
    }
}

}  // namespace vornServer
