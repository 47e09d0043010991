#include "access/IpcEndpoint.h"

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>
#include <zmq.hpp>

#include "server/log/Log.h"
#include "server/log/OneLine.h"

namespace vornAccess {

namespace {

// Restores the file mode creation mask when the bind is done or has failed.
class CreationMask {
public:
    explicit CreationMask(mode_t mask) : previous(::umask(mask)) {}
    ~CreationMask() { ::umask(previous); }
    CreationMask(const CreationMask&) = delete;
    CreationMask& operator=(const CreationMask&) = delete;

private:
    mode_t previous;
};

// libzmq removes whatever is at the path before it binds: the socket of an
// instance still serving, or a file that is no socket at all. Only a socket
// nobody accepts on any more (left by a daemon that stopped; libzmq does not
// remove it on close) may go; anything else ends the start like a taken port.
void refuseUnlessFree(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return;
    bool stale = false;
    if (S_ISSOCK(info.st_mode)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (probe >= 0 && path.size() < sizeof address.sun_path) {
            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
            stale = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                    errno == ECONNREFUSED;
        }
        if (probe >= 0) ::close(probe);
    }
    if (stale) return;
    LOGI << "Not replacing " << vornLog::oneLine(path) << ": "
         << (S_ISSOCK(info.st_mode) ? "another process serves it" : "it is no socket");
    errno = EADDRINUSE;
    throw zmq::error_t();
}

}  // namespace

void bindIpcEndpoint(zmq::socket_t& socket, const std::string& path, const std::string& group) {
    refuseUnlessFree(path);
    {
        // libzmq creates the file in this thread: born 0660, never open to
        // everyone even for a moment.
        CreationMask mask(0117);
        socket.bind("ipc://" + path);
    }
    const bool everyone = group == "*";
    if (!everyone) {
        std::vector<char> buffer(16384);
        struct group entry {};
        struct group* found = nullptr;
        if (::getgrnam_r(group.c_str(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
            if (::chown(path.c_str(), static_cast<uid_t>(-1), found->gr_gid) != 0)
                LOGW << "Cannot give " << vornLog::oneLine(path) << " to the group " << vornLog::oneLine(group)
                     << ": " << std::strerror(errno);
        } else {
            LOGW << "Control group " << vornLog::oneLine(group) << " does not exist: only root and the service's user may change the machine";
        }
    }
    // Whatever the mask: exactly owner and group, read and write; with
    // "control-group=*" the socket is as open as the TCP port.
    ::chmod(path.c_str(), everyone ? 0666 : 0660);
}

}  // namespace vornAccess
