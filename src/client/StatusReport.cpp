/*
 * Collects the status overview by sending every catalogue request through an Ask callback, grouped
 * into sections in the fixed order of kSections with one section per battery, then renders the
 * collected report as aligned text or as JSON. collectStatus stores each raw reply together with
 * the catalogue's Reading for it. statusText and statusJson both convert each reply through that
 * Reading's unit, and for a battery section they add figures derived from its capacities and
 * current. Both renderers take the report by const reference, so one report can be rendered both
 * ways.
 */
#include "client/StatusReport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "client/RequestCatalogue.h"

namespace vornClient {

namespace {

// Battery indices run from 0 to kBatteries-1, and each index gets its own section and its own
// round of battery requests.
constexpr int kBatteries = 2;

// Ties a catalogue group to its JSON key and its printed title; kSections lists one heading per
// group, in output order.
struct SectionHeading {
    StatusGroup group;
    const char* key;
    const char* title;
};

// Order of the overview.
constexpr SectionHeading kSections[] = {
    {StatusGroup::Identity, "identity", "Identity"},
    {StatusGroup::Power, "power", "Power"},
    {StatusGroup::Battery, "batteries", "Battery"},
    {StatusGroup::Panel, "panel", "Touch panel and backlight"},
    {StatusGroup::System, "system", "System"},
    {StatusGroup::Network, "network", "Network"},
};

// The battery action reads battery 1 for the option "1" and battery 0 without one.
std::string batteryOption(int battery) { return battery == 0 ? "" : std::to_string(battery); }

// A value without a Reading is treated as plain text, so it is shown and emitted exactly as it was
// replied.
Unit unitOf(const StatusValue& value) { return value.reading ? value.reading->unit : Unit::Text; }

// Finds the first value in the section that was answered for `cmd` and returns what quantity gives
// for its reply in that reading's unit; nullopt when no value in this section has a reading for
// `cmd`.
std::optional<double> valueOf(const StatusSection& section, vornServer::mqCmdType cmd) {
    for (const StatusValue& value : section.values) {
        if (value.reading && value.reading->cmd == cmd) return quantity(value.reading->unit, value.value);
    }
    return std::nullopt;
}

// Passes the remaining, full-charge and design capacities and the current to deriveBattery; any of
// them absent from the section is passed as nullopt.
BatteryDerived derive(const StatusSection& battery) {
    using namespace vornServer;
    return deriveBattery(valueOf(battery, cmdRemainingCapacity), valueOf(battery, cmdFullChargeCapacity),
                         valueOf(battery, cmdDesignCapacity), valueOf(battery, cmdCurrent));
}

// A number as JSON: whole numbers as integers ("5200", not "5200.0");
// `decimals` rounds first (seconds to whole seconds).
nlohmann::ordered_json number(std::optional<double> value, int decimals = -1) {
    // An absent value becomes JSON null.
    if (!value) return nullptr;
    double shown = *value;
    // With decimals 0, 3599.6 becomes round(3599.6) = 3600 and is then emitted as the integer
    // 3600; the default of -1 skips rounding.
    if (decimals >= 0) {
        const double scale = std::pow(10.0, decimals);
        shown = std::round(shown * scale) / scale;
    }
    // Only whole values below 9e15 in magnitude become int64_t, which keeps the cast inside the
    // range where a double holds every integer exactly; fractional or larger values stay doubles.
    if (std::trunc(shown) == shown && std::fabs(shown) < 9e15) return static_cast<int64_t>(shown);
    return shown;
}

nlohmann::ordered_json inUnit(Unit unit, const std::string& reply) {
    using Json = nlohmann::ordered_json;
    // A text reply passes through unchanged, except an empty reply, which means not available and
    // becomes null.
    if (unit == Unit::Text) return reply.empty() ? Json(nullptr) : Json(reply);
    auto value = quantity(unit, reply);
    // A flag unit yields true for any nonzero quantity; a reply that does not parse falls through
    // to number and so becomes null.
    if (value && isFlag(unit)) return *value != 0;
    return number(value);
}

}  // namespace

// True when any reply in any section is empty, that is, a value was not available; main turns this
// into exit status 1 under --strict.
bool StatusReport::anyMissing() const {
    return std::any_of(sections.begin(), sections.end(), [](const StatusSection& section) {
        return std::any_of(section.values.begin(), section.values.end(),
                           [](const StatusValue& v) { return v.value.empty(); });
    });
}

// Requests go in kSections order, then by battery index, then in catalogue order, and the values
// keep that order. The first unanswered request abandons the whole report, while an answered but
// empty reply is kept as an empty value.
std::optional<StatusReport> collectStatus(const Ask& ask) {
    StatusReport report;
    for (const SectionHeading& heading : kSections) {
        const bool perBattery = heading.group == StatusGroup::Battery;
        // Every group other than Battery runs this loop once, with no section.battery and an empty
        // option.
        for (int battery = 0; battery < (perBattery ? kBatteries : 1); ++battery) {
            StatusSection section;
            section.key = heading.key;
            section.title = heading.title;
            std::string option;
            if (perBattery) {
                section.battery = battery;
                // The titles become "Battery 0" and "Battery 1", while both sections keep the key
                // "batteries".
                section.title += " " + std::to_string(battery);
                option = batteryOption(battery);
            }
            for (const CatalogueEntry& entry : requestCatalogue()) {
                if (entry.group != heading.group) continue;
                auto reply = ask(requestText(entry.action, entry.cmd, option));
                if (!reply) return std::nullopt;
                section.values.push_back(
                    {commandWord(entry.cmd), entry.label, *reply, findReading(entry.action, entry.cmd)});
            }
            report.sections.push_back(std::move(section));
        }
    }
    return report;
}

// Builds every section's label and value pairs first, derived battery lines included, so that the
// widest label across the whole report is known before any line is written; all sections then
// share one alignment column.
std::string statusText(const StatusReport& report) {
    std::vector<std::vector<std::pair<std::string, std::string>>> lines;
    size_t width = 0;
    for (const StatusSection& section : report.sections) {
        auto& shown = lines.emplace_back();
        for (const StatusValue& value : section.values) {
            shown.emplace_back(value.label, forPeople(unitOf(value), value.value));
        }
        if (section.battery) {
            const BatteryDerived derived = derive(section);
            // Health is always listed for a battery and reads kNotAvailable when it cannot be
            // derived; the two time lines appear only when they were derived.
            shown.emplace_back("Health", derived.healthPercent ? fixed(*derived.healthPercent, 1) + " %"
                                                               : kNotAvailable);
            if (derived.secondsToEmpty) shown.emplace_back("Time to empty", duration(*derived.secondsToEmpty));
            if (derived.secondsToFull) shown.emplace_back("Time to full", duration(*derived.secondsToFull));
        }
        for (const auto& [label, _] : shown) width = std::max(width, label.size());
    }
    std::string text;
    for (size_t i = 0; i < report.sections.size(); ++i) {
        if (!text.empty()) text += "\n";
        text += report.sections[i].title + "\n";
        for (const auto& [label, shown] : lines[i]) {
            // With width 13, the label "Health" (6 characters) gets 13 - 6 + 1 = 8 spaces after
            // its colon, so every value starts one column past the colon of the widest label.
            text += "  " + label + ":" + std::string(width - label.size() + 1, ' ') + shown + "\n";
        }
    }
    return text;
}

// Each section becomes an object of converted values keyed by reading key, plus its raw replies
// keyed by command word under "raw"; a value without a reading appears only under "raw".
std::string statusJson(const StatusReport& report) {
    using Json = nlohmann::ordered_json;
    Json root = Json::object();
    for (const StatusSection& section : report.sections) {
        Json values = Json::object();
        Json raw = Json::object();
        if (section.battery) values["index"] = *section.battery;
        for (const StatusValue& value : section.values) {
            raw[value.word] = value.value.empty() ? Json(nullptr) : Json(value.value);
            if (value.reading) values[value.reading->key] = inUnit(value.reading->unit, value.value);
        }
        if (section.battery) {
            const BatteryDerived derived = derive(section);
            values["health_percent"] = number(derived.healthPercent);
            // Both times are rounded to whole seconds, so they are emitted as integers.
            values["time_to_empty_s"] = number(derived.secondsToEmpty, 0);
            values["time_to_full_s"] = number(derived.secondsToFull, 0);
        }
        values["raw"] = std::move(raw);
        if (section.battery) {
            // Battery sections share the key "batteries": the first one creates the array, and
            // each section appends its object in index order.
            if (!root.contains(section.key)) root[section.key] = Json::array();
            root[section.key].push_back(std::move(values));
        } else {
            root[section.key] = std::move(values);
        }
    }
    // Replies are bytes; a text that is not UTF-8 is kept with U+FFFD in place.
    return root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace vornClient
