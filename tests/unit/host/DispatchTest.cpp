/*
 * Exercises mqControl's dispatch: option parsing, the action it creates once and reuses, and the
 * ulmar/cache string store.
 */
#include <gtest/gtest.h>

#include "dispatch/mqControl.h"

using namespace vornServer;

namespace {

TEST(OptionValue, ReadsLikeAStreamExtraction) {
    // Leading blanks and a sign are taken, and digits stop at the first other character. No
    // digits, or a value outside 32 bits, gives -1, so 2147483648 fails while 2147483647 passes.
    const std::pair<std::string, int32_t> cases[] = {
        {"80", 80}, {" 80", 80}, {"80%", 80}, {"\t+7x", 7}, {"-3", -3},  {"a80", -1},
        {"", -1},   {"2147483647", 2147483647}, {"2147483648", -1}, {"-2147483649", -1}, {"%80", -1},
    };
    for (const auto& [text, expected] : cases) {
        ClientItem item;
        item.opt = text;
        EXPECT_EQ(mqAction::getOptionValue(&item), expected) << '"' << text << '"';
    }
}

TEST(Dispatcher, CreatesAnActionOnceAndKeepsIt) {
    mqControl control;
    EXPECT_EQ(control.processRequest("ulmar/cache/Push/x"), "ok");
    const mqAction* first = control.cachedAction(actionUlmarCache);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(control.processRequest("ulmar/cache/Pop"), "x");
    EXPECT_EQ(control.cachedAction(actionUlmarCache), first);
}

TEST(Dispatcher, RejectedRequestsCreateNothing) {
    mqControl control;
    // An unknown cache command, a malformed path and an empty request all answer empty and leave
    // no cached action.
    EXPECT_EQ(control.processRequest("ulmar/cache/Unknown"), "");
    EXPECT_EQ(control.processRequest("abc"), "");
    EXPECT_EQ(control.processRequest(""), "");
    EXPECT_FALSE(control.hasCacheEntry(actionUlmarCache));
}

TEST(StringCache, PushPopCases) {
    mqControl control;
    // Pop returns the stored string without removing it. Push keeps everything after Push/,
    // slashes included, and a bare Push stores an empty string. An unknown cache command leaves
    // the store alone.
    EXPECT_EQ(control.processRequest("ulmar/cache/Pop"), "");
    EXPECT_EQ(control.processRequest("ulmar/cache/Push/abc"), "ok");
    EXPECT_EQ(control.processRequest("ulmar/cache/Pop"), "abc");
    EXPECT_EQ(control.processRequest("ulmar/cache/Pop"), "abc");
    EXPECT_EQ(control.processRequest("ulmar/cache/Push/a/b/c"), "ok");
    EXPECT_EQ(control.processRequest("ulmar/cache/Pop"), "a/b/c");
    EXPECT_EQ(control.processRequest("ulmar/cache/Brightness"), "");
    EXPECT_EQ(control.processRequest("ulmar/cache/Pop"), "a/b/c");
    EXPECT_EQ(control.processRequest("ulmar/cache/Push"), "ok");
    EXPECT_EQ(control.processRequest("ulmar/cache/Pop"), "");
    // The length 20 keeps the embedded NUL, which a plain literal would cut off, and Pop must
    // return all three bytes.
    std::string binary("ulmar/cache/Push/x\0y", 20);
    EXPECT_EQ(control.processRequest(binary), "ok");
    EXPECT_EQ(control.processRequest("ulmar/cache/Pop"), std::string("x\0y", 3));
}

}  // namespace
