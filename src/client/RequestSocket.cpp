/*
 * Sends one request at a time over a REQ socket created on first use, then polls for the reply
 * until a deadline counted from the start of ask. On a failed send or a timeout the socket is
 * dropped, so the next ask connects afresh.
 */
#include "client/RequestSocket.h"

#include <chrono>
#include <vector>

namespace vornClient {

using Clock = std::chrono::steady_clock;

RequestSocket::RequestSocket(std::string endpoint, int timeoutMs)
    : address(std::move(endpoint)), timeoutMs(timeoutMs), context(1) {}

RequestSocket::~RequestSocket() {
    // linger 0 on the socket: closing never waits for an unsent request.
    socket.reset();
}

// Creates and connects a socket only when none exists; linger 0 and the send timeout are set
// before connect.
zmq::socket_t& RequestSocket::connected() {
    if (!socket) {
        auto fresh = std::make_unique<zmq::socket_t>(context, zmq::socket_type::req);
        fresh->set(zmq::sockopt::linger, 0);
        fresh->set(zmq::sockopt::sndtimeo, timeoutMs);
        fresh->connect(address);
        socket = std::move(fresh);
    }
    return *socket;
}

std::optional<std::string> RequestSocket::ask(const std::string& request) {
    // The deadline counts from before the send, so the send and the wait together share one
    // timeoutMs.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    zmq::socket_t& req = connected();
    if (!req.send(zmq::const_buffer(request.data(), request.size()), zmq::send_flags::none)) {
        socket.reset();
        return std::nullopt;
    }
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        std::vector<zmq::pollitem_t> items{{req.handle(), 0, ZMQ_POLLIN, 0}};
        // A poll that returns without input loops again with the time that is left.
        if (zmq::poll(items, left) > 0 && (items[0].revents & ZMQ_POLLIN) != 0) {
            std::string reply;
            zmq::message_t frame;
            bool more = true;
            // The daemon answers with one frame; any further frame is appended.
            while (more) {
                (void)req.recv(frame, zmq::recv_flags::none);
                // Frames are appended in order until the last one, so a multi-part reply becomes
                // one string.
                reply.append(frame.data<char>(), frame.size());
                more = frame.more();
            }
            return reply;
        }
    }
    // Dropping the socket here discards the REQ state still waiting for this reply.
    socket.reset();
    return std::nullopt;
}

}  // namespace vornClient
