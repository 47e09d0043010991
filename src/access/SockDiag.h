#pragma once
#include <sys/socket.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vornAccess {

// Asks the kernel's socket diagnostics (NETLINK_SOCK_DIAG, inet_diag; what
// `ss -e` shows) which user owns a TCP socket of this network namespace. One
// netlink socket, opened on first use and kept.
class SockDiag {
public:
    SockDiag() = default;
    ~SockDiag();
    SockDiag(const SockDiag&) = delete;
    SockDiag& operator=(const SockDiag&) = delete;

    // The owner of the connected TCP socket whose own end is `local` and
    // whose other end is `remote` (IPv4 or IPv6, same family). Nothing, with
    // the reason in `why`, when there is no such socket here (the other end
    // is on another host or in another namespace, or has gone) or when the
    // socket no longer belongs to a process (TIME_WAIT keeps no owner).
    std::optional<uid_t> tcpOwner(const sockaddr_storage& local, const sockaddr_storage& remote,
                                  std::string& why);

private:
    bool open(std::string& why);
    int netlink = -1;
    uint32_t sequence = 0;
};

}  // namespace vornAccess
