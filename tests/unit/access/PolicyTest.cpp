/*
 * Tests the access rules for control requests: which actions AccessPolicy guards, how it decides
 * from a Caller's uid and a configured group, and how the system group look-up answers. The
 * dispatcher tests then drive mqControl with a CountingOrigin to check that the caller is asked
 * for only on guarded control requests, that a refusal creates no action, and that a reloaded
 * group takes effect.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <utility>

#include "access/AccessPolicy.h"
#include "access/GroupMembership.h"
#include "dispatch/mqControl.h"

using namespace vornAccess;

namespace {

// Passed to the policy as the service's own uid, which the cases expect to pass whatever the
// group.
constexpr uid_t kService = 990;
constexpr uid_t kMember = 1001;
constexpr uid_t kOutsider = 1002;

// The third argument decides membership from a uid and a group name; here only kMember in
// "operators" answers true.
AccessPolicy policyWith(const std::string& group) {
    // Only kMember is in "operators".
    return AccessPolicy(group, kService, [](uid_t uid, const std::string& name) {
        return uid == kMember && name == "operators";
    });
}

TEST(AccessPolicy, GuardsExactlyTheTwoControlActions) {
    std::set<int32_t> guarded;
    // Action codes 0 through 7 are scanned, and only the two control actions may come out guarded.
    for (int32_t action = 0; action <= 7; ++action) {
        if (AccessPolicy::guards(action)) guarded.insert(action);
    }
    EXPECT_EQ(guarded, (std::set<int32_t>{vornServer::actionControlComputer, vornServer::actionControlLinux}));
}

TEST(AccessPolicy, DecidesByUserAndGroup) {
    struct Case {
        std::string group;
        Caller caller;
        bool allowed;
    };
    // Root and the service uid pass under any group, a member passes only for its own group, and
    // unknown callers are refused unless the group is "*", which lets everyone through. Every
    // decision carries a non-empty reason.
    const Case cases[] = {
        {"operators", Caller::known(0), true},
        {"operators", Caller::known(kService), true},
        {"operators", Caller::known(kMember), true},
        {"operators", Caller::known(kOutsider), false},
        {"operators", Caller::unknown("no local socket at the other end"), false},
        {"nobody-has-it", Caller::known(kMember), false},
        {"nobody-has-it", Caller::known(0), true},
        {"*", Caller::known(kOutsider), true},
        {"*", Caller::unknown("another host"), true},
    };
    for (const Case& c : cases) {
        const Decision decision = policyWith(c.group).decide(c.caller);
        EXPECT_EQ(decision.allowed, c.allowed)
            << c.group << " uid " << (c.caller.uid ? std::to_string(*c.caller.uid) : "unknown");
        EXPECT_FALSE(decision.reason.empty());
    }
}

TEST(AccessPolicy, UnknownCallerIsRefusedWithTheReason) {
    const Decision decision = policyWith("operators").decide(Caller::unknown("no local socket at the other end"));
    EXPECT_FALSE(decision.allowed);
    // The refusal must quote the caller's own reason.
    EXPECT_NE(decision.reason.find("no local socket at the other end"), std::string::npos);
}

// These use the system's real user and group database: root's primary group counts as membership,
// while an unknown group or uid gives false.
TEST(GroupMembership, PrimaryGroupAndUnknownNames) {
    EXPECT_TRUE(isGroupMember(0, "root"));  // root's primary group
    EXPECT_FALSE(isGroupMember(0, "vorn-no-such-group"));
    EXPECT_FALSE(isGroupMember(4000000000u, "root"));  // no such user
    EXPECT_FALSE(isGroupMember(65534, "root"));         // nobody
}

// An origin that counts how often its caller was asked for.
class CountingOrigin : public RequestOrigin {
public:
    // Each caller() call adds one to asked and returns the fixed who, so the tests can count
    // look-ups.
    explicit CountingOrigin(Caller who) : who(std::move(who)) {}
    Caller caller() override {
        ++asked;
        return who;
    }
    Caller who;
    int asked = 0;
};

// With a group nobody has, four control requests from a non-root uid are each refused with an
// empty reply, and the origin is asked once per request. Cache and query requests are served
// without asking, and a root caller is let through.
TEST(DispatcherGate, RefusedControlCreatesNoActionAndQueriesNeverAskWhoCalls) {
    vornServer::mqControl control("vorn-no-such-group");
    CountingOrigin stranger(Caller::known(4000000000u));
    for (const char* request : {"computer/control/Touch/0", "linux/control/PowerOff/20",
                                "linux/control/LowComputerPower/20", "computer/control/SetFarselLedMode/1"}) {
        EXPECT_EQ(control.processRequest(request, stranger), "") << request;
    }
    EXPECT_EQ(stranger.asked, 4);
    EXPECT_FALSE(control.hasCacheEntry(vornServer::actionControlComputer));
    EXPECT_FALSE(control.hasCacheEntry(vornServer::actionControlLinux));

    EXPECT_EQ(control.processRequest("ulmar/cache/Push/x", stranger), "ok");
    EXPECT_EQ(control.processRequest("ulmar/cache/Pop", stranger), "x");
    // A query must answer with some text, and asked stays at 4 afterwards.
    EXPECT_EQ(control.processRequest("computer/query/UlmarVersion", stranger).empty(), false);
    EXPECT_EQ(stranger.asked, 4);

    CountingOrigin root(Caller::known(0));
    // Even with the option "abc", the gate passes and the control action's cache entry is created.
    control.processRequest("linux/control/LowComputerPower/abc", root);
    EXPECT_EQ(root.asked, 1);
    EXPECT_TRUE(control.hasCacheEntry(vornServer::actionControlLinux));
}

// The first request is refused after one look-up. Once the group is "*", the same unknown caller
// is allowed, and asked stays at 1, so "*" never consults the origin.
TEST(DispatcherGate, ReloadedGroupTakesEffectAndStarSkipsTheLookUp) {
    vornServer::mqControl control("vorn-no-such-group");
    CountingOrigin stranger(Caller::unknown("another host"));
    control.processRequest("computer/control/Touch/0", stranger);
    EXPECT_FALSE(control.hasCacheEntry(vornServer::actionControlComputer));
    control.setControlGroup("*");
    control.processRequest("computer/control/Touch/0", stranger);
    EXPECT_TRUE(control.hasCacheEntry(vornServer::actionControlComputer));
    EXPECT_EQ(stranger.asked, 1);
}

TEST(DispatcherGate, RequestsFromInsideTheProcessActAsItsUser) {
    // A request given no origin is allowed although no user is in the configured group.
    vornServer::mqControl control("vorn-no-such-group");
    control.processRequest("computer/control/Touch/0");
    EXPECT_TRUE(control.hasCacheEntry(vornServer::actionControlComputer));
}

}  // namespace
