/*
 * Checks how the client gathers status and presents it. collectStatus sends one request per status
 * entry through a function the caller supplies, stops at the first request that gets no answer,
 * and groups the replies into sections. Battery queries are asked twice, plainly and with the
 * option "1", which gives the sections for battery 0 and battery 1. statusText and statusJson then
 * render a report, here a hand-built one, as aligned text and as JSON.
 */
#include "client/StatusReport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "client/RequestCatalogue.h"

namespace vornClient {
namespace {

using namespace vornServer;

// Answers each request with its own text, so every value shows what was asked.
std::optional<std::string> echo(const std::string& request) { return request; }

// The expected set is rebuilt from the catalogue, so a new status entry is covered without editing
// this test. Comparing sizes as well as sets catches a request sent twice.
TEST(CollectStatus, AsksEveryStatusEntryAndBothBatteries) {
    std::vector<std::string> asked;
    auto report = collectStatus([&asked](const std::string& request) {
        asked.push_back(request);
        return echo(request);
    });
    ASSERT_TRUE(report.has_value());

    std::set<std::string> expected;
    for (const CatalogueEntry& entry : requestCatalogue()) {
        if (entry.group == StatusGroup::None) continue;
        expected.insert(requestText(entry.action, entry.cmd));
        if (entry.group == StatusGroup::Battery) expected.insert(requestText(entry.action, entry.cmd, "1"));
    }
    EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()), expected);
    EXPECT_EQ(asked.size(), expected.size()) << "each value is asked once";

    std::vector<const StatusSection*> batteries;
    for (const StatusSection& section : report->sections) {
        // battery is an optional index, so this check counts battery 0 as well; sections without a
        // battery leave it empty.
        if (section.battery) batteries.push_back(&section);
        for (const StatusValue& value : section.values) {
            // echo answers with the request itself, so each value must end with its own command
            // word, plus "/1" in the second battery's section. That proves each reply lands under
            // the entry that asked for it.
            const std::string suffix = section.battery == 1 ? "/1" : "";
            EXPECT_TRUE(value.value.ends_with("/" + value.word + suffix)) << value.value;
        }
    }
    ASSERT_EQ(batteries.size(), 2u);
    EXPECT_EQ(batteries[0]->battery, 0);
    EXPECT_EQ(batteries[1]->battery, 1);
}

TEST(CollectStatus, StopsAtTheFirstUnansweredRequest) {
    // answered is the number of requests that get a reply before the first silence; with 12, the
    // 13th request is the last one sent.
    for (size_t answered : {0u, 1u, 12u}) {
        size_t asked = 0;
        auto report = collectStatus([&](const std::string& request) -> std::optional<std::string> {
            // The comparison uses the count before the increment, so exactly answered replies come
            // back first.
            if (asked++ == answered) return std::nullopt;
            return request;
        });
        EXPECT_FALSE(report.has_value());
        EXPECT_EQ(asked, answered + 1) << "nothing is asked after a request went unanswered";
    }
}

// Attaches the same reading that findReading gives, so the sample renders the way collected values
// would.
const Reading* reading(mqActionType action, mqCmdType cmd) { return findReading(action, cmd); }

// The sample holds the edge cases rendering must handle: an empty product name, an unplugged
// adaptor, a full battery 0, a battery 1 with empty percent and current, a disk life of -1.00, and
// an SSID with a quote and a newline to exercise JSON escaping.
StatusReport sample() {
    const auto battery = [](const char* percent, const char* current) {
        return std::vector<StatusValue>{
            {"RemainPercent", "Remaining percent", percent, reading(actionQueryBattery, cmdRemainPercent)},
            {"DesignCapacity", "Design capacity", "5200", reading(actionQueryBattery, cmdDesignCapacity)},
            {"FullChargeCapacity", "Full charge capacity", "5010",
             reading(actionQueryBattery, cmdFullChargeCapacity)},
            {"RemainingCapacity", "Remaining capacity", "4360", reading(actionQueryBattery, cmdRemainingCapacity)},
            {"Voltage", "Voltage", "16420", reading(actionQueryBattery, cmdVoltage)},
            {"Current", "Current", current, reading(actionQueryBattery, cmdCurrent)},
            {"Temperature", "Temperature", "3006", reading(actionQueryBattery, cmdTemperature)},
        };
    };
    StatusReport report;
    report.sections.push_back({"identity", "Identity", std::nullopt,
                               {{"SerialNumber", "Serial number", "A3S-1", reading(actionQueryComputer, cmdSerialNumber)},
                                {"ProductName", "Product name", "", reading(actionQueryComputer, cmdProductName)}}});
    report.sections.push_back({"power", "Power", std::nullopt,
                               {{"AdaptorStatus", "AC adaptor", "Plugout", reading(actionQueryComputer, cmdAdaptorStatus)}}});
    // Battery 0 discharges at 850 mA, which is what gives it a health and a time to empty.
    report.sections.push_back({"batteries", "Battery 0", 0, battery("87", "-850")});
    report.sections.push_back({"batteries", "Battery 1", 1, battery("", "")});
    report.sections.push_back({"system", "System", std::nullopt,
                               {{"DiskLifespan", "Disk life left", "-1.00", reading(actionQueryLinux, cmdDiskLifespan)}}});
    report.sections.push_back({"network", "Network", std::nullopt,
                               {{"WLANSSID", "Wireless SSID", "plant \"A\"\n", reading(actionQueryLinux, cmdWLANSSID)}}});
    return report;
}

// Labels are padded to 22 characters after a two-space indent so the values line up; "Full charge
// capacity:" is the longest label at 21. Health and time to empty are derived lines, not replies:
// 5010 / 5200 gives 96.3 %, and 4360 mAh at 850 mA gives 5 h 8 min.
TEST(StatusText, ShowsEveryValueInUnitsAndMissingOnesAsNotAvailable) {
    const std::string text = statusText(sample());
    for (const char* line : {"Identity\n", "  Serial number:        A3S-1\n", "  Product name:         not available\n",
                             "  AC adaptor:           unplugged\n", "Battery 0\n", "  Remaining percent:    87 %\n",
                             "  Voltage:              16.42 V\n", "  Current:              -0.850 A\n",
                             "  Temperature:          27.5 °C\n", "  Full charge capacity: 5010 mAh\n",
                             "  Health:               96.3 %\n", "  Time to empty:        5 h 8 min\n", "Battery 1\n",
                             "  Remaining percent:    not available\n", "  Disk life left:       not available\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
    }
    EXPECT_LT(text.find("Battery 0"), text.find("Battery 1"));
    // Battery 1 has no current: neither time is shown.
    EXPECT_EQ(text.find("Time to", text.find("Battery 1")), std::string::npos);
}

// Each section becomes a JSON object, except batteries, which form an array ordered by index.
// Values are numbers in the unit named by the key suffix, or null where unknown. Each section also
// carries raw, the reply text by command word, with null for an empty reply. Whole numbers come
// out as integers, as charge_percent 87 shows, and time_to_empty_s is 18465.9 s rounded to 18466.
TEST(StatusJson, NumbersInTheirUnitsNullForMissingAndTheRawRepliesByWord) {
    const auto json = nlohmann::json::parse(statusJson(sample()));
    EXPECT_EQ(json["identity"]["serial_number"], "A3S-1");
    EXPECT_TRUE(json["identity"]["product_name"].is_null());
    EXPECT_EQ(json["identity"]["raw"]["SerialNumber"], "A3S-1");
    EXPECT_TRUE(json["identity"]["raw"]["ProductName"].is_null());
    EXPECT_EQ(json["power"]["adaptor_online"], false);
    ASSERT_TRUE(json["batteries"].is_array());
    ASSERT_EQ(json["batteries"].size(), 2u);
    const auto& first = json["batteries"][0];
    EXPECT_EQ(first["index"], 0);
    EXPECT_EQ(first["charge_percent"], 87);
    EXPECT_TRUE(first["charge_percent"].is_number_integer());
    EXPECT_EQ(first["voltage_v"], 16.42);
    EXPECT_EQ(first["current_a"], -0.85);
    EXPECT_DOUBLE_EQ(first["temperature_c"].get<double>(), 27.45);
    EXPECT_EQ(first["design_capacity_mah"], 5200);
    EXPECT_DOUBLE_EQ(first["health_percent"].get<double>(), 5010.0 / 5200.0 * 100.0);
    EXPECT_EQ(first["time_to_empty_s"], 18466);  // 4360 mAh at 850 mA
    EXPECT_TRUE(first["time_to_full_s"].is_null());
    EXPECT_EQ(first["raw"]["Voltage"], "16420");
    EXPECT_EQ(first["raw"]["Temperature"], "3006");
    const auto& second = json["batteries"][1];
    EXPECT_EQ(second["index"], 1);
    EXPECT_TRUE(second["charge_percent"].is_null());
    EXPECT_TRUE(second["raw"]["RemainPercent"].is_null());
    EXPECT_TRUE(second["time_to_empty_s"].is_null());
    EXPECT_TRUE(json["system"]["disk_life_percent"].is_null()) << "-1.00 means unknown";
    EXPECT_EQ(json["system"]["raw"]["DiskLifespan"], "-1.00");
    EXPECT_EQ(json["network"]["wlan_ssid"], "plant \"A\"\n");
}

// Every collected value, not only those in the sample, must point at a reading, or it could not be
// converted for display.
TEST(CollectStatus, EveryStatusValueHasAReading) {
    auto report = collectStatus(echo);
    ASSERT_TRUE(report.has_value());
    for (const StatusSection& section : report->sections) {
        for (const StatusValue& value : section.values) EXPECT_NE(value.reading, nullptr) << value.word;
    }
}

// anyMissing looks only at empty replies: "x" is no valid number for most of these units, yet it
// clears the flag.
TEST(StatusReport, AnyMissingOnlyWhenAValueIsEmpty) {
    StatusReport report = sample();
    EXPECT_TRUE(report.anyMissing());
    for (StatusSection& section : report.sections) {
        for (StatusValue& value : section.values) value.value = "x";
    }
    EXPECT_FALSE(report.anyMissing());
}

}  // namespace
}  // namespace vornClient
