/*
 * Accepts ports 1 to 65535; 0, 70000 or any negative value is logged as an error and thrown as
 * out_of_range.
 */
#include "server/PortRange.h"

#include <stdexcept>
#include <string>

#include "server/log/Log.h"

namespace vornServer {

void checkPortRange(int32_t port) {
    if (port >= 1 && port <= 65535) return;
    const std::string reason = "zmq-port " + std::to_string(port) + " is outside 1-65535";
    LOGE << reason;
    throw std::out_of_range(reason);
}

}  // namespace vornServer
