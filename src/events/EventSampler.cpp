/*
 * Runs a background thread that walks the reading plan round after round, reads each value through
 * its own computer or battery query action, and hands every non-empty reply to the publisher with
 * a stamp taken before the read. The constructor starts the thread only after every member it uses
 * exists. stop() sets the flag under the mutex and notifies, which cuts the wait between rounds
 * short. The destructor stops the thread and then joins it.
 */
#include "events/EventSampler.h"

#include "actions/actQueryBattery.h"
#include "actions/actQueryComputer.h"
#include "events/EventPublisher.h"
#include "linux/BlockedSignals.h"
#include "server/log/Log.h"

namespace vornEvents {

namespace {

// Starts the thread with the stop and reload signals blocked, so that they
// always reach the main thread's wait.
template <class Body>
std::thread startBlocked(Body body) {
    // A new thread inherits the creating thread's signal mask, so the sampler thread starts with
    // whatever this object blocks.
    vornLinux::BlockedSignals mask;
    return std::thread(std::move(body));
}

}  // namespace

EventSampler::EventSampler(EventPublisher& publisher, std::chrono::milliseconds interval)
    : publisher(publisher),
      interval(interval),
      plan(readingPlan()),
      computer(std::make_unique<vornServer::actQueryComputer>()),
      battery(std::make_unique<vornServer::actQueryBattery>()) {
    thread = startBlocked([this] { run(); });
    LOGI << "Event sampler started, interval: " << interval.count() << " ms";
}

EventSampler::~EventSampler() {
    stop();
    if (thread.joinable()) thread.join();
    LOGD << "Delete object";
}

void EventSampler::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopRequested = true;
    }
    wake.notify_all();
}

bool EventSampler::stopping() {
    std::lock_guard<std::mutex> lock(mutex);
    return stopRequested;
}

// The round runs without the lock, so stop() never waits for a read. The predicate ends the wait
// at once for a stop that came during the round.
void EventSampler::run() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopRequested) {
        lock.unlock();
        round();
        lock.lock();
        wake.wait_for(lock, interval, [this] { return stopRequested; });
    }
    LOGD << "Exit event sampler";
}

std::string EventSampler::read(const Reading& reading) {
    // One item serves every read, so clearing it drops the previous reading's option.
    item.clear();
    item.action = reading.query;
    item.cmd = reading.word;
    if (reading.battery) item.opt = std::to_string(*reading.battery);
    if (reading.query == vornServer::actionQueryBattery) return battery->Run(&item);
    return computer->Run(&item);
}

void EventSampler::round() {
    std::optional<uint32_t> absentBattery;
    for (const Reading& reading : plan) {
        if (stopping()) return;
        // Status comes first among a battery's rows, so once it answers kBatteryAbsent the
        // battery's later rows are skipped for the rest of the round. For example, battery 1 at
        // "Plugout" forgets battery/1/RemainPercent and the others.
        if (reading.battery && reading.battery == absentBattery) {
            // Nothing is read from an empty slot; a battery put back
            // publishes all its values again.
            publisher.forget(reading.topic);
            continue;
        }
        // The stamp is taken before the read, so the value is tied to the moment the read began.
        const uint64_t stamp = publisher.stamp(reading.topic);
        const std::string value = read(reading);
        if (value.empty()) continue;  // not available this round
        if (reading.battery && reading.word == vornServer::cmdStatus && value == kBatteryAbsent) {
            absentBattery = reading.battery;
        }
        publisher.publishReading(reading.topic, value, stamp);
    }
}

}  // namespace vornEvents
