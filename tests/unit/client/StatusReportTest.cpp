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
        if (section.battery) batteries.push_back(&section);
        for (const StatusValue& value : section.values) {
            const std::string suffix = section.battery == 1 ? "/1" : "";
            EXPECT_TRUE(value.value.ends_with("/" + value.word + suffix)) << value.value;
        }
    }
    ASSERT_EQ(batteries.size(), 2u);
    EXPECT_EQ(batteries[0]->battery, 0);
    EXPECT_EQ(batteries[1]->battery, 1);
}

TEST(CollectStatus, StopsAtTheFirstUnansweredRequest) {
    for (size_t answered : {0u, 1u, 12u}) {
        size_t asked = 0;
        auto report = collectStatus([&](const std::string& request) -> std::optional<std::string> {
            if (asked++ == answered) return std::nullopt;
            return request;
        });
        EXPECT_FALSE(report.has_value());
        EXPECT_EQ(asked, answered + 1) << "nothing is asked after a request went unanswered";
    }
}

StatusReport sample() {
    StatusReport report;
    report.sections.push_back({"identity", "Identity", std::nullopt,
                               {{"SerialNumber", "Serial number", "A3S-1"}, {"ProductName", "Product name", ""}}});
    report.sections.push_back({"batteries", "Battery 0", 0, {{"RemainPercent", "Remaining percent", "87"}}});
    report.sections.push_back({"batteries", "Battery 1", 1, {{"RemainPercent", "Remaining percent", ""}}});
    report.sections.push_back({"network", "Network", std::nullopt, {{"WLANSSID", "Wireless SSID", "plant \"A\"\n"}}});
    return report;
}

TEST(StatusText, ShowsEveryValueAndEmptyOnesAsNotAvailable) {
    const std::string text = statusText(sample());
    for (const char* line : {"Identity\n", "  Serial number:     A3S-1\n", "  Product name:      not available\n",
                             "Battery 0\n", "  Remaining percent: 87\n", "Battery 1\n",
                             "  Remaining percent: not available\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
    }
    EXPECT_LT(text.find("Battery 0"), text.find("Battery 1"));
}

TEST(StatusJson, OneObjectWithNullForEmptyValuesAndTheBatteriesAsAnArray) {
    const auto json = nlohmann::json::parse(statusJson(sample()));
    EXPECT_EQ(json["identity"]["SerialNumber"], "A3S-1");
    EXPECT_TRUE(json["identity"]["ProductName"].is_null());
    ASSERT_TRUE(json["batteries"].is_array());
    ASSERT_EQ(json["batteries"].size(), 2u);
    EXPECT_EQ(json["batteries"][0]["index"], 0);
    EXPECT_EQ(json["batteries"][0]["RemainPercent"], "87");
    EXPECT_EQ(json["batteries"][1]["index"], 1);
    EXPECT_TRUE(json["batteries"][1]["RemainPercent"].is_null());
    EXPECT_EQ(json["network"]["WLANSSID"], "plant \"A\"\n");
}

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
