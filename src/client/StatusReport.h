#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vornClient {

struct StatusValue {
    std::string word;   // the command word, the key in JSON
    std::string label;  // for people
    std::string value;  // the reply; empty means not available
};

struct StatusSection {
    std::string key;               // JSON key ("batteries" for both batteries)
    std::string title;             // heading for people
    std::optional<int> battery;    // battery index for battery sections
    std::vector<StatusValue> values;
};

struct StatusReport {
    std::vector<StatusSection> sections;
    bool anyMissing() const;
};

// Asks one request; nothing when the daemon did not answer.
using Ask = std::function<std::optional<std::string>(const std::string& request)>;

// Asks every status value of the request catalogue, both batteries. Nothing
// as soon as one request is not answered.
std::optional<StatusReport> collectStatus(const Ask& ask);

// One line per value under a heading per section; empty values read "not available".
std::string statusText(const StatusReport& report);
// One JSON object: one object per section, the batteries as an array of
// objects; each value is its reply text, or null when not available.
std::string statusJson(const StatusReport& report);

}  // namespace vornClient
