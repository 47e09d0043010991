/*
 * Checks the parts of the watch command: how one event becomes a text line or a JSON object, how
 * topic prefixes select events, how the current state is sampled from the daemon before watching,
 * and how the watch options are parsed.
 */
#include "client/WatchCommand.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "client/ClientOptions.h"

namespace {

// The time is built in local time with tm_isdst at -1, so mktime decides daylight saving itself,
// and both outputs must show that same local clock time. Only the start and end of the JSON are
// fixed, so whatever follows the seconds in the time field is left free.
TEST(WatchOutput, LinesAndJson) {
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 15;
    when.tm_hour = 16;
    when.tm_min = 5;
    when.tm_sec = 9;
    when.tm_isdst = -1;
    const auto time = std::chrono::system_clock::from_time_t(std::mktime(&when));
    const vornClient::WatchedEvent event{time, "battery/0/RemainPercent", "9"};
    EXPECT_EQ(vornClient::eventLine(event), "16:05:09 battery/0/RemainPercent 9");
    const std::string json = vornClient::eventJson(event);
    EXPECT_TRUE(json.starts_with(R"({"time":"2026-12-15T16:05:09)")) << json;
    EXPECT_TRUE(json.ends_with(R"(","topic":"battery/0/RemainPercent","value":"9"})")) << json;
    // Bytes that are not UTF-8 never break the line.
    EXPECT_NE(vornClient::eventJson({time, "t", std::string("\xff\n", 2)}).find("\\n"), std::string::npos);
}

// Selection is plain prefix matching, and an empty list selects everything; "battery/1/" does not
// match battery 10 because the slash is part of the prefix.
TEST(WatchOutput, PrefixesAndCurrentState) {
    EXPECT_TRUE(vornClient::topicSelected("battery/1/Status", {}));
    EXPECT_TRUE(vornClient::topicSelected("battery/1/Status", {"computer/", "battery/1/"}));
    EXPECT_FALSE(vornClient::topicSelected("battery/10/Status", {"battery/1/"}));

    std::vector<std::string> asked;
    auto answers = [&asked](const std::string& request) -> std::optional<std::string> {
        asked.push_back(request);
        if (request == "battery/query/Status/1") return "Plugout";
        return std::string();
    };
    // Only topics that match a prefix are requested, so "battery/1/S" leads to the single Status
    // request for battery 1.
    auto state = vornClient::currentState(answers, {"battery/1/S"});
    ASSERT_TRUE(state);
    ASSERT_EQ(state->size(), 1u);
    EXPECT_EQ((*state)[0].topic, "battery/1/Status");
    EXPECT_EQ(asked, std::vector<std::string>{"battery/query/Status/1"});

    // Nothing selected among the sampled topics: the daemon is still asked once.
    asked.clear();
    EXPECT_TRUE(vornClient::currentState(answers, {"linux/"}));
    EXPECT_EQ(asked, std::vector<std::string>{"computer/query/UlmarVersion"});
    auto silent = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    // A daemon that never answers makes currentState fail, whether or not any topic was selected.
    EXPECT_FALSE(vornClient::currentState(silent, {"linux/"}));
    EXPECT_FALSE(vornClient::currentState(silent, {}));
}

TEST(WatchOptions, EventsAndJsonForWatch) {
    // The events address is taken as a global option, and -j is read as JSON output even after
    // "watch". Neither flag stays among the words.
    auto parsed = vornClient::parseClientOptions({"--events", "tcp://127.0.0.1:7001", "watch", "-j", "battery/"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.events, "tcp://127.0.0.1:7001");
    EXPECT_TRUE(parsed.options.json);
    EXPECT_EQ(parsed.options.words, (std::vector<std::string>{"watch", "battery/"}));
    // -E with nothing after it is an error.
    EXPECT_NE(vornClient::parseClientOptions({"-E"}).error, "");
}

}  // namespace
