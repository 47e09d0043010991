/*
 * Checks the request catalogue against the daemon's own parser and command word list. Every entry
 * must build a request line that the parser reads back into the same action, command and option.
 * Every command word must be listed, and the entries that feed the status report must be queries
 * spread over all six sections.
 */
#include "client/RequestCatalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "protocol/ClientParser.h"

namespace vornClient {
namespace {

using namespace vornServer;

// The option "1" is appended so the form used for the second battery is covered too; the parser
// must return it unchanged as opt.
TEST(RequestCatalogue, EveryEntryIsARequestTheDaemonParses) {
    ClientParser parser;
    for (const CatalogueEntry& entry : requestCatalogue()) {
        const std::string request = requestText(entry.action, entry.cmd, "1");
        ClientItem* item = parser.parseRequest(request);
        ASSERT_NE(item, nullptr) << request;
        EXPECT_EQ(item->action, entry.action) << request;
        EXPECT_EQ(item->cmd, entry.cmd) << request;
        EXPECT_EQ(item->opt, "1") << request;
        EXPECT_STRNE(entry.label, "") << request;
    }
}

// A command word may appear under several actions, but the same action and word pair never appears
// twice.
TEST(RequestCatalogue, ListsEveryCommandWordOnceUnderEachAction) {
    std::set<mqCmdType> listed;
    std::set<std::pair<mqActionType, mqCmdType>> pairs;
    for (const CatalogueEntry& entry : requestCatalogue()) {
        listed.insert(entry.cmd);
        EXPECT_TRUE(pairs.insert({entry.action, entry.cmd}).second) << commandWord(entry.cmd);
    }
    for (const CommandWord& word : kCommandWords) EXPECT_TRUE(listed.count(word.code)) << word.word;
}

TEST(RequestCatalogue, StatusAsksOnlyQueriesAndFillsEverySection) {
    std::map<StatusGroup, int> perGroup;
    for (const CatalogueEntry& entry : requestCatalogue()) {
        if (entry.group == StatusGroup::None) continue;
        ++perGroup[entry.group];
        EXPECT_TRUE(entry.action == actionQueryComputer || entry.action == actionQueryBattery ||
                    entry.action == actionQueryLinux)
            << commandWord(entry.cmd);
        // The battery section holds exactly the battery queries, checked in both directions.
        EXPECT_EQ(entry.group == StatusGroup::Battery, entry.action == actionQueryBattery)
            << commandWord(entry.cmd);
    }
    for (StatusGroup group : {StatusGroup::Identity, StatusGroup::Power, StatusGroup::Battery,
                              StatusGroup::Panel, StatusGroup::System, StatusGroup::Network}) {
        EXPECT_GT(perGroup[group], 0) << static_cast<int>(group);
    }
}

// A request is the action prefix, then the word, then the option if one is given. The option is
// appended verbatim, slashes included. Code 1 has no word and actionNone has no prefix, and both
// give empty strings.
TEST(RequestText, BuildsTheRequestLine) {
    EXPECT_EQ(requestText(actionQueryBattery, cmdRemainPercent), "battery/query/RemainPercent");
    EXPECT_EQ(requestText(actionQueryBattery, cmdRemainPercent, "1"), "battery/query/RemainPercent/1");
    EXPECT_EQ(requestText(actionUlmarCache, cmdPush, "a/b"), "ulmar/cache/Push/a/b");
    EXPECT_EQ(commandWord(static_cast<mqCmdType>(1)), "");
    EXPECT_EQ(actionPrefix(actionNone), "");
}

}  // namespace
}  // namespace vornClient
