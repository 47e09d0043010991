#pragma once
#include <zmq.hpp>

namespace vornServer {

// Reads and drops the frames that follow the first one of a multi-part
// request, so that exactly one reply goes back. libzmq holds the whole
// message before it hands over the first frame; after a large one the freed
// memory is given back to the system instead of staying with the process.
void dropExtraFrames(zmq::socket_t& socket, zmq::message_t& scratch);

}  // namespace vornServer
