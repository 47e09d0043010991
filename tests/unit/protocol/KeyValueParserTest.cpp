/*
 * Checks that parseKeyValue accepts a line only when the text before its first '=' exactly matches
 * a known key name and a value follows. The result is a KeyValueItem with the key's id, its name
 * and the value as written, '\r' and spaces kept. Any other line gives nullptr.
 */
#include <gtest/gtest.h>

#include "protocol/KeyValueParser.h"

using namespace vornServer;

namespace {

struct KeyValueCase {
    std::string line;
    int32_t id;  // 0: rejected
    std::string key;
    std::string value;
};

TEST(KeyValueParser, LinesAsTabled) {
    const KeyValueCase cases[] = {
        {"zmq-port=5651", keyZmqPort, "zmq-port", "5651"},
        {"zmq-port=56=51", keyZmqPort, "zmq-port", "56=51"},
        {"zmq-port= 5651\r", keyZmqPort, "zmq-port", " 5651\r"},
        {"PercentageLow=20", keyPercentageLow, "PercentageLow", "20"},
        {"PercentageCritical=5", keyPercentageCritical, "PercentageCritical", "5"},
        {"PercentageAction=2", keyPercentageAction, "PercentageAction", "2"},
        {"CriticalPowerAction=HybridSleep", keyCriticalPowerAction, "CriticalPowerAction", "HybridSleep"},
        {"zmq-port=", 0, "", ""},
        {"zmq-port =5651", 0, "", ""},
        {"ZMQ-PORT=5651", 0, "", ""},
        {"#zmq-port=5651", 0, "", ""},
        {"[zmq-port=5651]", 0, "", ""},
        {"a=1", 0, "", ""},
        {"unknown=1", 0, "", ""},
        {"no separator here", 0, "", ""},
        // Nothing before the first "=": no key, even when a known key follows.
        {"=zmq-port=5651", 0, "", ""},
        {"==PercentageLow=10", 0, "", ""},
        {"=PercentageLow", 0, "", ""},
    };
    // One parser serves every row, so a refused line right after an accepted one must still return
    // nullptr and not the earlier item.
    KeyValueParser parser;
    for (const auto& c : cases) {
        KeyValueItem* item = parser.parseKeyValue(c.line);
        if (c.id == 0) {
            EXPECT_EQ(item, nullptr) << c.line;
            continue;
        }
        ASSERT_NE(item, nullptr) << c.line;
        EXPECT_EQ(item->id, c.id) << c.line;
        EXPECT_EQ(item->key, c.key) << c.line;
        EXPECT_EQ(item->value, c.value) << c.line;
    }
}

}  // namespace
