#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <zmq.hpp>

namespace vornEvents {

// The PUB socket and the last value published on each topic. One message per
// change: the topic frame, then the value frame. Both the request thread (a
// control) and the sampler publish; the mutex makes each send a whole
// message and hands the socket between them with a full memory barrier.
//
// A control's value wins over a reading taken before it: the sampler takes a
// stamp before it reads and its value is dropped when a control published
// the same topic meanwhile, so a stale reading never follows a control.
class EventPublisher {
public:
    // Binds at once; throws zmq::error_t when the endpoint cannot be bound.
    EventPublisher(zmq::context_t& context, const std::string& endpoint);
    ~EventPublisher();
    EventPublisher(const EventPublisher&) = delete;
    EventPublisher& operator=(const EventPublisher&) = delete;

    // A control set the value: published now unless it is the last one.
    void publishControl(const std::string& topic, const std::string& value);

    // Taken before the sampler reads a topic.
    uint64_t stamp(const std::string& topic);
    // The sampler's reading: published when it differs from the last value
    // and no control published the topic since `stampBefore`.
    void publishReading(const std::string& topic, const std::string& value, uint64_t stampBefore);
    // The value is no longer known (a battery taken out): the next reading
    // is published whatever it is.
    void forget(const std::string& topic);

    // Messages sent so far (for the log and tests).
    uint64_t sent();

private:
    struct Last {
        std::string value;
        bool known = false;
        uint64_t controls = 0;  // controls published on the topic
    };
    void publish(const std::string& topic, const std::string& value, Last& last);  // mutex held

    std::mutex mutex;
    zmq::socket_t socket;
    std::map<std::string, Last> last;
    uint64_t count = 0;
};

}  // namespace vornEvents
