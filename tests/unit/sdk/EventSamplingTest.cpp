// The SDK called from a second thread, as the event sampler does: the gate
// is safe under concurrent calls, and the sampler publishes a whole first
// round with the values the queries answer, then only changes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <zmq.hpp>

#include "SdkTestSupport.h"
#include "events/EventPublisher.h"
#include "events/EventSampler.h"
#include "sdk/api/vornAPI.h"
#include "sdk/core/CAPILocker.h"

using namespace vornAPI;
using sdktest::CodeNameSmbios;
using sdktest::SimulatedMachine;

namespace {

// Arvel 3S: battery 0 present and discharging, battery 1 slot empty.
const char* kProfile = R"({
  "pages": [
    {"command": "0xB1", "sub": "0x00", "registers": {"0x13": 1, "0x14": 1}},
    {"command": "0xB2", "sub": "0x00", "registers": {"0x13": 1, "0x14": 0}},
    {"command": "0xB1", "sub": "0x02", "registers": {"0x17": "0xBE", "0x18": "0x0B", "0x19": "0xF6", "0x1A": "0xFF"}},
    {"command": "0xB1", "sub": "0x03", "registers": {"0x13": 87}},
    {"command": "0xB2", "sub": "0x03", "registers": {"0x13": 42}},
    {"command": "0xA2", "sub": "0x01", "registers": {"0x14": "0x04", "0x16": "0x81"}}
  ]})";

class OpenSdk : public ::testing::Test {
protected:
    OpenSdk() : machine(CodeNameSmbios("BARV3S"), kProfile) {}
    void SetUp() override { ASSERT_EQ(vornDriverOpen(), Success); }
    void TearDown() override { vornDriverClose(); }
    SimulatedMachine machine;
};

using Event = std::pair<std::string, std::string>;

// Every event that arrives until none came for `quiet`.
std::vector<Event> Drain(zmq::socket_t& subscriber, std::chrono::milliseconds quiet) {
    std::vector<Event> events;
    for (;;) {
        zmq::pollitem_t items[] = {{subscriber.handle(), 0, ZMQ_POLLIN, 0}};
        if (zmq::poll(items, 1, quiet) == 0) return events;
        zmq::message_t topic;
        zmq::message_t value;
        (void)subscriber.recv(topic);
        EXPECT_TRUE(topic.more());
        (void)subscriber.recv(value);
        EXPECT_FALSE(value.more());
        events.emplace_back(topic.to_string(), value.to_string());
    }
}

}  // namespace

TEST_F(OpenSdk, TwoThreadsCallingAtOnceEachGetTheirOwnAnswers) {
    // Both threads also fail calls, so the gate's last message is written
    // from both sides; and the first calls race for the gate's factories.
    vornDriverClose();
    ASSERT_EQ(vornDriverOpen(), Success);
    std::atomic<int> wrong{0};
    auto caller = [&wrong](std::uint32_t battery, std::uint64_t percent) {
        for (int i = 0; i < 400; ++i) {
            std::uint64_t value = 0;
            if (vornGetBatteryRemainPercent(battery, &value) != Success || value != percent) ++wrong;
            std::uint8_t byte = 0;
            if (vornGetTouch(&byte) != Success || byte != 1) ++wrong;
            if (vornGetDeviceType(&byte) != NotSupported) ++wrong;
        }
    };
    std::thread second(caller, 1, 42);
    caller(0, 87);
    second.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(OpenSdk, AWholeCallWaitsForTheApiLockNotOnlyItsControllerTraffic) {
    // A call that ends before any controller traffic (not supported here)
    // still touches the gate's state, so it too must wait for the lock.
    std::atomic<bool> done{false};
    std::unique_lock<std::recursive_mutex> held(CAPILocker::Mutex());
    std::thread caller([&done] {
        std::uint8_t byte = 0;
        EXPECT_EQ(vornGetDeviceType(&byte), NotSupported);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done.load()) << "the call ran while another thread held the API lock";
    held.unlock();
    caller.join();
    EXPECT_TRUE(done.load());
}

TEST_F(OpenSdk, SamplerPublishesTheWholeStateOnceThenOnlyChanges) {
    zmq::context_t context(1);
    vornEvents::EventPublisher publisher(context, "inproc://sampling");
    zmq::socket_t subscriber(context, zmq::socket_type::sub);
    subscriber.set(zmq::sockopt::subscribe, "");
    subscriber.connect("inproc://sampling");

    std::vector<Event> first;
    {
        vornEvents::EventSampler sampler(publisher, std::chrono::milliseconds(500));
        first = Drain(subscriber, std::chrono::milliseconds(300));
        // The values as the queries answer them; nothing for the empty slot
        // but its status, nothing for protection (not on this product).
        const std::vector<Event> expected = {
            {"computer/AdaptorStatus", "Plugin"},
            {"battery/0/Status", "Discharging"},
            {"battery/0/RemainPercent", "87"},
            {"battery/0/Current", "-10"},
            {"battery/0/Temperature", "3006"},
            {"battery/1/Status", "Plugout"},
            {"computer/Touch", "On"},
            {"computer/BackLight", "On"},
        };
        EXPECT_EQ(first, expected);

        // A control between two rounds: published once, by the control alone.
        ASSERT_EQ(vornSetTouch(0), Success);
        publisher.publishControl("computer/Touch", "Off");
        const std::vector<Event> later = Drain(subscriber, std::chrono::milliseconds(1300));
        EXPECT_EQ(later, (std::vector<Event>{{"computer/Touch", "Off"}}));
    }
    // Stopped and joined: nothing more comes.
    EXPECT_TRUE(Drain(subscriber, std::chrono::milliseconds(700)).empty());
}

TEST_F(OpenSdk, SamplerStopsWhileAPageTimesOut) {
    SimulatedMachine slow(CodeNameSmbios("BARV3S"), R"({"faults": [
        {"command": "0xB1", "sub": "0x00", "mode": "timeout"},
        {"command": "0xB1", "sub": "0x02", "mode": "timeout"},
        {"command": "0xB1", "sub": "0x03", "mode": "timeout"}]})");
    vornDriverClose();
    ASSERT_EQ(vornDriverOpen(), Success);
    zmq::context_t context(1);
    vornEvents::EventPublisher publisher(context, "inproc://slow");
    zmq::socket_t subscriber(context, zmq::socket_type::sub);
    subscriber.set(zmq::sockopt::subscribe, "");
    subscriber.connect("inproc://slow");
    {
        vornEvents::EventSampler sampler(publisher, std::chrono::milliseconds(500));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // A request between the sampler's calls still gets its answer.
        std::uint8_t byte = 0;
        EXPECT_EQ(vornGetAdaptorStatus(&byte), Failed);
    }
    // Nothing was invented for the values that timed out; on a slow machine
    // the sampler may have got as far as the switches, which do answer.
    for (const Event& event : Drain(subscriber, std::chrono::milliseconds(200))) {
        EXPECT_TRUE(event.first == "computer/Touch" || event.first == "computer/BackLight") << event.first;
    }
}
