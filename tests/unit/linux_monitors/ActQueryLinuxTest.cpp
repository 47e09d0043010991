/*
 * Checks actQueryLinux's answers: empty text for commands outside its set, 0 from every monitor
 * right after construction, the host name, and a one-word account. SetUp writes CPU and disk
 * counters for /proc/stat and /proc/diskstats through TempRoot before each action is built.
 */
#include "actions/actQueryLinux.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "TempRoot.h"

namespace {

using namespace vornServer;

// Builds a request for the Linux query action carrying cmd and returns Run's answer.
std::string Ask(actQueryLinux& action, mqCmdType cmd) {
    ClientItem item;
    item.action = actionQueryLinux;
    item.cmd = cmd;
    return action.Run(&item);
}

class ActQueryLinux : public ::testing::Test {
protected:
    void SetUp() override {
        root.Write("/proc/stat", "cpu  100 0 100 800 0 0 0\n");
        root.Write("/proc/diskstats", "   8       0 sda 1 0 8 0 1 0 8 0 0 0 0\n");
    }
    vornTest::TempRoot root;
};

TEST_F(ActQueryLinux, CommandsItDoesNotAnswerAreEmpty) {
    actQueryLinux action;
    for (auto cmd : {cmdGetTemperature1, cmdPowerSupplyModel, cmdPowerSupplyVout, cmdSerialNumber, cmdBIOSBuildDate,
                     cmdUlmarVersion, cmdRemainPercent, cmdBrightness, cmdPush, cmdNone}) {
        EXPECT_EQ(Ask(action, cmd), "") << cmd;
    }
}

TEST_F(ActQueryLinux, MonitorsAnswerTheirInitialValuesAtOnce) {
    actQueryLinux action;
    EXPECT_EQ(Ask(action, cmdCpuUsage), "0");
    EXPECT_EQ(Ask(action, cmdDiskRead), "0");
    EXPECT_EQ(Ask(action, cmdDiskWrite), "0");
    EXPECT_EQ(Ask(action, cmdNetworkSend), "0");
    EXPECT_EQ(Ask(action, cmdNetworkReceive), "0");
}

TEST_F(ActQueryLinux, HostNameIsTheSystemsHostName) {
    char name[1024] = {};
    // One byte is held back, so name still ends in a NUL even if the host name fills the buffer.
    ASSERT_EQ(gethostname(name, sizeof(name) - 1), 0);
    actQueryLinux action;
    EXPECT_EQ(Ask(action, cmdHostName), name);
}

TEST_F(ActQueryLinux, AccountIsOneWord) {
    actQueryLinux action;
    const std::string account = Ask(action, cmdAccount);
    EXPECT_FALSE(account.empty());
    EXPECT_EQ(account.find(' '), std::string::npos);
}

}  // namespace
