/*
 * Checks the topic tables that map polled requests and client controls to event topics, and the
 * EventPublisher that sends each event as a two-frame topic and value message. Readings and
 * controls share the publisher's last value per topic. A repeat of that value is not sent, and a
 * reading stamped before the latest control on its topic is dropped. forget clears the remembered
 * value, so the next one is sent again.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>
#include <zmq.hpp>

#include "events/EventPublisher.h"
#include "events/EventTopics.h"

using namespace vornEvents;
using namespace vornServer;

namespace {

// The plan's order is fixed: the adaptor, five values for battery 0, the same five for battery 1,
// then touch and backlight. Each battery request moves the index to the end, so topic
// battery/0/Status asks battery/query/Status/0.
TEST(EventTopics, ReadingPlanFollowsTheRequestWords) {
    std::vector<std::pair<std::string, std::string>> plan;
    for (const Reading& reading : readingPlan()) plan.emplace_back(reading.topic, reading.request);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"computer/AdaptorStatus", "computer/query/AdaptorStatus"},
        {"battery/0/Status", "battery/query/Status/0"},
        {"battery/0/RemainPercent", "battery/query/RemainPercent/0"},
        {"battery/0/Current", "battery/query/Current/0"},
        {"battery/0/Temperature", "battery/query/Temperature/0"},
        {"battery/0/Protection", "battery/query/Protection/0"},
        {"battery/1/Status", "battery/query/Status/1"},
        {"battery/1/RemainPercent", "battery/query/RemainPercent/1"},
        {"battery/1/Current", "battery/query/Current/1"},
        {"battery/1/Temperature", "battery/query/Temperature/1"},
        {"battery/1/Protection", "battery/query/Protection/1"},
        {"computer/Touch", "computer/query/Touch"},
        {"computer/BackLight", "computer/query/BackLight"},
    };
    EXPECT_EQ(plan, expected);
}

TEST(EventTopics, ControlsThatPublish) {
    struct Case {
        mqCmdType control;
        int32_t n;
        const char* topic;
        const char* value;
    };
    // On/off controls publish On for a nonzero n such as 7 and Off for 0, while numeric controls
    // publish n as decimal text. cmdSetFarselLedMode publishes under the GetFarselLedMode topic.
    const Case cases[] = {
        {cmdTouch, 7, "computer/Touch", "On"},
        {cmdTouch, 0, "computer/Touch", "Off"},
        {cmdBackLight, 0, "computer/BackLight", "Off"},
        {cmdSpeaker, 1, "computer/Speaker", "On"},
        {cmdReadingLight, 0, "computer/ReadingLight", "Off"},
        {cmdBrightness, 80, "computer/Brightness", "80"},
        {cmdSetFarselLedMode, 3, "computer/GetFarselLedMode", "3"},
        {cmdLowComputerPower, 15, "linux/LowComputerPower", "15"},
        {cmdCriticalComputerPower, 5, "linux/CriticalComputerPower", "5"},
    };
    for (const Case& c : cases) {
        const ControlTopic* topic = controlTopic(c.control);
        ASSERT_NE(topic, nullptr) << c.topic;
        EXPECT_EQ(topicOf(topic->control, topic->topicWord), c.topic);
        EXPECT_EQ(controlValue(*topic, c.n), c.value) << c.topic;
    }
    // controlTopic gives nullptr for these commands, so they have no topic to publish on.
    for (mqCmdType silent : {cmdSendMessage, cmdPowerOff, cmdPush, cmdRemainPercent}) {
        EXPECT_EQ(controlTopic(silent), nullptr) << silent;
    }
}

// A publisher on inproc with one subscriber to everything.
class Publisher : public ::testing::Test {
protected:
    // An inproc endpoint only joins sockets of the same ZeroMQ context, so publisher and
    // subscriber share context. The empty subscribe prefix takes every topic.
    Publisher() : publisher(context, "inproc://publisher-test"), subscriber(context, zmq::socket_type::sub) {
        subscriber.set(zmq::sockopt::subscribe, "");
        subscriber.connect("inproc://publisher-test");
    }

    std::vector<std::pair<std::string, std::string>> received() {
        std::vector<std::pair<std::string, std::string>> events;
        zmq::message_t topic;
        zmq::message_t value;
        // Drains without blocking: recv gives no result once nothing is queued. Each event is a
        // topic frame marked more, then its value frame.
        while (subscriber.recv(topic, zmq::recv_flags::dontwait)) {
            EXPECT_TRUE(topic.more());
            (void)subscriber.recv(value);
            events.emplace_back(topic.to_string(), value.to_string());
        }
        return events;
    }

    // Declared before both sockets, so it is built before them and destroyed after them.
    zmq::context_t context{1};
    EventPublisher publisher;
    zmq::socket_t subscriber;
};

TEST_F(Publisher, ReadingsPublishOnlyChanges) {
    auto read = [this](const char* topic, const char* value) {
        publisher.publishReading(topic, value, publisher.stamp(topic));
    };
    // Of these five readings only three change their topic's last value, so three messages go out
    // and sent() counts three.
    read("computer/AdaptorStatus", "Plugin");
    read("computer/AdaptorStatus", "Plugin");
    read("battery/0/RemainPercent", "87");
    read("computer/AdaptorStatus", "Plugout");
    read("battery/0/RemainPercent", "87");
    EXPECT_EQ(received(), (std::vector<std::pair<std::string, std::string>>{
                              {"computer/AdaptorStatus", "Plugin"},
                              {"battery/0/RemainPercent", "87"},
                              {"computer/AdaptorStatus", "Plugout"}}));
    EXPECT_EQ(publisher.sent(), 3u);
}

TEST_F(Publisher, AReadingTakenBeforeAControlIsDropped) {
    publisher.publishReading("computer/Touch", "On", publisher.stamp("computer/Touch"));
    // Stamped before the control, so the reading sent with this stamp below counts as older than
    // the control.
    const uint64_t before = publisher.stamp("computer/Touch");
    publisher.publishControl("computer/Touch", "Off");
    // The sampler read "On" before the control switched it off.
    publisher.publishReading("computer/Touch", "On", before);
    // The same control again changes nothing.
    publisher.publishControl("computer/Touch", "Off");
    // A reading taken after the control agrees with it: nothing new.
    publisher.publishReading("computer/Touch", "Off", publisher.stamp("computer/Touch"));
    EXPECT_EQ(received(), (std::vector<std::pair<std::string, std::string>>{
                              {"computer/Touch", "On"}, {"computer/Touch", "Off"}}));
}

TEST_F(Publisher, AForgottenValueIsPublishedAgain) {
    publisher.publishReading("battery/1/RemainPercent", "52", publisher.stamp("battery/1/RemainPercent"));
    // Forgetting drops the remembered 52, so the same 52 is sent again and two messages arrive.
    publisher.forget("battery/1/RemainPercent");
    publisher.forget("battery/1/Current");  // never known: nothing happens
    publisher.publishReading("battery/1/RemainPercent", "52", publisher.stamp("battery/1/RemainPercent"));
    EXPECT_EQ(received().size(), 2u);
}

}  // namespace
