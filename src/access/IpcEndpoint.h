#pragma once
#include <string>

namespace zmq {
class socket_t;
}

namespace vornAccess {

// Binds the socket also to the Unix-domain socket at `path` ("ipc://" path),
// which is created with mode 0660 and, when the system knows the group
// `group`, that group, so only root and the group can connect. A group the
// system does not know leaves the file to root's group; the group "*" (every
// caller may change the machine) makes it 0666. Raises
// zmq::error_t when the bind fails (no such directory, for one), like the
// TCP bind.
void bindIpcEndpoint(zmq::socket_t& socket, const std::string& path, const std::string& group);

}  // namespace vornAccess
