#include "access/SockDiag.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vornAccess {

namespace {

// States in which a TCP socket is still a full socket with its owner. A
// TIME_WAIT or half-open entry reports the owner 0 (root), so it must never
// count.
bool ownedState(uint8_t state) {
    switch (state) {
        case TCP_ESTABLISHED:
        case TCP_FIN_WAIT1:
        case TCP_FIN_WAIT2:
        case TCP_CLOSE_WAIT:
        case TCP_CLOSING:
        case TCP_LAST_ACK:
            return true;
        default:
            return false;
    }
}

// Address and port of an endpoint in the form inet_diag_sockid holds them
// (network byte order).
bool fill(const sockaddr_storage& address, __be32 (&ip)[4], __be16& port) {
    std::memset(ip, 0, sizeof ip);
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        ip[0] = in.sin_addr.s_addr;
        port = in.sin_port;
        return true;
    }
    if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        std::memcpy(ip, &in6.sin6_addr, sizeof in6.sin6_addr);
        port = in6.sin6_port;
        return true;
    }
    return false;
}

bool sameEndpoint(const __be32 (&a)[4], __be16 aPort, const __be32 (&b)[4], __be16 bPort) {
    return aPort == bPort && std::memcmp(a, b, sizeof a) == 0;
}

}  // namespace

SockDiag::~SockDiag() {
    if (netlink >= 0) ::close(netlink);
}

bool SockDiag::open(std::string& why) {
    if (netlink >= 0) return true;
    netlink = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (netlink < 0) {
        why = std::string("socket diagnostics unavailable: ") + std::strerror(errno);
        return false;
    }
    // The kernel answers at once; the bound only guards against a kernel
    // that never does.
    timeval limit{1, 0};
    ::setsockopt(netlink, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return true;
}

std::optional<uid_t> SockDiag::tcpOwner(const sockaddr_storage& local, const sockaddr_storage& remote,
                                        std::string& why) {
    if (local.ss_family != remote.ss_family) {
        why = "mixed address families";
        return std::nullopt;
    }
    if (!open(why)) return std::nullopt;

    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // No NLM_F_DUMP: an exact look-up of one socket by its addresses.
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = ++sequence;
    message.request.sdiag_family = static_cast<uint8_t>(local.ss_family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    inet_diag_sockid& id = message.request.id;
    // The socket asked for is the other end's: its own end is `remote`.
    if (!fill(remote, id.idiag_src, id.idiag_sport) || !fill(local, id.idiag_dst, id.idiag_dport)) {
        why = "not an internet socket";
        return std::nullopt;
    }
    id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(netlink, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
        why = std::string("socket diagnostics request failed: ") + std::strerror(errno);
        return std::nullopt;
    }

    alignas(nlmsghdr) char buffer[8192];
    for (;;) {
        ssize_t length = ::recv(netlink, buffer, sizeof buffer, 0);
        if (length < 0) {
            if (errno == EINTR) continue;
            why = std::string("socket diagnostics answer failed: ") + std::strerror(errno);
            return std::nullopt;
        }
        const auto received = static_cast<size_t>(length);
        for (size_t offset = 0; offset + sizeof(nlmsghdr) <= received;) {
            auto* header = reinterpret_cast<nlmsghdr*>(buffer + offset);
            if (header->nlmsg_len < sizeof(nlmsghdr) || offset + header->nlmsg_len > received) break;
            offset += NLMSG_ALIGN(header->nlmsg_len);
            // An answer to an earlier, abandoned question is passed over.
            if (header->nlmsg_seq != sequence) continue;
            if (header->nlmsg_type == NLMSG_ERROR) {
                const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
                why = error->error == -ENOENT ? "no local socket at the other end"
                                              : std::string("socket diagnostics: ") + std::strerror(-error->error);
                return std::nullopt;
            }
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                why = "unexpected socket diagnostics answer";
                return std::nullopt;
            }
            const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            // A listening socket can answer a look-up that found no
            // connection; only the connection asked for counts.
            if (!sameEndpoint(found->id.idiag_src, found->id.idiag_sport, id.idiag_src, id.idiag_sport) ||
                !sameEndpoint(found->id.idiag_dst, found->id.idiag_dport, id.idiag_dst, id.idiag_dport)) {
                why = "no connection at the other end";
                return std::nullopt;
            }
            if (!ownedState(found->idiag_state)) {
                why = "the other end has no owner any more (TCP state " + std::to_string(found->idiag_state) + ")";
                return std::nullopt;
            }
            return static_cast<uid_t>(found->idiag_uid);
        }
    }
}

}  // namespace vornAccess
