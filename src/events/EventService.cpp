/*
 * Builds the event side of the server. A port of 0 or a failed bind gives no service; otherwise
 * the publisher is made first, then the sampler that reads into it. Each carried-out control is
 * published at once, with its topic and value taken from the control table.
 */
#include "events/EventService.h"

#include <iostream>

#include "events/EventPublisher.h"
#include "events/EventSampler.h"
#include "events/EventTopics.h"
#include "server/log/Log.h"

namespace vornEvents {

std::unique_ptr<EventService> EventService::start(zmq::context_t& context, const std::string& address,
                                                  int32_t port, std::chrono::milliseconds interval) {
    if (port == 0) {
        LOGI << "Events off (zmq-event-port=0)";
        return nullptr;
    }
    const std::string url = "tcp://" + address + ":" + std::to_string(port);
    std::unique_ptr<EventPublisher> publisher;
    try {
        publisher = std::make_unique<EventPublisher>(context, url);
    } catch (const zmq::error_t& error) {
        const std::string text = "Event socket not bound, serving goes on without events: " + url + ": " +
                                 error.what();
        std::cout << text << std::endl;
        LOGE << text;
        return nullptr;
    }
    std::cout << "zeromq event url: " << url << std::endl;
    LOGI << "zeromq event url: " << url;
    auto service = std::make_unique<EventService>(std::move(publisher));
    // The sampler keeps a reference to the publisher, so the publisher must be owned by the
    // service before the sampler is made.
    service->sampler = std::make_unique<EventSampler>(*service->publisher, interval);
    return service;
}

EventService::EventService(std::unique_ptr<EventPublisher> publisher) : publisher(std::move(publisher)) {}

EventService::~EventService() {
    // The sampler thread is stopped and joined before the publisher it writes to goes.
    sampler.reset();
    publisher.reset();
    LOGD << "Delete object";
}

void EventService::controlApplied(vornServer::mqCmdType control, int32_t n) {
    const ControlTopic* topic = controlTopic(control);
    if (topic == nullptr) return;
    publisher->publishControl(topicOf(topic->control, topic->topicWord), controlValue(*topic, n));
}

}  // namespace vornEvents
