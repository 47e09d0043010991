/*
 * Publishes topic and value pairs on a bound PUB socket and keeps, per topic, the last value sent
 * and a count of controls. publishControl raises that count and sends the value when it changed.
 * The sampler calls stamp before reading and passes the stamp to publishReading, which drops the
 * reading if a control came in meanwhile. forget clears the known flag, so the next value is sent
 * even if it is equal. Every public method takes the mutex, and publish runs with it held.
 */
#include "events/EventPublisher.h"

#include <cerrno>

#include "server/log/Log.h"

namespace vornEvents {

EventPublisher::EventPublisher(zmq::context_t& context, const std::string& endpoint)
    : socket(context, zmq::socket_type::pub) {
    // Undelivered events must never hold up the stop.
    socket.set(zmq::sockopt::linger, 0);
    // bind throws when it fails, so a constructed publisher always holds a bound socket.
    socket.bind(endpoint);
}

EventPublisher::~EventPublisher() { LOGD << "Delete object"; }

void EventPublisher::publishControl(const std::string& topic, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex);
    Last& entry = last[topic];
    // The count rises even when the value is unchanged and nothing is sent, so a reading stamped
    // before this control is still dropped.
    ++entry.controls;
    if (entry.known && entry.value == value) return;
    publish(topic, value, entry);
}

// Creates the topic's entry with count 0 when the topic has none.
uint64_t EventPublisher::stamp(const std::string& topic) {
    std::lock_guard<std::mutex> lock(mutex);
    return last[topic].controls;
}

void EventPublisher::publishReading(const std::string& topic, const std::string& value, uint64_t stampBefore) {
    std::lock_guard<std::mutex> lock(mutex);
    Last& entry = last[topic];
    // A stamp of 3 taken before a read, followed by one control that raises the count to 4, makes
    // this reading be dropped.
    if (entry.controls != stampBefore) return;
    if (entry.known && entry.value == value) return;
    publish(topic, value, entry);
}

void EventPublisher::forget(const std::string& topic) {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = last.find(topic);
    if (found != last.end()) found->second.known = false;
}

uint64_t EventPublisher::sent() {
    std::lock_guard<std::mutex> lock(mutex);
    return count;
}

void EventPublisher::publish(const std::string& topic, const std::string& value, Last& entry) {
    entry.value = value;
    // The value is recorded before sending, so after a failed send it still counts as the last
    // value and an equal value is not sent again.
    entry.known = true;
    // A PUB socket never blocks: a subscriber that cannot keep up loses
    // messages at its high-water mark, the others are not held up. A signal
    // must not leave the topic frame without its value.
    auto sendFrame = [this](const std::string& bytes, zmq::send_flags flags) {
        for (;;) {
            try {
                (void)socket.send(zmq::const_buffer(bytes.data(), bytes.size()), flags);
                return;
            } catch (const zmq::error_t& error) {
                // EINTR retries the same frame, so a signal between the two frames never leaves a
                // topic frame without its value.
                if (error.num() != EINTR) throw;
            }
        }
    };
    try {
        sendFrame(topic, zmq::send_flags::sndmore | zmq::send_flags::dontwait);
        sendFrame(value, zmq::send_flags::dontwait);
        // count rises only when both frames were accepted.
        ++count;
    } catch (const zmq::error_t& error) {
        // Other send errors are logged and not passed on, so callers never see them.
        LOGW << "Event not sent: " << topic << ": " << error.what();
        return;
    }
    LOGD << "Event: " << topic << " " << value;
}

}  // namespace vornEvents
