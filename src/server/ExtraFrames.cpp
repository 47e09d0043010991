/*
 * Drains the remaining frames of a multi-part message into one reusable message and counts their
 * bytes, retrying receives that a signal interrupts. When the total reaches 1 MiB, it logs the
 * size and asks malloc to give free memory back.
 */
#include "server/ExtraFrames.h"

#include <malloc.h>

#include <cerrno>
#include <cstddef>

#include "server/log/Log.h"

namespace vornServer {

namespace {

// Dropped bytes above which the allocator is asked to return free pages.
constexpr std::size_t kTrimAfter = 1 << 20;

}  // namespace

void dropExtraFrames(zmq::socket_t& socket, zmq::message_t& scratch) {
    std::size_t dropped = 0;
    // Receives at least one frame, so call it only after a frame that had more set. Any receive
    // error other than EINTR propagates.
    do {
        for (;;) {
            try {
                (void)socket.recv(scratch, zmq::recv_flags::none);
                break;
            } catch (const zmq::error_t& error) {
                if (error.num() != EINTR) throw;
            }
        }
        dropped += scratch.size();
    } while (scratch.more());
    // Rebuilding releases the last frame's data instead of keeping it in scratch until the next
    // use.
    scratch.rebuild();
    if (dropped >= kTrimAfter) {
        LOGD << "Dropped the extra frames of a request, bytes: " << dropped;
        ::malloc_trim(0);
    }
}

}  // namespace vornServer
