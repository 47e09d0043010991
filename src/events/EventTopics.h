#pragma once
// What the event socket publishes, written once: the values the sampler
// reads and the controls that publish at once. A topic is built from the
// request words, "subject/word" or "battery/N/word", so that a ZeroMQ prefix
// subscription such as "battery/1/" or "computer/" selects what it names.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/CommandWords.h"

namespace vornEvents {

using vornServer::mqActionType;
using vornServer::mqCmdType;

// One value read by the sampler every round through the query that answers
// it; its event carries the query's reply.
struct SampledValue {
    mqActionType query;  // actionQueryComputer or actionQueryBattery
    mqCmdType word;
};

// In reading order. Battery values are read for each battery, Status first:
// the others only while Status does not answer "Plugout".
inline constexpr SampledValue kSampledValues[] = {
    {vornServer::actionQueryComputer, vornServer::cmdAdaptorStatus},
    {vornServer::actionQueryBattery, vornServer::cmdStatus},
    {vornServer::actionQueryBattery, vornServer::cmdRemainPercent},
    {vornServer::actionQueryBattery, vornServer::cmdCurrent},
    {vornServer::actionQueryBattery, vornServer::cmdTemperature},
    {vornServer::actionQueryBattery, vornServer::cmdProtection},
    {vornServer::actionQueryComputer, vornServer::cmdTouch},
    {vornServer::actionQueryComputer, vornServer::cmdBackLight},
};

inline constexpr uint32_t kBatteryCount = 2;
inline constexpr const char* kBatteryAbsent = "Plugout";

// How a control's option becomes the event value: the way the query of the
// same value answers ("On"/"Off"), or the number itself.
enum class ControlValue { OnOff, Number };

// A control that publishes as soon as it was carried out.
struct ControlTopic {
    mqActionType control;  // actionControlComputer or actionControlLinux
    mqCmdType word;        // the control word
    mqCmdType topicWord;   // the word of its topic: the query word where one reads it back
    ControlValue value;
};

inline constexpr ControlTopic kControlTopics[] = {
    {vornServer::actionControlComputer, vornServer::cmdBrightness, vornServer::cmdBrightness, ControlValue::Number},
    {vornServer::actionControlComputer, vornServer::cmdTouch, vornServer::cmdTouch, ControlValue::OnOff},
    {vornServer::actionControlComputer, vornServer::cmdSpeaker, vornServer::cmdSpeaker, ControlValue::OnOff},
    {vornServer::actionControlComputer, vornServer::cmdReadingLight, vornServer::cmdReadingLight, ControlValue::OnOff},
    {vornServer::actionControlComputer, vornServer::cmdBackLight, vornServer::cmdBackLight, ControlValue::OnOff},
    {vornServer::actionControlComputer, vornServer::cmdSetFarselLedMode, vornServer::cmdGetFarselLedMode,
     ControlValue::Number},
    {vornServer::actionControlLinux, vornServer::cmdLowComputerPower, vornServer::cmdLowComputerPower,
     ControlValue::Number},
    {vornServer::actionControlLinux, vornServer::cmdCriticalComputerPower, vornServer::cmdCriticalComputerPower,
     ControlValue::Number},
};

// "computer/AdaptorStatus", "battery/1/Status": the subject of `action`, the
// battery number when given, and the command word.
std::string topicOf(mqActionType action, mqCmdType word, std::optional<uint32_t> battery = std::nullopt);

// The control's topic, or nothing for a control that does not publish.
const ControlTopic* controlTopic(mqCmdType control);

// The event value of a control carried out with the option number n.
std::string controlValue(const ControlTopic& topic, int32_t n);

// One reading of a round: a sampled value of the machine or of one battery,
// its topic and the request that reads it now.
struct Reading {
    mqActionType query;
    mqCmdType word;
    std::optional<uint32_t> battery;
    std::string topic;    // e.g. "battery/1/Status"
    std::string request;  // e.g. "battery/query/Status/1"
};

// Every reading of a round in order: the table's rows, with the battery rows
// taken together for battery 0, then for battery 1. The sampler reads them;
// a watcher asks them first, to start from the whole state.
std::vector<Reading> readingPlan();

}  // namespace vornEvents
