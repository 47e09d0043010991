/*
 * Turns the sampled-value and control tables into topic strings, event values and the ordered list
 * of readings that one sampler round performs.
 */
#include "events/EventTopics.h"

#include "protocol/RequestWords.h"

namespace vornEvents {

using vornServer::actionWordsOf;
using vornServer::commandWord;

std::string topicOf(mqActionType action, mqCmdType word, std::optional<uint32_t> battery) {
    const auto* words = actionWordsOf(action);
    // An action with no words gives an empty subject, so the topic starts with "/".
    std::string topic = words != nullptr ? words->subject : "";
    if (battery) topic += "/" + std::to_string(*battery);
    return topic + "/" + commandWord(word);
}

const ControlTopic* controlTopic(mqCmdType control) {
    for (const auto& topic : kControlTopics) {
        if (topic.word == control) return &topic;
    }
    return nullptr;
}

std::string controlValue(const ControlTopic& topic, int32_t n) {
    switch (topic.value) {
        // Any nonzero option counts as "On".
        case ControlValue::OnOff: return n != 0 ? "On" : "Off";
        case ControlValue::Number: return std::to_string(n);
    }
    return {};
}

std::vector<Reading> readingPlan() {
    auto reading = [](const SampledValue& value, std::optional<uint32_t> battery) {
        const std::string request = vornServer::requestText(
            value.query, value.word, battery ? std::to_string(*battery) : std::string());
        return Reading{value.query, value.word, battery, topicOf(value.query, value.word, battery), request};
    };
    std::vector<Reading> plan;
    bool batteriesDone = false;
    // The first battery row brings in every battery row, for battery 0 and then battery 1; later
    // battery rows are skipped. With the table above this gives 1 + 5×2 + 2 = 13 readings.
    for (const auto& value : kSampledValues) {
        if (value.query != vornServer::actionQueryBattery) {
            plan.push_back(reading(value, std::nullopt));
            continue;
        }
        if (batteriesDone) continue;
        batteriesDone = true;
        for (uint32_t battery = 0; battery < kBatteryCount; ++battery) {
            for (const auto& row : kSampledValues) {
                if (row.query == vornServer::actionQueryBattery) plan.push_back(reading(row, battery));
            }
        }
    }
    return plan;
}

}  // namespace vornEvents
