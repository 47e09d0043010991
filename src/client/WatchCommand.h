#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vornClient {

// One event as ulmarctl watch prints it.
struct WatchedEvent {
    std::chrono::system_clock::time_point time;
    std::string topic;
    std::string value;
};

// "HH:MM:SS topic value" in local time.
std::string eventLine(const WatchedEvent& event);
// {"time": "2026-12-15T16:21:37+00:00", "topic": ..., "value": ...} on one line.
std::string eventJson(const WatchedEvent& event);

// Whether a topic is selected by the prefixes (all topics when none).
bool topicSelected(const std::string& topic, const std::vector<std::string>& prefixes);

using Ask = std::function<std::optional<std::string>(const std::string& request)>;

// The current value of every sampled topic the prefixes select, through
// ordinary requests, as events stamped now; values answered empty are left
// out. Nothing when the daemon did not answer.
std::optional<std::vector<WatchedEvent>> currentState(const Ask& ask, const std::vector<std::string>& prefixes);

struct WatchOptions {
    std::string eventEndpoint;
    std::vector<std::string> prefixes;
    bool json = false;
};

// Subscribes, prints the current state, then one line per event until
// SIGINT or SIGTERM (0). `noReply` gives the exit status when the daemon does
// not answer the first requests.
int watchEvents(const WatchOptions& options, const Ask& ask, const std::function<int()>& noReply,
                std::ostream& out);

}  // namespace vornClient
