#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <zmq.hpp>

#include "events/ChangeSink.h"

namespace vornEvents {

class EventPublisher;
class EventSampler;

// The event side of the server: the PUB socket beside the request socket
// and the sampler thread that feeds it. Controls publish through it as a
// ChangeSink. Destroying it stops the sampler first, then closes the socket.
class EventService final : public ChangeSink {
public:
    // Binds the PUB socket on "tcp://ADDRESS:PORT" and starts the sampler.
    // Nothing (and no thread) when the port is 0; nothing when the bind
    // fails, which is logged: serving goes on without events.
    static std::unique_ptr<EventService> start(zmq::context_t& context, const std::string& address,
                                               int32_t port, std::chrono::milliseconds interval);

    ~EventService() override;
    EventService(const EventService&) = delete;
    EventService& operator=(const EventService&) = delete;

    // Use start(); public for make_unique.
    explicit EventService(std::unique_ptr<EventPublisher> publisher);

    void controlApplied(vornServer::mqCmdType control, int32_t n) override;

private:

    std::unique_ptr<EventPublisher> publisher;
    std::unique_ptr<EventSampler> sampler;  // reads into publisher: destroyed first
};

}  // namespace vornEvents
