#pragma once
// What each reply means in units people and monitoring read: one table, from
// request word to unit, JSON key, metric name and help text, shared by
// `ulmarctl status` and `ulmarctl metrics`.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "protocol/CommandWords.h"

namespace vornClient {

// The unit a reply is written in, and so how it converts.
enum class Unit {
    Text,              // a name or version, kept as written
    Number,            // a plain number of unknown unit
    Percent,           // "87", "97.00"; a negative value ("-1.00") means unknown
    MilliampereHours,  // "5200"          -> 5200 mAh
    Millivolts,        // "16420"         -> 16.42 V
    Volts,             // "19.5"          -> 19.5 V
    Milliamperes,      // "-850"          -> -0.85 A, negative while discharging
    DeciKelvin,        // "3006" (0.1 K)  -> 27.45 °C
    Count,             // "57"
    BytesPerSecond,    // "40960"
    OnOff,             // "On" / "Off"                        -> 1 / 0
    Adaptor,           // "Plugin" / "Plugout"                -> 1 / 0
    BatteryStatus,     // "Charging" / "Discharging" / "Plugout" -> present 1 / 1 / 0
    Protection,        // "damaged" / "ok"                    -> 1 / 0
};

// How a reading appears in the metrics.
enum class Metric {
    None,
    Gauge,  // its own gauge, per battery for battery words
    Label,  // a label of the info metric
};

struct Reading {
    vornServer::mqActionType action;
    vornServer::mqCmdType cmd;
    Unit unit;
    const char* key;     // JSON key, named with its unit ("voltage_v")
    Metric metric;
    const char* name;    // metric name after the prefix, or the info label
    const char* help;    // HELP text of a gauge
};

inline constexpr const char* kMetricPrefix = "vorn_ulmar_";

std::span<const Reading> readingTable();
// The row of a request word; nothing for a word without one.
const Reading* findReading(vornServer::mqActionType action, vornServer::mqCmdType cmd);

// The reply as a quantity in the unit's people's unit (%, mAh, V, A, °C,
// 1/0 for switches and states); nothing when the reply is empty, unknown or
// not a number. Text has no quantity.
std::optional<double> quantity(Unit unit, std::string_view reply);
// The factor from that quantity to the metric's base unit (percent to
// ratio, mAh to Ah).
double metricScale(Unit unit);
// Whether the quantity is a yes/no (JSON true/false).
bool isFlag(Unit unit);
// The reply for people: "87 %", "16.42 V", "-0.850 A", "27.5 °C", "on";
// "not available" when there is nothing to show.
std::string forPeople(Unit unit, std::string_view reply);

inline constexpr const char* kNotAvailable = "not available";

// Figures of one battery that follow from its readings (mAh, A).
struct BatteryDerived {
    std::optional<double> healthPercent;   // full-charge / design capacity
    std::optional<double> secondsToEmpty;  // while discharging
    std::optional<double> secondsToFull;   // while charging
};
BatteryDerived deriveBattery(std::optional<double> remainingMah, std::optional<double> fullMah,
                             std::optional<double> designMah, std::optional<double> currentA);

// A number written with `decimals` places, halves rounded away from zero
// ("27.5" for 27.45).
std::string fixed(double value, int decimals);
// The shortest text that reads back as the same double ("16.42", "5200").
std::string shortest(double value);
// "2 h 35 min", "35 min", to the nearest minute.
std::string duration(double seconds);

}  // namespace vornClient
