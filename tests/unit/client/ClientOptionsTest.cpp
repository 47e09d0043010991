/*
 * Table tests for the client's command line. Each accepted case lists the words and option values
 * parseClientOptions must give with an empty error; each refused case names text the error must
 * contain. Further tests cover the --textfile directory and how joinRequest builds one request
 * string from the words.
 */
#include "client/ClientOptions.h"

#include <gtest/gtest.h>

namespace vornClient {
namespace {

using Words = std::vector<std::string>;

// An accepted command line and everything it must parse to; an empty optional means the option was
// not given.
struct OptionsCase {
    const char* name;
    Words args;
    Words words;
    std::optional<std::string> endpoint;
    std::optional<std::string> configPath;
    int timeoutMs;
    bool strict;
    bool json;
    bool help;
};

class ParseOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(ParseOptions, TakesOptionsAndWords) {
    const OptionsCase& c = GetParam();
    ParsedOptions parsed = parseClientOptions(c.args);
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.words, c.words);
    EXPECT_EQ(parsed.options.endpoint, c.endpoint);
    EXPECT_EQ(parsed.options.configPath, c.configPath);
    EXPECT_EQ(parsed.options.timeoutMs, c.timeoutMs);
    EXPECT_EQ(parsed.options.strict, c.strict);
    EXPECT_EQ(parsed.options.json, c.json);
    EXPECT_EQ(parsed.options.help, c.help);
}

// The timeout expected when no -t or --timeout is given.
const int D = kDefaultTimeoutMs;

// Options may come before or after the words. After the first word, dash text such as -1 or -x is
// a word, "--" ends option parsing, a lone "-" is a word, and a repeated option keeps its last
// value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseOptions,
    ::testing::Values(
        OptionsCase{"one_word", {"battery/query/RemainPercent"}, {"battery/query/RemainPercent"},
                    {}, {}, D, false, false, false},
        OptionsCase{"words", {"battery", "query", "RemainPercent", "1"},
                    {"battery", "query", "RemainPercent", "1"}, {}, {}, D, false, false, false},
        OptionsCase{"status_json_after", {"status", "--json"}, {"status"}, {}, {}, D, false, true, false},
        OptionsCase{"short_options", {"-e", "tcp://h:1", "-t", "250", "-s", "-j", "status"}, {"status"},
                    "tcp://h:1", {}, 250, true, true, false},
        OptionsCase{"long_with_equals", {"--endpoint=tcp://h:2", "--timeout=7", "--conf_file=/x.conf", "IP"},
                    {"IP"}, "tcp://h:2", "/x.conf", 7, false, false, false},
        OptionsCase{"config_then_request", {"-c", "/etc/v.conf", "linux", "query", "IP"},
                    {"linux", "query", "IP"}, {}, "/etc/v.conf", D, false, false, false},
        OptionsCase{"negative_option_is_a_word", {"computer", "control", "Brightness", "-1"},
                    {"computer", "control", "Brightness", "-1"}, {}, {}, D, false, false, false},
        OptionsCase{"unknown_dash_after_word", {"ulmar", "cache", "Push", "-x"},
                    {"ulmar", "cache", "Push", "-x"}, {}, {}, D, false, false, false},
        OptionsCase{"double_dash_ends_options", {"--", "ulmar", "cache", "Push", "--strict"},
                    {"ulmar", "cache", "Push", "--strict"}, {}, {}, D, false, false, false},
        OptionsCase{"last_repeat_wins", {"-t", "10", "--timeout", "20", "Pop"}, {"Pop"}, {}, {}, 20,
                    false, false, false},
        OptionsCase{"lone_dash_is_a_word", {"-"}, {"-"}, {}, {}, D, false, false, false},
        OptionsCase{"help", {"--help"}, {}, {}, {}, D, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// args must be refused, and the error must contain mentions, which is the option at fault or its
// bad value.
struct RefusedCase {
    const char* name;
    Words args;
    const char* mentions;
};

class RefuseOptions : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefuseOptions, ExplainsTheProblem) {
    ParsedOptions parsed = parseClientOptions(GetParam().args);
    EXPECT_NE(parsed.error.find(GetParam().mentions), std::string::npos) << parsed.error;
}

// An unknown option is refused wherever it stands, and so is an unknown short option before any
// word. A timeout must be a positive whole number within range. A missing or empty value, or a
// value given to a flag, is refused as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefuseOptions,
    ::testing::Values(RefusedCase{"unknown_long", {"--jsn", "status"}, "--jsn"},
                      RefusedCase{"unknown_long_after_word", {"status", "--verbose"}, "--verbose"},
                      RefusedCase{"unknown_short_first", {"-x", "status"}, "-x"},
                      RefusedCase{"timeout_missing", {"status", "--timeout"}, "--timeout"},
                      RefusedCase{"timeout_zero", {"-t", "0", "status"}, "--timeout"},
                      RefusedCase{"timeout_negative", {"-t", "-5", "status"}, "--timeout"},
                      RefusedCase{"timeout_trailing_text", {"-t", "100ms", "status"}, "100ms"},
                      RefusedCase{"timeout_huge", {"-t", "99999999999", "status"}, "--timeout"},
                      RefusedCase{"endpoint_empty", {"--endpoint=", "status"}, "--endpoint"},
                      RefusedCase{"config_missing", {"status", "-c"}, "--conf_file"},
                      RefusedCase{"flag_with_value", {"--strict=yes", "status"}, "--strict"},
                      RefusedCase{"textfile_missing", {"metrics", "--textfile"}, "--textfile"},
                      RefusedCase{"textfile_empty", {"metrics", "--textfile="}, "--textfile"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextfileOption, TakesTheDirectoryAnywhere) {
    // --textfile takes its directory in the spaced or "=" form, before or after the words, and
    // neither part becomes a word.
    for (const Words& args : {Words{"metrics", "--textfile", "/var/lib/x"}, Words{"--textfile=/var/lib/x", "metrics"}}) {
        ParsedOptions parsed = parseClientOptions(args);
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options.words, Words{"metrics"});
        EXPECT_EQ(parsed.options.textfileDir, "/var/lib/x");
    }
    // Without the option, textfileDir stays empty.
    EXPECT_FALSE(parseClientOptions({"metrics"}).options.textfileDir.has_value());
}

TEST(JoinRequest, JoinsWordsWithSlashesAndKeepsOneWordAsWritten) {
    // A single word is kept as written, slashes included; several words are joined with "/",
    // keeping spaces inside a word.
    const std::pair<Words, std::string> cases[] = {
        {{"battery/query/RemainPercent/1"}, "battery/query/RemainPercent/1"},
        {{"battery", "query", "RemainPercent"}, "battery/query/RemainPercent"},
        {{"battery", "query", "RemainPercent", "1"}, "battery/query/RemainPercent/1"},
        {{"ulmar", "cache", "Push", "a b", "c"}, "ulmar/cache/Push/a b/c"},
    };
    for (const auto& [words, request] : cases) EXPECT_EQ(joinRequest(words), request);
}

}  // namespace
}  // namespace vornClient
