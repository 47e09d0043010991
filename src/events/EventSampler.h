#pragma once
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "events/EventTopics.h"
#include "protocol/ClientItem.h"

namespace vornServer {
class actQueryBattery;
class actQueryComputer;
}  // namespace vornServer

namespace vornEvents {

class EventPublisher;

// A thread that reads the sampled values every interval and hands each
// reading to the publisher, which publishes what changed. It reads through
// query actions of its own (not the dispatcher's), so an event carries
// exactly what the query answers; each SDK call takes the API lock alone,
// so a request waits at most one call for the sampler. A value whose read
// fails is absent for the round: nothing is published for it.
class EventSampler {
public:
    EventSampler(EventPublisher& publisher, std::chrono::milliseconds interval);
    // Stops the thread and waits for it (at most one SDK call).
    ~EventSampler();
    EventSampler(const EventSampler&) = delete;
    EventSampler& operator=(const EventSampler&) = delete;

    void stop();

private:
    void run();
    void round();
    bool stopping();
    std::string read(const Reading& reading);

    EventPublisher& publisher;
    const std::chrono::milliseconds interval;
    const std::vector<Reading> plan;
    std::unique_ptr<vornServer::actQueryComputer> computer;
    std::unique_ptr<vornServer::actQueryBattery> battery;
    vornServer::ClientItem item;

    std::mutex mutex;
    std::condition_variable wake;
    bool stopRequested = false;
    std::thread thread;  // last: started once everything above exists
};

}  // namespace vornEvents
