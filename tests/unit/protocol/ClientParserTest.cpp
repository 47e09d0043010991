/*
 * Checks ClientParser against a table of slash-separated request lines: each line is either turned
 * into a ClientItem with its action, command and option, or refused with nullptr. Further tests
 * tie every entry of kCommandWords to its code and show that a refused line leaves nothing of the
 * previous item behind. The last test pins how mqParser::split cuts text into at most a given
 * number of pieces.
 */
#include <gtest/gtest.h>

#include "protocol/ClientParser.h"

using namespace vornServer;

namespace {

// When accepted is false only line matters, and the other fields are not compared.
struct RequestCase {
    std::string line;
    bool accepted;
    mqActionType action;
    mqCmdType cmd;
    std::string opt;
};

class ClientParserCases : public ::testing::TestWithParam<RequestCase> {};

TEST_P(ClientParserCases, ParsesAsTabled) {
    const auto& c = GetParam();
    ClientParser parser;
    ClientItem* item = parser.parseRequest(c.line);
    ASSERT_EQ(item != nullptr, c.accepted) << c.line;
    if (!c.accepted) return;
    EXPECT_EQ(item->action, c.action);
    EXPECT_EQ(item->cmd, c.cmd);
    EXPECT_EQ(item->opt, c.opt);
}

// Empty pieces between slashes are skipped. The option is the rest of the line after the third
// piece, kept with its slashes and spaces. Words are matched with their exact case.
// battery/control/RemainPercent is refused although battery/query/Brightness is accepted. The last
// row's explicit length of 27 keeps an embedded NUL byte, and that line is refused.
INSTANTIATE_TEST_SUITE_P(
    Requests, ClientParserCases,
    ::testing::Values(
        RequestCase{"battery/query/RemainPercent", true, actionQueryBattery, cmdRemainPercent, ""},
        RequestCase{"computer/control/Brightness/80", true, actionControlComputer, cmdBrightness, "80"},
        RequestCase{"ulmar/cache/Push/a/b c/ d", true, actionUlmarCache, cmdPush, "a/b c/ d"},
        RequestCase{"computer//query/SerialNumber/", true, actionQueryComputer, cmdSerialNumber, ""},
        RequestCase{"/computer/query/SerialNumber", true, actionQueryComputer, cmdSerialNumber, ""},
        // Three words and two separators: the fourth piece is one separator.
        RequestCase{"ulmar/cache/Push//", true, actionUlmarCache, cmdPush, "/"},
        RequestCase{"battery/query/Brightness", true, actionQueryBattery, cmdBrightness, ""},
        RequestCase{"linux/control/SendMessage/hi", true, actionControlLinux, cmdSendMessage, "hi"},
        RequestCase{"linux/query/CpuUsage", true, actionQueryLinux, cmdCpuUsage, ""},
        RequestCase{"Battery/query/RemainPercent", false, actionNone, cmdNone, ""},
        RequestCase{"battery/query/remainpercent", false, actionNone, cmdNone, ""},
        RequestCase{"battery/control/RemainPercent", false, actionNone, cmdNone, ""},
        RequestCase{"linux/query", false, actionNone, cmdNone, ""},
        RequestCase{"a/b", false, actionNone, cmdNone, ""},
        RequestCase{"", false, actionNone, cmdNone, ""},
        RequestCase{"#battery/query/RemainPercent", false, actionNone, cmdNone, ""},
        RequestCase{"[battery/query/RemainPercent", false, actionNone, cmdNone, ""},
        RequestCase{"battery/query/NoSuchWord", false, actionNone, cmdNone, ""},
        RequestCase{std::string("battery/query/Remain\0Percent", 27), false, actionNone, cmdNone, ""}));

// Because of the count check, any word added to or removed from kCommandWords fails this test
// until the expected size is updated.
TEST(ClientParser, EveryCommandWordMapsToItsCode) {
    ClientParser parser;
    for (const auto& row : kCommandWords) {
        ClientItem* item = parser.parseRequest(std::string("computer/query/") + row.word);
        ASSERT_NE(item, nullptr) << row.word;
        EXPECT_EQ(item->cmd, row.code) << row.word;
    }
    EXPECT_EQ(std::size(kCommandWords), 54u);
}

// After the refused Nope line, the Pop line has no option, so it must come back with an empty opt
// and not "abc" from the accepted Push.
TEST(ClientParser, RejectedLineClearsThePreviousItem) {
    ClientParser parser;
    ASSERT_NE(parser.parseRequest("ulmar/cache/Push/abc"), nullptr);
    EXPECT_EQ(parser.parseRequest("ulmar/cache/Nope/abc"), nullptr);
    ClientItem* item = parser.parseRequest("ulmar/cache/Pop");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->opt, "");
}

struct SplitCase {
    std::string text;
    std::string separator;
    std::size_t limit;
    std::vector<std::string> pieces;
};

// Empty pieces are dropped, and the limit caps the count, with the last piece taking the raw rest:
// "a/b/c//" with limit 4 gives a, b, c and "/". A leading separator yields no empty key, so
// "=value" gives only "value", and empty text gives no pieces.
TEST(Split, PiecesAndLimit) {
    const SplitCase cases[] = {
        {"a/b/c", "/", 4, {"a", "b", "c"}},
        {"a//b/", "/", 4, {"a", "b"}},
        {"a/b/c/d/e", "/", 4, {"a", "b", "c", "d/e"}},
        {"a/b/c//", "/", 4, {"a", "b", "c", "/"}},
        {"key=a=b", "=", 2, {"key", "a=b"}},
        {"=value", "=", 2, {"value"}},
        {"key=", "=", 2, {"key"}},
        {"", "/", 4, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mqParser::split(c.text, c.separator, c.limit), c.pieces) << c.text;
    }
}

}  // namespace
