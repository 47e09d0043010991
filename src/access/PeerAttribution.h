#pragma once
#include <zmq.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <zmq.hpp>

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
//
// A user once established is kept for the connection, so its later requests
// cost no system call. libzmq gives every connection one property set,
// shared by all its messages; a kept copy of a message holds that set, so it
// cannot be freed and its address cannot come back for a newer connection
// (a descriptor number can, which is why the descriptor is no key).
class PeerAttribution {
public:
    Caller callerOf(const zmq_msg_t& message);

private:
    Caller lookUp(zmq_msg_t* message, const char* peerAddress);

    struct Known {
        zmq::message_t pinned;  // keeps the connection's property set alive
        const char* key = nullptr;
        uid_t uid = 0;
    };
    static constexpr size_t kKept = 8;
    std::array<Known, kKept> known;
    size_t nextSlot = 0;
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
