#include "client/StatusReport.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "client/RequestCatalogue.h"

namespace vornClient {

namespace {

constexpr const char* kNotAvailable = "not available";
constexpr int kBatteries = 2;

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

}  // namespace

bool StatusReport::anyMissing() const {
    return std::any_of(sections.begin(), sections.end(), [](const StatusSection& section) {
        return std::any_of(section.values.begin(), section.values.end(),
                           [](const StatusValue& v) { return v.value.empty(); });
    });
}

std::optional<StatusReport> collectStatus(const Ask& ask) {
    StatusReport report;
    for (const SectionHeading& heading : kSections) {
        const bool perBattery = heading.group == StatusGroup::Battery;
        for (int battery = 0; battery < (perBattery ? kBatteries : 1); ++battery) {
            StatusSection section;
            section.key = heading.key;
            section.title = heading.title;
            std::string option;
            if (perBattery) {
                section.battery = battery;
                section.title += " " + std::to_string(battery);
                option = batteryOption(battery);
            }
            for (const CatalogueEntry& entry : requestCatalogue()) {
                if (entry.group != heading.group) continue;
                auto reply = ask(requestText(entry.action, entry.cmd, option));
                if (!reply) return std::nullopt;
                section.values.push_back({commandWord(entry.cmd), entry.label, *reply});
            }
            report.sections.push_back(std::move(section));
        }
    }
    return report;
}

std::string statusText(const StatusReport& report) {
    size_t width = 0;
    for (const StatusSection& section : report.sections) {
        for (const StatusValue& value : section.values) width = std::max(width, value.label.size());
    }
    std::string text;
    for (const StatusSection& section : report.sections) {
        if (!text.empty()) text += "\n";
        text += section.title + "\n";
        for (const StatusValue& value : section.values) {
            text += "  " + value.label + ":" + std::string(width - value.label.size() + 1, ' ');
            text += value.value.empty() ? kNotAvailable : value.value;
            text += "\n";
        }
    }
    return text;
}

std::string statusJson(const StatusReport& report) {
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    for (const StatusSection& section : report.sections) {
        nlohmann::ordered_json values = nlohmann::ordered_json::object();
        if (section.battery) values["index"] = *section.battery;
        for (const StatusValue& value : section.values) {
            values[value.word] = value.value.empty() ? nlohmann::ordered_json(nullptr)
                                                     : nlohmann::ordered_json(value.value);
        }
        if (section.battery) {
            if (!root.contains(section.key)) root[section.key] = nlohmann::ordered_json::array();
            root[section.key].push_back(std::move(values));
        } else {
            root[section.key] = std::move(values);
        }
    }
    // Replies are bytes; a text that is not UTF-8 is kept with U+FFFD in place.
    return root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace vornClient
