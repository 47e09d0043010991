#pragma once
#include <zmq.h>

#include <optional>
#include <string_view>

#include "access/Caller.h"
#include "access/SockDiag.h"

namespace vornAccess {

// Works out the local user behind a received ZeroMQ message.
//
// Unix-domain socket: libzmq reads the peer's credentials (SO_PEERCRED) once,
// when it accepts the connection, and hands them with every message of that
// connection in the "Peer-Address" property ("localhost:UID:GID:PID"); no
// descriptor is touched.
//
// TCP: the message names the descriptor it came from (ZMQ_SRCFD). Its two
// ends (our address and port, the peer's) identify the peer's socket, and
// the socket diagnostics give that socket's owner. That only exists for a
// peer in this network namespace; a peer on another host is unknown. The
// descriptor may have been closed and reused by a newer connection while
// the message waited; a reuse by a peer from another address is caught by
// comparing with the address libzmq recorded for the message's connection.
class PeerAttribution {
public:
    Caller callerOf(const zmq_msg_t& message);

private:
    SockDiag diag;
};

// The uid in the "Peer-Address" text of a Unix-domain connection; nothing for
// any other text (a TCP peer's address, for one).
std::optional<uid_t> uidFromUnixPeerAddress(std::string_view text);

// The caller of a message received by the request socket, worked out on the
// first call only.
class MessageOrigin final : public RequestOrigin {
public:
    MessageOrigin(const zmq_msg_t& message, PeerAttribution& attribution)
        : message(message), attribution(attribution) {}
    Caller caller() override {
        if (!cached) cached = attribution.callerOf(message);
        return *cached;
    }

private:
    const zmq_msg_t& message;
    PeerAttribution& attribution;
    std::optional<Caller> cached;
};

}  // namespace vornAccess
