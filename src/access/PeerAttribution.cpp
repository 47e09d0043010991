/*
 * Works out which local user sent a ZeroMQ message. callerOf first checks a round-robin cache
 * keyed by the Peer-Address pointer. On a miss, lookUp parses a Unix-domain credential text, or
 * for TCP reads both ends of the source descriptor and asks SockDiag for the owner. Only
 * established users are cached.
 */
#include "access/PeerAttribution.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

namespace vornAccess {

namespace {

// Unsigned decimal without sign, blanks or anything after it.
std::optional<unsigned long> decimal(std::string_view text) {
    unsigned long value = 0;
    if (text.empty()) return std::nullopt;
    // from_chars accepts no leading sign or blank, and the end check rejects trailing text, so
    // "12x" and "" give nothing.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The numeric host of an address, as libzmq writes it into "Peer-Address".
std::string numericHost(const sockaddr_storage& address, socklen_t length) {
    char host[NI_MAXHOST];
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, nullptr, 0,
                      NI_NUMERICHOST) != 0)
        return {};
    return host;
}

}  // namespace

Caller InProcessOrigin::caller() { return Caller::known(::geteuid()); }

std::optional<uid_t> uidFromUnixPeerAddress(std::string_view text) {
    // libzmq: the host of the Unix-domain peer (glibc names it "localhost"),
    // then ":" uid ":" gid ":" pid from the kernel.
    constexpr std::string_view host = "localhost:";
    // For example, "localhost:1000:1000:4242" gives 1000. A missing colon or a non-number in any
    // field gives nothing.
    if (text.substr(0, host.size()) != host) return std::nullopt;
    text.remove_prefix(host.size());
    size_t first = text.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    size_t second = text.find(':', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    auto uid = decimal(text.substr(0, first));
    auto gid = decimal(text.substr(first + 1, second - first - 1));
    auto pid = decimal(text.substr(second + 1));
    // All three fields must parse, and the uid must be at most (uid_t)-2, so (uid_t)-1 and values
    // too large for uid_t are refused.
    if (!uid || !gid || !pid || *uid > static_cast<uid_t>(-2)) return std::nullopt;
    return static_cast<uid_t>(*uid);
}

Caller PeerAttribution::callerOf(const zmq_msg_t& message) {
    // libzmq's calls take the message as non-const; they only read it (a
    // copy marks its buffer as shared).
    auto* msg = const_cast<zmq_msg_t*>(&message);
    const char* peerAddress = zmq_msg_gets(msg, "Peer-Address");
    if (peerAddress == nullptr) return Caller::unknown("the message names no peer");
    // This compares pointers, not text: the pinned copy keeps the property set alive, so an equal
    // pointer means the same connection.
    for (const Known& entry : known) {
        if (entry.key == peerAddress) return Caller::known(entry.uid);
    }
    Caller caller = lookUp(msg, peerAddress);
    if (caller.uid) {
        Known& slot = known[nextSlot];
        // Round robin over kKept slots: with eight, the ninth new connection overwrites the first.
        nextSlot = (nextSlot + 1) % kKept;
        // The key is cleared before the copy, so a failed copy leaves an empty slot rather than a
        // stale key paired with another connection.
        slot.key = nullptr;
        if (zmq_msg_copy(slot.pinned.handle(), msg) == 0) {
            slot.key = peerAddress;
            slot.uid = *caller.uid;
        }
    }
    return caller;
}

Caller PeerAttribution::lookUp(zmq_msg_t* msg, const char* peerAddress) {
    if (auto uid = uidFromUnixPeerAddress(peerAddress)) return Caller::known(*uid);

    const int fd = zmq_msg_get(msg, ZMQ_SRCFD);
    if (fd < 0) return Caller::unknown("the message names no connection");
    sockaddr_storage local{};
    sockaddr_storage remote{};
    socklen_t localLength = sizeof local;
    socklen_t remoteLength = sizeof remote;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteLength) != 0)
        return Caller::unknown(std::string("the connection has gone: ") + std::strerror(errno));
    if (remote.ss_family != AF_INET && remote.ss_family != AF_INET6)
        return Caller::unknown("the connection is neither TCP nor a Unix-domain socket with credentials");
    if (numericHost(remote, remoteLength) != peerAddress)
        return Caller::unknown("the connection's descriptor now belongs to another peer");
    std::string why;
    // SockDiag finds the peer's socket by both ends, and its failure reason becomes the unknown
    // caller's reason.
    if (auto uid = diag.tcpOwner(local, remote, why)) return Caller::known(*uid);
    return Caller::unknown(why);
}

}  // namespace vornAccess
