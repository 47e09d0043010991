#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/Readings.h"

namespace vornClient {

struct StatusValue {
    std::string word;   // the command word, the key of the raw reply in JSON
    std::string label;  // for people
    std::string value;  // the reply; empty means not available
    const Reading* reading = nullptr;  // its unit; none: shown as written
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

// One line per value under a heading per section, in units people read;
// values not available say so. A battery adds its health and the time to
// empty (discharging) or to full (charging).
std::string statusText(const StatusReport& report);
// One JSON object: one object per section, the batteries as an array of
// objects. Each value under its reading's key as a number in the unit the key
// names ("voltage_v": 16.42), a flag as true/false, a text as text, null when
// not available; the replies as the daemon gave them under "raw", by word.
std::string statusJson(const StatusReport& report);

}  // namespace vornClient
