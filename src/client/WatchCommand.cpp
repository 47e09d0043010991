#include "client/WatchCommand.h"

#include <signal.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <nlohmann/json.hpp>
#include <zmq.hpp>

#include "events/EventTopics.h"

namespace vornClient {

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onStop(int) { stopRequested = 1; }

void installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: the wait for an event must end
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

std::tm localTime(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

std::string formatTime(std::chrono::system_clock::time_point time, const char* format) {
    const std::tm local = localTime(time);
    char text[64];
    const size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

// The value of an event frame (text; anything after a second frame is ignored).
std::string frameText(const zmq::message_t& frame) { return std::string(frame.data<char>(), frame.size()); }

// Used as the first request when no sampled topic is selected, so that a
// missing daemon is still noticed.
constexpr const char* kLivenessRequest = "computer/query/UlmarVersion";

}  // namespace

std::string eventLine(const WatchedEvent& event) {
    return formatTime(event.time, "%H:%M:%S") + " " + event.topic + " " + event.value;
}

std::string eventJson(const WatchedEvent& event) {
    // RFC 3339: the offset with a colon.
    std::string offset = formatTime(event.time, "%z");
    if (offset.size() == 5) offset = offset.substr(0, 3) + ":" + offset.substr(3);
    nlohmann::ordered_json object = {
        {"time", formatTime(event.time, "%Y-%m-%dT%H:%M:%S") + offset},
        {"topic", event.topic},
        {"value", event.value},
    };
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool topicSelected(const std::string& topic, const std::vector<std::string>& prefixes) {
    if (prefixes.empty()) return true;
    for (const std::string& prefix : prefixes) {
        if (topic.starts_with(prefix)) return true;
    }
    return false;
}

std::optional<std::vector<WatchedEvent>> currentState(const Ask& ask, const std::vector<std::string>& prefixes) {
    std::vector<WatchedEvent> state;
    bool asked = false;
    for (const vornEvents::Reading& reading : vornEvents::readingPlan()) {
        if (!topicSelected(reading.topic, prefixes)) continue;
        auto reply = ask(reading.request);
        if (!reply) return std::nullopt;
        asked = true;
        if (reply->empty()) continue;
        state.push_back({std::chrono::system_clock::now(), reading.topic, *reply});
    }
    if (!asked && !ask(kLivenessRequest)) return std::nullopt;
    return state;
}

int watchEvents(const WatchOptions& options, const Ask& ask, const std::function<int()>& noReply,
                std::ostream& out) {
    installStopHandlers();
    auto print = [&](const WatchedEvent& event) {
        out << (options.json ? eventJson(event) : eventLine(event)) << '\n';
        out.flush();
    };

    zmq::context_t context(1);
    zmq::socket_t subscriber(context, zmq::socket_type::sub);
    subscriber.set(zmq::sockopt::linger, 0);
    // Subscribed before the current state is asked, so that no change made
    // meanwhile is lost (it may then show twice).
    subscriber.connect(options.eventEndpoint);
    if (options.prefixes.empty()) subscriber.set(zmq::sockopt::subscribe, "");
    for (const std::string& prefix : options.prefixes) subscriber.set(zmq::sockopt::subscribe, prefix);

    auto state = currentState(ask, options.prefixes);
    if (!state) return noReply();
    for (const WatchedEvent& event : *state) print(event);

    zmq::message_t topic;
    zmq::message_t value;
    while (stopRequested == 0) {
        zmq::pollitem_t items[] = {{subscriber.handle(), 0, ZMQ_POLLIN, 0}};
        try {
            // Bounded, so a stop signal taken by another thread is seen soon.
            zmq::poll(items, 1, std::chrono::milliseconds(200));
            if ((items[0].revents & ZMQ_POLLIN) == 0) continue;
            while (subscriber.recv(topic, zmq::recv_flags::dontwait)) {
                // Topic, then value; frames after the value are dropped.
                std::string text;
                bool more = topic.more();
                bool first = true;
                while (more) {
                    (void)subscriber.recv(value, zmq::recv_flags::none);
                    if (first) text = frameText(value);
                    first = false;
                    more = value.more();
                }
                print({std::chrono::system_clock::now(), frameText(topic), text});
            }
        } catch (const zmq::error_t& error) {
            if (error.num() != EINTR) throw;
        }
    }
    return 0;
}

}  // namespace vornClient
