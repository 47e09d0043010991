#include "access/IpcEndpoint.h"

#include <grp.h>
#include <sys/stat.h>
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

}  // namespace

void bindIpcEndpoint(zmq::socket_t& socket, const std::string& path, const std::string& group) {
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
