#pragma once
#include <cstdint>

namespace vornServer {

// libzmq would bind a TCP port outside 1..65535 modulo 65536: such a port is
// refused as a failed bind (the reason logged, then thrown).
void checkPortRange(int32_t port);

}  // namespace vornServer
