// A call into a desktop session: the session user's identity and bus, and
// nothing of the daemon's environment.
#include <gtest/gtest.h>
#include <pwd.h>

#include "linux/SessionCall.h"
#include "TempRoot.h"

using vornLinux::callInSession;
using vornLinux::DesktopSession;
using vornLinux::unixBusAddress;

namespace {

// Each row pairs a socket path with the address built from it. The address starts with
// "unix:path=" and keeps '/'. A space, comma, equals sign, semicolon and every byte above 0x7F is
// written as '%' plus two lowercase hex digits.
TEST(SessionCall, BusAddressEscaping) {
    const std::pair<const char*, const char*> rows[] = {
        {"/run/user/1000/bus", "unix:path=/run/user/1000/bus"},
        {"/tmp/a b/bus", "unix:path=/tmp/a%20b/bus"},
        {"/tmp/x,y=z;w/bus", "unix:path=/tmp/x%2cy%3dz%3bw/bus"},
        {"/tmp/\xc3\xa9", "unix:path=/tmp/%c3%a9"},
    };
    for (const auto& [path, address] : rows) EXPECT_EQ(unixBusAddress(path), address) << path;
}

// The test process sets an extra variable before the call. The call's environment must hold only
// DBUS_SESSION_BUS_ADDRESS, for the session user's /run/user/<uid>/bus under the temporary root.
// The variable is removed before the asserts, so a failed assert cannot leave it set.
TEST(SessionCall, RunsAsTheSessionUserWithOnlyItsBus) {
    const struct passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    powertest::TempRoot root;
    ::setenv("SOMETHING_OF_THE_DAEMON", "1", 1);
    const DesktopSession session{"c2", nobody->pw_uid, "nobody", "wayland"};

    const auto call = callInSession(session, {"notify-send", "--", "-x"});

    ::unsetenv("SOMETHING_OF_THE_DAEMON");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->arguments, (std::vector<std::string>{"notify-send", "--", "-x"}));
    ASSERT_TRUE(call->environment);
    EXPECT_EQ(*call->environment,
              std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=unix:path=" + root.root + "/run/user/" +
                                       std::to_string(nobody->pw_uid) + "/bus"});
    ASSERT_TRUE(call->identity);
    EXPECT_EQ(call->identity->uid, nobody->pw_uid);
    EXPECT_EQ(call->identity->gid, nobody->pw_gid);
    EXPECT_FALSE(call->identity->groups.empty());
}

// A uid with no passwd entry yields no call at all.
TEST(SessionCall, UnknownUserIsSkipped) {
    const DesktopSession session{"c9", 4000000000u, "ghost", "x11"};
    EXPECT_FALSE(callInSession(session, {"notify-send", "--", "x"}));
}

}  // namespace
