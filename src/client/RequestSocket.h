#pragma once
#include <memory>
#include <optional>
#include <string>
#include <zmq.hpp>

namespace vornClient {

// A ZeroMQ REQ connection to the daemon that never waits longer than its
// timeout for one reply. A request that timed out leaves its REQ socket
// expecting a reply, so that socket is closed and the next request gets a
// fresh one.
class RequestSocket {
public:
    RequestSocket(std::string endpoint, int timeoutMs);
    ~RequestSocket();
    RequestSocket(const RequestSocket&) = delete;
    RequestSocket& operator=(const RequestSocket&) = delete;

    // The reply, or nothing when none came within the timeout. Throws
    // zmq::error_t when the endpoint cannot be used at all.
    std::optional<std::string> ask(const std::string& request);

    const std::string& endpoint() const { return address; }
    int timeout() const { return timeoutMs; }

private:
    zmq::socket_t& connected();

    std::string address;
    int timeoutMs;
    zmq::context_t context;
    std::unique_ptr<zmq::socket_t> socket;
};

}  // namespace vornClient
